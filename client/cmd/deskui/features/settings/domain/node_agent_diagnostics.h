#pragma once

// One self-contained record of the node agent's health for the diagnostics page, the gateways
// that produce it and the diagnostic bundle, and the rules that turn them into text.

#include "core/connection/node_agent_diagnostic_snapshot.h"
#include "core/services/system_info_models.h"
#include "core/state/state.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <memory>

namespace features::settings {

using core::connection::NodeAgentDiagnosticSnapshot;
using core::services::DiagnosticBundle;

// Never fails for a node-agent problem: what went wrong is inside the snapshot.
class NodeAgentDiagnosticsGateway {
 public:
  virtual ~NodeAgentDiagnosticsGateway() = default;
  virtual QCoro::Task<NodeAgentDiagnosticSnapshot> check() = 0;
};

// Fails when the node agent is unreachable, the call fails or the bundle is not whole.
class NodeAgentDiagnosticBundleGateway {
 public:
  virtual ~NodeAgentDiagnosticBundleGateway() = default;
  virtual QCoro::Task<DiagnosticBundle> generate(bool includeKnowledge, bool includeTasks) = 0;
};

// The connector's health check and, for a healthy node agent with a channel, its runtime facts
// from the system information (a failing call leaves the health-only snapshot), on the
// process-wide services; data/node_agent_diagnostics_gateways.h takes others.
[[nodiscard]] std::shared_ptr<NodeAgentDiagnosticsGateway> makeConnectorNodeAgentDiagnosticsGateway();
[[nodiscard]] std::shared_ptr<NodeAgentDiagnosticBundleGateway> makeGrpcNodeAgentDiagnosticBundleGateway();

extern const core::state::Provider<std::shared_ptr<NodeAgentDiagnosticsGateway>> nodeAgentDiagnosticsGatewayProvider;

// Computed on first read and kept; invalidating it runs the check again.
extern const core::state::FutureProvider<NodeAgentDiagnosticSnapshot> nodeAgentDiagnosticSnapshotProvider;

extern const core::state::Provider<std::shared_ptr<NodeAgentDiagnosticBundleGateway>>
    nodeAgentDiagnosticBundleGatewayProvider;

// The health snapshot completed with the runtime facts of the system information: expired and
// total certificates counted over its spaces.
[[nodiscard]] NodeAgentDiagnosticSnapshot withSystemInfo(const NodeAgentDiagnosticSnapshot& health,
                                                         const core::services::SystemInfo& info);

// The guidance text key of an unhealthy snapshot's error code.
[[nodiscard]] QString failureMessageKey(int errorCode);
// Whole hours, then minutes and seconds, at least two digits each: "00:59:59", "100:00:00".
[[nodiscard]] QString formatDiagnosticDuration(std::chrono::microseconds duration);
// ISO-8601 local date and time with milliseconds, no zone (the clock keeps no finer time).
[[nodiscard]] QString formatCheckTime(const QDateTime& utc);
// "vantrel-diagnostic-" + the generation time in UTC as compact ISO-8601 + ".zip".
[[nodiscard]] QString diagnosticBundleFileName(const QDateTime& generatedAt);

// Saves the bundle at path, replacing what the user chose to replace, through the checked writer
// of a user's file (a temporary file beside it, renamed only once complete). Throws
// core::file::LocalFileError with its plain cause when the write fails (core::file::FileError
// without a path); nothing is left behind then, and a file that was at path is untouched.
void writeDiagnosticBundle(const DiagnosticBundle& bundle, const QString& path);

}  // namespace features::settings
