#pragma once

// The two rows of the task sidebar. Each row is one focus stop with its own keys (Enter, the
// arrows, Home/End, F2, Shift+F10), an actions menu opened by its button, a right click or
// Shift+F10, and one accessible button. Rows do no work: every action is a callback.
// Every row of one sidebar registers with the focus controller of the nearest focus scope, so
// Home and End reach the first and last laid-out row across all sections.

#include "features/agent/domain/session/chat_session_gateways.h"
#include "features/agent/workbench/presentation/project_list/sidebar_rules.h"

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

#include <functional>

#include <QMenu>
class QToolButton;

namespace features::agent {

class TaskSidebarFocusController final : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  void registerNode(QWidget* node);
  void unregisterNode(QWidget* node);
  [[nodiscard]] const QList<QPointer<QWidget>>& nodes() const { return nodes_; }
  // Focuses the top-most (first) or bottom-most laid-out row and scrolls it into view; rows
  // that are not shown are skipped. Nothing without rows.
  void focusBoundary(bool first);

 private:
  QList<QPointer<QWidget>> nodes_;
};

// Hands its controller to every row below it.
class TaskSidebarFocusScope final : public QWidget {
  Q_OBJECT

 public:
  explicit TaskSidebarFocusScope(QWidget* parent = nullptr);
  [[nodiscard]] TaskSidebarFocusController* controller() const { return controller_; }
  [[nodiscard]] static TaskSidebarFocusController* maybeOf(const QWidget* widget);

 private:
  TaskSidebarFocusController* controller_;
};

// Moves focus to the nearest shown focusable widget above or below from, inside its window.
bool moveFocusVertically(QWidget* from, bool down);

class SidebarRow : public QWidget {
  Q_OBJECT

 public:
  explicit SidebarRow(QWidget* parent = nullptr);
  ~SidebarRow() override;

  [[nodiscard]] QToolButton* menuButton() const { return menuButton_; }
  // The open actions menu, null when none is shown.
  [[nodiscard]] QMenu* openMenu() const { return menu_; }
  [[nodiscard]] bool actionsVisible() const;
  [[nodiscard]] TaskSidebarFocusController* focusController() const { return controller_; }
  // Shows the actions button and opens its menu.
  void showMenu();

  // What assistive technology may do with the row besides pressing it, in order.
  struct AccessibleAction {
    QString name;
    std::function<void()> run;
  };
  [[nodiscard]] virtual QList<AccessibleAction> accessibleActions() const = 0;
  virtual void press() = 0;
  virtual void addAccessibleState(QAccessible::State& state) const = 0;

 protected:
  [[nodiscard]] virtual QList<SidebarMenuEntry> menuEntries() const = 0;
  virtual void menuChosen(const QString& value) = 0;
  [[nodiscard]] virtual bool alwaysShowsActions() const = 0;
  // Home, End and Shift+F10; any other key with a modifier goes to the plain widget's handler.
  // True when handled: a row's own keys are the unmodified ones left.
  bool handleCommonKey(QKeyEvent* event);
  void refreshActions();
  void openMenuAt(const QPoint& globalPosition);

  bool event(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintFrame(QPainter& painter, bool selected);

  QToolButton* menuButton_ = nullptr;
  bool hovered_ = false;
  std::optional<bool> actionsShown_;
  bool focused_ = false;

 private:
  void registerWithScope();

  QPointer<TaskSidebarFocusController> controller_;
  QPointer<QMenu> menu_;
};

struct ProjectRowData final {
  QString projectId;
  QString name;
  QString subtitle;
  int taskCount = 0;
  bool isCurrent = false;
  bool isExpanded = true;

  bool operator==(const ProjectRowData&) const = default;
};

class ProjectSidebarProjectRow final : public SidebarRow {
  Q_OBJECT

 public:
  ProjectSidebarProjectRow(ProjectRowData data, std::function<void()> onToggle,
                           std::function<void(const QString&)> onAction, QWidget* parent = nullptr);
  void setData(ProjectRowData data);
  [[nodiscard]] const ProjectRowData& data() const { return data_; }
  [[nodiscard]] QToolButton* expandButton() const { return expand_; }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QList<AccessibleAction> accessibleActions() const override;
  void press() override;
  void addAccessibleState(QAccessible::State& state) const override;

 protected:
  [[nodiscard]] QList<SidebarMenuEntry> menuEntries() const override;
  void menuChosen(const QString& value) override;
  [[nodiscard]] bool alwaysShowsActions() const override { return data_.isCurrent; }
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void apply();
  [[nodiscard]] bool compact() const { return width() < 240; }

  ProjectRowData data_;
  std::function<void()> onToggle_;
  std::function<void(const QString&)> onAction_;
  QToolButton* expand_ = nullptr;
};

struct ThreadRowData final {
  QString section;
  QString projectName;
  ChatThread thread;
  bool selected = false;
  int indent = 0;

  bool operator==(const ThreadRowData&) const = default;
};

class TaskSidebarThreadRow final : public SidebarRow {
  Q_OBJECT

 public:
  struct Callbacks {
    std::function<void()> onSelect;
    std::function<void()> onRename;
    std::function<void(ThreadLifecycleAction)> onLifecycleAction;
    std::function<void()> onFocusProject;
  };
  TaskSidebarThreadRow(ThreadRowData data, Callbacks callbacks, QWidget* parent = nullptr);
  void setData(ThreadRowData data);
  void setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }
  [[nodiscard]] const ThreadRowData& data() const { return data_; }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QList<AccessibleAction> accessibleActions() const override;
  void press() override;
  void addAccessibleState(QAccessible::State& state) const override;

 protected:
  [[nodiscard]] QList<SidebarMenuEntry> menuEntries() const override;
  void menuChosen(const QString& value) override;
  [[nodiscard]] bool alwaysShowsActions() const override { return data_.selected; }
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void apply();

  ThreadRowData data_;
  Callbacks callbacks_;
};

}  // namespace features::agent
