#pragma once

#include "core/state/consumer.h"
#include "features/task_monitor/domain/task_enums.h"

#include <QString>

#include <optional>

class QLabel;
class QToolButton;

namespace core::widgets {
class LazyTabView;
class WrapLayout;
}

namespace features::task_monitor {

// The chips that narrow both tabs to one category, with counts of the open tab's status group.
class CategoryFilterBar final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit CategoryFilterBar(TaskCountScope scope, QWidget* parent = nullptr);
  void setScope(TaskCountScope scope);
  [[nodiscard]] TaskCountScope countScope() const { return scope_; }

  // The eight categories that have a chip, in order.
  [[nodiscard]] static const QList<TaskCategory>& chipCategories();

 protected:
  void updateView() override;

 private:
  TaskCountScope scope_;
  core::widgets::WrapLayout* flow_ = nullptr;
  QList<QToolButton*> chips_;
  QList<QLabel*> badges_;
};

// The page of "/task-monitor" and "/file-processor": active tasks (tab 0) and finished ones
// (tab 1) of the active space, narrowed by category. The knowledge-base filter only shows under
// the title; it narrows no list.
class TaskMonitorPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit TaskMonitorPage(std::optional<QString> knowledgeBaseId = std::nullopt, int initialTabIndex = 0,
                           QWidget* parent = nullptr);

  [[nodiscard]] const std::optional<QString>& knowledgeBaseId() const { return knowledgeBaseId_; }
  // Clamped to 0..1.
  [[nodiscard]] int initialTabIndex() const { return initialTabIndex_; }
  [[nodiscard]] int selectedTabIndex() const { return selectedTabIndex_; }
  [[nodiscard]] CategoryFilterBar* categoryBar() const { return categoryBar_; }
  [[nodiscard]] core::widgets::LazyTabView* tabs() const { return tabs_; }

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  void handleTabChanged(int index);
  void refreshTasks();
  void clearFilter();

  std::optional<QString> knowledgeBaseId_;
  int initialTabIndex_ = 0;
  int selectedTabIndex_ = 0;
  QLabel* title_ = nullptr;
  QLabel* filterLine_ = nullptr;
  QToolButton* clearFilter_ = nullptr;
  QToolButton* refresh_ = nullptr;
  CategoryFilterBar* categoryBar_ = nullptr;
  core::widgets::LazyTabView* tabs_ = nullptr;
};

// The filter text as shown: whole up to 12 characters, else its first 12 and "...".
[[nodiscard]] QString shortKnowledgeBaseName(const QString& id);

}  // namespace features::task_monitor
