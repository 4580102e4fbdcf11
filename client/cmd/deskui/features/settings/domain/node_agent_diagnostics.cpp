/*
 * Completes health snapshots with runtime facts, formats their times and durations, and defines
 * the providers for the two gateways and the snapshot. The snapshot provider waits on the check of
 * the gateway it gets from its own provider, so replacing that gateway changes where snapshots
 * come from.
 */
#include "features/settings/domain/node_agent_diagnostics.h"

namespace features::settings {

NodeAgentDiagnosticSnapshot withSystemInfo(const NodeAgentDiagnosticSnapshot& health,
                                           const core::services::SystemInfo& info) {
  // Three spaces of which one is expired give 1 expired out of 3 in total.
  int expired = 0;
  for (const auto& space : info.workspaces) {
    expired += space.isExpired ? 1 : 0;
  }
  return health.withRuntimeStatus(info.activeProfileId, info.activeSpaceId, expired,
                                  static_cast<int>(info.workspaces.size()), info.pluginConnected, info.pluginTotal,
                                  info.profileRuntimeState);
}

// Fractions of a second are cut and negative durations count as zero: 3725.9 s gives "01:02:05".
QString formatDiagnosticDuration(std::chrono::microseconds duration) {
  const auto total = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
  const qint64 seconds = total < 0 ? 0 : total;
  const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
  return two(seconds / 3600) + QLatin1Char(':') + two(seconds / 60 % 60) + QLatin1Char(':') + two(seconds % 60);
}

QString formatCheckTime(const QDateTime& utc) {
  return utc.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// 2024-03-05 07:08:09.012 UTC gives the stamp "20240305T070809012Z". Dropping the colons matters
// because Windows does not allow them in file names.
QString diagnosticBundleFileName(const QDateTime& generatedAt) {
  QString stamp = generatedAt.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
  stamp.remove(QLatin1Char('-')).remove(QLatin1Char(':')).remove(QLatin1Char('.'));
  return QStringLiteral("vantrel-diagnostic-") + stamp + QStringLiteral(".zip");
}

}  // namespace features::settings

namespace features::settings {

const core::state::Provider<std::shared_ptr<NodeAgentDiagnosticsGateway>> nodeAgentDiagnosticsGatewayProvider(
    [](core::state::Ref&) { return makeConnectorNodeAgentDiagnosticsGateway(); },
    {.name = "nodeAgentDiagnosticsGatewayProvider"});

const core::state::FutureProvider<NodeAgentDiagnosticSnapshot> nodeAgentDiagnosticSnapshotProvider(
    [](core::state::Ref& ref) -> QCoro::Task<NodeAgentDiagnosticSnapshot> {
      // The local copy keeps the gateway alive while its check is awaited.
      const auto gateway = ref.watch(nodeAgentDiagnosticsGatewayProvider);
      co_return co_await gateway->check();
    },
    {.name = "nodeAgentDiagnosticSnapshotProvider"});

const core::state::Provider<std::shared_ptr<NodeAgentDiagnosticBundleGateway>> nodeAgentDiagnosticBundleGatewayProvider(
    [](core::state::Ref&) { return makeGrpcNodeAgentDiagnosticBundleGateway(); },
    {.name = "nodeAgentDiagnosticBundleGatewayProvider"});

}  // namespace features::settings
