/*
 * Reads the receipts of completed LAN deliveries from the node agent, page by page, over a unary
 * call. DeliveryListing holds the paging state: it builds the next request, takes in the response
 * and says whether to go on. The coroutine only sends the calls and turns a failed status into an
 * exception.
 */
#include "features/lan_sharing/data/lan_transfer_grpc_service.h"

#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/connection/rpc_status.h"
#include "core/log/log.h"
#include "protocol/lan_share/share_rules.h"

namespace features::lan_sharing {

namespace ls = vantrel::facade::lan_share;

namespace {

constexpr core::connection::UnaryMethod<ls::ListCompletedLANDeliveriesRequest, ls::ListCompletedLANDeliveriesResponse>
    kListCompletedDeliveries{"/vantrel.facade.lan_share.LANTransferService/ListCompletedDeliveries"};

const core::log::TaggedLogger& logger() {
  static const core::log::TaggedLogger log(QStringLiteral("LanTransferGrpc"));
  return log;
}

}  // namespace

LanTransferGrpcService::LanTransferGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("LanTransferGrpcService"), connector) {}

// Created on first use and never deleted, so no destructor runs for it at program exit.
LanTransferGrpcService& LanTransferGrpcService::instance() {
  static auto* service = new LanTransferGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

QCoro::Task<QList<ls::LANDeliveryReceipt>> LanTransferGrpcService::listCompletedDeliveries() {
  protocol::lan_share::DeliveryListing listing;
  while (true) {
    const auto stub = client();
    // Made anew in each round, so a long listing is not cut off by one shared deadline.
    const auto options =
        createCallOptions(std::chrono::duration_cast<std::chrono::milliseconds>(kCompletedDeliveriesPageDeadline));
    const auto result = co_await stub.unary(kListCompletedDeliveries, listing.nextRequest(), options);
    if (!result.ok()) {
      logger().e(QStringLiteral("listCompletedDeliveries 失败: code=") +
                     QString::fromUtf8(core::connection::statusCodeName(static_cast<int>(result.code())).data()),
                 core::log::LogError::named(QStringLiteral("GrpcError")));
      // One failed page fails the whole listing: the pages gathered so far are dropped with the
      // coroutine, and the caller never gets a partial list.
      throw handleGrpcError(result.status);
    }
    if (!listing.accept(result.response)) {
      break;
    }
  }
  const auto& all = listing.deliveries();
  // Copied out because listing ends with this coroutine.
  co_return QList<ls::LANDeliveryReceipt>(all.begin(), all.end());
}

}  // namespace features::lan_sharing
