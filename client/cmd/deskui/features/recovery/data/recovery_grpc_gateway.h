#pragma once

// The recovery gateway over the node agent's RecoveryService: every snapshot that arrives is
// checked against the authority it was asked for before anything of it is used.

#include "core/services/base_grpc_service.h"
#include "features/recovery/domain/recovery_gateway.h"

#include <chrono>

namespace vantrel::facade::recovery {
class RecoverySnapshot;
}

namespace features::recovery {

inline constexpr std::chrono::seconds kRecoveryWatchDeadline{86400};

// The failure code of a refusal; 0 and unknown numbers are protocol violations.
[[nodiscard]] RecoveryFailureReasonCode mapRecoveryFailureCode(int wireCode);

// Throws a protocolViolation RecoveryFailure unless every invariant of the wire snapshot holds for
// the authority; the result carries the caller's authority.
[[nodiscard]] RecoverySnapshot mapRecoverySnapshot(const vantrel::facade::recovery::RecoverySnapshot& wire,
                                                   const RecoveryAuthority& authority);

class RecoveryGrpcGateway final : public core::services::BaseGrpcService, public RecoveryGateway {
 public:
  explicit RecoveryGrpcGateway(core::connection::NodeAgentConnector& connector);

  QCoro::Task<RecoverySnapshot> getSnapshot(RecoveryAuthority authority) override;
  [[nodiscard]] core::async::Stream<RecoverySnapshot> watchSnapshots(RecoveryAuthority authority,
                                                                     qint64 afterRevision) override;
  // A request for the DHT domain fails with replayForbidden before any call.
  QCoro::Task<RecoverySnapshot> requestReadRecovery(RecoveryAuthority authority, RecoveryFaultDomain domain,
                                                    QString requestId) override;
};

}  // namespace features::recovery
