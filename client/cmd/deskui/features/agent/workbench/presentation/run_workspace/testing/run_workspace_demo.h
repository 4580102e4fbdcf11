#pragma once

// A run in full swing for the offscreen renders: a revised plan, costs and metrics, two tool calls,
// an artifact, a question with a countdown, a tool approval, a connector action, a sub-agent,
// memory candidates, a concept graph and two route receipts.

#include "features/agent/workbench/presentation/run_workspace/testing/run_workspace_fixture.h"

#include <QDateTime>

namespace features::agent::run_workspace::testing {

void fillDemoRun(RunWorkspaceData& data, const QDateTime& now);

}  // namespace features::agent::run_workspace::testing
