#pragma once

// The one wrapper through which the plugin manager, the plugin channel manager, the speech plugin
// catalogue and the notice viewer reach the node agent's plugin status, control and market
// services. It keeps no stub: every operation takes the connector's stub when it is called, so
// calls after a channel rebuild go out on the new channel.

#include "core/async/stream.h"
#include "core/services/base_grpc_service.h"
#include "core/state/state.h"

#include "vantrel/client/common/worker_type.pb.h"
#include "vantrel/client/plugins/management/gpu_acceptance.pb.h"
#include "vantrel/client/plugins/management/market.pb.h"
#include "vantrel/client/plugins/management/status.pb.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace features::plugin_manager {

namespace pm = vantrel::client::plugins::management;
using WireWorkerType = vantrel::client::common::WorkerType;

inline constexpr char kRevokeGpuAcceptanceReason[] = "user_requested_from_plugin_manager";

// Unary operations answer the node agent's response unchanged, whatever its success or error
// says; the callers judge it. A transport failure is raised as the GrpcPublicFailure of the base
// (logged, with the access events). Without a channel: services::StateError
// "NodeAgentConnector 未初始化，请先调用 initialize()", through the task for unary operations and
// thrown by the call itself for streaming ones. Streams deliver transport failures raw
// (services::GrpcStatusError) and map nothing.
class PluginGrpcService final : public core::services::BaseGrpcService {
 public:
  struct Deadlines final {
    static constexpr std::chrono::seconds singleRead{10};
    static constexpr std::chrono::seconds gpuAcceptance{15};
    static constexpr std::chrono::seconds listing{30};
    static constexpr std::chrono::seconds start{30};
    // 5 s more than the stop time the request gives the node agent.
    static constexpr std::chrono::seconds stop{35};
    static constexpr std::chrono::seconds change{60};
    static constexpr std::chrono::seconds installPlan{120};
    static constexpr std::chrono::seconds install{1800};
    static constexpr std::chrono::seconds watch{3600};
  };
  static constexpr unsigned kStopTimeoutSeconds = 30;

  explicit PluginGrpcService(core::connection::NodeAgentConnector& connector);
  // The process-wide instance, created on first use over the process-wide connector.
  [[nodiscard]] static PluginGrpcService& instance();

  // Status
  QCoro::Task<pm::ListInstalledPluginsResponse> listInstalledPlugins();
  QCoro::Task<pm::GetPluginStatusResponse> getPluginStatus(WireWorkerType workerType);
  // No list: the events of every worker.
  [[nodiscard]] core::async::Stream<pm::PluginStatusEvent> watchPluginStatus(
      const core::connection::StreamKey& key,
      const std::optional<std::vector<WireWorkerType>>& workerTypes = std::nullopt);
  QCoro::Task<pm::ListInstalledPluginNoticesResponse> listInstalledPluginNotices();
  QCoro::Task<pm::ReadInstalledPluginNoticeResponse> readInstalledPluginNotice(const QString& id,
                                                                               const QString& subjectSha256,
                                                                               const QString& relativePath,
                                                                               const QString& expectedSha256);

  // Control; an empty plugin id leaves the node agent to act on the worker type alone.
  QCoro::Task<pm::StartPluginResponse> startPlugin(WireWorkerType workerType, const QString& pluginId = {});
  QCoro::Task<pm::StopPluginResponse> stopPlugin(WireWorkerType workerType, const QString& pluginId = {});
  QCoro::Task<pm::RestartPluginResponse> restartPlugin(WireWorkerType workerType, const QString& pluginId = {});
  QCoro::Task<pm::SetPluginDevicePreferenceResponse> setPluginDevicePreference(WireWorkerType workerType,
                                                                               pm::PluginDevicePreference preference,
                                                                               bool restartIfRunning);

  // Market
  QCoro::Task<pm::ListMarketPluginsResponse> listMarketPlugins(const std::optional<QString>& keyword, int page,
                                                               int pageSize);
  QCoro::Task<pm::GetMarketPluginDetailsResponse> getMarketPluginDetails(const QString& pluginId);
  QCoro::Task<pm::GetPluginInstallPlanResponse> getPluginInstallPlan(const QString& pluginId,
                                                                     pm::PluginDevicePreference devicePreference,
                                                                     const QString& userId, const QString& version,
                                                                     WireWorkerType workerType);
  [[nodiscard]] core::async::Stream<pm::InstallPluginProgress> installPlugin(
      const QString& pluginId, pm::PluginDevicePreference devicePreference,
      const std::optional<pm::PluginGPUAcceptanceConfirmation>& gpuAcceptance, const QString& version,
      WireWorkerType workerType);
  QCoro::Task<pm::UninstallPluginResponse> uninstallPlugin(const QString& pluginId, WireWorkerType workerType);
  QCoro::Task<pm::RollbackPluginResponse> rollbackPlugin(const QString& pluginId, bool restartIfRunning,
                                                         WireWorkerType workerType);
  // An empty plugin id asks for the acceptances of every plugin.
  QCoro::Task<pm::ListPluginGPUAcceptancesResponse> listGPUAcceptances(const QString& pluginId,
                                                                       const QString& userId);
  QCoro::Task<pm::RevokePluginGPUAcceptanceResponse> revokeGPUAcceptance(const QString& acceptanceId,
                                                                         const QString& requestId,
                                                                         const QString& userId);

 private:
  using StubGetter = const core::connection::RpcStub& (core::connection::NodeAgentConnector::*)();

  // The stub is asked for inside the task, so that its state error fails the task.
  template <class Req, class Resp>
  QCoro::Task<Resp> call(StubGetter stub, core::connection::UnaryMethod<Req, Resp> method, Req request,
                         std::chrono::seconds deadline);
};

// The plugin manager's way to the service: always the process-wide instance.
extern const core::state::Provider<PluginGrpcService*> managerGrpcServiceProvider;

}  // namespace features::plugin_manager
