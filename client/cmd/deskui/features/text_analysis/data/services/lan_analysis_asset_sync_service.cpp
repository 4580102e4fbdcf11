/*
 * Calls the node agent to compare, pull and synchronise analysis assets with peers on the local
 * network. Comparing and pulling are single requests that turn a bad status, or a failure inside a
 * good response, into an exception. Synchronising returns a stream that maps each wire event to a
 * view and passes a bad final status on as an error. All three share one service object, and the
 * comparison and the synchronisation build their filter with the same helper.
 */
#include "features/text_analysis/data/services/lan_analysis_asset_sync_service.h"
#include "core/connection/watch_reopener.h"

#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/connection/rpc_status.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "features/text_analysis/data/services/lan_analysis_asset_sync_wire.h"

namespace features::text_analysis {

namespace {

namespace syncpb = ::vantrel::facade::lan_share;
namespace assetpb = ::vantrel::client::node_agent::sync;
namespace synccn = ::core::connection;
// A macro rather than a constant because adjacent string literals join at compile time, which
// gives each constexpr method its full path. It is undefined again after the last use.
#define ASSET_SYNC_SERVICE "/vantrel.facade.lan_share.LANAnalysisAssetSyncFacadeService/"
constexpr synccn::UnaryMethod<syncpb::DiffAnalysisAssetsWithPeerRequest, syncpb::DiffAnalysisAssetsWithPeerResponse> kDiff{
    ASSET_SYNC_SERVICE "DiffAnalysisAssetsWithPeer"};
constexpr synccn::UnaryMethod<syncpb::PullAnalysisAssetFromPeerRequest, syncpb::ApplyAnalysisAssetResponse> kPull{
    ASSET_SYNC_SERVICE "PullAnalysisAssetFromPeer"};
constexpr synccn::ServerStreamMethod<syncpb::SyncAnalysisAssetsWithPeersRequest, syncpb::SyncAnalysisAssetsWithPeersEvent>
    kSync{ASSET_SYNC_SERVICE "SyncAnalysisAssetsWithPeers"};
#undef ASSET_SYNC_SERVICE

// Each call type has its own limit: 20 seconds to compare, 120 to pull one asset, and 600 for a
// whole synchronisation stream, not for each event in it.
constexpr std::chrono::seconds kDiffDeadline{20};
constexpr std::chrono::seconds kPullDeadline{120};
constexpr std::chrono::seconds kSyncDeadline{600};

const core::log::TaggedLogger& assetSyncLog() {
  static const core::log::TaggedLogger log(QStringLiteral("LanAssetSync"));
  return log;
}

// Sent when the caller names no types. A type missing from this list is left out of such a
// request, so a new one has to be added here as well.
constexpr int kAllAssetTypes[] = {1, 2, 3, 10, 11, 12, 20, 21, 22, 30, 40};

syncpb::AnalysisAssetFilter assetFilter(const QString& spaceId, const QList<int>& types, const QString& language) {
  syncpb::AnalysisAssetFilter filter;
  filter.set_space_id(spaceId.toStdString());
  // An empty list means every type listed above, not none: no types gives eleven entries, while
  // {2, 3} gives just those two.
  if (types.isEmpty()) {
    for (int t : kAllAssetTypes) {
      filter.add_types(static_cast<assetpb::AnalysisAssetType>(t));
    }
  } else {
    for (int t : types) {
      filter.add_types(static_cast<assetpb::AnalysisAssetType>(t));
    }
  }
  filter.set_language(language.toStdString());
  filter.set_worker_type(vantrel::client::common::WORKER_TYPE_ANALYSIS);
  return filter;
}

}  // namespace

LanAnalysisAssetSyncService::LanAnalysisAssetSyncService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("LanAnalysisAssetSyncService"), connector) {}

LanAnalysisAssetSyncService& LanAnalysisAssetSyncService::instance() {
  // Made on first use and never deleted, so references to it stay valid through the end of the
  // program, whatever order other statics are destroyed in.
  static auto* service = new LanAnalysisAssetSyncService(core::connection::NodeAgentConnector::instance());
  return *service;
}

QCoro::Task<AnalysisAssetDiffView> LanAnalysisAssetSyncService::diffWithPeer(QString peerId, QString spaceId,
                                                                            QString language, QList<int> assetTypes) {
  syncpb::DiffAnalysisAssetsWithPeerRequest request;
  request.set_peer_id(peerId.toStdString());
  *request.mutable_filter() = assetFilter(spaceId, assetTypes, language);
  request.set_prefer_remote(true);
  const auto stub = client();
  auto result = co_await stub.unary(kDiff, std::move(request), createCallOptions(std::chrono::milliseconds(kDiffDeadline)));
  // Failure comes in two layers. The call's status is checked first, since the response carries an
  // answer only if the call succeeded; then the response itself may report a failure under an OK
  // status.
  if (!result.ok()) {
    // The log gets only the name of the status code; the full status goes into the exception.
    assetSyncLog().e(QStringLiteral("diffWithPeer 失败: code=") +
                         QString::fromUtf8(synccn::statusCodeName(result.status.error_code()).data()),
                     core::log::LogError::named(QStringLiteral("GrpcStatusError")));
    throw handleGrpcError(result.status);
  }
  if (core::services::hasFailure(result.response)) {
    throw handleCommonError(&result.response.error());
  }
  co_return analysisAssetDiffFromWire(result.response);
}

QCoro::Task<AnalysisAssetApplyResult> LanAnalysisAssetSyncService::pullFromPeer(AnalysisAssetManifestView asset,
                                                                                QString peerId,
                                                                                AnalysisSyncPolicy policy) {
  syncpb::PullAnalysisAssetFromPeerRequest request;
  request.set_peer_id(peerId.toStdString());
  *request.mutable_key() = analysisAssetKeyToWire(asset.manifest().key);
  // The hash from the manifest goes along with the key, so the request names one exact content and
  // not just the asset.
  request.set_sha256(asset.manifest().sha256.toStdString());
  request.set_conflict_policy(wirePolicyOf(policy));
  const auto stub = client();
  auto result = co_await stub.unary(kPull, std::move(request), createCallOptions(std::chrono::milliseconds(kPullDeadline)));
  if (!result.ok()) {
    assetSyncLog().e(QStringLiteral("pullFromPeer 失败: code=") +
                         QString::fromUtf8(synccn::statusCodeName(result.status.error_code()).data()),
                     core::log::LogError::named(QStringLiteral("GrpcStatusError")));
    throw handleGrpcError(result.status);
  }
  if (core::services::hasFailure(result.response)) {
    throw handleCommonError(&result.response.error());
  }
  // A response with success false and no failure attached is returned as a result, not thrown, so
  // callers need to look at the value.
  co_return AnalysisAssetApplyResult{result.response.success()};
}

// Builds the request at once, but the call is opened by the function given to the stream, which
// holds its own copies of stub, request and options and so does not depend on this method's
// arguments.
core::async::Stream<AnalysisSyncEventView> LanAnalysisAssetSyncService::syncWithPeers(
    bool allEligible, QList<int> assetTypes, int concurrencyLimit, QString language, QStringList peerIds,
    AnalysisSyncPolicy policy, QString spaceId) {
  syncpb::SyncAnalysisAssetsWithPeersRequest request;
  *request.mutable_filter() = assetFilter(spaceId, assetTypes, language);
  // The ids are sent whichever scope is chosen below, so with allEligible set the request can
  // still carry a list of peers.
  for (const auto& id : peerIds) {
    request.add_peer_ids(id.toStdString());
  }
  request.set_peer_scope(allEligible ? syncpb::ANALYSIS_SYNC_PEER_SCOPE_ALL_ELIGIBLE : syncpb::ANALYSIS_SYNC_PEER_SCOPE_SELECTED);
  request.set_conflict_policy(wirePolicyOf(policy));
  request.set_concurrency_limit(concurrencyLimit);
  request.set_dry_run(false);
  const auto stub = client();
  const auto options = createCallOptions(std::chrono::milliseconds(kSyncDeadline));
  return core::async::Stream<AnalysisSyncEventView>([stub, request, options](core::async::StreamHandlers<AnalysisSyncEventView> h) {
    // Both callbacks need the handlers and run after this function has returned, so they share
    // ownership of them.
    auto shared = std::make_shared<core::async::StreamHandlers<AnalysisSyncEventView>>(std::move(h));
    synccn::StreamHandlers<syncpb::SyncAnalysisAssetsWithPeersEvent> rpc;
    rpc.onMessage = [shared](syncpb::SyncAnalysisAssetsWithPeersEvent event) {
      if (shared->onData) {
        shared->onData(AnalysisSyncEventView(analysisSyncEventFromWire(event)));
      }
    };
    rpc.onFinished = [shared](const synccn::RpcStatus& status) {
      // A failed call reports its error first and then done as well, so a listener sees the end of
      // the stream in either case.
      if (!status.ok() && shared->onError) {
        shared->onError(std::make_exception_ptr(core::services::GrpcStatusError(status.status)));
      }
      if (shared->onDone) {
        shared->onDone();
      }
    };
    std::shared_ptr<synccn::ServerStream> call =
        core::connection::WatchReopener::openOnce(stub, [&](const core::connection::StreamKey& key) {
          // Moves the callbacks out of rpc, so this function can be called only once for each
          // listener; a second call would open a stream without them.
          return stub.serverStream(key, kSync, request, std::move(rpc), options);
        });
    // Cancelling the subscription cancels the call on the wire. The captured pointer also keeps
    // the call object alive as long as the subscription holds this function.
    return core::async::Subscription([call] { call->cancel(); });
  });
}

// Hands out the shared service as its client interface, so callers need not name the concrete
// class.
LanAnalysisAssetSyncClient& nodeAgentLanAnalysisAssetSyncClient() { return LanAnalysisAssetSyncService::instance(); }

}  // namespace features::text_analysis
