#include "features/tools/document/presentation/widgets/local_run_check.h"

#include "core/file/outside_file.h"
#include "core/file/safe_output_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace features::document_tools {

using core::file::LocalFailureCause;
using core::file::LocalFileError;

std::optional<LocalFileError> unreadableInput(const QString& inputPath) {
  // Judged as the run will open it: by the one opener (missing, a folder, a pipe or a device).
  try {
    (void)core::file::OutsideFile::open(inputPath, core::file::kAnyFileSize);
  } catch (const LocalFileError& e) {
    return e;
  }
  return std::nullopt;
}

std::optional<LocalFileError> unwritableOutput(const QString& outputPath) {
  try {
    const QString reserved = core::file::SafeOutputFile::reserve(outputPath);
    QFile::remove(reserved);
  } catch (const LocalFileError& e) {
    return e;
  } catch (...) {
    // Other refusals (no free name left) are the run's own to report.
  }
  return std::nullopt;
}

std::optional<LocalFileError> unwritableFolder(const QString& folder) {
  return unwritableOutput(QDir(folder).filePath(QStringLiteral(".corvane_write_check")));
}

}  // namespace features::document_tools
