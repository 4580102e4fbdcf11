/*
 * Checks what is derived from a task map: root search, LAN and knowledge base groups, counts,
 * filtered lists and failure keys. The small tests state their expected numbers by hand. One
 * randomized test carries lists, counts and projections from map to map and compares them after
 * each step with the full computation. The carried results depend on the previous and the new map
 * being passed together, so the maps must stay in step with them.
 */
#include "features/task_monitor/domain/task_projections_v2.h"

#include "features/task_monitor/domain/task_providers.h"
#include "features/task_monitor/testing/task_builders.h"

#include <gtest/gtest.h>

#include <random>

namespace features::task_monitor {
namespace {

using testing::task;
using S = MonitorTaskStatus;
using C = TaskCategory;

TaskSnapshotInfo withLan(TaskSnapshotInfo t, std::optional<QString> peer, qint64 speed,
                         std::optional<QString> name = {}) {
  t.detail = LanTransferDetail{.speedBytesPerSecond = speed, .peerId = std::move(peer), .peerName = std::move(name)};
  return t;
}

TaskSnapshotInfo withKb(TaskSnapshotInfo t, int embedded, int total, std::optional<QString> name = {}) {
  t.detail = KnowledgeBaseDetail{.embeddedCount = embedded, .totalChunkCount = total, .knowledgeBaseName = name};
  return t;
}

// From n12 ten links lead to n2, where the search stops though n2 has a parent. n3 needs just
// three to reach the true root n0. A parent id missing from the map is still the answer, and an
// unknown id is its own root.
TEST(TaskProjections, RootSearchFollowsAtMostTenLinks) {
  QList<TaskSnapshotInfo> chain;
  for (int i = 0; i <= 12; ++i) {
    chain.append(task(QStringLiteral("n%1").arg(i), S::processing, C::embedding, {},
                      i == 0 ? std::nullopt : std::optional<QString>(QStringLiteral("n%1").arg(i - 1))));
  }
  chain.append(task("orphan", S::processing, C::ocr, {}, QStringLiteral("gone")));
  const TaskMap map(chain);
  EXPECT_EQ(findRootId("n12", map), "n2");
  EXPECT_EQ(findRootId("n3", map), "n0");
  EXPECT_EQ(findRootId("orphan", map), "gone");
  EXPECT_EQ(findRootId("absent", map), "absent");
}

// Six tasks make four groups, as the key joins direction and peer: p1 has one for each direction.
// A task without a peer id, or without any detail, gets a group of its own keyed by its task id.
TEST(TaskProjections, LanGroupsByDirectionAndPeerWithActiveSpeedAndCounts) {
  const TaskMap map({
      withLan(task("d1", S::processing, C::lanDownload), QStringLiteral("p1"), 1000, QStringLiteral("Mac")),
      withLan(task("d2", S::completed, C::lanDownload), QStringLiteral("p1"), 500),
      withLan(task("d3", S::retryExhausted, C::lanDownload), QStringLiteral("p1"), 0),
      withLan(task("u1", S::failed, C::lanUpload), QStringLiteral("p1"), 700),
      withLan(task("nopeer", S::queued, C::lanUpload), std::nullopt, 0),
      task("bare", S::processing, C::lanDownload),
  });
  const auto p = buildProjections(map);
  ASSERT_EQ(p.lanGroups.size(), 4);
  const auto find = [&p](const QString& key) {
    return *std::find_if(p.lanGroups.cbegin(), p.lanGroups.cend(), [&](const auto& g) { return g.key == key; });
  };
  const auto download = find("download:p1");
  EXPECT_EQ(download.speedBytesPerSecond, 1000);  // only active members add speed
  EXPECT_EQ(download.peerName, "Mac");
  EXPECT_EQ(download.activeCount, 1);
  EXPECT_EQ(download.completedCount, 1);
  EXPECT_EQ(download.failedCount, 0);  // retry exhausted counts in none
  EXPECT_EQ(download.summarySegments(),
            (QList<SummarySegment>{{"1", "task_monitor.summary.active_count"}, {"1", "task_monitor.summary.completed_count"}}));
  EXPECT_EQ(find("upload:unknown:nopeer").peerId, "unknown:nopeer");
  EXPECT_TRUE(find("download:unknown:bare").isDownload);
  // Groups with active members first.
  EXPECT_GE(p.lanGroups.at(0).activeCount, 1);
  // Its one member has failed, so it is the only group without an active member and sorts last.
  EXPECT_EQ(p.lanGroups.last().key, "upload:p1");
  EXPECT_EQ(p.totalCount, 6);
  EXPECT_EQ(p.activeCount, 3);
  EXPECT_EQ(p.countOf(C::lanDownload), 4);
}

// split is listed before its parent import, and embed reaches import through split, so membership
// must not depend on task order. Chunks add up over the three members: 0 + 40 + 10 in total, 0 +
// 12 + 8 completed. loose makes a second group, the meeting transcription none.
TEST(TaskProjections, KnowledgeBaseGroupsShareTheirRootInFirstMetOrder) {
  const TaskMap map({
      withKb(task("split", S::processing, C::fileSplitting, {}, QStringLiteral("import")), 0, 0),
      withKb(task("import", S::processing, C::knowledgeBase), 12, 40, QStringLiteral("Handbook")),
      withKb(task("embed", S::completed, C::embedding, {}, QStringLiteral("split")), 8, 10, QStringLiteral("Other")),
      task("loose", S::failed, C::ocr),
      task("chat", S::processing, C::meetingTranscription),
  });
  const auto p = buildProjections(map);
  ASSERT_EQ(p.kbGroups.size(), 2);
  const auto& g = p.kbGroups.first();
  EXPECT_EQ(g.rootId, "import");
  EXPECT_EQ(g.title(), "Handbook");
  EXPECT_EQ(g.tasks.size(), 3);
  EXPECT_EQ(g.totalChunks, 50);
  EXPECT_EQ(g.completedChunks, 20);
  EXPECT_EQ(g.activeCount, 2);
  EXPECT_EQ(p.kbGroups.at(1).title(), "loose");
}

TaskSnapshotInfo named(TaskSnapshotInfo t, const char* name) {
  t.displayName = QString::fromUtf8(name);
  return t;
}

// The status bar and the group cards show a group by a name: the knowledge base's, else what its
// root task is called, else a member's; the id only when nothing has a name.
TEST(TaskProjections, AGroupWithoutAKnowledgeBaseNameIsTitledByItsTasksNames) {
  // The first group is met through ocr, yet takes its root's name, trimmed, over scan.png. The
  // root id "gone" is not in the map, so step lends its own name. bare has no name and shows its
  // id.
  const TaskMap map({
      named(task("ocr", S::processing, C::ocr, {}, QStringLiteral("done-1")), "scan.png"),
      named(task("done-1", S::completed, C::knowledgeBase), " 导入 会议纪要 "),
      named(task("file-1", S::processing, C::fileProcessing), "contract-v4.docx"),
      named(task("step", S::processing, C::embedding, {}, QStringLiteral("gone")), "notes.pdf"),
      task("bare", S::failed, C::ocr),
  });
  const auto p = buildProjections(map);
  ASSERT_EQ(p.kbGroups.size(), 4);
  EXPECT_EQ(p.kbGroups.at(0).title(), "导入 会议纪要");
  EXPECT_EQ(p.kbGroups.at(1).title(), "contract-v4.docx");
  EXPECT_EQ(p.kbGroups.at(2).title(), "notes.pdf");
  EXPECT_EQ(p.kbGroups.at(3).title(), "bare");
}

TEST(TaskProjections, GroupsCompareByWhatTheyShowNotByTexts) {
  auto a = withLan(task("d1", S::processing, C::lanDownload), QStringLiteral("p1"), 10);
  auto b = a;
  b.message = QStringLiteral("now sending b.bin");
  b.detail = LanTransferDetail{.speedBytesPerSecond = 10, .peerId = QStringLiteral("p1"),
                               .currentFileName = QStringLiteral("b.bin")};
  EXPECT_EQ(buildProjections(TaskMap({a})), buildProjections(TaskMap({b})));
  // The message and file name above made no difference, but progress is part of the comparison.
  b.progress = 42;
  EXPECT_NE(buildProjections(TaskMap({a})), buildProjections(TaskMap({b})));
}

// The paused task a is in neither scope, c is the one active task, and b and d are the two
// terminal ones.
TEST(TaskProjections, ScopedCountsLeavePausedOut) {
  const QList<TaskSnapshotInfo> tasks{task("a", S::paused, C::ocr), task("b", S::retryExhausted, C::ocr),
                                      task("c", S::retrying, C::other), task("d", S::cancelled, C::meetingTranscription)};
  const auto active = countTasksForScope(tasks, TaskCountScope::active);
  const auto terminal = countTasksForScope(tasks, TaskCountScope::terminal);
  EXPECT_EQ(active.total, 1);
  EXPECT_EQ(active.countOf(C::other), 1);
  EXPECT_EQ(terminal.total, 2);
  EXPECT_EQ(terminal.countOf(C::ocr), 1);
  EXPECT_EQ(terminal.countOf(C::meetingTranscription), 1);
}

TEST(TaskProjections, ListsFilterByCategoryAndSortNewestFirst) {
  // The paused task would rank before new by its 950, so its absence comes from the scope and not
  // from its age.
  const TaskMap map({task("old", S::processing, C::lanDownload, 100), task("new", S::queued, C::lanDownload, 900),
                     task("untimed", S::pending, C::ocr), task("done", S::completed, C::lanDownload, 500),
                     task("paused", S::paused, C::lanDownload, 950)});
  const auto ids = [](const QList<TaskSnapshotInfo>& list) {
    QStringList out;
    for (const auto& t : list) out << t.id;
    return out;
  };
  // A task without a creation time counts as made on 1 January 2000, after these 1970 times.
  EXPECT_EQ(ids(taskListFor(map, C::unspecified, TaskCountScope::active)), (QStringList{"untimed", "new", "old"}));
  EXPECT_EQ(ids(taskListFor(map, C::lanDownload, TaskCountScope::active)), (QStringList{"new", "old"}));
  EXPECT_EQ(ids(taskListFor(map, C::lanDownload, TaskCountScope::terminal)), (QStringList{"done"}));
}

// The kept order, counts and groups against the plain work over the whole map, over random
// updates, new tasks, a filter change now and then and maps not made by withUpdates (a clearing).
TEST(TaskProjections, KeptListsAndCountsMatchTheFullWorkAfterEveryChange) {
  // The sizes of these three arrays are repeated in the pick calls below, as 7, 4 and 3, and have
  // to change with them.
  const std::array statuses{S::pending, S::queued, S::processing, S::retrying, S::paused, S::completed, S::failed};
  const std::array categories{C::other, C::ocr, C::lanDownload, C::fileProcessing};
  const std::array selections{C::unspecified, C::ocr, C::lanDownload};
  for (const unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    // The engine's numbers are fixed by the standard, unlike those of the library distributions,
    // so the plain remainder lets a reported seed and step be repeated on another platform.
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    TaskListOrder active(TaskCountScope::active);
    TaskListOrder finished(TaskCountScope::terminal);
    TaskMap map;
    C selected = C::unspecified;
    QList<TaskListEntry> lastActive;
    TaskProjectionsV2 projections = buildProjections(map);
    ScopedTaskCounts counts = countTasksForScope(map, TaskCountScope::active);
    for (int step = 0; step < 400; ++step) {
      const TaskMap before = map;
      const int what = pick(40);
      // About one step in forty changes the filter on an unchanged map, one in forty drops tasks,
      // and the rest apply updates.
      if (what == 0) {
        selected = selections[pick(3)];
      } else if (what == 1) {
        QList<TaskSnapshotInfo> kept;
        for (const auto& t : map.values()) {
          if (pick(3) != 0) kept.append(t);
        }
        // A map built from a list has no base, so changesFrom answers null and the kept lists must
        // be rebuilt. About a third of the tasks are dropped each time.
        map = TaskMap(kept);
      } else {
        QList<TaskSnapshotInfo> updates;
        // One to three updates among sixty ids, so tasks are often replaced and one id may occur
        // twice in a batch.
        for (int n = 1 + pick(3); n > 0; --n) {
          // Few creation times, some missing, so that ties and the year-2000 stand-in are common.
          const int created = pick(6);
          auto t = task(QStringLiteral("t%1").arg(pick(60)), statuses[pick(7)], categories[pick(4)],
                        created == 0 ? std::nullopt : std::optional<qint64>(created * 1000));
          t.progress = pick(100);
          // The parent may be absent, part of a loop or the task itself.
          if (pick(4) == 0) t.parentId = QStringLiteral("t%1").arg(pick(60));
          if (t.category == C::lanDownload) t = withLan(t, QStringLiteral("p%1").arg(pick(3)), pick(9), QStringLiteral("n%1").arg(pick(9)));
          updates.append(t);
        }
        map = map.withUpdates(updates);
      }
      const bool changed = active.update(map, selected);
      finished.update(map, selected);
      const auto expect = [&](TaskCountScope scope) {
        QList<TaskListEntry> out;
        for (const auto& t : taskListFor(map, selected, scope)) out.append({t.id, t.status, t.category});
        return out;
      };
      ASSERT_EQ(active.entries(), expect(TaskCountScope::active)) << "seed " << seed << " step " << step;
      ASSERT_EQ(finished.entries(), expect(TaskCountScope::terminal)) << "seed " << seed << " step " << step;
      // The first update reports a change even if the list is still empty, hence the exception for
      // step 0.
      ASSERT_EQ(changed, step == 0 || active.entries() != lastActive) << "seed " << seed << " step " << step;
      lastActive = active.entries();

      // An empty optional falls back to the full build. Otherwise the carried result feeds the
      // next step, so the check covers long runs of updates and not just single ones.
      projections = updateProjections(projections, before, map).value_or(buildProjections(map));
      const auto full = buildProjections(map);
      ASSERT_EQ(projections, full) << "seed " << seed << " step " << step;
      for (qsizetype g = 0; g < full.lanGroups.size(); ++g) {
        ASSERT_EQ(projections.lanGroups.at(g).peerName, full.lanGroups.at(g).peerName);
      }
      counts = updateTaskCounts(counts, before, map, TaskCountScope::active)
                   .value_or(countTasksForScope(map, TaskCountScope::active));
      ASSERT_EQ(counts, countTasksForScope(map, TaskCountScope::active)) << "seed " << seed << " step " << step;
      // The map keeps this number through its updates; here it is counted afresh.
      ASSERT_EQ(map.terminalCount(), countTasksForScope(map, TaskCountScope::terminal).total);
    }
  }
}

// The updates hold a twice, but it is named once, at its first place. The base keeps its own a
// with progress 0. The last map has the same ids as the base but is not the one updated, so the
// answer is null.
TEST(TaskProjections, OnlyAMapMadeByUpdatesNamesItsChanges) {
  const TaskMap base({task("a"), task("b")});
  auto a = task("a");
  a.progress = 50;
  const TaskMap next = base.withUpdates({a, task("c"), a});
  ASSERT_NE(next.changesFrom(base), nullptr);
  EXPECT_EQ(*next.changesFrom(base), (QStringList{"a", "c"}));
  EXPECT_EQ(next.ids(), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(next.find("a")->progress, 50);
  EXPECT_EQ(base.find("a")->progress, 0);
  EXPECT_EQ(next.changesFrom(next), nullptr);
  EXPECT_EQ(next.changesFrom(TaskMap({task("a"), task("b")})), nullptr);
}

// encryptedFile outranks permanentAuth; without a document reason the error class decides, and
// none has a key of its own.
TEST(TaskProjections, FailureTextPrefersTheDocumentReason) {
  struct Case {
    DocumentFailureReason reason;
    TaskErrorType error;
    const char* key;
  } const cases[] = {
      {DocumentFailureReason::encryptedFile, TaskErrorType::permanentAuth, "task_monitor.document_failure.encrypted_file"},
      {DocumentFailureReason::unspecified, TaskErrorType::none, "task_monitor.error.none"},
      {DocumentFailureReason::unspecified, TaskErrorType::transientTimeout, "task_monitor.error.transient_timeout"},
  };
  for (const auto& c : cases) EXPECT_EQ(taskFailureKey(c.reason, c.error), c.key);
}

}  // namespace
}  // namespace features::task_monitor
