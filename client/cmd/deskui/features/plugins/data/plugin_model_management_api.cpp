/*
 * Implements the model management client as a thin layer over one RpcStub, and the provider that
 * builds it. Unary methods pass their method constant and request to forward, which awaits the
 * reply and turns a failed status into an exception. The two streaming methods differ: an install
 * opens one call per listener, while the status subscription opens at once with the caller's key.
 * The provider creates a client only after the connector reports a channel.
 */
#include "features/plugins/data/plugin_model_management_api.h"

#include "core/connection/connection_providers.h"
#include "core/connection/grpc_access_events.h"
#include "core/connection/node_agent_connector.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "features/plugins/data/plugin_management_methods.h"
#include "features/plugins/data/plugin_rpc_stream.h"

namespace features::plugin_manager {

namespace {

core::connection::CallOptions withDeadline(std::chrono::seconds deadline) {
  core::connection::CallOptions options;
  options.timeout = deadline;
  return options;
}

// Takes the stub, method and request by value because a coroutine keeps its parameters in its
// frame. The callers return the task without awaiting it, so reference parameters could dangle
// while the call is suspended.
template <class Req, class Resp>
QCoro::Task<Resp> forward(core::connection::RpcStub stub, core::connection::UnaryMethod<Req, Resp> method,
                          Req request) {
  auto result =
      co_await stub.unary(method, std::move(request), withDeadline(GrpcPluginModelManagementApi::kUnaryDeadline));
  // Checked before the response is used; the exception reaches the caller when it awaits the task.
  if (!result.ok()) {
    throw core::services::GrpcStatusError(result.status);
  }
  // The response is a member of result, so it would be copied without the explicit move.
  co_return std::move(result.response);
}

}  // namespace

GrpcPluginModelManagementApi::GrpcPluginModelManagementApi(core::connection::ChannelProvider& channels)
    : stub_(channels, core::connection::appGrpcClientInterceptors()) {}

QCoro::Task<pm::ListPluginModelsResponse> GrpcPluginModelManagementApi::listPluginModels(
    pm::ListPluginModelsRequest request) {
  return forward(stub_, methods::kListPluginModels, std::move(request));
}

// Calling this sends nothing yet: each listen opens a call with a copy of the request, so
// listening twice asks for two installs.
core::async::Stream<pm::PluginModelStatusEvent> GrpcPluginModelManagementApi::installPluginModel(
    pm::PluginModelOperationRequest request) {
  return operationStreamOf(stub_, methods::kInstallPluginModel, std::move(request), withDeadline(kInstallDeadline));
}

QCoro::Task<pm::PluginModelOperationResponse> GrpcPluginModelManagementApi::enablePluginModel(
    pm::PluginModelOperationRequest request) {
  return forward(stub_, methods::kEnablePluginModel, std::move(request));
}

QCoro::Task<pm::PluginModelOperationResponse> GrpcPluginModelManagementApi::disablePluginModel(
    pm::PluginModelOperationRequest request) {
  return forward(stub_, methods::kDisablePluginModel, std::move(request));
}

QCoro::Task<pm::PluginModelOperationResponse> GrpcPluginModelManagementApi::uninstallPluginModel(
    pm::PluginModelOperationRequest request) {
  return forward(stub_, methods::kUninstallPluginModel, std::move(request));
}

QCoro::Task<pm::PluginModelOperationResponse> GrpcPluginModelManagementApi::cancelPluginModelOperation(
    pm::CancelPluginModelOperationRequest request) {
  return forward(stub_, methods::kCancelPluginModelOperation, std::move(request));
}

core::async::Stream<pm::PluginModelStatusEvent> GrpcPluginModelManagementApi::subscribePluginModelStatus(
    const core::connection::StreamKey& key, pm::SubscribePluginModelStatusRequest request) {
  // The empty options leave the timeout unset, so the subscription is not cut off after a fixed
  // time.
  return serverStreamOf(key, stub_, methods::kSubscribePluginModelStatus, std::move(request), {});
}

QCoro::Task<pm::ListQuarantinedModelSnapshotsResponse> GrpcPluginModelManagementApi::listQuarantinedModelSnapshots(
    pm::ListQuarantinedModelSnapshotsRequest request) {
  return forward(stub_, methods::kListQuarantinedModelSnapshots, std::move(request));
}

QCoro::Task<pm::DeleteQuarantinedModelSnapshotResponse> GrpcPluginModelManagementApi::deleteQuarantinedModelSnapshot(
    pm::DeleteQuarantinedModelSnapshotRequest request) {
  return forward(stub_, methods::kDeleteQuarantinedModelSnapshot, std::move(request));
}

// The discarded watch is there for its dependency: it makes the provider run again when
// availability changes.
std::shared_ptr<PluginModelManagementApi> buildPluginModelManagementClient(core::state::Ref& ref) {
  (void)ref.watch(core::connection::isChannelAvailableProvider);
  auto* connector = ref.watch(core::connection::nodeAgentConnectorProvider);
  // The connector's own answer decides, so a stale availability never hands out a dead client.
  if (!connector->hasChannel()) {
    throw core::services::StateError(QString::fromUtf8(core::connection::kNodeAgentNotInitialized));
  }
  // Passes on the connector's channel provider, which the stub asks for a channel, instead of one
  // fixed channel.
  return std::make_shared<GrpcPluginModelManagementApi>(connector->channel());
}

}  // namespace features::plugin_manager

namespace features::plugin_manager {

const core::state::Provider<std::shared_ptr<PluginModelManagementApi>> pluginModelManagementClientProvider(
    [](core::state::Ref& ref) { return buildPluginModelManagementClient(ref); },
    {.name = "pluginModelManagementClientProvider"});

}  // namespace features::plugin_manager
