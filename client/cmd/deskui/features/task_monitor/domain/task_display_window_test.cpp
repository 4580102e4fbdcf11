/*
 * Checks which tasks limitTaskProjectionForDisplay keeps and in what order, and the comparison
 * that ranks them. The window tests build a list at or over a limit, pass it as a TaskMap with a
 * set of recent ids, and read the result by position through values(). Unfinished tasks are
 * expected first, ancestors before descendants, then the finished ones. The creation numbers given
 * to the tasks decide which count as newest.
 */
#include "features/task_monitor/domain/task_display_window.h"

#include "features/task_monitor/testing/task_builders.h"

#include <gtest/gtest.h>

namespace features::task_monitor {
namespace {

using testing::task;
using S = MonitorTaskStatus;

// Pads to four digits, so id(7) is t0007 and the text order of the ids is their number order
// wherever equal times leave the id to decide.
QString id(int i) { return QStringLiteral("t%1").arg(i, 4, 10, QLatin1Char('0')); }

// Map equality is identity of the shared data, so even a new map with the same 500 unfinished and
// 100 finished tasks would fail here.
TEST(TaskDisplayWindow, AtTheLimitsTheInputMapItselfComesBack) {
  QList<TaskSnapshotInfo> tasks;
  for (int i = 0; i < 500; ++i) tasks.append(task(id(i), S::processing, TaskCategory::other, i));
  for (int i = 500; i < 600; ++i) tasks.append(task(id(i), S::completed, TaskCategory::other, i));
  const TaskMap map(tasks);
  EXPECT_TRUE(limitTaskProjectionForDisplay(map, {}) == map);
}

TEST(TaskDisplayWindow, DropsTheOldestUnfinishedAndOrdersNewestFirst) {
  QList<TaskSnapshotInfo> tasks;
  // Two of the oldest share a time: the smaller id loses.
  tasks.append(task("a-old", S::pending, TaskCategory::other, 10));
  tasks.append(task("b-old", S::paused, TaskCategory::other, 10));
  // With a-old and b-old these make 501 unfinished tasks, so exactly one must go. The newest,
  // id(498), has time 598 and leads the result.
  for (int i = 0; i < 499; ++i) tasks.append(task(id(i), S::processing, TaskCategory::other, 100 + i));
  tasks.append(task("done-old", S::completed, TaskCategory::other, 1));
  tasks.append(task("done-recent", S::failed, TaskCategory::other, 0));
  tasks.append(task("done-new", S::cancelled, TaskCategory::other, 50));

  const auto out = limitTaskProjectionForDisplay(TaskMap(tasks), {"done-recent"});
  ASSERT_EQ(out.size(), 503);
  EXPECT_FALSE(out.contains("a-old"));
  EXPECT_TRUE(out.contains("b-old"));  // paused counts among the unfinished
  EXPECT_EQ(out.values().first().id, id(498));
  EXPECT_EQ(out.values().at(499).id, "b-old");
  EXPECT_EQ(out.values().at(500).id, "done-recent");
  EXPECT_EQ(out.values().at(501).id, "done-new");
  EXPECT_EQ(out.values().at(502).id, "done-old");
}

TEST(TaskDisplayWindow, ChainsStayWholeAndALongChainIsCutAtTen) {
  QList<TaskSnapshotInfo> tasks;
  // c0 ← c1 ← … ← c11: the newest is the deepest.
  for (int i = 0; i < 12; ++i) {
    tasks.append(task(QStringLiteral("c%1").arg(i), S::processing, TaskCategory::other, 10000 + i,
                      i == 0 ? std::nullopt : std::optional<QString>(QStringLiteral("c%1").arg(i - 1))));
  }
  // With the chain there are 512 unfinished tasks. c11 brings in ten, c1 brings c0 and itself, and
  // 488 places remain for these older singles.
  for (int i = 0; i < 500; ++i) tasks.append(task(id(i), S::pending, TaskCategory::other, i));
  const auto out = limitTaskProjectionForDisplay(TaskMap(tasks), {});
  ASSERT_EQ(out.size(), 500);
  // c11 and its nine nearest ancestors, ancestors first; c1 comes on its own turn, with c0.
  EXPECT_EQ(out.values().at(0).id, "c2");
  EXPECT_EQ(out.values().at(9).id, "c11");
  EXPECT_EQ(out.values().at(10).id, "c0");
  EXPECT_EQ(out.values().at(11).id, "c1");
}

TEST(TaskDisplayWindow, AChainThatDoesNotFitIsSkippedForAShorterOne) {
  QList<TaskSnapshotInfo> tasks;
  // These 495 are the newest and leave five places. k5 at 900 is next but needs six with its
  // ancestors, so it is passed over and single at 500 still gets in.
  for (int i = 0; i < 495; ++i) tasks.append(task(id(i), S::processing, TaskCategory::other, 1000 + i));
  // A chain of six (too long for the five places left), then a single task.
  for (int i = 0; i < 6; ++i) {
    tasks.append(task(QStringLiteral("k%1").arg(i), S::processing, TaskCategory::other, i == 5 ? 900 : 10,
                      i == 0 ? std::nullopt : std::optional<QString>(QStringLiteral("k%1").arg(i - 1))));
  }
  tasks.append(task("single", S::processing, TaskCategory::other, 500));
  const auto out = limitTaskProjectionForDisplay(TaskMap(tasks), {});
  EXPECT_TRUE(out.contains("single"));
  EXPECT_FALSE(out.contains("k5"));
  EXPECT_LE(out.size(), 500);
}

TEST(TaskDisplayWindow, FinishedParentsOfKeptTasksComeBeforeNewerFinishedTasks) {
  QList<TaskSnapshotInfo> tasks;
  tasks.append(task("root", S::completed, TaskCategory::knowledgeBase, 1));
  tasks.append(task("child", S::processing, TaskCategory::embedding, 5, QStringLiteral("root")));
  // With root there are 151 finished tasks for 100 places. root and the recent id(0) take two and
  // the 98 newest the rest, id(149) down to id(52).
  for (int i = 0; i < 150; ++i) tasks.append(task(id(i), S::completed, TaskCategory::other, 100 + i));
  const auto out = limitTaskProjectionForDisplay(TaskMap(tasks), {id(0)});
  ASSERT_EQ(out.size(), 101);
  EXPECT_EQ(out.values().at(0).id, "child");
  EXPECT_EQ(out.values().at(1).id, "root");
  EXPECT_EQ(out.values().at(2).id, id(0));    // recent
  EXPECT_EQ(out.values().at(3).id, id(149));  // then newest
  EXPECT_FALSE(out.contains(id(50)));
}

TEST(TaskDisplayWindow, AParentLoopListsEachTaskOnce) {
  QList<TaskSnapshotInfo> tasks;
  tasks.append(task("x", S::processing, TaskCategory::other, 2, QStringLiteral("y")));
  // x is the newer, so its chain is followed first: y, then x again, where the walk must end. That
  // puts y, the ancestor, before x.
  tasks.append(task("y", S::processing, TaskCategory::other, 1, QStringLiteral("x")));
  for (int i = 0; i < 500; ++i) tasks.append(task(id(i), S::pending, TaskCategory::other, 0));
  const auto out = limitTaskProjectionForDisplay(TaskMap(tasks), {});
  EXPECT_EQ(out.size(), 500);
  EXPECT_EQ(out.values().at(0).id, "y");
  EXPECT_EQ(out.values().at(1).id, "x");
}

TEST(TaskDisplayWindow, PriorityIsRecentThenNewerThenGreaterId) {
  const auto a = task("a", S::pending, TaskCategory::other, 5);
  const auto b = task("b", S::pending, TaskCategory::other, 5);
  const auto none = task("z", S::pending, TaskCategory::other);
  EXPECT_GT(compareTaskWindowPriority(a, b, {}), 0);
  EXPECT_LT(compareTaskWindowPriority(a, b, {"a"}), 0);
  EXPECT_LT(compareTaskWindowPriority(a, none, {}), 0);  // no time sorts as the epoch
  EXPECT_EQ(compareTaskWindowPriority(a, a, {}), 0);
}

}  // namespace
}  // namespace features::task_monitor
