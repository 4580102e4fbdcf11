/*
 * Carries the plugin model operations over the model management API: builds protobuf requests from
 * domain values and turns replies into ModelServiceAnswer or a stream of ModelStatusEvent. Errors
 * that the service puts in a reply are returned as data through errorOf, not thrown, so callers
 * check the error member themselves. Subscription and installation share one event conversion, and
 * the operations on a model share one request builder. The client's one piece of state is the API
 * pointer, which it shares.
 */
#include "features/plugins/data/grpc_plugin_model_client.h"

#include "features/plugins/data/plugin_conversions.h"
#include "features/plugins/data/plugin_model_management_api.h"
#include "protocol/common/wire.h"

#include <stdexcept>

namespace features::plugin_manager {

namespace {

using protocol::common::fromStd;
using protocol::common::toStd;

// Presence alone decides: an error message that is set but has empty fields still counts as an
// error.
template <class Response>
std::optional<CommonErrorReport> errorOf(const Response& response) {
  if (!response.has_error()) {
    return std::nullopt;
  }
  return errorReportFromPb(response.error());
}

// Serves both the subscription and the installation stream. An error becomes part of the event, so
// it doesn't by itself end the stream here, and terminal and cancelled are copied as separate
// flags.
ModelStatusEvent eventFromPb(const pm::PluginModelStatusEvent& event) {
  ModelStatusEvent model;
  model.error = errorOf(event);
  // An event without a target gives an empty model id, because protobuf reads an unset message as
  // its defaults.
  model.targetModelId = fromStd(event.target().model_id());
  model.operationId = fromStd(event.operation_id());
  // Guarded because an unset runtime would otherwise be converted from defaults and look like a
  // real report.
  if (event.has_runtime()) {
    model.runtime = modelRuntimeFromPb(event.runtime());
  }
  for (const auto& snapshot : event.snapshot()) {
    model.snapshot.append(modelSnapshotFromPb(snapshot));
  }
  model.sequence = event.sequence();
  model.terminal = event.terminal();
  model.cancelled = event.cancelled();
  return model;
}

// Builds the request for install, enable, disable and uninstall, so the four address a model in
// the same way. The request id is passed through as given; it isn't generated here.
pm::PluginModelOperationRequest operationRequest(WorkerType workerType, const QString& modelId,
                                                 const QString& requestId, bool force) {
  pm::PluginModelOperationRequest request;
  request.mutable_target()->set_worker_type(workerTypeToPb(workerType));
  request.mutable_target()->set_model_id(toStd(modelId));
  request.set_request_id(toStd(requestId));
  // The field is written only to force; otherwise it stays unset.
  if (force) {
    request.set_force(true);
  }
  return request;
}

// For these operations the value is the success flag itself, so both bool members receive
// response.success(). The error is kept beside them and doesn't alter either.
ModelServiceAnswer<bool> operationAnswer(const pm::PluginModelOperationResponse& response) {
  return {errorOf(response), response.success(), response.success()};
}

class GrpcPluginModelClient final : public PluginModelClient {
 public:
  explicit GrpcPluginModelClient(std::shared_ptr<PluginModelManagementApi> api) : api_(std::move(api)) {}

  core::async::Stream<ModelStatusEvent> subscribePluginModelStatus(const core::connection::StreamKey& key,
                                                                   WorkerType workerType,
                                                                   std::int64_t afterSequence) override {
    pm::SubscribePluginModelStatusRequest request;
    request.set_worker_type(workerTypeToPb(workerType));
    request.set_after_sequence(afterSequence);
    // Maps with a free function, so the returned stream holds no reference to this client.
    return api_->subscribePluginModelStatus(key, std::move(request)).map(eventFromPb);
  }

  core::async::Stream<ModelStatusEvent> installPluginModel(WorkerType workerType, const QString& modelId,
                                                           const QString& requestId) override {
    // Installation never asks for force, and its progress comes as status events instead of a
    // single answer.
    return api_->installPluginModel(operationRequest(workerType, modelId, requestId, false)).map(eventFromPb);
  }

  QCoro::Task<ModelServiceAnswer<QList<ModelSnapshot>>> listPluginModels(WorkerType workerType) override {
    pm::ListPluginModelsRequest request;
    request.set_worker_type(workerTypeToPb(workerType));
    const auto response = co_await api_->listPluginModels(std::move(request));
    ModelServiceAnswer<QList<ModelSnapshot>> answer;
    answer.error = errorOf(response);
    // Set for any response that arrives, even one carrying an error, so success doesn't mean an
    // error-free listing here. Check error before taking an empty list as "no models".
    answer.success = true;
    for (const auto& snapshot : response.models()) {
      answer.value.append(modelSnapshotFromPb(snapshot));
    }
    co_return answer;
  }

  // The parameters are references, while a coroutine may outlive its caller's arguments. QCoro
  // tasks start at once, so the request is built and the action compared before the first
  // suspension; don't read the references after a co_await. The other coroutines here that take
  // references keep to the same order.
  QCoro::Task<ModelServiceAnswer<bool>> operate(const QString& action, WorkerType workerType, const QString& modelId,
                                                const QString& requestId, bool force) override {
    auto request = operationRequest(workerType, modelId, requestId, force);
    // The match is exact and case-sensitive: "enable" is accepted, "Enable" falls through to the
    // exception.
    if (action == QLatin1String("enable")) {
      co_return operationAnswer(co_await api_->enablePluginModel(std::move(request)));
    }
    if (action == QLatin1String("disable")) {
      co_return operationAnswer(co_await api_->disablePluginModel(std::move(request)));
    }
    if (action == QLatin1String("uninstall")) {
      co_return operationAnswer(co_await api_->uninstallPluginModel(std::move(request)));
    }
    // Thrown inside a coroutine, so the caller sees it on awaiting the task, not at the call. No
    // request has been sent by then.
    throw std::invalid_argument("action");
  }

  // Addresses a running operation by its operation id, not by model id, so it can't use
  // operationRequest. The request id identifies this cancel call separately.
  QCoro::Task<ModelServiceAnswer<bool>> cancelPluginModelOperation(WorkerType workerType, const QString& operationId,
                                                                   const QString& requestId) override {
    pm::CancelPluginModelOperationRequest request;
    request.set_worker_type(workerTypeToPb(workerType));
    request.set_operation_id(toStd(operationId));
    request.set_request_id(toStd(requestId));
    co_return operationAnswer(co_await api_->cancelPluginModelOperation(std::move(request)));
  }

  QCoro::Task<ModelServiceAnswer<QList<QuarantinedModelSnapshot>>> listQuarantinedModelSnapshots(
      const QString& pluginId) override {
    pm::ListQuarantinedModelSnapshotsRequest request;
    request.set_plugin_id(toStd(pluginId));
    const auto response = co_await api_->listQuarantinedModelSnapshots(std::move(request));
    ModelServiceAnswer<QList<QuarantinedModelSnapshot>> answer;
    answer.error = errorOf(response);
    // As in listPluginModels, this holds even when error is set.
    answer.success = true;
    for (const auto& s : response.snapshots()) {
      // Filled by position: the first four members are all strings, so a changed order would still
      // compile and put values under the wrong names.
      answer.value.append({fromStd(s.quarantine_id()), fromStd(s.plugin_id()), fromStd(s.original_name()),
                           fromStd(s.reason()), s.size_bytes(), s.quarantined_at_unix_ms()});
    }
    co_return answer;
  }

  QCoro::Task<ModelServiceAnswer<bool>> deleteQuarantinedModelSnapshot(const QString& quarantineId) override {
    pm::DeleteQuarantinedModelSnapshotRequest request;
    request.set_quarantine_id(toStd(quarantineId));
    const auto response = co_await api_->deleteQuarantinedModelSnapshot(std::move(request));
    // The same layout as operationAnswer gives, with the success flag serving as the value too.
    co_return ModelServiceAnswer<bool>{errorOf(response), response.success(), response.success()};
  }

 private:
  // Shared ownership keeps the API alive as long as this client; the methods dereference it
  // unchecked, so it must not be null.
  std::shared_ptr<PluginModelManagementApi> api_;
};

}  // namespace

std::shared_ptr<PluginModelClient> makePluginModelClient(std::shared_ptr<PluginModelManagementApi> api) {
  return std::make_shared<GrpcPluginModelClient>(std::move(api));
}

const core::state::Provider<std::shared_ptr<PluginModelClient>> pluginModelClientProvider(
    [](core::state::Ref& ref) { return makePluginModelClient(ref.watch(pluginModelManagementClientProvider)); },
    {.name = "pluginModelClientProvider"});

}  // namespace features::plugin_manager
