#pragma once

// One task wherever the task monitor lists tasks: status icon, name, a subtitle with progress,
// retry schedule or failure, and the task's actions. The row is given only an id and follows
// that task in the live map; it never changes the map itself.

#include "core/state/consumer.h"
#include "features/task_monitor/domain/task_models.h"

#include <QCoro/QCoroTask>

#include <functional>

class QHBoxLayout;
class QProgressBar;
class QToolButton;
class QVariantAnimation;

namespace core::widgets {
class ElidedText;
}

namespace features::task_monitor {

class PercentLabel;

// Turns once per second while the task is processing.
class TaskStatusIcon final : public QWidget {
  Q_OBJECT

 public:
  explicit TaskStatusIcon(int size, QWidget* parent = nullptr);
  void setStatus(MonitorTaskStatus status, bool animate = true);
  [[nodiscard]] bool isTurning() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  MonitorTaskStatus status_ = MonitorTaskStatus::pending;
  bool hasStatus_ = false;
  int size_;
  QVariantAnimation* turn_ = nullptr;
};

// The retry line of a retrying task, before the " · " and the count.
[[nodiscard]] QString retryScheduleText(const QWidget* context, const TaskSnapshotInfo& task);
// One decimal and "%", unclamped.
[[nodiscard]] QString progressPercentText(double progress);

class UnifiedTaskTile final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit UnifiedTaskTile(QString taskId, QWidget* parent = nullptr);

  [[nodiscard]] const QString& taskId() const { return taskId_; }
  [[nodiscard]] bool isBusy() const { return busy_; }
  // Its one-line texts make it as tall at every width; only a failure's two lines follow the
  // width. Saying so lets the list keep every other row's size while one row changes, instead of
  // asking each row's texts again at each width the scroll area tries.
  [[nodiscard]] bool hasHeightForWidth() const override { return wraps_; }

 protected:
  void updateView() override;

 private:
  void showTask(const TaskSnapshotInfo& task);
  void buildActions();
  void showActions(const TaskSnapshotInfo& task);
  void run(std::function<QCoro::Task<void>(core::state::ProviderContainer&)> operation);
  void confirmDelete();
  void showErrorDetails();
  void openGraph();
  [[nodiscard]] QString spaceOfShown() const;

  QString taskId_;
  bool busy_ = false;
  bool wraps_ = false;
  int actionsKey_ = -2;
  std::optional<TaskSnapshotInfo> shown_;
  TaskStatusIcon* icon_ = nullptr;
  core::widgets::ElidedText* title_ = nullptr;
  QWidget* progressRow_ = nullptr;
  QProgressBar* bar_ = nullptr;
  PercentLabel* percent_ = nullptr;
  core::widgets::ElidedText* subtitle_ = nullptr;
  QWidget* actions_ = nullptr;
  QHBoxLayout* actionsRow_ = nullptr;
  QToolButton* graph_ = nullptr;
  QToolButton* cancel_ = nullptr;
  QToolButton* error_ = nullptr;
  QToolButton* retry_ = nullptr;
  QToolButton* delete_ = nullptr;
  QWidget* busyBox_ = nullptr;
};

}  // namespace features::task_monitor
