#pragma once

#include <QString>

#include <stdexcept>

namespace core::services {

// A broken precondition of the client itself (no channel yet, a check that failed); its text is
// the short message given, which callers may show or match.
class StateError final : public std::runtime_error {
 public:
  explicit StateError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  [[nodiscard]] const QString& message() const { return message_; }

 private:
  QString message_;
};

}  // namespace core::services
