#pragma once

// The node agent's model service of the local plugins, reached without the plugin wrapper: every
// request goes out unchanged, through the app's interceptor (so an expired session or a missing
// permission raises the same access events as every other call) and with a deadline: 30 s for
// unary calls, 1800 s for an install. The status subscription has none: its card owns and ends it.

#include "core/async/stream.h"
#include "core/connection/rpc_stub.h"
#include "core/state/state.h"

#include "vantrel/client/plugins/management/model_management.pb.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

namespace features::plugin_manager {

namespace pm = vantrel::client::plugins::management;

// What the model tabs of the plugin pages use; one gRPC implementation, fakes in tests.
// Unary calls that end with a status other than OK fail with services::GrpcStatusError; streams
// deliver it as their error. Responses come back as they are: the callers judge error and success.
class PluginModelManagementApi {
 public:
  virtual ~PluginModelManagementApi() = default;

  virtual QCoro::Task<pm::ListPluginModelsResponse> listPluginModels(pm::ListPluginModelsRequest request) = 0;
  [[nodiscard]] virtual core::async::Stream<pm::PluginModelStatusEvent> installPluginModel(
      pm::PluginModelOperationRequest request) = 0;
  virtual QCoro::Task<pm::PluginModelOperationResponse> enablePluginModel(pm::PluginModelOperationRequest request) = 0;
  virtual QCoro::Task<pm::PluginModelOperationResponse> disablePluginModel(
      pm::PluginModelOperationRequest request) = 0;
  virtual QCoro::Task<pm::PluginModelOperationResponse> uninstallPluginModel(
      pm::PluginModelOperationRequest request) = 0;
  virtual QCoro::Task<pm::PluginModelOperationResponse> cancelPluginModelOperation(
      pm::CancelPluginModelOperationRequest request) = 0;
  [[nodiscard]] virtual core::async::Stream<pm::PluginModelStatusEvent> subscribePluginModelStatus(
      const core::connection::StreamKey& key, pm::SubscribePluginModelStatusRequest request) = 0;
  virtual QCoro::Task<pm::ListQuarantinedModelSnapshotsResponse> listQuarantinedModelSnapshots(
      pm::ListQuarantinedModelSnapshotsRequest request) = 0;
  virtual QCoro::Task<pm::DeleteQuarantinedModelSnapshotResponse> deleteQuarantinedModelSnapshot(
      pm::DeleteQuarantinedModelSnapshotRequest request) = 0;
};

// Calls go out on the channel that the provider holds when each call starts, so a channel that
// the connector rebuilt after a port change is followed without a new client.
class GrpcPluginModelManagementApi final : public PluginModelManagementApi {
 public:
  static constexpr std::chrono::seconds kUnaryDeadline{30};
  static constexpr std::chrono::seconds kInstallDeadline{1800};

  explicit GrpcPluginModelManagementApi(core::connection::ChannelProvider& channels);

  QCoro::Task<pm::ListPluginModelsResponse> listPluginModels(pm::ListPluginModelsRequest request) override;
  [[nodiscard]] core::async::Stream<pm::PluginModelStatusEvent> installPluginModel(
      pm::PluginModelOperationRequest request) override;
  QCoro::Task<pm::PluginModelOperationResponse> enablePluginModel(pm::PluginModelOperationRequest request) override;
  QCoro::Task<pm::PluginModelOperationResponse> disablePluginModel(pm::PluginModelOperationRequest request) override;
  QCoro::Task<pm::PluginModelOperationResponse> uninstallPluginModel(
      pm::PluginModelOperationRequest request) override;
  QCoro::Task<pm::PluginModelOperationResponse> cancelPluginModelOperation(
      pm::CancelPluginModelOperationRequest request) override;
  [[nodiscard]] core::async::Stream<pm::PluginModelStatusEvent> subscribePluginModelStatus(
      const core::connection::StreamKey& key, pm::SubscribePluginModelStatusRequest request) override;
  QCoro::Task<pm::ListQuarantinedModelSnapshotsResponse> listQuarantinedModelSnapshots(
      pm::ListQuarantinedModelSnapshotsRequest request) override;
  QCoro::Task<pm::DeleteQuarantinedModelSnapshotResponse> deleteQuarantinedModelSnapshot(
      pm::DeleteQuarantinedModelSnapshotRequest request) override;

 private:
  core::connection::RpcStub stub_;
};

// Built anew whenever the channel's availability is re-evaluated; fails with services::StateError
// "NodeAgentConnector 未初始化，请先调用 initialize()" while the connector has no channel.
[[nodiscard]] std::shared_ptr<PluginModelManagementApi> buildPluginModelManagementClient(core::state::Ref& ref);

extern const core::state::Provider<std::shared_ptr<PluginModelManagementApi>> pluginModelManagementClientProvider;

}  // namespace features::plugin_manager
