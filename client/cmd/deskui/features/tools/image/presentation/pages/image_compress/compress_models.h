#pragma once

// One listed file of the compress page and where its run stands.

#include <QString>

#include <optional>

namespace features::image_tools {

enum class CompressStatus { pending, processing, completed, failed };

struct CompressFile final {
  QString name;    // after the last "/"
  QString path;
  qint64 size = 0;
  QString format;  // after the last "." of the name, lower case
  std::optional<qint64> compressedSize;
  CompressStatus status = CompressStatus::pending;
  int progress = 0;  // 0..100
  std::optional<QString> outputPath;
  std::optional<QString> error;
  // An animation: its output keeps the first frame only.
  bool animated = false;
  // Why it failed, in the page's language (the entry's error is the service's text).
  QString failureText;
  // Given by the page's list when the file is added: a run finds its entry again by it, so a
  // list changed under the run never gets a result written into another file's entry.
  quint64 id = 0;

  [[nodiscard]] CompressFile copyWith(CompressStatus newStatus, int newProgress,
                                      std::optional<std::optional<qint64>> newCompressedSize = std::nullopt,
                                      std::optional<std::optional<QString>> newOutputPath = std::nullopt,
                                      std::optional<std::optional<QString>> newError = std::nullopt) const {
    CompressFile next = *this;
    next.status = newStatus;
    next.progress = newProgress;
    if (newCompressedSize) {
      next.compressedSize = *newCompressedSize;
    }
    if (newOutputPath) {
      next.outputPath = *newOutputPath;
    }
    if (newError) {
      next.error = *newError;
    }
    return next;
  }
};

}  // namespace features::image_tools
