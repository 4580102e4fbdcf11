#pragma once

// Where the completed downloads tab reads the files the user received: the peer-to-peer downloads
// and the LAN deliveries, each listed in full by its own service.

#include "core/state/state.h"
#include "vantrel/facade/lan_share/p2p_download.pb.h"
#include "vantrel/facade/lan_share/share.pb.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <functional>

namespace features::support {

struct CompletedDownloadSources final {
  std::function<QCoro::Task<QList<vantrel::facade::lan_share::P2PFileCompletedDownload>>()> p2p;
  std::function<QCoro::Task<QList<vantrel::facade::lan_share::LANDeliveryReceipt>>()> lan;
};

// The process-wide peer-to-peer download and LAN transfer services.
[[nodiscard]] CompletedDownloadSources serviceCompletedDownloadSources();

extern const core::state::Provider<CompletedDownloadSources> completedDownloadSourcesProvider;

}  // namespace features::support
