#pragma once

// The dialogs that the run workspace panel opens but does not own: goal editing, run guidance
// and plan revisions. The page that places a panel gives it the hooks; an empty hook opens
// nothing.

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

}  // namespace features::agent
