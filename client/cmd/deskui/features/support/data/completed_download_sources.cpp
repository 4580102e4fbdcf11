#include "features/support/data/completed_download_sources.h"

#include "features/agent/data/services/runtime/p2p_file_download_service.h"
#include "features/lan/data/lan_transfer_grpc_service.h"

namespace features::support {

CompletedDownloadSources serviceCompletedDownloadSources() {
  return {
      [] { return agent::P2PFileDownloadService::instance().listCompletedDownloads(); },
      [] { return lan_sharing::LanTransferGrpcService::instance().listCompletedDeliveries(); },
  };
}

}  // namespace features::support

namespace features::support {

const core::state::Provider<CompletedDownloadSources> completedDownloadSourcesProvider(
    [](core::state::Ref&) { return serviceCompletedDownloadSources(); }, {.name = "completedDownloadSourcesProvider"});

}  // namespace features::support
