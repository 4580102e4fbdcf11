/*
 * Connects the completed downloads sources to the two process-wide services. Each source awaits
 * its service's full list and then converts it, message by message, into the feature's own models.
 * Nothing is caught here, so a failed listing reaches the caller.
 */
#include "features/support/domain/completed_download_sources.h"

#include "features/agent/data/services/runtime/p2p_file_download_service.h"
#include "features/lan/data/lan_transfer_grpc_service.h"
#include "features/support/data/support_wire.h"

namespace features::support {

namespace {

template <class Model, class Message>
QList<Model> mapped(const QList<Message>& messages, Model (*of)(const Message&)) {
  QList<Model> out;
  out.reserve(messages.size());
  for (const auto& message : messages) {
    out.append(of(message));
  }
  return out;
}

CompletedDownloadSources serviceCompletedDownloadSources() {
  // The lambdas capture nothing, so their coroutines do not depend on the lambda object outliving
  // a suspension. The service instances are looked up at each call, not when this struct is built.
  return {
      []() -> QCoro::Task<QList<P2PCompletedDownload>> {
        const auto downloads = co_await agent::P2PFileDownloadService::instance().listCompletedDownloads();
        co_return mapped(downloads, &wire::p2pDownloadOf);
      },
      []() -> QCoro::Task<QList<LanDeliveryReceipt>> {
        const auto receipts = co_await lan_sharing::LanTransferGrpcService::instance().listCompletedDeliveries();
        co_return mapped(receipts, &wire::lanReceiptOf);
      },
  };
}

}  // namespace

const core::state::Provider<CompletedDownloadSources> completedDownloadSourcesProvider(
    [](core::state::Ref&) { return serviceCompletedDownloadSources(); }, {.name = "completedDownloadSourcesProvider"});

}  // namespace features::support
