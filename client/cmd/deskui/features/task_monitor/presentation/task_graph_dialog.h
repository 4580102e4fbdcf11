#pragma once

// How one task tree hangs together: a column per layer of the node agent's layout with a card per
// task, then the dependency and parent-child edges. Fetched once per root and space.

#include "core/state/consumer.h"
#include "features/task_monitor/domain/task_models.h"

class QStackedWidget;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class ResponsiveDialog;
}

namespace features::task_monitor {

class TaskGraphDialog final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  TaskGraphDialog(QString rootTaskId, QString spaceId, QWidget* parent = nullptr);

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  void showGraph(const TaskGraphInfo& graph);

  QString rootTaskId_;
  QString spaceId_;
  QLabel* title_ = nullptr;
  QLabel* space_ = nullptr;
  QToolButton* close_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QLabel* error_ = nullptr;
  QWidget* graphHolder_ = nullptr;
  QVBoxLayout* graphColumn_ = nullptr;
  bool graphShown_ = false;
};

// "public" for the empty space id.
[[nodiscard]] QString graphSpaceName(const QString& spaceId);

// Modal; closed by its close button or a click outside. Returns the open dialog.
core::widgets::ResponsiveDialog* showTaskGraphDialog(QWidget* context, const QString& rootTaskId,
                                                     const QString& spaceId);

}  // namespace features::task_monitor
