#pragma once

// The Markdown diagnostic report of a conversation that a user attaches to a problem report.
// Redaction of sensitive values is always on.

#include "features/agent/domain/models/chat_message.h"
#include "features/agent/domain/models/run_info.h"
#include "features/agent/domain/models/run_workspace.h"

#include <QList>
#include <QString>

#include <optional>

namespace features::agent {

struct DiagnosticExportOptions final {
  bool visibleMessages = false;
  bool executionState = false;
  bool internalTrace = false;
};

// No side effects; never fails. The export time is the clock's current local time.
[[nodiscard]] QString buildDiagnosticExport(const std::optional<RunCostSummary>& costSummary,
                                            const std::optional<RunExecutionTiming>& executionTiming,
                                            const QList<ChatMessage>& messages, const DiagnosticExportOptions& options,
                                            const QString& projectId, const QString& projectName,
                                            const std::optional<RunRuntimeMetricsSummary>& runtimeMetrics);

// Bearer credentials, provider secret keys, key-value secrets and the folders of absolute paths
// replaced, with ECMAScript semantics (ASCII word characters, Unicode white space).
[[nodiscard]] QString diagnosticText(const QString& text);

}  // namespace features::agent
