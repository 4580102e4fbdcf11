#pragma once

// The side panel beside the conversation that shows what the current run does or did: routes,
// plan, instruction sources, context window, timing, run health, memory candidates, cost, the
// concept graph, pending approvals, connector actions, sub-agents, tool calls and artifacts. It
// has no input of its own: it reads the run state holders and rebuilds when one changes. While
// shown, it keeps the current run watched.

#include "core/state/consumer.h"
#include "core/state/state.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_sections.h"

#include <QHash>
#include <QPointer>
#include <QString>

class QScrollArea;
class QVBoxLayout;

namespace features::agent::run_workspace {

class ProjectMemoryReviewSection;
class RunWorkspaceApprovalTile;
class RunWorkspaceConnectorActions;
class RunWorkspaceSubAgentTile;

// Collapsed or not; discarded once no panel reads it, so a panel shown again starts expanded.
extern const core::state::StateProvider<bool> runWorkspaceCollapsedProvider;

class RunWorkspacePanel final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  // openers: the dialogs its sections open; without them, their buttons open nothing.
  explicit RunWorkspacePanel(QWidget* parent = nullptr, RunWorkspaceOpeners openers = {});

  // Nothing to show: the panel takes no space.
  [[nodiscard]] bool isEmpty() const { return empty_; }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void updateView() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void showLoading();
  void showError(const QString& message);
  void retry();
  void clearView();
  QWidget* header(const QString& status, bool collapsed);

  QVBoxLayout* root_ = nullptr;
  QWidget* view_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  RunWorkspaceOpeners openers_;
  bool empty_ = true;
  Expansions expansions_;
  // Tiles with state of their own survive the rebuilds that every reload brings.
  QHash<QString, QPointer<RunWorkspaceApprovalTile>> approvalTiles_;
  QHash<QString, QPointer<RunWorkspaceSubAgentTile>> subAgentTiles_;
  QPointer<RunWorkspaceConnectorActions> connectorActions_;
  QPointer<ProjectMemoryReviewSection> memoryReview_;
};

}  // namespace features::agent::run_workspace
