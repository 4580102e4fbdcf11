/*
 * Turns failure reasons into fixed names and builds the exception, whose text is held as UTF-8 so
 * that message() can read it back with fromUtf8().
 */
#include "features/account/identity/domain/identity_failure.h"

namespace features::identity {

const char* identityFailureReasonName(IdentityFailureReason reason) {
  switch (reason) {
    case IdentityFailureReason::invalidArgument:
      return "invalidArgument";
    case IdentityFailureReason::profileGenerationMismatch:
      return "profileGenerationMismatch";
    case IdentityFailureReason::revisionConflict:
      return "revisionConflict";
    case IdentityFailureReason::requestConflict:
      return "requestConflict";
    case IdentityFailureReason::profileUnavailable:
      return "profileUnavailable";
    case IdentityFailureReason::spaceUnavailable:
      return "spaceUnavailable";
    case IdentityFailureReason::internal:
      return "internal";
    case IdentityFailureReason::protocolViolation:
      return "protocolViolation";
  }
  // Reached only by a value outside the enumerators, such as a cast integer. Without a default
  // case, a compiler can warn when a new reason has no name.
  return "unknown";
}

IdentityFailure::IdentityFailure(IdentityFailureReason reason, const QString& message)
    : std::runtime_error(message.toStdString()), reason_(reason) {}

}  // namespace features::identity
