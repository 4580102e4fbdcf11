#include "features/tools/document/presentation/widgets/local_run_check.h"

#include "core/file/safe_output_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace features::document_tools {

using core::file::LocalFailureCause;
using core::file::LocalFileError;

std::optional<LocalFileError> unreadableInput(const QString& inputPath) {
  const QFileInfo info(inputPath);
  if (!info.exists()) {
    return LocalFileError(LocalFailureCause::fileNotFound, inputPath, QStringLiteral("missing ") + inputPath);
  }
  if (!info.isFile()) {
    return LocalFileError(LocalFailureCause::fileNotReadable, inputPath, QStringLiteral("not a file ") + inputPath);
  }
  QFile file(inputPath);
  errno = 0;
  if (!file.open(QIODevice::ReadOnly)) {
    return LocalFileError(core::file::localFailureCause(errno, core::file::FileAccess::read), inputPath,
                          QStringLiteral("cannot read ") + inputPath);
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
