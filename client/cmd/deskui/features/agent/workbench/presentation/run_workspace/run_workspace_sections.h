#pragma once

// The read-only sections of the run workspace panel: the plan, cost, context window, execution
// timing, run health, instruction sources, concept graph, execution routes and the count chips,
// and the tool call and artifact tiles. Each section is made once and shown anew from each record
// on its own widgets (texts, values, rows kept by key), so a header the keyboard is on stays while
// a live run refreshes it; which entries the user opened is kept by the panel in an Expansions
// table so that they stay open across sections made again.

#include "core/widgets/keyed_rows.h"
#include "features/agent/domain/models/project_memory.h"
#include "features/agent/domain/models/run_plan.h"
#include "features/agent/domain/models/run_workspace.h"
#include "features/agent/domain/session/execution_route_state.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_openers.h"

#include <QFrame>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace features::agent::run_workspace {

class CollapsibleEntry;
class RunWorkspaceTile;
class SectionLines;
class PlanNodeRow;
class TimingPhaseRow;
class InstructionSourceRow;
class ConceptChip;
class CostLineCard;
class RouteReceiptCard;

// Entry key to its expanded state, for the entries the user toggled.
using Expansions = QHash<QString, bool>;

[[nodiscard]] CollapsibleEntry* rememberedEntry(QWidget* parent, Expansions* expansions, const QString& key,
                                                const QString& icon, const QString& title, const QString& subtitle,
                                                bool expandedAtFirst);

// Its history and correction buttons open the plan revision and run guidance hooks of openers.
class PlanSection final : public QFrame {
 public:
  PlanSection(QWidget* parent, Expansions* expansions, RunWorkspaceOpeners openers = {});
  ~PlanSection() override;
  void setRecord(const RunPlan& plan);

 private:
  CollapsibleEntry* entry_;
  QLabel* reconciliation_;
  QLabel* rationale_;
  std::unique_ptr<core::widgets::KeyedRowList<PlanNodeRow>> nodes_;
  QWidget* buttons_;
  QPushButton* history_;
  QPushButton* correct_;
  QString runId_;
};

class CostSection final : public QWidget {
 public:
  explicit CostSection(QWidget* parent);
  ~CostSection() override;
  void setRecord(const RunCostSummary& summary, int language);

 private:
  QWidget* title_;
  QLabel* summary_;
  QLabel* uncollected_;
  std::unique_ptr<core::widgets::KeyedRowList<CostLineCard>> lines_;
};

class ContextWindowSection final : public QWidget {
 public:
  ContextWindowSection(QWidget* parent, Expansions* expansions);
  void setRecord(const RunContextWindow& window);

 private:
  CollapsibleEntry* entry_;
  QProgressBar* bar_;
  QLabel* detail_;
};

class ExecutionTimingSection final : public QWidget {
 public:
  ExecutionTimingSection(QWidget* parent, Expansions* expansions);
  ~ExecutionTimingSection() override;
  void setRecord(const RunExecutionTiming& timing);

 private:
  CollapsibleEntry* entry_;
  std::unique_ptr<core::widgets::KeyedRowList<TimingPhaseRow>> phases_;
  std::unique_ptr<SectionLines> counts_;
};

class RuntimeMetricsSection final : public QWidget {
 public:
  RuntimeMetricsSection(QWidget* parent, Expansions* expansions);
  ~RuntimeMetricsSection() override;
  void setRecord(const RunRuntimeMetricsSummary& summary);

 private:
  CollapsibleEntry* entry_;
  std::unique_ptr<SectionLines> lines_;
};

class InstructionSourcesSection final : public QWidget {
 public:
  InstructionSourcesSection(QWidget* parent, Expansions* expansions);
  ~InstructionSourcesSection() override;
  void setRecord(const QList<RunInstructionSource>& sources);

 private:
  CollapsibleEntry* entry_;
  std::unique_ptr<core::widgets::KeyedRowList<InstructionSourceRow>> rows_;
};

class ConceptGraphSection final : public QWidget {
 public:
  ConceptGraphSection(QWidget* parent, Expansions* expansions);
  ~ConceptGraphSection() override;
  void setRecord(const ProjectConceptGraph& graph);

 private:
  CollapsibleEntry* entry_;
  std::unique_ptr<core::widgets::KeyedRowList<ConceptChip>> chips_;
  std::unique_ptr<core::widgets::KeyedRowList<RunWorkspaceTile>> edges_;
};

// The run's counts of tools, sub-tasks, artifacts, pending approvals, concepts and memories.
class MetricChipsSection final : public QWidget {
 public:
  explicit MetricChipsSection(QWidget* parent);
  void setRecord(const QList<qint64>& counts);

 private:
  QList<QWidget*> chips_;
};

class ExecutionRouteSection final : public QWidget {
 public:
  ExecutionRouteSection(QWidget* parent, Expansions* expansions);
  ~ExecutionRouteSection() override;
  // reload runs when the user asks for a reconciliation.
  void setRecord(const ExecutionRouteViewState& state, std::function<void()> reload);

 private:
  Expansions* expansions_;
  QLabel* title_;
  QToolButton* retry_;
  std::function<void()> reload_;
  std::unique_ptr<core::widgets::KeyedRowList<QFrame>> cards_;
  std::unique_ptr<core::widgets::KeyedRowList<RouteReceiptCard>> receipts_;
};

// Made and shown from one record at once (tests and one-off views).
[[nodiscard]] QWidget* planSection(QWidget* parent, const RunPlan& plan, Expansions* expansions,
                                   const RunWorkspaceOpeners& openers = {});
[[nodiscard]] QWidget* executionRouteSection(QWidget* parent, const ExecutionRouteViewState& state,
                                             const std::function<void()>& reload, Expansions* expansions);

// Set on a tile that stays while its call or artifact changes.
void showToolCall(RunWorkspaceTile& tile, const RunToolCall& call);
void showArtifact(RunWorkspaceTile& tile, const ArtifactInfo& artifact);

}  // namespace features::agent::run_workspace
