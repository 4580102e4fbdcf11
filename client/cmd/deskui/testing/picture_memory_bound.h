#pragma once

// The picture memory bound scaled down while it lives, where each decode runs: in this process (the
// row streams App still decodes itself) and in the picture readers started meanwhile (every other
// decode), which the shared pool starts afresh with the bound as a test argument. Readers started
// before are ended, and those after it start with the settings it found.

#include "core/file/picture_memory.h"
#include "core/reader/outside_reader.h"

#include <QString>

namespace deskui_testing {

class ScopedPictureMemoryBoundEverywhere final {
 public:
  explicit ScopedPictureMemoryBoundEverywhere(qint64 bound) : here_(bound), readers_(readerSettings(bound)) {}

 private:
  static core::reader::ReaderSettings readerSettings(qint64 bound) {
    core::reader::ReaderSettings settings = core::reader::ReaderPool::shared().settings();
    if (!settings.arguments.contains(QStringLiteral("--test-behaviours"))) settings.arguments << QStringLiteral("--test-behaviours");
    settings.arguments << QStringLiteral("--picture-memory-bound") << QString::number(bound);
    return settings;
  }

  core::file::ScopedPictureMemoryBound here_;
  core::reader::ScopedReaderSettings readers_;
};

}  // namespace deskui_testing
