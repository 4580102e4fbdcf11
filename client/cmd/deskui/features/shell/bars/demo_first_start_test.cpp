// The status bar of the demo run's first start, from the demo's own answers: it names nothing as
// broken that the other pages show working, and warns of no work the user did not start.

#include "features/shell/bars/transfer_ticker_widget.h"
#include "core/connection/stream_key_test_support.h"
#include "core/connection/watch_reopener.h"

#include "core/async/event_loop.h"
#include "features/recovery/data/recovery_grpc_gateway.h"
#include "features/recovery/domain/recovery_projection.h"
#include "features/shell/domain/transfer_ticker_lines.h"
#include "features/task_monitor/data/unified_task_grpc_service.h"
#include "features/task_monitor/domain/task_projections_v2.h"
#include "testing/scripted_node_agent.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>

namespace features::shell {
namespace {

// A file that does not open is recorded as a failure, but the helper still returns: the empty read
// parses to an empty object. EXPECT is used because ASSERT cannot leave a function that returns a
// value.
QJsonObject demoMethods(const char* path) {
  QFile file(QString::fromUtf8(path));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  return QJsonDocument::fromJson(file.readAll()).object().value("methods").toObject();
}

// The first rule's seed of a live store answer.
QJsonObject firstSeed(const QJsonObject& methods, const QString& method) {
  // Qt's JSON lookups give an undefined value for an absent key or index, and that turns into an
  // empty object. A renamed method therefore shows up as a failed check in the caller, not as a
  // crash here.
  return methods.value(method).toArray().at(0).toObject().value("options").toObject().value("seed").toArray().at(0).toObject();
}

class DemoFirstStart : public deskui_testing::ScriptedNodeAgentTest {};

TEST_F(DemoFirstStart, TheRecoveryStateAgreesWithTheLanPage) {
  const auto lan = demoMethods(DEMO_LAN_FRAGMENT);
  // The comparison only means something while the LAN data says enabled with a peer online, so
  // both are asserted before the recovery answers are looked at.
  ASSERT_TRUE(firstSeed(lan, "/vantrel.facade.lan_share.LANGlobalConfigService/GetLANConfig").value("enabled").toBool());
  bool anyOnline = false;
  const auto peers = lan.value("/vantrel.facade.lan_share.LANNodesService/ListPeers").toArray().at(0).toObject()
                         .value("options").toObject().value("seed").toArray();
  for (const auto& peer : peers) anyOnline = anyOnline || peer.toObject().value("online").toBool();
  ASSERT_TRUE(anyOnline) << "the LAN page shows the channel on with peers online";

  // The agent serves the recovery fragment alone; the LAN fragment above is only read as JSON for
  // comparison.
  startAgent(demoMethods(DEMO_RECOVERY_FRAGMENT));
  recovery::RecoveryGrpcGateway gateway(*connector);
  // Two spaces are asked under the same profile, each with its own revision, since an answer that
  // agrees for one could still differ for the other.
  for (const auto& [space, revision] : {std::pair{"space-team", 2}, std::pair{"public", 1}}) {
    const recovery::RecoveryAuthority authority{{"profile-demo", 3}, space, revision};
    const auto snapshot = core::async::blockingWait(gateway.getSnapshot(authority));
    const auto* record = snapshot.find(recovery::RecoveryFaultDomain::lan);
    // Fatal, because the record is dereferenced on the next line.
    ASSERT_NE(record, nullptr) << space;
    EXPECT_EQ(record->state, recovery::RecoveryConnectivityState::online) << space;
    // The phase of the whole snapshot is checked besides the LAN record, as that phase is what the
    // status bar shows.
    EXPECT_EQ(recovery::projectRecoveryForShell(snapshot).phase, recovery::RecoveryShellPhase::online) << space;
  }
}

TEST_F(DemoFirstStart, ThePluginFigureCountsThePluginsThePluginPageLists) {
  const auto plugins = demoMethods(DEMO_PLUGIN_FRAGMENT)
                           .value("/vantrel.client.plugins.management.PluginManagementStatusService/ListInstalledPlugins")
                           .toArray().at(0).toObject().value("response").toObject().value("plugins").toArray();
  int running = 0;
  for (const auto& plugin : plugins) {
    // Plugins in any other run status count towards the total but not towards the connected
    // figure.
    running += plugin.toObject().value("runStatus").toString() == QStringLiteral("WORKER_STATUS_RUNNING") ? 1 : 0;
  }
  // Every system snapshot the status bar may show, the first and the later ones alike.
  const auto methods = demoMethods(DEMO_SCENARIO);
  QJsonArray snapshots = methods.value("/vantrel.facade.system_info.SystemInfoService/GetSystemInfo").toArray();
  for (const auto& rule : methods.value("/vantrel.facade.system_info.SystemInfoService/WatchSystemInfo").toArray()) {
    snapshots.append(rule);
  }
  // Keeps the loop below from passing on an empty or nearly empty list.
  ASSERT_GE(snapshots.size(), 2);
  for (const auto& rule : snapshots) {
    // A rule may hold one answer under "response" or several under the steps of "stream", so both
    // are gathered. A rule without a response adds an empty object here, which the pluginTotal
    // check then skips.
    QList<QJsonObject> answers{rule.toObject().value("response").toObject()};
    for (const auto& step : rule.toObject().value("stream").toArray()) answers.append(step.toObject().value("message").toObject());
    for (const auto& answer : answers) {
      if (!answer.contains("pluginTotal")) continue;
      EXPECT_EQ(answer.value("pluginTotal").toInt(), plugins.size());
      EXPECT_EQ(answer.value("pluginConnected").toInt(), running);
    }
  }
}

TEST_F(DemoFirstStart, TheTickerWarnsOfNoFinishedWork) {
  startAgent(demoMethods(DEMO_TASK_MONITOR_FRAGMENT));
  task_monitor::UnifiedTaskGrpcService service(*connector);
  QList<task_monitor::TaskSnapshotInfo> tasks;
  auto subscription = core::connection::testing::openedForATest([&](const core::connection::StreamKey& key) {
                        return service.subscribeTaskEvents(key, QString());
                      }).listen([&tasks](const task_monitor::TaskEventInfo& e) {
    // Events without a task are passed over; for the others the event's detail is merged into the
    // stored copy of the task.
    if (e.task) tasks.append(e.task->copyWith(e.detail));
  });
  // Ten seconds is the upper limit, not the usual wait: the loop ends as soon as 14 tasks are in,
  // and the assert after it turns a timeout into a failure.
  QElapsedTimer wait;
  wait.start();
  // The snapshot of every task comes at once; progress follows seconds later.
  while (tasks.size() < 14 && wait.elapsed() < 10000) core::async::drainEvents();
  // The listener writes to the local list by reference, so it is cancelled before the list is
  // evaluated and long before it goes out of scope.
  subscription.cancel();
  ASSERT_GE(tasks.size(), 14);

  const auto projections = task_monitor::buildProjections(task_monitor::TaskMap(tasks));
  QList<TickerLanGroup> lanGroups;
  for (const auto& g : projections.lanGroups) lanGroups.append(tickerGroupOf(g));
  QList<TickerKbGroup> kbGroups;
  for (const auto& g : projections.kbGroups) kbGroups.append(tickerGroupOf(g));
  // The callback returns an empty string because the checks look at the terminal flag and the
  // colour, not at any text it would format.
  const auto lines = buildTransferLines(lanGroups, kbGroups, [](double) { return QString(); });
  ASSERT_FALSE(lines.isEmpty()) << "the demo's running work shows";
  for (const auto& line : lines) {
    // Only the combination fails: work still running may show a warning, and finished work may
    // show in any other colour.
    EXPECT_FALSE(line.terminal && line.color == StatusColorRole::warning) << line.title.toStdString();
  }
}

}  // namespace
}  // namespace features::shell
