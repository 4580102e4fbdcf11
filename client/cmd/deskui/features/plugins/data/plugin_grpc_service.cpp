/*
 * Turns each plugin operation into one gRPC request to the node agent and hands back what the
 * agent answers. Unary methods fill a protobuf request and give it to the call template, together
 * with a pointer to the connector getter for the status, control or market service, the method
 * descriptor and a deadline. The two streaming methods fetch their stub themselves and return a
 * stream built by the base class. The class adds no fields of its own; what the operations share
 * is the connector, which must have a channel before a request can go out.
 */
#include "features/plugins/data/plugin_grpc_service.h"

#include "core/connection/node_agent_connector.h"
#include "features/plugins/data/plugin_management_methods.h"
#include "features/plugins/data/plugin_rpc_stream.h"
#include "protocol/common/wire.h"

namespace features::plugin_manager {

using core::connection::NodeAgentConnector;

namespace {

using protocol::common::toStd;

}  // namespace

// The name given to the base appears in brackets in its failure log lines. The connector is asked
// again on every operation, so it has to stay alive as long as the service.
PluginGrpcService::PluginGrpcService(NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("PluginGrpcService"), connector) {}

// The instance is allocated once and never deleted, so the reference stays valid even while other
// static objects are destroyed at exit. The language makes the first initialisation of a
// function-local static thread-safe.
PluginGrpcService& PluginGrpcService::instance() {
  static auto* service = new PluginGrpcService(NodeAgentConnector::instance());
  return *service;
}

// Shared path of the unary operations. Everything is taken by value because this is a coroutine:
// the parameters move into its frame and outlive the calling method, whose local request is gone
// once it has returned the task.
template <class Req, class Resp>
QCoro::Task<Resp> PluginGrpcService::call(StubGetter stub, core::connection::UnaryMethod<Req, Resp> method,
                                          Req request, std::chrono::seconds deadline) {
  // Copied out of the reference the getter returns, so nothing after the suspension below reads
  // through the connector's own stub.
  const core::connection::RpcStub client = (connector().*stub)();
  auto result = co_await client.unary(method, std::move(request), createCallOptions(deadline));
  // Only the gRPC status is judged. An UNAUTHENTICATED status is thrown as the base's exception,
  // while a response with success = false has an OK status and goes on to the return.
  if (!result.ok()) {
    throw handleGrpcError(result.status);
  }
  // The explicit move is needed because a member of a local variable is not moved implicitly;
  // without it the whole response would be copied.
  co_return std::move(result.response);
}

// Like the other unary methods, this is a plain function and not a coroutine: the request is
// complete before the task is returned.
QCoro::Task<pm::ListInstalledPluginsResponse> PluginGrpcService::listInstalledPlugins() {
  pm::ListInstalledPluginsRequest request;
  request.set_include_runtime_status(true);
  return call(&NodeAgentConnector::pluginManagementStatusClient, methods::kListInstalledPlugins, std::move(request),
              Deadlines::listing);
}

QCoro::Task<pm::GetPluginStatusResponse> PluginGrpcService::getPluginStatus(WireWorkerType workerType) {
  pm::GetPluginStatusRequest request;
  request.set_worker_type(workerType);
  return call(&NodeAgentConnector::pluginManagementStatusClient, methods::kGetPluginStatus, std::move(request),
              Deadlines::singleRead);
}

// The key is handed on to the base's stream helper. The deadline covers the stream's whole life,
// so one watch lasts an hour at most and a longer one has to be opened again.
core::async::Stream<pm::PluginStatusEvent> PluginGrpcService::watchPluginStatus(
    const core::connection::StreamKey& key, const std::optional<std::vector<WireWorkerType>>& workerTypes) {
  const auto& stub = connector().pluginManagementStatusClient();
  pm::WatchPluginStatusRequest request;
  // A missing list and an empty one produce the same request, with no worker type in it. Entries
  // are added in order, without removing duplicates.
  if (workerTypes) {
    for (const auto type : *workerTypes) {
      request.add_worker_type(type);
    }
  }
  return serverStreamOf(key, stub, methods::kWatchPluginStatus, std::move(request),
                        createCallOptions(Deadlines::watch));
}

QCoro::Task<pm::ListInstalledPluginNoticesResponse> PluginGrpcService::listInstalledPluginNotices() {
  return call(&NodeAgentConnector::pluginManagementStatusClient, methods::kListInstalledPluginNotices,
              pm::ListInstalledPluginNoticesRequest(), Deadlines::singleRead);
}

// The strings are converted before this returns, so the references need to live only for the call
// itself. None of them is checked here; empty values are sent on as they are.
QCoro::Task<pm::ReadInstalledPluginNoticeResponse> PluginGrpcService::readInstalledPluginNotice(
    const QString& id, const QString& subjectSha256, const QString& relativePath, const QString& expectedSha256) {
  pm::ReadInstalledPluginNoticeRequest request;
  request.set_id(toStd(id));
  request.set_subject_sha256(toStd(subjectSha256));
  request.set_relative_path(toStd(relativePath));
  request.set_expected_sha256(toStd(expectedSha256));
  return call(&NodeAgentConnector::pluginManagementStatusClient, methods::kReadInstalledPluginNotice,
              std::move(request), Deadlines::singleRead);
}

QCoro::Task<pm::StartPluginResponse> PluginGrpcService::startPlugin(WireWorkerType workerType, const QString& pluginId) {
  pm::StartPluginRequest request;
  request.set_worker_type(workerType);
  // An empty id is skipped, so the field stays unset instead of being set to an empty string.
  if (!pluginId.isEmpty()) {
    request.set_plugin_id(toStd(pluginId));
  }
  return call(&NodeAgentConnector::pluginManagementControlClient, methods::kStartPlugin, std::move(request),
              Deadlines::start);
}

// Two limits apply: the agent gets 30 s to stop the plugin, and the call itself 35 s. With equal
// limits, a stop that used its full 30 s could end as a transport failure instead of the agent's
// answer.
QCoro::Task<pm::StopPluginResponse> PluginGrpcService::stopPlugin(WireWorkerType workerType, const QString& pluginId) {
  pm::StopPluginRequest request;
  request.set_worker_type(workerType);
  request.set_force(false);
  request.set_timeout_seconds(kStopTimeoutSeconds);
  if (!pluginId.isEmpty()) {
    request.set_plugin_id(toStd(pluginId));
  }
  return call(&NodeAgentConnector::pluginManagementControlClient, methods::kStopPlugin, std::move(request),
              Deadlines::stop);
}

// Unlike a stop, the request names no time limit for the agent; only the 60 s deadline of the call
// bounds the wait.
QCoro::Task<pm::RestartPluginResponse> PluginGrpcService::restartPlugin(WireWorkerType workerType,
                                                                        const QString& pluginId) {
  pm::RestartPluginRequest request;
  request.set_worker_type(workerType);
  request.set_force(false);
  if (!pluginId.isEmpty()) {
    request.set_plugin_id(toStd(pluginId));
  }
  return call(&NodeAgentConnector::pluginManagementControlClient, methods::kRestartPlugin, std::move(request),
              Deadlines::change);
}

QCoro::Task<pm::SetPluginDevicePreferenceResponse> PluginGrpcService::setPluginDevicePreference(
    WireWorkerType workerType, pm::PluginDevicePreference preference, bool restartIfRunning) {
  pm::SetPluginDevicePreferenceRequest request;
  request.set_worker_type(workerType);
  request.set_preference(preference);
  request.set_restart_if_running(restartIfRunning);
  return call(&NodeAgentConnector::pluginManagementControlClient, methods::kSetPluginDevicePreference,
              std::move(request), Deadlines::change);
}

QCoro::Task<pm::ListMarketPluginsResponse> PluginGrpcService::listMarketPlugins(const std::optional<QString>& keyword,
                                                                                int page, int pageSize) {
  pm::ListMarketPluginsRequest request;
  request.set_sort_by(pm::MARKET_SORT_BY_POPULAR);
  request.set_page(page);
  request.set_page_size(pageSize);
  request.set_only_updatable(false);
  // No keyword and an empty keyword both leave the field unset and so give the same unfiltered
  // request.
  if (keyword && !keyword->isEmpty()) {
    request.set_keyword(toStd(*keyword));
  }
  return call(&NodeAgentConnector::pluginManagementMarketClient, methods::kListMarketPlugins, std::move(request),
              Deadlines::listing);
}

QCoro::Task<pm::GetMarketPluginDetailsResponse> PluginGrpcService::getMarketPluginDetails(const QString& pluginId) {
  pm::GetMarketPluginDetailsRequest request;
  request.set_plugin_id(toStd(pluginId));
  return call(&NodeAgentConnector::pluginManagementMarketClient, methods::kGetMarketPluginDetails, std::move(request),
              Deadlines::singleRead);
}

QCoro::Task<pm::GetPluginInstallPlanResponse> PluginGrpcService::getPluginInstallPlan(
    const QString& pluginId, pm::PluginDevicePreference devicePreference, const QString& userId,
    const QString& version, WireWorkerType workerType) {
  pm::GetPluginInstallPlanRequest request;
  request.set_plugin_id(toStd(pluginId));
  // An empty version or user id is left out of the request. Both are strings, and the user id
  // comes before the version in the parameter list, so swapped arguments would still compile.
  if (!version.isEmpty()) {
    request.set_version(toStd(version));
  }
  request.set_worker_type(workerType);
  request.set_device_preference(devicePreference);
  if (!userId.isEmpty()) {
    request.set_user_id(toStd(userId));
  }
  return call(&NodeAgentConnector::pluginManagementMarketClient, methods::kGetPluginInstallPlan, std::move(request),
              Deadlines::installPlan);
}

// Takes no stream key, unlike the watch. The 1800 s deadline bounds the whole installation,
// progress messages included.
core::async::Stream<pm::InstallPluginProgress> PluginGrpcService::installPlugin(
    const QString& pluginId, pm::PluginDevicePreference devicePreference,
    const std::optional<pm::PluginGPUAcceptanceConfirmation>& gpuAcceptance, const QString& version,
    WireWorkerType workerType) {
  // Fetched first, so a missing channel throws before the request is built.
  const auto& stub = connector().pluginManagementMarketClient();
  pm::InstallPluginRequest request;
  request.set_plugin_id(toStd(pluginId));
  request.set_auto_start(true);
  if (!version.isEmpty()) {
    request.set_version(toStd(version));
  }
  request.set_worker_type(workerType);
  request.set_device_preference(devicePreference);
  // The mutable accessor creates the submessage, so it is called only when there is a
  // confirmation. Otherwise an empty confirmation would be sent where none was given.
  if (gpuAcceptance) {
    *request.mutable_gpu_acceptance() = *gpuAcceptance;
  }
  return operationStreamOf(stub, methods::kInstallPlugin, std::move(request), createCallOptions(Deadlines::install));
}

QCoro::Task<pm::UninstallPluginResponse> PluginGrpcService::uninstallPlugin(const QString& pluginId,
                                                                            WireWorkerType workerType) {
  pm::UninstallPluginRequest request;
  request.set_plugin_id(toStd(pluginId));
  // Asks the agent to keep the plugin's data and configuration.
  request.set_delete_data(false);
  request.set_delete_config(false);
  request.set_worker_type(workerType);
  return call(&NodeAgentConnector::pluginManagementMarketClient, methods::kUninstallPlugin, std::move(request),
              Deadlines::change);
}

// The request names no target version; choosing it is left to the agent.
QCoro::Task<pm::RollbackPluginResponse> PluginGrpcService::rollbackPlugin(const QString& pluginId,
                                                                          bool restartIfRunning,
                                                                          WireWorkerType workerType) {
  pm::RollbackPluginRequest request;
  request.set_plugin_id(toStd(pluginId));
  request.set_restart_if_running(restartIfRunning);
  request.set_worker_type(workerType);
  return call(&NodeAgentConnector::pluginManagementMarketClient, methods::kRollbackPlugin, std::move(request),
              Deadlines::change);
}

QCoro::Task<pm::ListPluginGPUAcceptancesResponse> PluginGrpcService::listGPUAcceptances(const QString& pluginId,
                                                                                        const QString& userId) {
  pm::ListPluginGPUAcceptancesRequest request;
  request.set_user_id(toStd(userId));
  // Set without an emptiness test: an empty id does not show up in the request the agent receives.
  request.set_plugin_id(toStd(pluginId));
  request.set_include_inactive(true);
  return call(&NodeAgentConnector::pluginManagementMarketClient, methods::kListPluginGPUAcceptances,
              std::move(request), Deadlines::gpuAcceptance);
}

// The request id comes from the caller and is not generated here, so a caller that repeats an
// attempt decides whether to reuse it.
QCoro::Task<pm::RevokePluginGPUAcceptanceResponse> PluginGrpcService::revokeGPUAcceptance(const QString& acceptanceId,
                                                                                          const QString& requestId,
                                                                                          const QString& userId) {
  pm::RevokePluginGPUAcceptanceRequest request;
  request.set_user_id(toStd(userId));
  request.set_acceptance_id(toStd(acceptanceId));
  request.set_request_id(toStd(requestId));
  request.set_reason(kRevokeGpuAcceptanceReason);
  return call(&NodeAgentConnector::pluginManagementMarketClient, methods::kRevokePluginGPUAcceptance,
              std::move(request), Deadlines::gpuAcceptance);
}

}  // namespace features::plugin_manager

namespace features::plugin_manager {

// The callback ignores its Ref and so depends on no other provider. Readers get a plain pointer to
// the instance that is never deleted, and must not delete it.
const core::state::Provider<PluginGrpcService*> managerGrpcServiceProvider(
    [](core::state::Ref&) { return &PluginGrpcService::instance(); }, {.name = "managerGrpcServiceProvider"});

}  // namespace features::plugin_manager
