#include "core/services/system_info_grpc_service.h"

#include "core/connection/grpc_access_events.h"
#include "core/connection/node_agent_connector.h"
#include "core/connection/watch_reopener.h"
#include "core/paging/reopen_policy.h"
#include "core/services/state_error.h"
#include "protocol/common/shared_records.h"
#include "vantrel/facade/system_info/system_info.pb.h"

#include "core/async/event_loop.h"

#include <algorithm>
#include <memory>

namespace core::services {

namespace si = vantrel::facade::system_info;

namespace {
constexpr connection::UnaryMethod<si::GetSystemInfoRequest, si::SystemInfoResponse> kGetSystemInfo{
    "/vantrel.facade.system_info.SystemInfoService/GetSystemInfo"};
constexpr connection::ServerStreamMethod<si::WatchSystemInfoRequest, si::SystemInfoResponse> kWatchSystemInfo{
    "/vantrel.facade.system_info.SystemInfoService/WatchSystemInfo"};
constexpr connection::UnaryMethod<si::GenerateDiagnosticBundleRequest, si::GenerateDiagnosticBundleResponse>
    kGenerateDiagnosticBundle{"/vantrel.facade.system_info.SystemInfoService/GenerateDiagnosticBundle"};

// One listener's watch: opens the call, and opens it again after a pause when it ends. A call
// that stayed open a clean stretch (one that ran to its deadline) is followed after the short
// pause; calls that end or fail early, figures or not, are followed after a pause that doubles
// each time. A row of reopens is told to the listener once; the node agent may answer its pings
// all along, so the watch then goes on at its longest pause while listened. A refusal of the
// session or of the permission and a missing channel end the row at once, told likewise, and it
// goes on at its longest pause as well. The node agent's return (after an
// outage, or a new node agent after a restart; not a heartbeat of the same one) opens a watch that
// is not running at once, in a new row, whatever ended it; a sign-in opens a new watch (its
// provider follows the session).
struct Watch final : std::enable_shared_from_this<Watch> {
  connection::NodeAgentConnector* connector = nullptr;
  async::StreamHandlers<SystemInfo> handlers;
  std::unique_ptr<connection::ServerStream> call;
  connection::WatchReopener reopens{
      QStringLiteral("WatchSystemInfo"),
      paging::ReopenSchedule{.first = SystemInfoGrpcService::kWatchReopenDelay,
                             .longest = SystemInfoGrpcService::kWatchReopenMaxDelay,
                             .maxReopens = SystemInfoGrpcService::kWatchMaxReopens,
                             .cleanStretch = SystemInfoGrpcService::kWatchCleanStretch,
                             .growth = paging::ReopenGrowth::doubling}};
  bool cancelled = false;

  void followSystemInfo() {
    std::weak_ptr<Watch> weak = weak_from_this();
    reopens.setHooks({.open = [weak](const connection::StreamKey& key) {
      if (const auto self = weak.lock(); self && !self->cancelled) self->openSystemInfoCall(key);
    }});
    // The profile's workspaces ride with the figures: nothing is asked of a new process before it
    // says whose account it holds.
    reopens.followReturns(connector->returnStream(), connector->returnHeldCheck());
    reopens.restart();
  }

  void openSystemInfoCall(const connection::StreamKey& key) {
    if (!connector->hasChannel()) {
      stop(std::make_exception_ptr(StateError(QString::fromUtf8(kNodeAgentUnavailable))));
      return;
    }
    reopens.opened();
    si::WatchSystemInfoRequest request;
    request.mutable_interval()->set_seconds(3);
    const connection::RpcStub stub(connector->channel(), connection::appGrpcClientInterceptors());
    std::weak_ptr<Watch> weak = weak_from_this();
    call = stub.serverStream(key, kWatchSystemInfo, std::move(request),
                             connection::StreamHandlers<si::SystemInfoResponse>{
                                 [weak](si::SystemInfoResponse response) {
                                   if (const auto self = weak.lock(); self && !self->cancelled) {
                                     self->reopens.delivered();
                                     if (self->handlers.onData) {
                                       self->handlers.onData(systemInfoFromResponse(response));
                                     }
                                   }
                                 },
                                 [weak](const connection::RpcStatus& status) {
                                   if (const auto self = weak.lock(); self && !self->cancelled) {
                                     self->finished(status);
                                   }
                                 }},
                             BaseGrpcService::createCallOptions());
  }

  void finished(const connection::RpcStatus& status) {
    if (status.code() == grpc::StatusCode::UNAUTHENTICATED || status.code() == grpc::StatusCode::PERMISSION_DENIED) {
      stop(std::make_exception_ptr(GrpcStatusError(status.status)));
      return;
    }
    if (const auto failure = reopens.reopen(status.ok() ? paging::ReopenCause::ended : paging::ReopenCause::failed)) {
      tell(failure);
    }
  }

  // The row's last step: it goes on at its longest pause, and says why.
  void stop(std::exception_ptr why) {
    reopens.hold();
    tell(std::move(why));
  }

  // Tells the listener in a later turn, never inside its own listen.
  void tell(std::exception_ptr why) {
    std::weak_ptr<Watch> weak = weak_from_this();
    async::post([weak, why] {
      if (const auto self = weak.lock(); self && !self->cancelled && self->handlers.onError) {
        self->handlers.onError(why);
      }
    });
  }

  void cancel() {
    cancelled = true;
    reopens.stop();
    if (call) {
      call->cancel();
    }
  }
};

QString formatBytes(qint64 bytes) { return protocol::common::formatMemoryBytes(bytes); }

}  // namespace

QString SystemInfo::memoryUsedFormatted() const { return formatBytes(memoryUsedBytes); }
QString SystemInfo::processMemoryFormatted() const { return formatBytes(processMemoryBytes); }

SystemInfo systemInfoFromResponse(const si::SystemInfoResponse& response) {
  SystemInfo info;
  info.cpuPercent = response.cpu_percent();
  info.memoryPercent = response.memory_percent();
  info.memoryUsedBytes = response.memory_used_bytes();
  info.processMemoryBytes = response.process_memory_bytes();
  info.routineCount = response.goroutine_count();
  info.pluginConnected = response.plugin_connected();
  info.pluginTotal = response.plugin_total();
  info.activeSpaceId =
      response.active_space_id().empty() ? QStringLiteral("public") : QString::fromStdString(response.active_space_id());
  info.activeProfileId = QString::fromStdString(response.active_profile_id());
  info.profileRuntimeState = QString::fromStdString(response.profile_runtime_state());
  for (const auto& w : response.workspaces()) {
    WorkspaceItem item;
    item.spaceId = QString::fromStdString(w.space_id());
    item.label = w.label().empty() ? item.spaceId : QString::fromStdString(w.label());
    item.isDefault = w.is_default();
    item.isExpired = w.is_expired();
    if (w.has_not_after()) {
      item.notAfter = QDateTime::fromSecsSinceEpoch(w.not_after().seconds()).toLocalTime();
    }
    info.workspaces.append(item);
  }
  return info;
}

SystemInfoGrpcService::SystemInfoGrpcService(connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("SystemInfoGrpcService"), connector) {}

SystemInfoGrpcService& SystemInfoGrpcService::instance() {
  static auto* service = new SystemInfoGrpcService(connection::NodeAgentConnector::instance());
  return *service;
}

QCoro::Task<SystemInfo> SystemInfoGrpcService::getSystemInfo() {
  if (!connector().hasChannel()) {
    throw StateError(QString::fromUtf8(kNodeAgentUnavailable));
  }
  const auto result = co_await client().unary(kGetSystemInfo, si::GetSystemInfoRequest(), createCallOptions());
  if (!result.ok()) {
    throw GrpcStatusError(result.status);
  }
  co_return systemInfoFromResponse(result.response);
}

async::Stream<SystemInfo> SystemInfoGrpcService::watchSystemInfo() {
  auto* connectorPtr = &connector();
  return async::Stream<SystemInfo>([connectorPtr](async::StreamHandlers<SystemInfo> handlers) {
    auto watch = std::make_shared<Watch>();
    watch->connector = connectorPtr;
    watch->handlers = std::move(handlers);
    watch->followSystemInfo();
    return async::Subscription([watch] { watch->cancel(); });
  });
}

QCoro::Task<DiagnosticBundle> SystemInfoGrpcService::generateDiagnosticBundle(bool includeKnowledge,
                                                                              bool includeTasks) {
  if (!connector().hasChannel()) {
    throw StateError(QString::fromUtf8(kNodeAgentUnavailable));
  }
  si::GenerateDiagnosticBundleRequest request;
  request.set_include_knowledge(includeKnowledge);
  request.set_include_tasks(includeTasks);
  const auto result = co_await client().unary(kGenerateDiagnosticBundle, std::move(request), createCallOptions());
  if (!result.ok()) {
    throw GrpcStatusError(result.status);
  }
  const auto& answer = result.response;
  const QByteArray bytes = QByteArray::fromStdString(answer.bundle());
  if (!protocol::common::diagnosticBundleIntact(bytes, QString::fromStdString(answer.sha256()), answer.size())) {
    throw StateError(QStringLiteral("诊断包完整性校验失败"));
  }
  DiagnosticBundle bundle;
  bundle.bytes = bytes;
  bundle.generatedAt = answer.has_generated_at()
                           ? QDateTime::fromSecsSinceEpoch(answer.generated_at().seconds(), Qt::UTC)
                           : async::now().toUTC();
  co_return bundle;
}

}  // namespace core::services
