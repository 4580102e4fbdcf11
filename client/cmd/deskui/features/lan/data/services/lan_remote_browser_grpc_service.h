/*
 * Declares the gateway that lists a directory of a peer's share through the node agent, and the
 * mapping of one protobuf entry to the domain's RemoteEntry.
 */
#pragma once

// The node agent's remote browser (LANRemoteBrowserService): one place of a peer's shares.

#include "core/services/base_grpc_service.h"
#include "features/lan/domain/lan_gateways.h"

namespace vantrel::facade::lan_share {
class ShareEntryMetadata;
}

namespace features::lan_sharing {

[[nodiscard]] RemoteEntry remoteEntryFromPb(const vantrel::facade::lan_share::ShareEntryMetadata& entry);

class LanRemoteBrowserGrpcService final : public core::services::BaseGrpcService, public LanRemoteBrowserGateway {
 public:
  explicit LanRemoteBrowserGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static LanRemoteBrowserGrpcService& instance();

  // Returns one page at most; compare totalCount with the number of entries to see whether more
  // exist.
  QCoro::Task<RemoteDirectoryResult> listDirectory(QString peerId, QString peerName, QString path,
                                                   QString shareId) override;
};

}  // namespace features::lan_sharing
