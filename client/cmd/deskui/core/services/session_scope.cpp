#include "core/services/session_scope.h"

#include "core/services/public_failure_wire.h"

namespace core::services {

std::exception_ptr signedOutFailure() {
  return std::make_exception_ptr(CommonPublicFailure(vantrel::client::common::ERROR_CODE_UNAUTHORIZED,
                                                     CommonPublicFailureKind::authentication, false));
}

}  // namespace core::services
