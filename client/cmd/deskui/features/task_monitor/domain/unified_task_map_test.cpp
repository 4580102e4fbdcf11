#include "features/task_monitor/domain/unified_task_map.h"

#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/feedback/app_feedback.h"
#include "features/task_monitor/domain/task_providers.h"
#include "features/task_monitor/testing/task_map_fixture.h"

namespace features::task_monitor {
namespace {

using testing::eventOf;
using testing::task;
using S = MonitorTaskStatus;
using C = TaskCategory;
using std::chrono::seconds;

class TaskMapTest : public testing::TaskMapFixture {};

TEST_F(TaskMapTest, EventsWithinOneFlushBecomeOneChangeWithTheLastSnapshot) {
  start();
  EXPECT_EQ(gateway->subscribedSpaces, QStringList{"s1"});
  auto first = task("t1");
  first.progress = 10;
  auto second = first;
  second.progress = 60;
  send(eventOf(first, KnowledgeBaseDetail{.chunkCount = 1}));
  send(eventOf(second));
  advance(99);
  EXPECT_TRUE(map().isEmpty());
  advance(1);
  ASSERT_EQ(map().size(), 1);
  EXPECT_EQ(map().find("t1")->progress, 60);
  // The later event carried no detail: the earlier one's is gone.
  EXPECT_FALSE(map().find("t1")->detail.has_value());
  EXPECT_EQ(changes, 1);
}

TEST_F(TaskMapTest, ResyncEmptiesAtOnceAndSubscribesAgainWithoutAFlush) {
  start();
  send(eventOf(task("t1")));
  advance(100);
  send(eventOf(task("t2")));
  send(TaskEventInfo{TaskEventType::resyncRequired, std::nullopt, std::nullopt});
  EXPECT_TRUE(map().isEmpty());
  advance(0);
  EXPECT_EQ(gateway->streams.size(), 2u);
  advance(500);
  EXPECT_TRUE(map().isEmpty());
}

// A node agent that asks for a resync on every stream: the reopens slow down, the blank map is
// published once, and the row ends with a notice instead of re-rendering for ever.
TEST_F(TaskMapTest, ResyncsWithoutEndArePacedAndEndWithANotice) {
  start();
  send(eventOf(task("t1")));
  advance(100);
  const int before = changes;
  QList<qint64> opened;
  for (int i = 0; i < 14; ++i) {
    ASSERT_TRUE(gateway->latest().hasListeners()) << i;
    opened << core::async::elapsed().count();
    send(TaskEventInfo{TaskEventType::resyncRequired, std::nullopt, std::nullopt});
    const auto due = clock.nextDue();
    ASSERT_TRUE(due.has_value()) << i;
    clock.advance(*due);
  }
  // Ten reopens end the row, told once; past it the map is followed again every 5 s while shown.
  EXPECT_EQ(opened, (QList<qint64>{100, 100, 1100, 3100, 6100, 10100, 15100, 20100, 25100, 30100, 35100, 40100,
                                   45100, 50100}));
  EXPECT_EQ(changes - before, 1) << "the empty map is published once";
  auto& notifier = container.read(unifiedTaskMapProvider.notifier());
  EXPECT_TRUE(notifier.hasStopped());
  send(TaskEventInfo{TaskEventType::resyncRequired, std::nullopt, std::nullopt});
  EXPECT_TRUE(notifier.isReconnectScheduled());
  EXPECT_EQ(*clock.nextDue(), seconds(5));
  const auto notice = container.read(core::feedback::appFeedbackProvider);
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ(notice->severity, core::feedback::AppFeedbackSeverity::error);
  EXPECT_TRUE(notice->message.contains(QStringLiteral("10"))) << notice->message.toStdString();
  EXPECT_TRUE(notice->message.contains(QStringLiteral("5 秒"))) << notice->message.toStdString();

  // The user's refresh follows again, in a new row.
  const auto streams = gateway->streams.size();
  notifier.refresh();
  EXPECT_EQ(gateway->streams.size(), streams + 1);
  EXPECT_FALSE(notifier.hasStopped());
}

TEST_F(TaskMapTest, ReconnectDelaysGrowToTheirCapWithJitter) {
  struct Case {
    int attempt;
    double u;
    int expected;
  } const cases[] = {{0, 0.0, 3}, {1, 0.0, 6}, {1, 0.99, 7}, {2, 0.99, 15}, {4, 0.99, 62},
                     {5, 0.0, 60}, {5, 0.999, 77}, {1000000, 0.5, 69}};
  for (const auto& c : cases) {
    EXPECT_EQ(UnifiedTaskMapNotifier::reconnectDelay(c.attempt, c.u), seconds(c.expected)) << c.attempt;
  }
}

// The deadline cuts the watch after a while: that is a clean end, and the next window opens at
// once instead of after a back-off, so live progress never stalls.
TEST_F(TaskMapTest, ACleanEndReopensAtOnceAndAFailureBacksOffOnce) {
  auto& notifier = start();
  send(eventOf(task("t1")));
  advance(30000);
  gateway->latest().close();
  advance(0);
  EXPECT_EQ(gateway->streams.size(), 2u);
  EXPECT_EQ(notifier.attempt(), 1);
  // Renewing the subscription drops nothing.
  advance(100);
  EXPECT_TRUE(map().contains("t1"));

  // A failure and the end that follows it: one back-off, not two; the second of its row.
  gateway->latest().addError(std::make_exception_ptr(std::runtime_error("unavailable")));
  gateway->latest().close();
  EXPECT_EQ(notifier.attempt(), 2);
  advance(5999);
  EXPECT_EQ(gateway->streams.size(), 2u);
  advance(1);
  EXPECT_EQ(gateway->streams.size(), 3u);

  // One that ends as soon as it opened backs off too.
  gateway->latest().close();
  advance(0);
  EXPECT_EQ(gateway->streams.size(), 3u);
  EXPECT_EQ(*clock.nextDue(), seconds(12));
}

// Each stream sends a task and then fails or ends at once: the events do not start a new row, so
// the back-off grows to its cap and the row ends, past which it tries at that cap; a stream that
// stays open a clean stretch starts a new row.
TEST_F(TaskMapTest, AnEventBeforeEachFailureDoesNotRestartTheBackOff) {
  struct Case {
    const char* name;
    bool fail;
  } const cases[] = {{"fails", true}, {"ends", false}};
  for (const auto& c : cases) {
    auto& notifier = start();
    notifier.refresh();
    const auto first = gateway->streams.size();
    QList<qint64> waits;
    for (int i = 0; i < 50 && !notifier.hasStopped(); ++i) {
      send(eventOf(task("t1")));
      advance(100);
      if (c.fail) gateway->latest().addError(std::make_exception_ptr(std::runtime_error("unavailable")));
      gateway->latest().close();
      const auto due = clock.nextDue();
      if (!due) break;
      waits << due->count() / 1000;
      clock.advance(*due);
    }
    EXPECT_EQ(waits, (QList<qint64>{3, 6, 12, 24, 48, 60, 60, 60, 60, 60, 60})) << c.name;
    EXPECT_EQ(gateway->streams.size() - first, 11u) << c.name;
    EXPECT_TRUE(notifier.hasStopped()) << c.name;
    EXPECT_TRUE(map().contains("t1")) << c.name << ": the map keeps what it showed";
  }

  // Open a clean stretch: the next failure is the first of a new row.
  auto& notifier = container.read(unifiedTaskMapProvider.notifier());
  notifier.refresh();
  gateway->latest().addError(std::make_exception_ptr(std::runtime_error("unavailable")));
  clock.advance(*clock.nextDue());
  advance(10000);
  gateway->latest().addError(std::make_exception_ptr(std::runtime_error("unavailable")));
  EXPECT_EQ(notifier.attempt(), 1);
  EXPECT_EQ(*clock.nextDue(), seconds(3));
}

TEST_F(TaskMapTest, NoChannelBacksOffToItsCapAndThenStopsWithANotice) {
  gateway->channel = false;
  auto& notifier = start();
  EXPECT_TRUE(notifier.isReconnectScheduled());
  for (int i = 0; i < 8; ++i) clock.advance(*clock.nextDue());
  EXPECT_EQ(gateway->subscribedSpaces.size(), 9);
  EXPECT_EQ(notifier.attempt(), 9);
  EXPECT_EQ(*clock.nextDue(), seconds(60));
  clock.advance(*clock.nextDue());
  clock.advance(*clock.nextDue());
  EXPECT_EQ(gateway->subscribedSpaces.size(), 11);
  EXPECT_TRUE(notifier.hasStopped());
  const auto notice = container.read(core::feedback::appFeedbackProvider);
  ASSERT_TRUE(notice.has_value());
  // The tries there were and the wait it keeps, as the next lines see them.
  EXPECT_TRUE(notice->message.contains(QStringLiteral("接连 10 次中断，之后每 60 秒再试一次"))) << notice->message.toStdString();
  // Past its row it goes on at its back-off's longest wait, beside the notice.
  EXPECT_EQ(*clock.nextDue(), seconds(60));
  clock.advance(seconds(60));
  EXPECT_EQ(gateway->subscribedSpaces.size(), 12);

  gateway->channel = true;
  ASSERT_TRUE(notice->hasAction());
  (*notice->onAction)();
  ASSERT_TRUE(notifier.isSubscribed());
  EXPECT_FALSE(notifier.hasStopped());
  send(eventOf(task("t1")));
  advance(100);
  EXPECT_TRUE(map().contains("t1"));
}

// The node agent back (after an outage, or a new one after a restart): a row that ended, or one
// waiting out its pause, opens again at once with a new row; an open stream is left alone.
TEST_F(TaskMapTest, AnEndedOrWaitingRowFollowsAgainWhenTheNodeAgentReturns) {
  gateway->channel = false;
  auto& notifier = start();
  auto& returns = container.read(core::connection::nodeAgentReturnsProvider.notifier());
  while (!notifier.hasStopped()) clock.advance(*clock.nextDue());
  ASSERT_TRUE(notifier.isReconnectScheduled());
  const auto ended = gateway->subscribedSpaces.size();
  gateway->channel = true;
  returns.setState(1);
  core::async::drainEvents();
  EXPECT_EQ(gateway->subscribedSpaces.size(), ended + 1);
  EXPECT_TRUE(notifier.isSubscribed());
  EXPECT_FALSE(notifier.hasStopped());
  EXPECT_EQ(notifier.attempt(), 0);

  returns.setState(2);
  core::async::drainEvents();
  EXPECT_EQ(gateway->subscribedSpaces.size(), ended + 1);

  gateway->latest().addError(std::make_exception_ptr(std::runtime_error("unavailable")));
  ASSERT_TRUE(notifier.isReconnectScheduled());
  returns.setState(3);
  core::async::drainEvents();
  EXPECT_EQ(gateway->subscribedSpaces.size(), ended + 2);
  EXPECT_FALSE(notifier.isReconnectScheduled());
  EXPECT_EQ(notifier.attempt(), 0);
}

// Signed out, the account's tasks are neither asked for nor shown, not even on a refresh; the
// sign-in follows them anew.
TEST_F(TaskMapTest, SignedOutNothingIsAskedNorShownAndASignInFollowsAgain) {
  start();
  send(eventOf(task("t1")));
  advance(100);
  ASSERT_EQ(map().size(), 1);
  setSession(std::nullopt);
  EXPECT_TRUE(map().isEmpty());
  EXPECT_FALSE(container.read(unifiedTaskMapProvider.notifier()).isSubscribed());
  const auto asked = gateway->subscribedSpaces.size();
  container.read(unifiedTaskMapProvider.notifier()).refresh();
  advance(120'000);
  EXPECT_EQ(gateway->subscribedSpaces.size(), asked);
  setSession(core::state::SessionScope{2});
  EXPECT_EQ(gateway->subscribedSpaces.size(), asked + 1);
  EXPECT_TRUE(container.read(unifiedTaskMapProvider.notifier()).isSubscribed());
}

// The task page not on screen: nobody reads the map, so the sign-out builds nothing anew; the map's
// watch hears the sign-out itself, lets its call go and asks nothing while signed out, however long.
TEST_F(TaskMapTest, TheTaskStreamEndsAtASignOutOnAnotherPage) {
  start();
  send(eventOf(task("t1")));
  advance(100);
  sub_.close();
  // The windows of the call end by its deadline and follow on at once while signed in.
  for (int i = 0; i < 3; ++i) {
    gateway->latest().close();
    advance(30'000);
  }
  const auto asked = gateway->subscribedSpaces.size();
  ASSERT_GE(asked, 4);
  setSession(std::nullopt);
  EXPECT_FALSE(gateway->latest().hasListeners());
  for (int i = 0; i < 20; ++i) {
    if (gateway->latest().hasListeners()) gateway->latest().close();
    advance(30'000);
  }
  EXPECT_EQ(gateway->subscribedSpaces.size(), asked);
  EXPECT_FALSE(container.read(unifiedTaskMapProvider.notifier()).isSubscribed());
}

// A task of a node agent that is gone runs no more: shown ended the moment it goes, while a
// finished one stays as it was; what the next node agent tells of its tasks stands.
TEST_F(TaskMapTest, TheTasksOfAGoneNodeAgentAreShownEndedAtOnce) {
  start();
  auto& instance = container.read(core::connection::nodeAgentInstanceProvider.notifier());
  instance.setState(1);
  core::async::drainEvents();
  send(eventOf(task("running")));
  send(eventOf(task("done", MonitorTaskStatus::completed)));
  send(eventOf(task("queued", MonitorTaskStatus::queued)));
  advance(100);
  instance.setState(0);
  core::async::drainEvents();
  for (const char* id : {"running", "queued"}) {
    ASSERT_NE(map().find(id), nullptr);
    EXPECT_TRUE(map().find(id)->isTerminal()) << id;
    EXPECT_EQ(map().find(id)->errorType, TaskErrorType::nodeAgentGone) << id;
  }
  EXPECT_EQ(map().find("done")->status, MonitorTaskStatus::completed);
  instance.setState(2);
  core::async::drainEvents();
  send(eventOf(task("running")));
  advance(100);
  EXPECT_TRUE(map().find("running")->isActive());
}

TEST_F(TaskMapTest, ASpaceChangeDropsPendingUpdatesOfTheOldSpace) {
  start();
  send(eventOf(task("old")));
  container.read(testing::testActiveSpace.notifier()).setState(QStringLiteral("s2"));
  core::async::drainEvents();
  (void)map();
  EXPECT_EQ(gateway->subscribedSpaces.last(), "s2");
  send(eventOf(task("new")));
  advance(100);
  EXPECT_FALSE(map().contains("old"));
  EXPECT_TRUE(map().contains("new"));
}

TEST_F(TaskMapTest, PendingPastItsLimitIsCutToTheWindowOfTheRecent) {
  auto& notifier = start();
  for (int i = 0; i < 1201; ++i) {
    send(eventOf(task(QStringLiteral("t%1").arg(i), S::completed, C::other, i)));
  }
  EXPECT_LE(notifier.pendingCount(), 600);
  advance(100);
  EXPECT_EQ(map().size(), 100);
  EXPECT_TRUE(map().contains("t1200"));
}

TEST_F(TaskMapTest, GroupListsKeepTheirIdentityWhenOnlyTextsChange) {
  start();
  auto t = task("d1", S::processing, C::lanDownload);
  t.progress = 5;
  const auto detail = LanTransferDetail{.speedBytesPerSecond = 10, .peerId = QStringLiteral("p1")};
  send(eventOf(t, detail));
  advance(100);
  int heard = 0;
  auto sub = container.listen(lanTransferGroupsProvider, [&heard](const QList<LanTransferGroup>&) { ++heard; });
  const auto before = container.read(lanTransferGroupsProvider);
  t.message = QStringLiteral("file 2 of 9");
  send(eventOf(t, detail));
  advance(100);
  container.flush();
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(container.read(lanTransferGroupsProvider).constData(), before.constData());
  t.progress = 40;
  send(eventOf(t, detail));
  advance(100);
  container.flush();
  EXPECT_EQ(heard, 1);
}

TEST_F(TaskMapTest, ClearTerminalStaysLocalAndRefreshStartsOver) {
  auto& notifier = start();
  send(eventOf(task("run", S::processing)));
  send(eventOf(task("done", S::completed)));
  send(eventOf(task("gone", S::retryExhausted)));
  send(eventOf(task("held", S::paused)));
  advance(100);
  notifier.clearTerminal();
  EXPECT_EQ(map().ids(), (QStringList{"run", "held"}));
  EXPECT_EQ(gateway->count("purge"), 0);
  notifier.refresh();
  EXPECT_TRUE(map().isEmpty());
  EXPECT_EQ(gateway->streams.size(), 2u);
  EXPECT_FALSE(notifier.isReconnectScheduled());
}

TEST_F(TaskMapTest, AFlushTellsTheFollowersOfTheTasksItChangedOnly) {
  auto& notifier = start();
  send(eventOf(task("a", S::processing, C::other, 1)));
  send(eventOf(task("b", S::processing, C::other, 2)));
  send(eventOf(task("c", S::completed, C::other, 3)));
  advance(100);
  QHash<QString, QList<std::optional<TaskSnapshotInfo>>> heard;
  std::vector<core::state::ProviderSubscription> subs;
  for (const QString id : {"a", "b", "c", "later"}) {
    subs.push_back(container.listen(unifiedTaskByIdProvider(id), [&heard, id](const std::optional<TaskSnapshotInfo>& t) {
      heard[id].append(t);
    }));
  }
  int listChanges = 0;
  subs.push_back(container.listen(activeTaskListProvider, [&listChanges](const QList<TaskListEntry>&) { ++listChanges; }));
  EXPECT_EQ(container.read(unifiedTaskByIdProvider("b"))->id, "b");
  EXPECT_FALSE(container.read(unifiedTaskByIdProvider("later")).has_value());

  // A progress reaches its task's followers only and leaves the list as it was.
  auto a = task("a", S::processing, C::other, 1);
  a.progress = 30;
  send(eventOf(a));
  advance(100);
  container.flush();
  ASSERT_EQ(heard.value("a").size(), 1);
  EXPECT_EQ(heard.value("a").first()->progress, 30);
  EXPECT_TRUE(heard.value("b").isEmpty());
  EXPECT_EQ(listChanges, 0);

  // A new task is heard by whoever waited for it; the list takes it in its place.
  send(eventOf(task("later", S::queued, C::other, 9)));
  advance(100);
  container.flush();
  ASSERT_EQ(heard.value("later").size(), 1);
  EXPECT_EQ(listChanges, 1);
  QStringList order;
  for (const auto& e : container.read(activeTaskListProvider)) order << e.id;
  EXPECT_EQ(order, (QStringList{"later", "b", "a"}));

  // Clearing and a new space tell the tasks that went.
  notifier.clearTerminal();
  ASSERT_EQ(heard.value("c").size(), 1);
  EXPECT_FALSE(heard.value("c").first().has_value());
  EXPECT_TRUE(heard.value("b").isEmpty());
  container.read(testing::testActiveSpace.notifier()).setState(QStringLiteral("s2"));
  container.flush();
  EXPECT_FALSE(container.read(unifiedTaskByIdProvider("b")).has_value());
  ASSERT_EQ(heard.value("b").size(), 1);
  EXPECT_FALSE(heard.value("b").first().has_value());
}

TEST_F(TaskMapTest, ActionsForwardToTheRegistryAndPurgeNamesTheActiveSpace) {
  start();
  gateway->purged = 4;
  EXPECT_EQ(core::async::blockingWait(cancelUnifiedTask(container, "t1", "s1")), 1);
  core::async::blockingWait(retryUnifiedTask(container, "t2", "s1"));
  core::async::blockingWait(deleteUnifiedTask(container, "t3", ""));
  EXPECT_EQ(core::async::blockingWait(purgeTerminalTasks(container)), 4);
  ASSERT_EQ(gateway->calls.size(), 4u);
  EXPECT_EQ(gateway->calls[2].method, "delete");
  EXPECT_EQ(gateway->calls[3].spaceId, "s1");
}

}  // namespace
}  // namespace features::task_monitor
