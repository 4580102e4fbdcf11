/*
 * Turns recovery failure codes into text and reduces any caught exception to a RecoveryFailure, so
 * callers handle one type. The message is built once in the constructor, which lets what() return
 * a pointer into the exception itself.
 */
#include "features/recovery/domain/recovery_models.h"

namespace features::recovery {

const char* recoveryFailureReasonCodeName(RecoveryFailureReasonCode code) {
  switch (code) {
    case RecoveryFailureReasonCode::invalidArgument:
      return "invalidArgument";
    case RecoveryFailureReasonCode::profileGenerationMismatch:
      return "profileGenerationMismatch";
    case RecoveryFailureReasonCode::spaceRevisionMismatch:
      return "spaceRevisionMismatch";
    case RecoveryFailureReasonCode::recoveryUnavailable:
      return "recoveryUnavailable";
    case RecoveryFailureReasonCode::replayForbidden:
      return "replayForbidden";
    case RecoveryFailureReasonCode::requestConflict:
      return "requestConflict";
    case RecoveryFailureReasonCode::internal:
      return "internal";
    case RecoveryFailureReasonCode::protocolViolation:
      return "protocolViolation";
    case RecoveryFailureReasonCode::transport:
      return "transport";
  }
  // Reached only by a value outside the enum, since every enumerator returns above.
  return "transport";
}

RecoveryFailure::RecoveryFailure(RecoveryFailureReasonCode code)
    : code_(code), text_(std::string("RecoveryFailure(") + recoveryFailureReasonCodeName(code) + ")") {}

RecoveryFailure asRecoveryFailure(const std::exception_ptr& error) {
  // Rethrowing is how the type behind an exception_ptr is found. A null pointer throws nothing and
  // ends as transport too.
  try {
    if (error) {
      std::rethrow_exception(error);
    }
  } catch (const RecoveryFailure& failure) {
    return failure;
  } catch (...) {
  }
  return RecoveryFailure(RecoveryFailureReasonCode::transport);
}

}  // namespace features::recovery
