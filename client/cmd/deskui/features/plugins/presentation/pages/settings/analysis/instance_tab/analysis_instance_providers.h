#pragma once

// The analysis worker's spaCy instances and service metrics: one-request providers kept for the
// run until invalidated, a live metrics stream per interval (ended when nothing watches it), and
// the state holder of preload and unload.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

#include "core/state/state.h"
#include "features/plugins/domain/analysis/analysis_instance_models.h"

class QWidget;

namespace features::plugin_manager::analysis {

inline constexpr char kAnalysisInstanceChannelUnavailable[] = "Analysis instance channel is not available";
inline constexpr char kAnalysisMetricsChannelUnavailable[] = "Analysis metrics channel is not available";

// Seconds below a minute, whole minutes below an hour, else hours and the remaining minutes; in
// the text table of context's scope.
[[nodiscard]] QString formatAnalysisDuration(qint64 seconds, const QWidget* context = nullptr);
// The name of the seven known codes; any other code in capitals.
[[nodiscard]] QString analysisLanguageName(const QString& code, const QWidget* context = nullptr);

extern const core::state::FutureProvider<QList<SpaCyInstance>> spacyInstancesProvider;
extern const core::state::FutureProvider<AnalysisMetrics> analysisMetricsProvider;
// Keyed by the interval in milliseconds; the call ends when the member is no longer watched.
extern const core::state::Family<core::state::StreamProvider<AnalysisMetrics>, int> metricsStreamProvider;

struct InstanceOperationState final {
  bool isBusy = false;
  std::optional<QString> message;
  std::optional<QString> error;
  bool operator==(const InstanceOperationState&) const = default;
};

class InstanceOperationNotifier final : public core::state::Notifier<InstanceOperationState> {
 public:
  static constexpr std::chrono::seconds kPreloadDeadline{300};
  static constexpr std::chrono::seconds kUnloadDeadline{30};

  InstanceOperationState build() override { return {}; }
  // Never throw; a finished operation refreshes the instance list and the metrics.
  QCoro::Task<> preloadInstance(QString language);
  QCoro::Task<> unloadInstance(QString language);
};

extern const core::state::NotifierProvider<InstanceOperationNotifier> instanceOperationProvider;

}  // namespace features::plugin_manager::analysis
