#pragma once

#include <QString>

#include <stdexcept>

namespace core::log {

// A failed operation on a log file or folder; the message names the path.
class LogFileError final : public std::runtime_error {
 public:
  explicit LogFileError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

}  // namespace core::log
