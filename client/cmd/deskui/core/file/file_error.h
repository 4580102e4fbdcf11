#pragma once

#include <QString>

#include <stdexcept>

namespace core::file {

// A file-system operation failed; the message names the path.
class FileError : public std::runtime_error {
 public:
  explicit FileError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Why the data directory cannot be used, in the few kinds a person can act on.
enum class DataDirectoryProblem { noHomeFolder, notAFolder, permissionDenied, readOnly, noSpace, other };

// The data directory (or a folder in it) cannot be created or written.
class DataDirectoryError final : public FileError {
 public:
  DataDirectoryError(QString folder, DataDirectoryProblem problem, int systemError = 0);

  // The folder that failed; empty without a home folder.
  [[nodiscard]] const QString& folder() const { return folder_; }
  [[nodiscard]] DataDirectoryProblem problem() const { return problem_; }
  // The system's error number behind it (0 when none).
  [[nodiscard]] int systemError() const { return systemError_; }

 private:
  QString folder_;
  DataDirectoryProblem problem_;
  int systemError_;
};

// "permission denied", "the disk is full", ...: the problem in plain English, for logs.
[[nodiscard]] QString dataDirectoryProblemText(DataDirectoryProblem problem, int systemError = 0);

}  // namespace core::file
