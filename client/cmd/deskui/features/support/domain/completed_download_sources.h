#pragma once

// Where the completed downloads tab reads the files the user received: the peer-to-peer downloads
// and the LAN deliveries, each listed in full by its own service.

#include "core/state/state.h"
#include "features/support/domain/support_case.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <functional>

namespace features::support {

struct CompletedDownloadSources final {
  std::function<QCoro::Task<QList<P2PCompletedDownload>>()> p2p;
  std::function<QCoro::Task<QList<LanDeliveryReceipt>>()> lan;
};

// The process-wide peer-to-peer download and LAN transfer services unless a scope overrides them.
extern const core::state::Provider<CompletedDownloadSources> completedDownloadSourcesProvider;

}  // namespace features::support
