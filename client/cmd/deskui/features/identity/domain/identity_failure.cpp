/*
 * Carries an identity failure as a runtime_error with a typed reason, and gives some reasons a
 * printable name.
 */
#include "features/identity/domain/identity_failure.h"

namespace features::identity {

const char* identityFailureReasonName(IdentityFailureReason reason) {
  switch (reason) {
    case IdentityFailureReason::spaceUnavailable:
      return "spaceUnavailable";
    case IdentityFailureReason::profileUnavailable:
      return "profileUnavailable";
    case IdentityFailureReason::profileGenerationMismatch:
      return "profileGenerationMismatch";
  }
  // Reasons without a case above, such as revisionConflict, share this name, so it does not
  // identify a single reason.
  return "unknown";
}

IdentityFailure::IdentityFailure(IdentityFailureReason reason, const QString& message)
    : std::runtime_error(message.toStdString()), reason_(reason) {}

}  // namespace features::identity
