#pragma once

// What the LAN screens need of the node agent, one interface per node-agent service. The gRPC
// wrappers under data/ implement them; the providers below hand out the process-wide wrappers,
// and tests and previews override them.
//
// Failures: a transport failure is a GrpcPublicFailure, a refusal in the answer a
// CommonPublicFailure (or, for the endpoint and policy services, a plain exception with the
// answer's public text), and a missing channel the StateError
// "NodeAgentConnector 未初始化，请先调用 initialize()". Streams that cannot be opened throw that
// error at once; their later failures reach the listener unmapped.

#include "core/async/stream.h"
#include "core/connection/stream_key.h"
#include "core/state/state.h"
#include "features/lan/domain/compute_models.h"
#include "features/lan/domain/lan_peer_models.h"
#include "features/lan/domain/network_models.h"
#include "features/lan/domain/remote_browser_models.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace features::lan_sharing {

// A refusal of the endpoint and policy services, with the answer's public text (the error's safe
// message when it has a code, else the operation's own text).
class LanServiceRefusal final : public std::runtime_error {
 public:
  // `publicText`: the message is the refusal's public failure text, which names its id and
  // guidance; else it is the client's own fixed text.
  explicit LanServiceRefusal(const QString& message, bool publicText = false)
      : std::runtime_error(message.toStdString()), message_(message), publicText_(publicText) {}
  [[nodiscard]] const QString& message() const { return message_; }
  [[nodiscard]] bool publicText() const { return publicText_; }

 private:
  QString message_;
  bool publicText_;
};

// The text a screen shows for a failure: a refusal's own public text, else the public message.
[[nodiscard]] QString lanFailureText(const std::exception_ptr& error);

class LanNodesGateway {
 public:
  virtual ~LanNodesGateway() = default;
  // Offline peers included; the answer's success flag is not read.
  virtual QCoro::Task<QList<LanPeerInfo>> listPeers() = 0;
  virtual core::async::Stream<LanPeerEvent> watchPeers(const core::connection::StreamKey& key) = 0;
  virtual QCoro::Task<LanPeerQueryResult> queryPeers(QString spaceId, LanPeerView view, QString query,
                                                     QString pageToken) = 0;
  virtual QCoro::Task<PeerSearchResult> searchPeers(PeerSearchMode mode, QString address, QString nodeId) = 0;
};

class LanRemoteBrowserGateway {
 public:
  virtual ~LanRemoteBrowserGateway() = default;
  // The first 200 entries only.
  virtual QCoro::Task<RemoteDirectoryResult> listDirectory(QString peerId, QString peerName, QString path,
                                                           QString shareId) = 0;
};

class LanTransferGateway {
 public:
  virtual ~LanTransferGateway() = default;
  // Never overwrites; a directory keeps its inner structure. The node agent names the output.
  virtual QCoro::Task<DownloadJobResult> createDownloadJob(QString outputDir, QString peerId, QString peerName,
                                                           bool preserveStructure, QString remotePath,
                                                           QString shareId) = 0;
};

class PeerAccessControlRepository {
 public:
  virtual ~PeerAccessControlRepository() = default;
  virtual QCoro::Task<QList<PeerAccessControlRecord>> list() = 0;
  virtual QCoro::Task<std::optional<PeerAccessControlRecord>> find(QString nodeId) = 0;
  // An empty record id asks for a new rule; the answer is the rule as stored.
  virtual QCoro::Task<PeerAccessControlRecord> save(PeerAccessControlRecord record) = 0;
  virtual QCoro::Task<void> remove(QString recordId) = 0;
};

class NetworkStatusGateway {
 public:
  virtual ~NetworkStatusGateway() = default;
  virtual QCoro::Task<NetworkStatusInfo> getStatus() = 0;
};

class P2PMonitorGateway {
 public:
  virtual ~P2PMonitorGateway() = default;
  // Without a channel, or when opening fails: one default snapshot, then the end.
  virtual core::async::Stream<P2PStatus> watchP2PStatus(const core::connection::StreamKey& key) = 0;
};

class P2PEndpointGateway {
 public:
  virtual ~P2PEndpointGateway() = default;
  // The relays, disabled ones included.
  virtual QCoro::Task<QList<P2PEndpoint>> listEndpoints() = 0;
  virtual QCoro::Task<P2PEndpoint> upsertEndpoint(P2PEndpoint endpoint) = 0;
  virtual QCoro::Task<void> deleteEndpoint(QString id) = 0;
  virtual QCoro::Task<void> setEndpointEnabled(QString id, bool enabled) = 0;
};

class SpacePolicyGateway {
 public:
  virtual ~SpacePolicyGateway() = default;
  virtual QCoro::Task<SpaceCapabilityPolicy> getPolicy(QString spaceId) = 0;
  virtual QCoro::Task<SpaceCapabilityPolicy> setPolicy(SpaceCapabilityPolicy policy) = 0;
};

class P2PSpacePolicyGateway {
 public:
  virtual ~P2PSpacePolicyGateway() = default;
  virtual QCoro::Task<P2PSpacePolicy> getPolicy(QString spaceId) = 0;
  virtual QCoro::Task<P2PSpacePolicy> setPolicy(P2PSpacePolicy policy) = 0;
};

struct ComputeReceiptPageRequest final {
  QString spaceId;
  int pageSize = kComputeAuditPageSize;
  std::int64_t beforeCompletedAtUnixMs = 0;
  QString beforeExecutionId;
};

class LanComputeGateway {
 public:
  virtual ~LanComputeGateway() = default;
  virtual QCoro::Task<ComputeStatus> getComputeStatus() = 0;
  virtual core::async::Stream<ComputeStatusEvent> watchComputeStatus(const core::connection::StreamKey& key) = 0;
  virtual QCoro::Task<ComputeScheduleExplanation> explainComputeSchedule(int costDomain, QString modelId,
                                                                         int workerType) = 0;
  // Refuses a page size outside 1..200 (std::out_of_range) and a cursor given by halves
  // (std::invalid_argument) before anything is sent.
  virtual QCoro::Task<LanComputeReceiptAuditPage> listLanComputeReceipts(ComputeReceiptPageRequest request) = 0;
};

// The process-wide gRPC wrappers (data/).
[[nodiscard]] std::shared_ptr<LanNodesGateway> grpcLanNodesGateway();
[[nodiscard]] std::shared_ptr<LanRemoteBrowserGateway> grpcLanRemoteBrowserGateway();
[[nodiscard]] std::shared_ptr<LanTransferGateway> grpcLanTransferGateway();
[[nodiscard]] std::shared_ptr<PeerAccessControlRepository> grpcPeerAccessControlRepository();
[[nodiscard]] std::shared_ptr<NetworkStatusGateway> grpcNetworkStatusGateway();
[[nodiscard]] std::shared_ptr<P2PMonitorGateway> grpcP2PMonitorGateway();
[[nodiscard]] std::shared_ptr<P2PEndpointGateway> grpcP2PEndpointGateway();
[[nodiscard]] std::shared_ptr<SpacePolicyGateway> grpcSpacePolicyGateway();
[[nodiscard]] std::shared_ptr<P2PSpacePolicyGateway> grpcP2PSpacePolicyGateway();
[[nodiscard]] std::shared_ptr<LanComputeGateway> grpcLanComputeGateway();

extern const core::state::Provider<std::shared_ptr<LanNodesGateway>> lanNodesServiceProvider;
extern const core::state::Provider<std::shared_ptr<LanRemoteBrowserGateway>> lanRemoteBrowserServiceProvider;
extern const core::state::Provider<std::shared_ptr<LanTransferGateway>> lanTransferServiceProvider;
extern const core::state::Provider<std::shared_ptr<PeerAccessControlRepository>> peerAccessControlRepositoryProvider;
extern const core::state::Provider<std::shared_ptr<NetworkStatusGateway>> networkStatusServiceProvider;
extern const core::state::Provider<std::shared_ptr<P2PMonitorGateway>> p2pMonitorServiceProvider;
extern const core::state::Provider<std::shared_ptr<P2PEndpointGateway>> p2pEndpointServiceProvider;
extern const core::state::Provider<std::shared_ptr<SpacePolicyGateway>> spacePolicyServiceProvider;
extern const core::state::Provider<std::shared_ptr<P2PSpacePolicyGateway>> p2pSpacePolicyServiceProvider;
extern const core::state::Provider<std::shared_ptr<LanComputeGateway>> lanComputeServiceProvider;

}  // namespace features::lan_sharing
