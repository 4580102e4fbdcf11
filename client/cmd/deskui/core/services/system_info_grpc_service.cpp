#include "core/services/system_info_grpc_service.h"

#include "core/connection/grpc_access_events.h"
#include "core/connection/node_agent_connector.h"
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
// each time, and at once when the connector reports the node agent connected again. A row of
// reopens stops the watch, as does a refusal of the session or of the permission (each new call
// would only raise the same sign-in or permission prompt again) and a missing channel: the
// listener is told why, and the node agent's next return starts a new row.
struct Watch final : std::enable_shared_from_this<Watch> {
  connection::NodeAgentConnector* connector = nullptr;
  async::StreamHandlers<SystemInfo> handlers;
  std::unique_ptr<connection::ServerStream> call;
  async::Timer reopen;
  async::Subscription reconnected;
  paging::ReopenPolicy reopens{QStringLiteral("WatchSystemInfo"),
                                paging::ReopenSchedule{.first = SystemInfoGrpcService::kWatchReopenDelay,
                                                       .step = SystemInfoGrpcService::kWatchReopenDelay,
                                                       .longest = SystemInfoGrpcService::kWatchReopenMaxDelay,
                                                       .maxReopens = SystemInfoGrpcService::kWatchMaxReopens,
                                                       .cleanStretch = SystemInfoGrpcService::kWatchCleanStretch}};
  bool cancelled = false;

  void open() {
    reopen.cancel();
    reconnected.cancel();
    if (cancelled) {
      return;
    }
    // The pauses are longer than the policy's: the clean stretch counts from this attempt.
    reopens.opened();
    if (!connector->hasChannel()) {
      stop(std::make_exception_ptr(StateError(QString::fromUtf8(kNodeAgentUnavailable))));
      return;
    }
    si::WatchSystemInfoRequest request;
    request.mutable_interval()->set_seconds(3);
    const connection::RpcStub stub(connector->channel(), connection::appGrpcClientInterceptors());
    std::weak_ptr<Watch> weak = weak_from_this();
    call = stub.serverStream(
        kWatchSystemInfo, std::move(request),
        connection::StreamHandlers<si::SystemInfoResponse>{
            [weak](si::SystemInfoResponse response) {
              if (const auto self = weak.lock(); self && !self->cancelled) {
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
    auto delay = SystemInfoGrpcService::kWatchReopenDelay;
    if (const auto failure =
            reopens.tryNext(status.ok() ? paging::ReopenCause::ended : paging::ReopenCause::failed, delay)) {
      stop(failure);
      return;
    }
    delay = std::min(SystemInfoGrpcService::kWatchReopenDelay * (1 << std::clamp(reopens.reopens() - 1, 0, 4)),
                     SystemInfoGrpcService::kWatchReopenMaxDelay);
    followNewConnection();
    reopen = async::singleShot(delay, [weak = weak_from_this()] {
      if (const auto self = weak.lock()) {
        self->open();
      }
    });
  }

  // Tells the listener in a later turn (never inside its own listen) and waits for the node agent
  // to return.
  void stop(std::exception_ptr why) {
    reopen.cancel();
    reconnected.cancel();
    std::weak_ptr<Watch> weak = weak_from_this();
    async::post([weak, why] {
      if (const auto self = weak.lock(); self && !self->cancelled && self->handlers.onError) {
        self->handlers.onError(why);
      }
    });
    followNewConnection();
  }

  // The node agent back (the connection returned after an outage, or a new node agent after a
  // restart) is a new start: the watch opens at once with a new row. A heartbeat of the connection
  // that was there is no return, and taking it for one would start a new row before every row
  // could end.
  void followNewConnection() {
    std::weak_ptr<Watch> weak = weak_from_this();
    reconnected = connector->returnStream().listen([weak](std::uint64_t) {
      const auto self = weak.lock();
      if (!self || self->cancelled) {
        return;
      }
      self->reopens.reset();
      self->open();
    });
  }

  void cancel() {
    cancelled = true;
    reopen.cancel();
    reconnected.cancel();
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
    watch->open();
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
