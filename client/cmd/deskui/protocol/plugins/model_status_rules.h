#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "vantrel/client/plugins/management/model_management.pb.h"

namespace protocol::plugins {

namespace pm = vantrel::client::plugins::management;
namespace pc = vantrel::client::plugins::common;

// Worker type number, action, model id, microseconds and the page's counter, joined by "-".
[[nodiscard]] QString modelRequestId(vantrel::client::common::WorkerType workerType, const QString& action,
                                     const QString& modelId, std::int64_t nowMicros, std::int64_t counter);

// An error of a model event or response fails it when its code fails or it carries any text.
[[nodiscard]] bool modelErrorFails(const pm::PluginModelStatusEvent& event);
// A unary model response fails by that error rule, or by success false where it has success.
[[nodiscard]] bool modelResponseFailed(const pm::PluginModelOperationResponse& response);
[[nodiscard]] bool modelResponseFailed(const pm::ListPluginModelsResponse& response);
[[nodiscard]] bool modelResponseFailed(const pm::ListQuarantinedModelSnapshotsResponse& response);
[[nodiscard]] bool modelResponseFailed(const pm::DeleteQuarantinedModelSnapshotResponse& response);

// The requests of a model tab; machine_id always stays empty (this machine).
[[nodiscard]] pm::PluginModelOperationRequest modelOperationRequest(vantrel::client::common::WorkerType workerType,
                                                                    const QString& modelId, const QString& requestId,
                                                                    std::optional<bool> force);

// Holds the resume point, the operation tracked per model and the model list of one worker,
// and reads each status event in the protocol's order.
class ModelStatusTracker final {
public:
  enum class Outcome { Progress, Cancelled, Failed, SnapshotReplaced, RuntimeReplaced };

  // modelForInstall names the model being installed on the install stream; on the subscription
  // the event's own target names it.
  Outcome apply(const pm::PluginModelStatusEvent& event, const std::optional<QString>& modelForInstall = std::nullopt);

  [[nodiscard]] std::int64_t resumeSequence() const { return sequence_; }
  [[nodiscard]] pm::SubscribePluginModelStatusRequest subscribeRequest(vantrel::client::common::WorkerType workerType) const;
  [[nodiscard]] std::optional<QString> trackedOperation(const QString& modelId) const;
  // A cancel only while an operation of the model is tracked; its operation id is never empty.
  [[nodiscard]] std::optional<pm::CancelPluginModelOperationRequest> cancelRequest(
      vantrel::client::common::WorkerType workerType, const QString& modelId, const QString& requestId) const;
  [[nodiscard]] const std::vector<pc::ModelSnapshot>& models() const { return models_; }
  void setModels(std::vector<pc::ModelSnapshot> models) { models_ = std::move(models); }

private:
  std::int64_t sequence_ = 0;
  QHash<QString, QString> operations_;
  std::vector<pc::ModelSnapshot> models_;
};

// A quarantined snapshot's line: its size alone when no reason was given.
[[nodiscard]] bool quarantineShowsReason(const pm::QuarantinedModelSnapshot& snapshot);

}  // namespace protocol::plugins
