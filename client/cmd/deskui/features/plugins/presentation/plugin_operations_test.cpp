// The read and write side of the plugin manager against a fake gateway: the operation state of
// each operation, the install stream's terminal rules, the status watch with its reopening, and
// the providers' merging and caching.

#include "features/plugins/presentation/plugin_manager_providers.h"
#include "features/plugins/presentation/plugin_operation_notifier.h"
#include "features/plugins/presentation/plugin_status_watcher.h"

#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "features/plugins/testing/plugin_test_scope.h"

#include <gtest/gtest.h>

namespace features::plugin_manager {
namespace {

using core::async::blockingWait;
using testing::installedPlugin;
using testing::marketPlugin;
using testing::PluginTestScope;

// Expected text for a failure that carries nothing to show: the public error text of a null
// exception pointer. Comparing against it keeps the wording out of the tests.
QString unknownFailure() { return core::services::publicErrorMessage(std::exception_ptr()); }

// The scope is a protected base, so a test body reaches container, gateway, clock and settle()
// directly. GoogleTest builds a new fixture for each TEST_F, so calls and streams counted in one
// test never carry over to another.
class PluginOperations : public ::testing::Test, protected PluginTestScope {
 protected:
  // The notifier and the state come from the same container, so what an operation publishes is
  // visible through state() at the next read.
  PluginOperationNotifier& ops() { return container.read(pluginOperationProvider.notifier()); }
  // Returns a copy taken at the moment of the call. Assertions call it again after each step; a
  // kept result would go on showing the old state.
  PluginOperationState state() { return container.read(pluginOperationProvider); }
  // Loads the installed list once, which fills the worker-type cache.
  void listPlugin(const InstalledPlugin& plugin) {
    // Replaces the whole fake list, and must happen before the read below. Tests that start, stop
    // or restart a plugin by id call this first, because an id with no known worker type makes
    // them throw.
    gateway->installed = {{plugin, true}};
    (void)blockingWait(container.read(installedPluginsProvider.future()));
  }
  // Percent is a whole number from 0 to 100, while the state holds a fraction: 45 here shows as
  // 0.45. The last field, left empty here, is the failure text of a message.
  PluginInstallProgress progress(int percent, const QString& message, bool completed = false) {
    return {percent, message, completed, std::nullopt};
  }
};

// Two things are needed for success: a message marked completed, and then the end of the stream.
// The first already ends the loading display, but the task returns true only after the second.
TEST_F(PluginOperations, InstallSucceedsOnlyWhenTheStreamEndsAfterItsCompletion) {
  const auto plugin = marketPlugin("p1", WorkerType::WORKER_TYPE_ASR, "Speech");
  (void)blockingWait(container.read(installedPluginsProvider.future()));
  // The task runs up to its first suspension inside this call, so the starting state and the
  // opened stream can be checked right away, without settle().
  auto task = ops().installMarketPluginWithConfirmation(plugin, PluginDevicePreference::gpuPreferred, std::nullopt);
  EXPECT_TRUE(state().isLoading);
  EXPECT_EQ(state().stageMessage, "准备安装...");
  EXPECT_EQ(state().progress, 0.0);
  // Refers to the stream itself, not to the list's last entry, so it stays the stream of this
  // install.
  auto& stream = *gateway->installs.back();
  stream.add(progress(45, "下载中"));
  EXPECT_TRUE(state().isLoading);
  EXPECT_DOUBLE_EQ(*state().progress, 0.45);
  EXPECT_EQ(state().stageMessage, "下载中");
  // A progress told lower does not move the bar back; its stage still shows.
  stream.add(progress(20, "校验中"));
  // The higher of the two values is kept: 0.45 against 20 / 100 = 0.20. The stage text has no such
  // rule and follows the latest message.
  EXPECT_DOUBLE_EQ(*state().progress, 0.45);
  EXPECT_EQ(state().stageMessage, "校验中");
  stream.add(progress(100, "完成", true));
  EXPECT_FALSE(state().isLoading);  // shown as a finished step at once
  // Counted before the stream closes, so that the comparison at the end sees list reads that come
  // after the install has succeeded.
  const int listsBefore = static_cast<int>(gateway->calls.count(QStringLiteral("list")));
  stream.close();
  EXPECT_TRUE(blockingWait(task));
  EXPECT_EQ(state().message, "Speech 安装完成");
  EXPECT_EQ(state().progress, 1.0);
  // Success drops the remembered operation, so a later retry has nothing to repeat.
  EXPECT_FALSE(ops().hasLastOperation());
  settle();
  (void)blockingWait(container.read(installedPluginsProvider.future()));
  // Greater than, not an exact count: what matters is that the list was fetched again instead of
  // served from the earlier load.
  EXPECT_GT(gateway->calls.count(QStringLiteral("list")), listsBefore);
}

TEST_F(PluginOperations, InstallStreamBreaksFailWithTheUnknownFailureText) {
  const auto plugin = marketPlugin("p1", WorkerType::WORKER_TYPE_ASR);
  struct Case {
    const char* name;
    // Each case drives the stream of its own install. The parameter is a reference because the
    // stream must be the one the notifier listens to.
    std::function<void(core::async::BroadcastStream<PluginInstallProgress>&)> feed;
  };
  const Case cases[] = {
      {"message after the terminal one",
       [this](auto& s) {
         // A completed message alone is not yet success: the further message after it turns the
         // outcome into a failure.
         s.add(progress(100, "done", true));
         s.add(progress(100, "again"));
       }},
      {"end without completion", [this](auto& s) {
         // Closing after 30 percent, with no completed message before it, counts as a failure even
         // though the transport reported no error.
         s.add(progress(30, "x"));
         s.close();
       }},
      {"transport failure", [](auto& s) { s.addError(std::make_exception_ptr(std::runtime_error("boom"))); }},
  };
  // The cases share one container, so each install starts from the failed state of the one before
  // it and must still run.
  for (const auto& c : cases) {
    auto task = ops().installMarketPluginWithConfirmation(plugin, PluginDevicePreference::automatic, std::nullopt);
    c.feed(*gateway->installs.back());
    EXPECT_FALSE(blockingWait(task)) << c.name;
    // All three breaks show the same text. Neither "boom" nor the wording of the protocol
    // exceptions may reach the state.
    EXPECT_EQ(state().error, unknownFailure()) << c.name;
    EXPECT_TRUE(state().canRetry) << c.name;
    EXPECT_FALSE(state().isLoading) << c.name;
  }
}

TEST_F(PluginOperations, AFailedProgressMessageEndsTheInstallWithItsPublicText) {
  // Here the failure comes inside a progress message, not as a stream error, so its own text is
  // meant for the user and is shown unchanged.
  auto task = ops().installMarketPluginWithConfirmation(marketPlugin("p1", WorkerType::WORKER_TYPE_ASR),
                                                        PluginDevicePreference::automatic, std::nullopt);
  auto& stream = *gateway->installs.back();
  stream.add({20, "ok", false, std::nullopt});
  // This message both moves the progress and ends the install. The stream is never closed in this
  // test, so the task has to finish on the failure text alone.
  stream.add({60, "failing", false, QStringLiteral("safe text")});
  EXPECT_FALSE(blockingWait(task));
  EXPECT_EQ(state().error, "safe text");
  // The failed state keeps where the install stood: 60 / 100 = 0.6, with the stage text beside the
  // error.
  EXPECT_DOUBLE_EQ(*state().progress, 0.6);
  EXPECT_EQ(state().stageMessage, "failing");
  EXPECT_TRUE(state().canRetry);
  // The notifier must let go of a stream that is still open; otherwise later messages could still
  // reach a finished install.
  EXPECT_FALSE(stream.hasListeners());
}

TEST_F(PluginOperations, RetryRerunsTheSameInstallUntilClearedAndNotWhileLoading) {
  // Built with distinct values so that the comparison after the retry shows the same confirmation
  // was passed again, not an empty one.
  PluginGPUInstallConfirmation confirmation{"u1", "plan", "agree", true, "gpu-install-1-plan"};
  const auto plugin = marketPlugin("p1", WorkerType::WORKER_TYPE_ASR);
  auto first = ops().installMarketPluginWithConfirmation(plugin, PluginDevicePreference::cpuPreferred, confirmation);
  // Closing without any message is an early end. It fails the install and leaves it remembered for
  // the retry.
  gateway->installs.back()->close();
  EXPECT_FALSE(blockingWait(first));
  // Deliberately not awaited: the retry has to be still loading when the second one is requested
  // below.
  auto retry = ops().retryLastOperation();
  EXPECT_EQ(gateway->installs.size(), 2U);
  EXPECT_EQ(gateway->lastConfirmation, confirmation);
  // A second retry while this one runs does nothing.
  EXPECT_FALSE(blockingWait(ops().retryLastOperation()));
  // Still two streams, so the refused retry did not reach the gateway, and it left the running one
  // alone.
  EXPECT_EQ(gateway->installs.size(), 2U);
  gateway->installs.back()->close();
  EXPECT_FALSE(blockingWait(retry));
  // Clearing the error also withdraws the retry offer, and the request below returns false because
  // there is nothing left to repeat.
  ops().clearError();
  EXPECT_EQ(state().error, std::nullopt);
  EXPECT_FALSE(state().canRetry);
  EXPECT_FALSE(blockingWait(ops().retryLastOperation()));
}

TEST_F(PluginOperations, ControlsNeedAKnownPluginAndFallBackToTheirOwnTexts) {
  // Checks made before an operation starts leave through the task as an exception, so blockingWait
  // rethrows them here and the state stays as it was.
  try {
    (void)blockingWait(ops().startPlugin(QStringLiteral("unknown")));
    // Reached only if nothing was thrown; without it the test would pass silently in that case.
    ADD_FAILURE();
  } catch (const core::services::StateError& e) {
    EXPECT_EQ(e.message(), QString::fromUtf8(kUnknownPluginType));
  }
  EXPECT_FALSE(state().isLoading);
  listPlugin(installedPlugin("p1", WorkerType::WORKER_TYPE_TTS, PluginRunStatus::stopped));
  // The fake's answer starts with the success flag and the message. With an empty message the
  // notifier supplies its own text for the operation.
  gateway->answer = {true, QString()};
  EXPECT_TRUE(blockingWait(ops().startPlugin(QStringLiteral("p1"))));
  EXPECT_EQ(state().message, "插件启动成功");
  gateway->answer = {false, QString()};
  EXPECT_FALSE(blockingWait(ops().startPlugin(QStringLiteral("p1"))));
  EXPECT_EQ(state().error, "插件启动失败");
  // A refused start offers no retry, unlike a failed install or uninstall.
  EXPECT_FALSE(state().canRetry);
  gateway->answer = {true, QStringLiteral("done by agent")};
  EXPECT_TRUE(blockingWait(ops().restartPlugin(QStringLiteral("p1"))));
  EXPECT_EQ(state().message, "done by agent");

  // The plugin is known by now, so the exception below can come only from the connection check,
  // which its message confirms.
  setConnected(false);
  try {
    (void)blockingWait(ops().stopPlugin(QStringLiteral("p1")));
    ADD_FAILURE();
  } catch (const core::services::StateError& e) {
    EXPECT_EQ(e.message(), QString::fromUtf8(kPluginServiceNotConnected));
  }
}

TEST_F(PluginOperations, RollbackPreferenceUninstallAndRevokeTexts) {
  // The fourth field is the version now running. It is appended to the message: "已回滚" and "1.0.2"
  // give "已回滚，当前版本 1.0.2". With neither present, the fixed text "回滚完成" is shown.
  gateway->answer = {true, QStringLiteral("已回滚"), std::nullopt, QStringLiteral("1.0.2")};
  EXPECT_TRUE(blockingWait(ops().rollbackPlugin("p1", true, WorkerType::WORKER_TYPE_ASR)));
  EXPECT_EQ(state().message, "已回滚，当前版本 1.0.2");
  gateway->answer = {true, QString()};
  EXPECT_TRUE(blockingWait(ops().rollbackPlugin("p1", false, WorkerType::WORKER_TYPE_ASR)));
  EXPECT_EQ(state().message, "回滚完成");
  // With an empty message, the separate error field is what the user sees.
  gateway->answer = {false, QString(), QStringLiteral("reported")};
  EXPECT_FALSE(blockingWait(ops().rollbackPlugin("p1", false, WorkerType::WORKER_TYPE_ASR)));
  EXPECT_EQ(state().error, "reported");

  listPlugin(installedPlugin("p1", WorkerType::WORKER_TYPE_ASR, PluginRunStatus::connected));
  // The choice goes through the runtime status of the plugin's worker type, so the fake needs both
  // the listed plugin and a status for that type.
  gateway->statuses[WorkerType::WORKER_TYPE_ASR] = PluginRuntimeStatus{.status = PluginRunStatus::connected};
  // A success flag together with an error text still counts as refused. The fixed text is shown
  // here, not "reported", unlike in the rollback above.
  gateway->answer = {true, QString(), QStringLiteral("reported")};
  EXPECT_FALSE(blockingWait(ops().chooseDevicePreference("p1", PluginDevicePreference::cpuPreferred, PluginRunStatus::connected)));
  EXPECT_EQ(state().error, "设备策略保存失败");

  // An uninstall that fails without any text still says so; it can be retried.
  const auto plugin = marketPlugin("p1", WorkerType::WORKER_TYPE_ASR, "Speech");
  gateway->answer = {false, QString()};
  EXPECT_FALSE(blockingWait(ops().uninstallMarketPlugin(plugin)));
  EXPECT_EQ(state().error, QString::fromUtf8(kUninstallFailed));
  EXPECT_TRUE(state().canRetry);
  gateway->answer = {true, QString()};
  // The retry repeats the uninstall with the plugin remembered from the first attempt, as the name
  // "Speech" in the message shows; only the gateway's answer has changed.
  EXPECT_TRUE(blockingWait(ops().retryLastOperation()));
  EXPECT_EQ(state().message, "Speech 已卸载");

  PluginGPUAcceptanceAuditRecord record;
  record.acceptanceId = "acc-9";
  EXPECT_TRUE(blockingWait(ops().revokeGPUAcceptance(record)));
  // Only the beginning and the end of the request key are compared. The part between them is left
  // open.
  EXPECT_TRUE(gateway->calls.back().startsWith("revoke:acc-9:gpu-revoke-"));
  EXPECT_TRUE(gateway->calls.back().endsWith("-acc-9"));
  EXPECT_EQ(state().message, "GPU Runtime 接受已撤回");
}

TEST_F(PluginOperations, ClearMessageKeepsTheErrorAndClearErrorTheMessage) {
  gateway->answer = {false, QStringLiteral("bad")};
  (void)blockingWait(ops().rollbackPlugin("p1", false, WorkerType::WORKER_TYPE_ASR));
  // With an error showing, clearing the message must not take the error away. The second half
  // checks the reverse, after a success has replaced that error.
  ops().clearMessage();
  EXPECT_EQ(state().error, "bad");
  gateway->answer = {true, QStringLiteral("good")};
  (void)blockingWait(ops().rollbackPlugin("p1", false, WorkerType::WORKER_TYPE_ASR));
  ops().clearError();
  EXPECT_TRUE(state().message.has_value());
}

TEST_F(PluginOperations, AcceptancesNeedASignedInUser) {
  EXPECT_TRUE(blockingWait(ops().listGPUAcceptances()).isEmpty());
  // The caller passes no user: the notifier adds the signed-in user's id, u1, to the call.
  EXPECT_EQ(gateway->calls.back(), "acceptances:u1");
  const auto plan = [this] {
    // The fake answers from this callback, so it has to be set before getInstallPlan runs.
    gateway->plan = [](const MarketPlugin&, PluginDevicePreference) { return PluginInstallPlan{}; };
    return blockingWait(ops().getInstallPlan(marketPlugin("p", WorkerType::WORKER_TYPE_ASR), PluginDevicePreference::gpuPreferred));
  };
  (void)plan();
  // The plugin id stands first after the call's name and the signed-in user's id last.
  EXPECT_EQ(gateway->calls.back(), "plan:p:2:u1");
}

// Adds nothing to the scope; these tests read the providers straight from the container.
class PluginProviders : public ::testing::Test, protected PluginTestScope {};

TEST_F(PluginProviders, InstalledListTakesLiveStatusesAndFillsTheWorkerTypeCache) {
  // Stored as stopped while the watch will report connected, so the merged list shows which of the
  // two wins.
  auto listed = installedPlugin("p1", WorkerType::WORKER_TYPE_TTS, PluginRunStatus::stopped);
  // Has the same worker type as the first entry, but no id and a false flag. That makes it the
  // counterexample: the live status of its type must not be applied to it.
  auto noInfo = installedPlugin("", WorkerType::WORKER_TYPE_TTS, PluginRunStatus::stopped);
  gateway->installed = {{listed, true}, {noInfo, false}};
  (void)container.read(pluginStatusWatcherProvider);
  // The event must arrive before the list is first read, so that the load already finds a live
  // status to merge.
  gateway->watches.back()->add({WorkerType::WORKER_TYPE_TTS, PluginRunStatus::connected, false});
  settle();
  const auto plugins = blockingWait(container.read(installedPluginsProvider.future()));
  ASSERT_EQ(plugins.size(), 2);
  EXPECT_EQ(plugins[0].status, PluginRunStatus::connected);
  EXPECT_EQ(plugins[1].status, PluginRunStatus::stopped);
  EXPECT_EQ(container.read(pluginWorkerTypeCacheProvider).value("p1"), WorkerType::WORKER_TYPE_TTS);
  // No event has come for ASR, so the status given in the key is returned as the fallback.
  EXPECT_EQ(container.read(pluginLiveRunStatusProvider({WorkerType::WORKER_TYPE_ASR, PluginRunStatus::error})),
            PluginRunStatus::error);
}

TEST_F(PluginProviders, RuntimeStatusOfAnUnknownIdMakesNoCall) {
  // An unknown id gives no value here, whereas starting such a plugin throws.
  EXPECT_EQ(blockingWait(container.read(pluginRuntimeStatusProvider(QStringLiteral("nobody")).future())), std::nullopt);
  EXPECT_EQ(gateway->statusReads, 0);
}

TEST_F(PluginProviders, MarketSearchIsTrimmedAndTheExperimentalListDropsOfficialKinds) {
  auto official = marketPlugin("text_embedding", WorkerType::WORKER_TYPE_TEXT_EMBEDDING);
  gateway->catalogue = {official, marketPlugin("x", WorkerType::WORKER_TYPE_TTS)};
  // A search of blanks trims to nothing, so the gateway is asked with an empty query instead of
  // two spaces.
  container.read(marketPluginSearchProvider.notifier()).setState(QStringLiteral("  "));
  (void)blockingWait(container.read(marketPluginsProvider.future()));
  EXPECT_EQ(gateway->calls.back(), "market:");
  container.read(marketPluginSearchProvider.notifier()).setState(QStringLiteral(" ocr "));
  const auto all = blockingWait(container.read(marketPluginsProvider.future()));
  // The fake returns its whole catalogue whatever the query, so the search text can be checked
  // only through the recorded call.
  EXPECT_EQ(all.size(), 2);
  // The filter also works as a plain function on a loaded list. It drops text_embedding and leaves
  // x, as the provider does below.
  EXPECT_EQ(experimentalMarketPlugins(all).size(), 1);
  const auto rest = blockingWait(container.read(experimentalMarketPluginsProvider.future()));
  EXPECT_EQ(gateway->calls.back(), "market:ocr");
  ASSERT_EQ(rest.size(), 1) << gateway->calls.join(",").toStdString();
  EXPECT_EQ(rest[0].info.pluginId, "x");
  // The same catalogue that serves the experimental list makes the official one throw, so the two
  // providers fail independently.
  EXPECT_THROW(blockingWait(container.read(v1OfficialMarketPluginsProvider.future())),
               V1OfficialPluginCatalogException);
  // Plugin x is in the catalogue, yet " x" fails: the id gets no trimming of the kind the search
  // text gets.
  EXPECT_THROW(blockingWait(container.read(marketPluginDetailsProvider(QStringLiteral(" x")).future())),
               core::services::StateError);
}

class PluginStatusWatch : public ::testing::Test, protected PluginTestScope {
 protected:
  // The first read also starts the watch, which is why some tests call this and discard the
  // result.
  PluginStatusMap map() { return container.read(pluginStatusWatcherProvider); }
  int lists() { return static_cast<int>(gateway->calls.count(QStringLiteral("list"))); }
};

TEST_F(PluginStatusWatch, NewWorkerTypesAndConnectedEventsReloadTheInstalledList) {
  auto subscription = container.listen(installedPluginsProvider, [](const auto&) {});
  (void)map();
  settle();
  // Taken after settle(), so the initial load is part of the baseline and the later counts show
  // reloads only.
  const int start = lists();
  auto& stream = *gateway->watches.back();
  // This event is both the first of its worker type and a connected one, but it must cause one
  // reload, not two.
  stream.add({WorkerType::WORKER_TYPE_ASR, PluginRunStatus::connected, false});
  settle();
  EXPECT_EQ(lists(), start + 1);
  // A known type that reports something other than connected updates the map without reloading the
  // list.
  stream.add({WorkerType::WORKER_TYPE_ASR, PluginRunStatus::stopped, false});
  settle();
  EXPECT_EQ(lists(), start + 1);
  stream.add({WorkerType::WORKER_TYPE_ASR, PluginRunStatus::connected, true});
  settle();
  EXPECT_EQ(lists(), start + 2);
  EXPECT_EQ(map().at(WorkerType::WORKER_TYPE_ASR), PluginRunStatus::connected);
}

TEST_F(PluginStatusWatch, AFailedWatchEmptiesTheMapAndReopensWithGrowingDelays) {
  (void)map();
  ASSERT_EQ(gateway->watches.size(), 1U);
  gateway->watches.back()->add({WorkerType::WORKER_TYPE_TTS, PluginRunStatus::connected, false});
  gateway->watches.back()->addError(std::make_exception_ptr(std::runtime_error("deadline")));
  // A failed watch says nothing reliable about the workers any more, so the statuses it delivered
  // are removed at once, before any reopening.
  EXPECT_TRUE(map().empty());
  // Stops one millisecond short of the first delay of 1000 ms, so the next step proves the exact
  // limit. The second delay is checked the same way at 1999 and 2000 ms.
  clock.advance(std::chrono::milliseconds(999));
  EXPECT_EQ(gateway->watches.size(), 1U);
  clock.advance(std::chrono::milliseconds(1));
  ASSERT_EQ(gateway->watches.size(), 2U);
  gateway->watches.back()->addError(std::make_exception_ptr(std::runtime_error("again")));
  clock.advance(std::chrono::milliseconds(1999));
  EXPECT_EQ(gateway->watches.size(), 2U);
  clock.advance(std::chrono::milliseconds(1));
  ASSERT_EQ(gateway->watches.size(), 3U);
  // Events come in again after the reopening, and count as new again.
  gateway->watches.back()->add({WorkerType::WORKER_TYPE_TTS, PluginRunStatus::starting, false});
  EXPECT_EQ(map().at(WorkerType::WORKER_TYPE_TTS), PluginRunStatus::starting);
  // A normal end (the deadline's) after a clean stretch reopens after the first delay.
  clock.advance(std::chrono::minutes(1));
  // The minute without failure has reset the back-off: the next delay is 1000 ms, not the 4000 ms
  // a third failure in a row would bring.
  gateway->watches.back()->close();
  clock.advance(std::chrono::milliseconds(1000));
  EXPECT_EQ(gateway->watches.size(), 4U);
  // A normal end keeps the map as it was; only the error path above empties it.
  EXPECT_EQ(map().at(WorkerType::WORKER_TYPE_TTS), PluginRunStatus::starting);
}

// A node agent that sends an event on every watch and then fails it: the events do not reset the
// back-off, the row ends after ten reopens with a notice and goes on at the longest wait, and the
// retry, a connection that comes back or a new node agent starts over a watch that is not running.
TEST_F(PluginStatusWatch, AnEventBeforeEveryFailureDoesNotReopenForEver) {
  // A plugin page shows the map.
  auto shown = container.listen(pluginStatusWatcherProvider, [](const auto&) {});
  std::vector<qint64> waits;
  auto& watcher = container.read(pluginStatusWatcherProvider.notifier());
  // The limit of 50 keeps the test finite if the watcher never stops.
  for (int i = 0; i < 50 && !watcher.hasStopped(); ++i) {
    gateway->watches.back()->add({WorkerType::WORKER_TYPE_TTS, PluginRunStatus::connected, false});
    gateway->watches.back()->addError(std::make_exception_ptr(std::runtime_error("again")));
    // Checked again after the failure, because a slow reopening is already scheduled once the row
    // has ended. Its 30 seconds would otherwise be recorded as an eleventh wait.
    if (watcher.hasStopped()) break;
    const auto due = clock.nextDue();
    if (!due) break;
    waits.push_back(due->count() / 1000);
    clock.advance(*due);
  }
  // The wait doubles from one second and is capped: after 16 would come 32, so 30 is used from
  // there on.
  EXPECT_EQ(waits, (std::vector<qint64>{1, 2, 4, 8, 16, 30, 30, 30, 30, 30}));
  // The first watch plus ten reopenings.
  EXPECT_EQ(gateway->watches.size(), 11U);
  EXPECT_TRUE(watcher.hasStopped());
  // While a page shows the map, it goes on at the longest wait.
  ASSERT_TRUE(clock.nextDue().has_value());
  EXPECT_EQ(*clock.nextDue(), std::chrono::seconds(30));
  clock.advance(std::chrono::seconds(30));
  EXPECT_EQ(gateway->watches.size(), 12U);
  gateway->watches.back()->addError(std::make_exception_ptr(std::runtime_error("again")));
  const auto notice = container.read(core::feedback::appFeedbackProvider);
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ(notice->severity, core::feedback::AppFeedbackSeverity::error);
  // The notice's retry follows again; so does a connection that comes back.
  ASSERT_TRUE(notice->hasAction());
  (*notice->onAction)();
  // No time has passed on the clock, so the retry itself opened this watch instead of the pending
  // 30-second wait.
  EXPECT_EQ(gateway->watches.size(), 13U);
  EXPECT_FALSE(watcher.hasStopped());
  (*notice->onAction)();
  EXPECT_EQ(gateway->watches.size(), 13U) << "a stale retry opens nothing more";
  // A connection that comes back leaves a watch that runs on it alone, and opens one that waits.
  setConnected(false);
  settle();
  setConnected(true);
  settle();
  EXPECT_EQ(gateway->watches.size(), 13U);
  // Now the watch is down and a wait is pending, so the returning connection opens the next one
  // without the clock moving.
  gateway->watches.back()->addError(std::make_exception_ptr(std::runtime_error("cut")));
  setConnected(false);
  settle();
  setConnected(true);
  settle();
  EXPECT_EQ(gateway->watches.size(), 14U);
  EXPECT_FALSE(watcher.hasStopped());
  // A new node agent (a restart) reopens at once, in a new row, also while a wait runs.
  gateway->watches.back()->addError(std::make_exception_ptr(std::runtime_error("restarting")));
  // Makes sure a wait is really running, as the case to cover is a new node agent arriving in the
  // middle of one.
  ASSERT_TRUE(clock.nextDue().has_value());
  nodeAgentBack();
  settle();
  EXPECT_EQ(gateway->watches.size(), 15U);
  // The earlier failure no longer counts, so another one would start again from the shortest
  // delay.
  EXPECT_EQ(watcher.failuresInARow(), 0);
}

TEST_F(PluginStatusWatch, NotConnectedAtFirstSubscribesOnceTheConnectionComesBack) {
  setConnected(false);
  (void)map();
  settle();
  // Reading the map without a connection must not open a watch. Exactly one follows when the
  // connection returns, without another read of the map.
  EXPECT_TRUE(gateway->watches.empty());
  setConnected(true);
  settle();
  EXPECT_EQ(gateway->watches.size(), 1U);
}

}  // namespace
}  // namespace features::plugin_manager
