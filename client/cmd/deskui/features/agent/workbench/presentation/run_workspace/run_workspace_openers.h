#pragma once

// The dialogs that the run workspace panel opens but does not own: goal editing, run guidance
// and plan revisions. Each hook is empty until the dialogs' library fills it in at start-up; an
// empty hook opens nothing.

#include <QString>

#include <functional>

class QWidget;

namespace features::agent {

struct RunWorkspaceOpeners final {
  // The run's guidance dialog, which sends what the user typed itself.
  std::function<void(QWidget* context, const QString& runId)> openRunGuidance;
  // The revision history of the run's plan.
  std::function<void(QWidget* context, const QString& runId)> openPlanRevision;
  // The goal editor for a new goal (empty id) or the goal of that id.
  std::function<void(QWidget* context, const QString& goalId)> openGoalEditor;
};

// The one set of hooks of the process.
[[nodiscard]] inline RunWorkspaceOpeners& runWorkspaceOpeners() {
  static RunWorkspaceOpeners openers;
  return openers;
}

}  // namespace features::agent
