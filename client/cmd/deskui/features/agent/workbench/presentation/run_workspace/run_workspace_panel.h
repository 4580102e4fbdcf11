#pragma once

// The side panel beside the conversation that shows what the current run does or did: routes,
// plan, instruction sources, context window, timing, run health, memory candidates, cost, the
// concept graph, pending approvals, connector actions, sub-agents, tool calls and artifacts. It
// has no input of its own: it reads the run state holders and, when one changes, makes again only
// the sections whose record changed; tiles are kept by key, so the focus, an answer being typed and
// the scroll position stay while a run streams. While shown, it keeps the current run watched.

#include "core/state/consumer.h"
#include "core/state/state.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_sections.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_texts.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace features::agent::run_workspace {

class ProjectMemoryReviewSection;
class RunWorkspaceApprovalTile;
class RunWorkspaceConnectorActions;
class RunWorkspaceSubAgentTile;
class StatusDot;

// Collapsed or not; discarded once no panel reads it, so a panel shown again starts expanded.
extern const core::state::StateProvider<bool> runWorkspaceCollapsedProvider;

class RunWorkspacePanel final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  // openers: the dialogs its sections open; without them, their buttons open nothing.
  explicit RunWorkspacePanel(QWidget* parent = nullptr, RunWorkspaceOpeners openers = {});
  ~RunWorkspacePanel() override;

  // Nothing to show: the panel takes no space.
  [[nodiscard]] bool isEmpty() const { return empty_; }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void updateView() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Sections;
  struct Records;
  void buildLoading();
  void buildError();
  void buildMain();
  // Shows this one of the loading, error and main views (none for null).
  void showOnly(QWidget* shown);
  void retry();
  void showHeader(const QString& status, bool collapsed, const TextTable& table);
  void showSections(const RunWorkspace& workspace, const Records& records, const TextTable& table, int language);

  QVBoxLayout* root_ = nullptr;
  QWidget* loading_ = nullptr;
  QProgressBar* busy_ = nullptr;
  QWidget* error_ = nullptr;
  QLabel* errorText_ = nullptr;
  QPushButton* retry_ = nullptr;
  QWidget* main_ = nullptr;
  QLabel* headerIcon_ = nullptr;
  QLabel* title_ = nullptr;
  StatusDot* status_ = nullptr;
  QToolButton* collapse_ = nullptr;
  QWidget* divider_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  std::unique_ptr<Sections> sections_;
  RunWorkspaceOpeners openers_;
  bool empty_ = true;
  Expansions expansions_;
  QPointer<RunWorkspaceConnectorActions> connectorActions_;
  QPointer<ProjectMemoryReviewSection> memoryReview_;
};

}  // namespace features::agent::run_workspace
