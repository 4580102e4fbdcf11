/*
 * Defines the exception that carries a reason beside its text, so that callers branch on reason()
 * and not on a message that may be empty. A handler for it must stand before one for
 * std::runtime_error, its base.
 */
#pragma once

#include <QString>

#include <stdexcept>

namespace features::identity {

enum class IdentityFailureReason {
  invalidArgument,
  profileGenerationMismatch,
  revisionConflict,
  requestConflict,
  profileUnavailable,
  spaceUnavailable,
  internal,
  // An answer that breaks the protocol's rules; never partly used.
  protocolViolation,
};

[[nodiscard]] const char* identityFailureReasonName(IdentityFailureReason reason);

class IdentityFailure final : public std::runtime_error {
 public:
  IdentityFailure(IdentityFailureReason reason, const QString& message);

  [[nodiscard]] IdentityFailureReason reason() const { return reason_; }
  [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }

 private:
  IdentityFailureReason reason_;
};

}  // namespace features::identity
