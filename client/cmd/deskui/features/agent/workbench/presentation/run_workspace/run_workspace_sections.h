#pragma once

// The read-only sections of the run workspace panel: the plan, cost, context window, execution
// timing, run health, instruction sources, concept graph and execution routes, and the tool call
// and artifact tiles. Each section is built afresh from its record when that record changes; which
// entries the user opened is kept by the panel in an Expansions table so that they stay open.

#include "features/agent/domain/models/project_memory.h"
#include "features/agent/domain/models/run_plan.h"
#include "features/agent/domain/models/run_workspace.h"
#include "features/agent/domain/session/execution_route_state.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_openers.h"

#include <QHash>
#include <QString>

#include <functional>

class QWidget;

namespace features::agent::run_workspace {

class CollapsibleEntry;
class RunWorkspaceTile;

// Entry key to its expanded state, for the entries the user toggled.
using Expansions = QHash<QString, bool>;

[[nodiscard]] CollapsibleEntry* rememberedEntry(QWidget* parent, Expansions* expansions, const QString& key,
                                                const QString& icon, const QString& title, const QString& subtitle,
                                                bool expandedAtFirst);

// Its history and correction buttons open the plan revision and run guidance hooks of openers.
[[nodiscard]] QWidget* planSection(QWidget* parent, const RunPlan& plan, Expansions* expansions,
                                   const RunWorkspaceOpeners& openers = {});
[[nodiscard]] QWidget* costSection(QWidget* parent, const RunCostSummary& summary, int language);
[[nodiscard]] QWidget* contextWindowSection(QWidget* parent, const RunContextWindow& window, Expansions* expansions);
[[nodiscard]] QWidget* executionTimingSection(QWidget* parent, const RunExecutionTiming& timing, Expansions* expansions);
[[nodiscard]] QWidget* runtimeMetricsSection(QWidget* parent, const RunRuntimeMetricsSummary& summary,
                                             Expansions* expansions);
[[nodiscard]] QWidget* instructionSourcesSection(QWidget* parent, const QList<RunInstructionSource>& sources,
                                                 Expansions* expansions);
[[nodiscard]] QWidget* conceptGraphSection(QWidget* parent, const ProjectConceptGraph& graph, Expansions* expansions);
// Set on a tile that stays while its call or artifact changes.
void showToolCall(RunWorkspaceTile& tile, const RunToolCall& call);
void showArtifact(RunWorkspaceTile& tile, const ArtifactInfo& artifact);
[[nodiscard]] QWidget* executionRouteSection(QWidget* parent, const ExecutionRouteViewState& state,
                                             const std::function<void()>& reload, Expansions* expansions);

}  // namespace features::agent::run_workspace
