#pragma once

// The Model tab of a local plugin: its models with their state and compatibility, kept current
// from the node agent's model status stream, and the install (followed, cancellable), enable,
// disable and uninstall of models, with the quarantined snapshots that the safety check refused.
//
// The status stream is re-subscribed one second after it fails or ends, from the furthest sequence
// seen, on a wait that grows while it keeps failing; a failure is logged and shown once per row of
// reopens, and the end of the row is shown too, with a retry. The retry, 刷新 and the node agent
// back (after an outage or a restart) start the stream again in a new row; the node agent back
// also reads the models again. A list answer older than the state it would replace is dropped.

#include "core/feedback/app_feedback.h"
#include "core/async/clock.h"
#include "core/async/completer.h"
#include "core/async/lifetime.h"
#include "core/async/stream.h"
#include "core/connection/watch_reopener.h"
#include "core/paging/paging_failure_text.h"
#include "core/paging/reopen_policy.h"
#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "features/plugins/domain/model_lifecycle_contract.h"
#include "features/plugins/domain/plugin_model_client.h"

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace features::plugin_manager {

class ModelLifecycleCard final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  using AccentColor = std::function<QColor(const QWidget*)>;
  static constexpr core::async::Duration kResubscribeDelay{1000};
  static constexpr core::paging::ReopenSchedule kReopens{.first = kResubscribeDelay,
                                                         .step = kResubscribeDelay,
                                                         .longest = core::async::Duration(5000),
                                                         .maxReopens = 10,
                                                         .cleanStretch = core::async::Duration(30000)};

  ModelLifecycleCard(QString pluginId, WorkerType workerType, ModelText pluginLabel, QString icon, AccentColor accent,
                     QWidget* parent = nullptr);
  ~ModelLifecycleCard() override;

  [[nodiscard]] const QList<ModelSnapshot>& models() const { return models_; }
  [[nodiscard]] const QList<QuarantinedModelSnapshot>& quarantines() const { return quarantines_; }
  [[nodiscard]] bool isLoading() const { return loading_; }
  [[nodiscard]] std::int64_t lastSequence() const { return lastSequence_; }
  [[nodiscard]] std::optional<QString> operationOf(const QString& modelId) const { return operations_.operationOf(modelId); }
  [[nodiscard]] bool reconnectPending() const { return reopens_.waiting(); }
  [[nodiscard]] bool statusStopped() const { return reopens_.ended(); }

  // The flows behind the buttons (public for the tabs' tests).
  QCoro::Task<> loadModels();
  // 刷新: the status stream started again in a new row, and the models read again.
  QCoro::Task<> refresh();
  QCoro::Task<> install(ModelSnapshot snapshot);
  QCoro::Task<> operate(ModelSnapshot snapshot, QString action);
  QCoro::Task<> cancel(ModelSnapshot snapshot);
  QCoro::Task<> deleteQuarantine(QuarantinedModelSnapshot entry, std::optional<bool> confirm = std::nullopt);
  void showQuarantines();

 protected:
  void attachedToScope() override;
  void updateView() override {}

 private:
  // Flows (model_lifecycle_card.cpp).
  [[nodiscard]] std::shared_ptr<PluginModelClient> client();
  [[nodiscard]] bool inSession();
  void leaveSession();
  void subscribe(const core::connection::StreamKey& key);
  void restartStatusWatch();
  void scheduleReconnect(core::paging::ReopenCause cause, const std::exception_ptr& error = nullptr);
  // Only forward: a replayed or older event does not move where a re-subscription starts.
  void takeSequence(std::int64_t sequence) { lastSequence_ = std::max(lastSequence_, sequence); }
  void onStatusEvent(const ModelStatusEvent& event);
  void onStatusFailure(const std::exception_ptr& error);
  QCoro::Task<> loadQuarantines();
  [[nodiscard]] QString requestId(const QString& action, const QString& modelId);
  void showError(const QString& text, core::feedback::AppFeedbackMessageForm form = core::feedback::AppFeedbackMessageForm::bare);
  [[nodiscard]] static core::feedback::AppFeedbackMessageForm reportForm(const std::optional<CommonErrorReport>& error);
  void showModelError(const QString& key, const QString& fallback, const std::exception_ptr& error);

  // View (model_lifecycle_view.cpp): built once, then shown again in place.
  class ModelRow;
  void render();
  void setupView();
  QWidget* header();
  QWidget* quarantineBanner();
  void confirmUninstall(const ModelSnapshot& snapshot);
  [[nodiscard]] QString text(const ModelText& t) const;

  QString pluginId_;
  WorkerType workerType_;
  ModelText pluginLabel_;
  QString icon_;
  AccentColor accent_;

  QList<ModelSnapshot> models_;
  QList<QuarantinedModelSnapshot> quarantines_;
  bool loading_ = false;
  core::async::Subscription subscription_;
  ModelOperationTracker operations_;
  std::int64_t lastSequence_ = 0;
  std::int64_t requestCounter_ = 0;
  core::connection::WatchReopener reopens_{QStringLiteral("SubscribePluginModelStatus"), kReopens};
  // The failure that opened the row of reopens: said only once the outage stands past its first
  // reopen, so that a stream back at once (a quick restart of the node agent) flashes nothing.
  std::exception_ptr rowFailure_;
  core::paging::WatchEndNotice endNotice_;
  int generation_ = 0;
  // Each list load's number, and a count of the changes of models_: an answer is applied only
  // when it is the latest load and nothing replaced the models since it was asked.
  int loadGeneration_ = 0;
  int modelsVersion_ = 0;
  // Bumped by a sign-out: what was asked before it is dropped when it answers.
  int sessionEpoch_ = 0;
  // A running install: its stream and what its flow waits for.
  struct InstallRun final {
    core::async::Subscription subscription;
    core::async::Completer<bool> done;  // true: the stream ended by itself; false: stopped
  };
  std::vector<std::shared_ptr<InstallRun>> installs_;
  core::async::Lifetime lifetime_;
  QVBoxLayout* column_ = nullptr;
  bool viewBuilt_ = false;
  QLabel* active_ = nullptr;
  QWidget* banner_ = nullptr;
  QLabel* bannerText_ = nullptr;
  QWidget* loadingView_ = nullptr;
  QWidget* emptyView_ = nullptr;
  QWidget* list_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<ModelRow>> rows_;
};

}  // namespace features::plugin_manager
