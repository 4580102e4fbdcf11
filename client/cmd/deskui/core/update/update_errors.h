#pragma once

// Failures of the runtime-component and update code. Each carries the user-facing text as its
// what(); callers catch the kind they can act on and pass the rest on.

#include <QString>

#include <chrono>
#include <stdexcept>

namespace core::update {

class UpdateError : public std::runtime_error {
 public:
  explicit UpdateError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  [[nodiscard]] const QString& message() const { return message_; }

 private:
  QString message_;
};

// The program is in a state in which the operation cannot run (no data directory, a failed step).
class StateError final : public UpdateError {
 public:
  using UpdateError::UpdateError;
};

// Output of another program that does not have the expected form.
class FormatError final : public UpdateError {
 public:
  using UpdateError::UpdateError;
};

// The platform has no rule for the operation.
class UnsupportedOperationError final : public UpdateError {
 public:
  using UpdateError::UpdateError;
};

// A child process or a wait that ran out of time.
class ProcessTimeoutError final : public UpdateError {
 public:
  ProcessTimeoutError(const QString& message, std::chrono::milliseconds duration)
      : UpdateError(message), duration_(duration) {}
  [[nodiscard]] std::chrono::milliseconds duration() const { return duration_; }

 private:
  std::chrono::milliseconds duration_;
};

// A child process that could not be started at all (missing file, no permission).
class ProcessStartError final : public UpdateError {
 public:
  using UpdateError::UpdateError;
};

// A file-system step (copy, rename, delete, create) that failed; the copy-in-place retries these.
class FileSystemError final : public UpdateError {
 public:
  using UpdateError::UpdateError;
};

// The node agent that was started could not start or ended before it was ready.
class NodeAgentExitedError final : public UpdateError {
 public:
  using UpdateError::UpdateError;
};

// The data folder's disk has no room for a runtime copy; the message says how much is needed.
class DiskFullError final : public UpdateError {
 public:
  using UpdateError::UpdateError;
};

}  // namespace core::update
