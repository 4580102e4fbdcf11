/*
 * Builds the requests of model management, decides which answers count as failed and follows the
 * status event stream. ModelStatusTracker::apply() is the centre: each event updates the resume
 * sequence and the tracked operation first, and only then is sorted into one outcome.
 * subscribeRequest() and cancelRequest() read that state back, so their content depends on the
 * events applied so far.
 */
#include "protocol/plugins/model_status_rules.h"

#include "protocol/common/wire.h"
#include "protocol/plugins/model_rules.h"

namespace protocol::plugins {

using protocol::common::carriesFailure;
using protocol::common::fromStd;
using protocol::common::toStd;

QString modelRequestId(vantrel::client::common::WorkerType workerType, const QString& action, const QString& modelId,
                       std::int64_t nowMicros, std::int64_t counter) {
  return QStringLiteral("%1-%2-%3-%4-%5")
      .arg(static_cast<int>(workerType))
      .arg(action, modelId)
      .arg(nowMicros)
      .arg(counter);
}

bool modelErrorFails(const pm::PluginModelStatusEvent& event) { return event.has_error() && carriesFailure(event.error()); }

bool modelResponseFailed(const pm::PluginModelOperationResponse& response) {
  // A response without any error still fails while success is unset, because a protobuf bool
  // defaults to false.
  return (response.has_error() && carriesFailure(response.error())) || !response.success();
}
bool modelResponseFailed(const pm::ListPluginModelsResponse& response) {
  return response.has_error() && carriesFailure(response.error());
}
bool modelResponseFailed(const pm::ListQuarantinedModelSnapshotsResponse& response) {
  return response.has_error() && carriesFailure(response.error());
}
bool modelResponseFailed(const pm::DeleteQuarantinedModelSnapshotResponse& response) {
  return (response.has_error() && carriesFailure(response.error())) || !response.success();
}

pm::PluginModelOperationRequest modelOperationRequest(vantrel::client::common::WorkerType workerType,
                                                      const QString& modelId, const QString& requestId,
                                                      std::optional<bool> force) {
  pm::PluginModelOperationRequest request;
  request.mutable_target()->set_worker_type(workerType);
  request.mutable_target()->set_model_id(toStd(modelId));
  request.set_request_id(toStd(requestId));
  // Without a value the field stays untouched instead of being set to false.
  if (force) {
    request.set_force(*force);
  }
  return request;
}

ModelStatusTracker::Outcome ModelStatusTracker::apply(const pm::PluginModelStatusEvent& event,
                                                      const std::optional<QString>& modelForInstall) {
  // Taken from every event, failed and cancelled ones included, so that a new subscription
  // continues after it.
  sequence_ = event.sequence();

  // A given modelForInstall wins over the event's target. With an empty name, nothing is tracked
  // and no runtime is applied.
  const QString model = modelForInstall ? *modelForInstall : fromStd(event.target().model_id());
  if (!model.isEmpty()) {
    // Runs before the returns below; otherwise a terminal event that was cancelled or failed would
    // leave its operation tracked. A running event without an operation id keeps the id already
    // known.
    if (event.terminal()) {
      operations_.remove(model);
    } else if (!event.operation_id().empty()) {
      operations_.insert(model, fromStd(event.operation_id()));
    }
  }

  // Checked before the error because a cancelled event may carry one too and must not be reported
  // as a failure.
  if (event.cancelled()) {
    return Outcome::Cancelled;
  }
  if (modelErrorFails(event)) {
    return Outcome::Failed;
  }
  // An event without snapshot entries says nothing about the list, so models_ is not cleared by
  // it. A snapshot wins over a runtime in the same event.
  if (event.snapshot_size() > 0) {
    models_.assign(event.snapshot().begin(), event.snapshot().end());
    return Outcome::SnapshotReplaced;
  }
  // A runtime for a model that is not in the list changes nothing and ends as Progress.
  if (event.has_runtime() && !model.isEmpty()) {
    for (auto& snapshot : models_) {
      if (fromStd(snapshot.definition().model_id()) == model) {
        snapshot = withRuntime(snapshot, event.runtime());
        return Outcome::RuntimeReplaced;
      }
    }
  }
  return Outcome::Progress;
}

pm::SubscribePluginModelStatusRequest ModelStatusTracker::subscribeRequest(vantrel::client::common::WorkerType workerType) const {
  pm::SubscribePluginModelStatusRequest request;
  request.set_worker_type(workerType);
  request.set_after_sequence(sequence_);
  return request;
}

std::optional<QString> ModelStatusTracker::trackedOperation(const QString& modelId) const {
  const auto found = operations_.constFind(modelId);
  if (found == operations_.constEnd()) {
    return std::nullopt;
  }
  return *found;
}

std::optional<pm::CancelPluginModelOperationRequest> ModelStatusTracker::cancelRequest(
    vantrel::client::common::WorkerType workerType, const QString& modelId, const QString& requestId) const {
  const auto operation = trackedOperation(modelId);
  if (!operation || operation->isEmpty()) {
    return std::nullopt;
  }
  pm::CancelPluginModelOperationRequest request;
  request.set_worker_type(workerType);
  request.set_operation_id(toStd(*operation));
  request.set_request_id(toStd(requestId));
  return request;
}

bool quarantineShowsReason(const pm::QuarantinedModelSnapshot& snapshot) { return !snapshot.reason().empty(); }

}  // namespace protocol::plugins
