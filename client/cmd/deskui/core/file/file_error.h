#pragma once

#include <QString>

#include <stdexcept>

namespace core::file {

// A file-system operation failed; the message names the path.
class FileError final : public std::runtime_error {
 public:
  explicit FileError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

}  // namespace core::file
