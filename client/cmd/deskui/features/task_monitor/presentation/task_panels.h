#pragma once

// The two tab bodies of the task monitor: the active tasks, grouped into knowledge-base import
// cards, peer transfer cards and two plain sections; and the finished tasks with the clearing
// actions. Rows are kept by task id across updates, so a row keeps its state while lists move.

#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "features/task_monitor/domain/task_list_order.h"
#include "features/task_monitor/domain/task_projections_v2.h"

#include <QHash>
#include <QFrame>
#include <QPointer>

#include <functional>

class QLabel;
class QProgressBar;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace features::task_monitor {

class PercentLabel;

inline constexpr int kGroupTaskWindow = 50;

// One task row per id, in order.
class TaskTileList final : public QWidget {
  Q_OBJECT

 public:
  explicit TaskTileList(QWidget* parent = nullptr);
  void setTaskIds(const QStringList& ids);
  [[nodiscard]] const QStringList& taskIds() const { return rows_.keys(); }

 private:
  QVBoxLayout* layout_;
  core::widgets::KeyedRows rows_;
};

// What a group card shows; made from a group by the panel.
struct GroupCardData final {
  QString key;
  QString icon;
  bool upload = false;  // warning accent instead of primary
  QString title;
  QString summary;
  QString trailing;  // chunk count or speed; empty for none
  bool showProgress = false;
  double progress = 0;
  QStringList shownIds;
  int visibleCount = 0;
  bool operator==(const GroupCardData&) const = default;
};

class TaskGroupCard final : public QFrame {
  Q_OBJECT

 public:
  explicit TaskGroupCard(const QString& key, QWidget* parent = nullptr);
  void setData(const GroupCardData& data);
  [[nodiscard]] bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);
  [[nodiscard]] TaskTileList* tiles() const { return tiles_; }
  [[nodiscard]] QLabel* notice() const { return notice_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyExpanded();

  GroupCardData data_;
  bool expanded_ = true;
  QWidget* header_ = nullptr;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* summary_ = nullptr;
  QLabel* trailing_ = nullptr;
  QLabel* arrow_ = nullptr;
  QWidget* progressRow_ = nullptr;
  QProgressBar* bar_ = nullptr;
  PercentLabel* percent_ = nullptr;
  TaskTileList* tiles_ = nullptr;
  QLabel* notice_ = nullptr;
};

// The summary line of a group: each segment's text joined by " · ".
[[nodiscard]] QString groupSummaryText(const QWidget* context, const QList<SummarySegment>& segments);
// Group cards and plain sections of the active tab, before they are drawn.
struct ActiveTasksView final {
  QList<GroupCardData> cards;
  QStringList processing;
  QStringList waiting;
  [[nodiscard]] bool isEmpty() const { return cards.isEmpty() && processing.isEmpty() && waiting.isEmpty(); }
};
[[nodiscard]] ActiveTasksView activeTasksView(const QWidget* context, TaskCategory selected,
                                              const QList<TaskListEntry>& active,
                                              const QList<KBImportGroup>& kbGroups,
                                              const QList<LanTransferGroup>& lanGroups);

class ActiveTasksPanel final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit ActiveTasksPanel(QWidget* parent = nullptr);

 protected:
  void updateView() override;

 private:
  QStackedWidget* body_ = nullptr;
  QLabel* emptyTitle_ = nullptr;
  QLabel* emptyHint_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRows> column_;
  QList<TaskListEntry> sectionsOf_;
  ActiveTasksView sections_;
};

class CompletedTasksPanel final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  static constexpr int kRowBatch = 30;

  explicit CompletedTasksPanel(QWidget* parent = nullptr);
  [[nodiscard]] int builtRows() const { return static_cast<int>(tiles_->taskIds().size()); }

 protected:
  void updateView() override;

 private:
  void confirmPurge();

  QStackedWidget* body_ = nullptr;
  QLabel* emptyText_ = nullptr;
  QLabel* count_ = nullptr;
  QToolButton* clearDisplay_ = nullptr;
  QToolButton* clearHistory_ = nullptr;
  TaskTileList* tiles_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  int built_ = 0;  // rows made so far; more follow as the list scrolls
};

}  // namespace features::task_monitor
