/*
 * Reads the state of compute sharing from the node agent, once or as a stream, asks for a
 * scheduling explanation and pages through compute receipts. Each method builds a request, sends
 * it through the shared LAN call helpers and turns the protobuf answer into domain types with the
 * FromPb functions. These functions nest: a status converts its nodes, and a node converts its
 * hardware and plugins. The single query and the watch use the same status conversion, so both
 * deliver the same shape of data.
 */
#include "features/lan/data/services/lan_compute_grpc_service.h"

#include "core/connection/node_agent_connector.h"
#include "core/utils/text_rules.h"
#include "features/lan/data/services/lan_rpc_support.h"
#include "protocol/common/wire.h"
#include "vantrel/facade/lan_share/comput/compute.pb.h"

#include <stdexcept>

namespace features::lan_sharing {

using protocol::common::fromStd;
using protocol::common::toStd;

namespace {

namespace cpt_pb = vantrel::facade::lan_share::comput;

constexpr core::connection::UnaryMethod<cpt_pb::GetComputeStatusRequest, cpt_pb::GetComputeStatusResponse>
    kComputeGetStatus{"/vantrel.facade.lan_share.comput.LANComputeService/GetComputeStatus"};
// Declared as a server stream, unlike its neighbours: one request is answered by a series of
// events, so it goes through lanServerStream rather than lanUnaryCall.
constexpr core::connection::ServerStreamMethod<cpt_pb::WatchComputeStatusRequest, cpt_pb::ComputeStatusEvent>
    kComputeWatch{"/vantrel.facade.lan_share.comput.LANComputeService/WatchComputeStatus"};
constexpr core::connection::UnaryMethod<cpt_pb::ExplainComputeScheduleRequest, cpt_pb::ExplainComputeScheduleResponse>
    kComputeExplain{"/vantrel.facade.lan_share.comput.LANComputeService/ExplainComputeSchedule"};
constexpr core::connection::UnaryMethod<cpt_pb::ListLANComputeReceiptsRequest, cpt_pb::ListLANComputeReceiptsResponse>
    kComputeReceipts{"/vantrel.facade.lan_share.comput.LANComputeService/ListLANComputeReceipts"};
// Used by the three unary calls; the watch does not pass it, since a stream is meant to stay open
// longer than a single answer takes.
constexpr std::chrono::seconds kComputeDeadline{8};

const core::log::TaggedLogger& lanComputeLog() {
  static const core::log::TaggedLogger log(QStringLiteral("LanComputeGrpc"));
  return log;
}

// For raw digests, which are not text: decoding them as UTF-8 could alter them. Passing the size
// keeps zero bytes, so a 32-byte hash with a zero at its fifth byte stays 32 bytes long instead of
// being cut to four.
QByteArray computeBytes(const std::string& b) { return QByteArray(b.data(), static_cast<qsizetype>(b.size())); }

// Keeps "not reported" apart from a real zero by looking at field presence before copying. Values
// that were not reported keep the defaults of ComputeHardwareStatus.
ComputeHardwareStatus hardwareFromPb(const cpt_pb::ComputeHardwareInfo& h) {
  ComputeHardwareStatus s;
  // Memory counts only as a pair: with a total of 16384 MB but no free value, hasMemory is false
  // and neither number is copied. A complete pair also sets hasCpu, so hasCpu can be true without
  // a CPU reading; cpuUsagePercent is then the default of the unset field. hasMemory must be
  // worked out first, as the second line uses it.
  s.hasMemory = h.has_memory_total_mb() && h.has_memory_free_mb();
  s.hasCpu = h.has_cpu_usage_percent() || s.hasMemory;
  if (s.hasMemory) {
    s.memoryTotalMb = h.memory_total_mb();
    s.memoryFreeMb = h.memory_free_mb();
  }
  if (s.hasCpu) s.cpuUsagePercent = h.cpu_usage_percent();
  if (h.has_disk_free_mb()) s.diskFreeMb = h.disk_free_mb();
  // A GPU that is reported as unavailable is still copied, with its flag, so readers have to look
  // at that flag and not just at whether a GPU is there. The values are assigned by position.
  if (h.has_gpu()) {
    const auto& g = h.gpu();
    s.gpu = {fromStd(g.gpu_name()), g.memory_total_mb(), g.memory_free_mb(), g.usage_percent(), g.available(),
             fromStd(g.backend())};
  }
  return s;
}

}  // namespace

ComputeNodeInfo computeNodeFromPb(const cpt_pb::ComputeNodeInfo& n) {
  ComputeNodeInfo node;
  node.nodeId = fromStd(n.node_id());
  // Falls back to the node id so that a node without a name still has something to show; nodeId
  // must therefore be set first.
  node.displayName = n.display_name().empty() ? node.nodeId : fromStd(n.display_name());
  node.address = fromStd(n.address());
  node.online = n.online();
  if (n.has_hardware()) node.hardware = hardwareFromPb(n.hardware());
  // A node that sends no policy counts as not allowing remote inference, the same as one that
  // sends false.
  node.allowRemoteInfer = n.has_policy() && n.policy().allow_remote_infer();
  for (const auto& p : n.plugins()) {
    ComputePluginInfo plugin;
    plugin.pluginId = fromStd(p.plugin_id());
    plugin.pluginType = fromStd(p.plugin_type());
    // A plugin without a running state is still listed, with its state left at the defaults. For a
    // status number this build does not know, ModelStatus_Name returns an empty string.
    if (p.has_running_state()) {
      const auto& r = p.running_state();
      plugin.state = {fromStd(r.model_id()), QString::fromStdString(cpt_pb::ModelStatus_Name(r.status())),
                      r.available_slots(), r.max_concurrency(), r.queue_size(), r.avg_latency_ms(), r.idle_seconds()};
    }
    node.plugins.append(plugin);
  }
  return node;
}

ComputeStatus computeStatusFromPb(const cpt_pb::GetComputeStatusResponse& s) {
  ComputeStatus status;
  status.enabled = s.enabled();
  // Without a local node in the answer, localNode keeps its initial value rather than becoming a
  // converted blank node. The remote nodes need no such check, as an absent repeated field is just
  // empty.
  if (s.has_local_node()) status.localNode = computeNodeFromPb(s.local_node());
  for (const auto& n : s.remote_nodes()) status.remoteNodes.append(computeNodeFromPb(n));
  for (const auto& m : s.model_pool()) {
    ComputeModelPoolInfo pool;
    pool.modelId = fromStd(m.model_id());
    pool.workerType = m.worker_type();
    // The cost domain is kept as number and name. The name is empty for a value unknown to this
    // build, while the number survives and is the form explainComputeSchedule takes.
    pool.costDomainValue = m.cost_domain();
    pool.costDomain = QString::fromStdString(cpt_pb::ComputeCostDomain_Name(m.cost_domain()));
    pool.totalReplicas = m.total_replicas();
    pool.runningReplicas = m.running_replicas();
    // Each replica pairs one node with the devices it uses there. The replica counts above come
    // from the agent and are not derived from this list, so its length need not match them.
    for (const auto& r : m.replicas()) pool.replicas.append({fromStd(r.node_id()), lanStrings(r.device_ids())});
    status.modelPool.append(pool);
  }
  return status;
}

// Reduces decisions and candidates to their display names, in the order received and with repeats
// kept. Reasons keep their numeric code beside the name, so a reason this build cannot name is
// still distinguishable.
ComputeScheduleExplanation computeExplanationFromPb(const cpt_pb::ExplainComputeScheduleResponse& r) {
  ComputeScheduleExplanation e;
  for (const auto& d : r.decisions()) e.decisions.append(fromStd(d.display_name()));
  for (const auto& c : r.candidates()) e.candidates.append(fromStd(c.display_name()));
  for (const auto& c : r.reason_counts()) {
    e.reasonCounts.append({c.reason(), QString::fromStdString(cpt_pb::ComputeScheduleReason_Name(c.reason())), c.count()});
  }
  return e;
}

// Flattens three levels into one record: the audit entry gives the recording time and the
// verification status, the receipt gives the provider's certificate hash and signature algorithm,
// and the payload gives the rest. No presence checks are needed, because reading an unset
// submessage yields its default instance; a receipt without a payload gives empty strings and
// zeros.
LanComputeReceiptAuditRecord computeAuditRecordFromPb(const cpt_pb::LANComputeReceiptAuditRecord& a) {
  LanComputeReceiptAuditRecord r;
  const auto& receipt = a.receipt();
  const auto& p = receipt.payload();
  r.executionId = fromStd(p.execution_id());
  r.reservationId = fromStd(p.reservation_id());
  r.consumerUid = fromStd(p.consumer_uid());
  r.consumerNodeId = fromStd(p.consumer_node_id());
  r.providerNodeId = fromStd(p.provider_node_id());
  r.spaceId = fromStd(p.space_id());
  r.pluginId = fromStd(p.execution_identity().plugin_id());
  r.instanceId = fromStd(p.execution_identity().instance_id());
  r.workerTypeName = QString::fromStdString(vantrel::client::common::WorkerType_Name(p.model().worker_type()));
  r.modelId = fromStd(p.model().model_id());
  r.revision = fromStd(p.model().revision());
  r.precision = fromStd(p.model().precision());
  r.quantization = fromStd(p.model().quantization());
  r.runtime = fromStd(p.model().runtime());
  r.runtimeVersion = fromStd(p.model().runtime_version());
  r.modelAssetsSha256 = computeBytes(p.model().model_assets_sha256());
  r.replicaId = fromStd(p.replica_id());
  r.deviceIds = lanStrings(p.device_ids());
  r.requestSha256 = computeBytes(p.request_sha256());
  r.responseSha256 = computeBytes(p.response_sha256());
  r.requestBytes = p.request_bytes();
  r.responseBytes = p.response_bytes();
  r.startedAtUnixMs = p.started_at_unix_ms();
  r.completedAtUnixMs = p.completed_at_unix_ms();
  r.recordedAtUnixMs = a.recorded_at_unix_ms();
  r.succeeded = p.succeeded();
  r.failureCode = fromStd(p.failure_code());
  r.providerCertificateSha256 = computeBytes(receipt.provider_certificate_sha256());
  r.providerSignatureAlgorithm = fromStd(receipt.provider_signature_algorithm());
  // Maps the status stored with the audit entry; no signature is checked in this conversion.
  r.verification = receiptVerificationFromWire(a.verification_status());
  return r;
}

LanComputeGrpcService::LanComputeGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("LanComputeGrpcService"), connector) {}

LanComputeGrpcService& LanComputeGrpcService::instance() {
  static auto* service = new LanComputeGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

QCoro::Task<ComputeStatus> LanComputeGrpcService::getComputeStatus() {
  const auto response = co_await lanUnaryCall(*this, lanComputeLog(), client(), kComputeGetStatus,
                                              cpt_pb::GetComputeStatusRequest(), kComputeDeadline,
                                              QStringLiteral("getComputeStatus"), QStringLiteral(" 失败: "));
  co_return computeStatusFromPb(response);
}

// Not a coroutine: it hands back the stream at once, and the lambda converts each event as it
// arrives. The lambda captures nothing, so it does not depend on this object or on key staying
// alive.
core::async::Stream<ComputeStatusEvent> LanComputeGrpcService::watchComputeStatus(
    const core::connection::StreamKey& key) {
  return lanServerStream(key, client(), kComputeWatch, cpt_pb::WatchComputeStatusRequest(),
                         [](const cpt_pb::ComputeStatusEvent& e) {
                           ComputeStatusEvent event;
                           // An event without a full state is still passed on, with status left at
                           // its initial value, so consumers must allow for that.
                           if (e.has_full_state()) event.status = computeStatusFromPb(e.full_state());
                           return event;
                         });
}

QCoro::Task<ComputeScheduleExplanation> LanComputeGrpcService::explainComputeSchedule(int costDomain, QString modelId,
                                                                                      int workerType) {
  cpt_pb::ExplainComputeScheduleRequest request;
  request.set_space_id(std::string());
  // Both ints are cast as they come, without a range check, so callers must pass the wire numbers
  // of the protobuf enums.
  request.set_worker_type(static_cast<vantrel::client::common::WorkerType>(workerType));
  request.set_model_id(toStd(modelId));
  request.set_cost_domain(static_cast<cpt_pb::ComputeCostDomain>(costDomain));
  const auto response = co_await lanUnaryCall(*this, lanComputeLog(), client(), kComputeExplain, std::move(request),
                                              kComputeDeadline, QStringLiteral("explainComputeSchedule"),
                                              QStringLiteral(" 失败: "));
  co_return computeExplanationFromPb(response);
}

// The arguments are checked before anything is sent. As this is a coroutine, the exceptions reach
// the caller when the returned task is awaited, not at the call itself.
QCoro::Task<LanComputeReceiptAuditPage> LanComputeGrpcService::listLanComputeReceipts(ComputeReceiptPageRequest page) {
  // Both bounds are allowed: 1 and 200 pass, 0 and 201 throw.
  if (page.pageSize < 1 || page.pageSize > 200) {
    throw std::out_of_range("pageSize: must be between 1 and 200");
  }
  // Trimming comes before the pair check, so an id of only spaces counts as missing; the trimmed
  // id is also the one sent.
  const QString executionId = core::utils::trimmed(page.beforeExecutionId);
  const bool hasTime = page.beforeCompletedAtUnixMs != 0;
  // The cursor needs both halves or neither. Time 0 with an empty id passes and asks for a page
  // without a cursor; time 5000 with an empty id gives true != false and throws, as does time 0
  // with an id.
  if (hasTime != !executionId.isEmpty()) {
    throw std::invalid_argument("beforeCompletedAtUnixMs and beforeExecutionId must be provided together");
  }
  cpt_pb::ListLANComputeReceiptsRequest request;
  request.set_space_id(toStd(page.spaceId));
  request.set_page_size(page.pageSize);
  request.set_before_completed_at_unix_ms(page.beforeCompletedAtUnixMs);
  request.set_before_execution_id(toStd(executionId));
  const auto response = co_await lanUnaryCall(*this, lanComputeLog(), client(), kComputeReceipts, std::move(request),
                                              kComputeDeadline, QStringLiteral("listLanComputeReceipts"),
                                              QStringLiteral(" 失败: "));
  LanComputeReceiptAuditPage result;
  result.spaceId = fromStd(response.space_id());
  for (const auto& r : response.records()) result.records.append(computeAuditRecordFromPb(r));
  // Taken from the agent, not guessed from the number of records, so a page that is exactly full
  // does not by itself mean that more follow.
  result.hasMore = response.has_more();
  co_return result;
}

std::shared_ptr<LanComputeGateway> grpcLanComputeGateway() {
  // The returned pointer never frees the service, which instance() keeps for the life of the
  // process, so callers may hold or drop it at any time.
  return std::shared_ptr<LanComputeGateway>(std::shared_ptr<void>(), &LanComputeGrpcService::instance());
}

}  // namespace features::lan_sharing
