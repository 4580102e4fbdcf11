#pragma once

// The rules of the model lifecycle card that do not depend on a screen: which text a model
// service error gives, request ids, sizes, the buttons a model offers, the compatibility advice
// and the CPU-capable model offered in place of one that this machine cannot run.

#include "features/plugins/domain/model_snapshot.h"
#include "features/plugins/domain/plugin_models.h"

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

namespace features::plugin_manager {

// What the client knows of a common error of the model service: its code, whether it carried a
// message or details, and its public text (never the node agent's own words).
struct CommonErrorReport final {
  int code = 0;
  bool hasMessage = false;
  bool hasDetails = false;
  QString publicMessage;
  bool operator==(const CommonErrorReport&) const = default;
};

struct ModelLifecycleContract final {
  // A real failure: a failing code, or any message or details; then its public text.
  [[nodiscard]] static std::optional<QString> errorMessage(const std::optional<CommonErrorReport>& error);
  // For answers with a success flag: the error's text, else nothing on success, else fallback.
  [[nodiscard]] static std::optional<QString> unaryFailure(const std::optional<CommonErrorReport>& error,
                                                           const QString& fallback, bool success);
  // For stream events and lists: the error's text, fallback when that text is empty.
  [[nodiscard]] static std::optional<QString> streamFailure(const std::optional<CommonErrorReport>& error,
                                                            const QString& fallback);
};

// Worker type number, action, model id, microseconds and the card's counter, joined by "-".
[[nodiscard]] QString modelRequestId(WorkerType workerType, const QString& action, const QString& modelId,
                                     std::int64_t nowMicros, std::int64_t counter);

// Below 1 GiB whole megabytes ("1024 MB"), from it gigabytes with one decimal ("1.5 GB").
[[nodiscard]] QString modelBytes(std::int64_t bytes);

// One event of a model stream (the status subscription or an install).
struct ModelStatusEvent final {
  std::optional<CommonErrorReport> error;
  QString targetModelId;
  QString operationId;
  std::optional<ModelRuntimeState> runtime;
  QList<ModelSnapshot> snapshot;
  std::int64_t sequence = 0;
  bool terminal = false;
  bool cancelled = false;
};

// The model's running operation per model id, as the events of either stream tell it.
class ModelOperationTracker final {
 public:
  // A terminal event ends the model's operation; otherwise a named operation is recorded.
  void track(const QString& modelId, const ModelStatusEvent& event);
  [[nodiscard]] std::optional<QString> operationOf(const QString& modelId) const;

 private:
  QMap<QString, QString> operations_;
};

// The model list with the runtime of the model modelId replaced, in a new list; the model is the
// event's target, not whatever the runtime itself names.
[[nodiscard]] QList<ModelSnapshot> withReplacedRuntime(const QList<ModelSnapshot>& models, const QString& modelId,
                                                       const ModelRuntimeState& runtime);
// The list after an event that did not fail, for the model it concerns (the subscription's target,
// the install's model): a snapshot replaces the whole list, else a runtime replaces that model's;
// none when the event changes no model.
[[nodiscard]] std::optional<QList<ModelSnapshot>> modelsAfterStatusEvent(const QList<ModelSnapshot>& models,
                                                                         const QString& modelId,
                                                                         const ModelStatusEvent& event);

// The buttons of one model card.
struct ModelActions final {
  enum class Kind { install, cancel, installing, enableAndUninstall, disable } kind = Kind::install;
  bool installEnabled = false;  // install
  bool enableEnabled = false;   // enableAndUninstall
  bool operator==(const ModelActions&) const = default;
};
[[nodiscard]] ModelActions modelActionsFor(const ModelSnapshot& snapshot, bool hasOperation);

// Installable despite incompatibility when only missing runtimes, memory or dependencies stand
// in the way; never with no reasons at all.
[[nodiscard]] bool canInstallModel(const ModelCompatibility& compatibility);

// A text of the text table: key (empty for a fixed text), fallback and arguments.
struct ModelText final {
  QString key;
  QString fallback;
  QMap<QString, QString> args;
  bool operator==(const ModelText&) const = default;
};

// One line per reason in order, repeats and reasons without advice dropped (by key and
// arguments); the generic line when nothing is left.
[[nodiscard]] QList<ModelText> compatibilityAdvice(const ModelCompatibility& compatibility);
[[nodiscard]] std::optional<ModelText> compatibilityReasonAdvice(ModelCompatibilityReason reason,
                                                                 const ModelCompatibility& compatibility);

// 100 active, 50 installed, 20 recommended by the check, 10 recommended by the descriptor.
[[nodiscard]] int cpuFallbackScore(const ModelSnapshot& snapshot);
// The CPU-capable model of the same kind to offer when the device or video memory is missing.
[[nodiscard]] std::optional<ModelSnapshot> cpuFallbackFor(const ModelSnapshot& incompatible,
                                                          const QList<ModelSnapshot>& models);
enum class CpuFallbackAction { inUse, installing, install, enable };
[[nodiscard]] CpuFallbackAction cpuFallbackActionFor(const ModelSnapshot& fallback);

// Label tables; a value without a label is "未指定" (the runtime status has its own).
[[nodiscard]] ModelText modelFamilyLabel(ModelFamily value);
[[nodiscard]] ModelText modelRoleLabel(ModelRole value);
[[nodiscard]] ModelText modelCategoryLabel(ModelCategory value);
[[nodiscard]] ModelText modelPrecisionLabel(ModelPrecision value);
[[nodiscard]] ModelText modelQuantizationLabel(ModelQuantization value);
[[nodiscard]] ModelText modelDeviceLabel(ModelDevice value);
[[nodiscard]] ModelText modelRecommendationLabel(ModelRecommendation value);
[[nodiscard]] ModelText modelRuntimeStatusLabel(ModelRuntimeStatus value);

// The chips of a model card in their order.
[[nodiscard]] QList<ModelText> modelChips(const ModelSnapshot& snapshot);

}  // namespace features::plugin_manager
