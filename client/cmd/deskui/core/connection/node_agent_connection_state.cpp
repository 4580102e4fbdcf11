/*
 * Gives connection states and diagnostic snapshots their printable form: a fixed name for each
 * status and a stable diagnostic id derived from the error code. It also ties the client's own
 * copies of a few protocol values to the generated protobuf enums, and derives a snapshot with
 * runtime details from an existing one.
 */
#include "core/connection/node_agent_connection_state.h"

#include "core/connection/node_agent_diagnostic_snapshot.h"
#include "core/services/public_failure.h"

#include "vantrel/client/common/error.pb.h"
#include "vantrel/client/health/health.pb.h"

namespace core::connection {

// The build stops here if one of these constants no longer equals its protobuf counterpart.
static_assert(kErrorCodeUnspecified == vantrel::client::common::ERROR_CODE_UNSPECIFIED);
static_assert(kErrorCodeSuccess == vantrel::client::common::ERROR_CODE_SUCCESS);
static_assert(kServiceStatusServing == vantrel::client::health::SERVICE_STATUS_SERVING);
static_assert(kServiceStatusNotServing == vantrel::client::health::SERVICE_STATUS_NOT_SERVING);

const char* connectionStatusName(NodeAgentConnectionStatus status) {
  switch (status) {
    case NodeAgentConnectionStatus::disconnected:
      return "disconnected";
    case NodeAgentConnectionStatus::connecting:
      return "connecting";
    case NodeAgentConnectionStatus::connected:
      return "connected";
    case NodeAgentConnectionStatus::error:
      return "error";
  }
  // Reached only by a value outside the enumerators. With no default case above, compilers can
  // warn when a new status is not handled.
  return "error";
}

std::optional<QString> NodeAgentConnectionState::diagnosticId() const {
  // In any other status the error code is ignored, even if one is set.
  if (status != NodeAgentConnectionStatus::error) {
    return std::nullopt;
  }
  return services::stableDiagnosticId(errorCode);
}

QString NodeAgentDiagnosticSnapshot::diagnosticId() const { return services::stableDiagnosticId(errorCode); }

// Leaves this snapshot untouched and returns a copy with seven fields replaced; the rest,
// errorCode included, carry over. The four counts are adjacent ints, so swapped arguments would
// still compile.
NodeAgentDiagnosticSnapshot NodeAgentDiagnosticSnapshot::withRuntimeStatus(QString profile, QString activeSpace,
                                                                           int certificatesExpired,
                                                                           int certificateTotal, int pluginsConnected,
                                                                           int pluginsTotal,
                                                                           QString profileRuntimeState) const {
  auto copy = *this;
  copy.profile = std::move(profile);
  copy.activeSpace = std::move(activeSpace);
  copy.certificatesExpired = certificatesExpired;
  copy.certificateTotal = certificateTotal;
  copy.pluginsConnected = pluginsConnected;
  copy.pluginsTotal = pluginsTotal;
  copy.profileRuntimeState = std::move(profileRuntimeState);
  return copy;
}

}  // namespace core::connection
