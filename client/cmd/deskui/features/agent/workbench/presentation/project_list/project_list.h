#pragma once

// The task sidebar: the header (new task, add workspace) and the project list with the
// reconciliation banner above one scrolling column of pinned tasks, projects (each followed by
// its task list while expanded) and recent tasks. The list reads the chat session state and
// follows it with rows kept by key, so focus and hover stay where they are.

#include "core/state/consumer.h"
#include "features/agent/domain/models/chat_project.h"
#include "features/agent/domain/session/chat_session_gateways.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class KeyedRows;
}

namespace features::agent {

class ProjectSidebarProjectRow;
class TaskSidebarFocusScope;
class TaskSidebarThreadRow;
class ThreadLifecycleReconciliationBanner;
struct ThreadRowData;

class TaskSidebarHeader final : public QWidget {
  Q_OBJECT

 public:
  // Without onNewTask the new-task button is disabled.
  TaskSidebarHeader(std::function<void()> onNewTask, std::function<void()> onAddWorkspace, QWidget* parent = nullptr);
  void setOnNewTask(std::function<void()> onNewTask);
  [[nodiscard]] QPushButton* newTaskButton() const { return newTask_; }
  [[nodiscard]] QToolButton* addWorkspaceButton() const { return addWorkspace_; }

 private:
  std::function<void()> onNewTask_;
  std::function<void()> onAddWorkspace_;
  QPushButton* newTask_ = nullptr;
  QToolButton* addWorkspace_ = nullptr;
};

// The tasks under one project row: the project's active root user threads in the node agent's
// order, with its own loading and error state.
class ProjectThreadTree final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  ProjectThreadTree(ChatProject project, QWidget* projectRow, QWidget* parent = nullptr);
  ~ProjectThreadTree() override;
  void setProject(ChatProject project);
  // The row that Left and Escape on a task go back to.
  void setProjectRow(QWidget* row) { projectRow_ = row; }
  [[nodiscard]] QList<TaskSidebarThreadRow*> rows() const;

 protected:
  void updateView() override;

 private:
  ChatProject project_;
  QPointer<QWidget> projectRow_;
  QVBoxLayout* column_ = nullptr;
  // A progress bar or error row, then a row per task.
  std::unique_ptr<core::widgets::KeyedRows> rows_;
};

class ProjectList final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit ProjectList(std::function<void()> onCreateProject, QWidget* parent = nullptr);
  ~ProjectList() override;

  [[nodiscard]] ProjectSidebarProjectRow* projectRow(const QString& projectId) const;
  [[nodiscard]] ProjectThreadTree* threadTree(const QString& projectId) const;
  // Rows of the pinned ("pinned") or recent ("recent") section.
  [[nodiscard]] QList<TaskSidebarThreadRow*> sectionRows(const QString& section) const;
  [[nodiscard]] TaskSidebarFocusScope* focusScope() const { return sections_; }
  [[nodiscard]] ThreadLifecycleReconciliationBanner* banner() const { return banner_; }
  // Runs a project menu value as the row's menu does.
  void handleProjectAction(const QString& value, const ChatProject& project);

 protected:
  void updateView() override;

 private:
  void toggleProject(const QString& projectId, bool wasExpanded);
  void focusProject(const QString& projectId);
  // A part of this update: made once per key, shown anew on every update.
  struct Part {
    QString key;
    std::function<QWidget*()> make;
    std::function<void(QWidget*)> show;
  };
  void want(const QString& key, std::function<QWidget*()> make, std::function<void(QWidget*)> show = {});
  void threadRow(const QString& key, const ThreadRowData& data, const ChatProject& project, const ChatThread& thread);

  std::function<void()> onCreateProject_;
  QSet<QString> collapsed_;
  ThreadLifecycleReconciliationBanner* banner_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  TaskSidebarFocusScope* sections_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRows> parts_;
  QList<Part> plan_;
};

}  // namespace features::agent
