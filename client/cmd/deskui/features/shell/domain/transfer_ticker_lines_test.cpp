/*
 * Builds ticker lines from hand-made LAN and knowledge-base groups and checks title, color,
 * progress, second line and terminal state. Groups go in as plain values, and one group is changed
 * and built again to show which field decides the result. Where no text table is passed, the
 * expected titles contain the text keys themselves.
 */
#include "features/shell/domain/transfer_ticker_lines.h"

#include <gtest/gtest.h>

namespace features::shell {
namespace {

// Prints the raw number, so an expected speed can be read straight off the input.
QString speedText(double bytes) { return QString::number(bytes) + " B/s"; }

TEST(TransferTickerLines, LanGroupsRunningFailedAndCompleted) {
  // Progress comes in as a percentage and leaves as a fraction plus rounded text: 41.6 becomes
  // 0.416 and "42%".
  TickerLanGroup running{.groupKey = "down:p1", .isDownload = true, .peerId = "p1", .peerName = "Mac",
                         .progress = 41.6, .speedBytesPerSecond = 2048, .activeCount = 1};
  TickerLanGroup upload{.groupKey = "up:p2", .isDownload = false, .peerId = "p2", .progress = 10, .activeCount = 2};
  // The tasks are listed out of id order on purpose: the terminal key below has them sorted, so a
  // mere reordering of a group's tasks does not look like a new result.
  TickerLanGroup mixed{.groupKey = "down:p3",
                       .peerId = "p3",
                       .tasks = {{"t2", TickerTaskStatus::failed}, {"t1", TickerTaskStatus::completed},
                                 {"t3", TickerTaskStatus::completed}, {"t4", TickerTaskStatus::completed}},
                       .completedCount = 3,
                       .failedCount = 1};
  // With no active, completed or failed task this group yields no line, hence three lines from
  // four groups.
  TickerLanGroup idle{.groupKey = "down:p4", .peerId = "p4"};
  const auto lines = buildLanLines({running, upload, mixed, idle}, speedText);
  ASSERT_EQ(lines.size(), 3);

  EXPECT_EQ(lines[0].title, "↓ Mac");
  EXPECT_EQ(lines[0].color, StatusColorRole::primary);
  EXPECT_DOUBLE_EQ(*lines[0].progress, 0.416);
  EXPECT_EQ(lines[0].percentText, "42%");
  EXPECT_EQ(lines[0].secondaryText, "2048 B/s");
  EXPECT_FALSE(lines[0].terminal);

  // Without a peerName the title falls back to the peerId, and without a table the suffix appears
  // as its key.
  EXPECT_EQ(lines[1].title, "↑ p2task_monitor.status_bar.active_count_suffix");
  EXPECT_EQ(lines[1].color, StatusColorRole::warning);
  EXPECT_FALSE(lines[1].secondaryText.has_value());

  // Failures win over completions.
  EXPECT_EQ(lines[2].title, "task_monitor.status_bar.transfer_completed_failed");
  EXPECT_TRUE(lines[2].terminal);
  EXPECT_EQ(lines[2].terminalKey, "lan:down:p3:t1:completed,t2:failed,t3:completed,t4:completed");

  // One active task is enough to keep the group from being terminal, whatever has completed or
  // failed.
  mixed.activeCount = 1;
  EXPECT_FALSE(buildLanLines({mixed}, speedText)[0].terminal);
}

TEST(TransferTickerLines, TextsComeFromTheGivenTable) {
  const TextTable table{{"task_monitor.status_bar.active_count_suffix", " ({count} active)"},
                        {"task_monitor.status_bar.kb_completed", "{title} imported"}};
  TickerLanGroup upload{.groupKey = "up:p2", .isDownload = false, .peerId = "p2", .activeCount = 2};
  TickerKbGroup kb{.knowledgeBaseId = "kb1", .name = "Notes", .completedCount = 1};
  const auto lines = buildTransferLines({upload}, {kb}, speedText, &table);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0].title, "↑ p2 (2 active)");
  EXPECT_EQ(lines[1].title, "Notes imported");
}

TEST(TransferTickerLines, KnowledgeBaseRetryingWinsOverRunning) {
  const QDateTime early = QDateTime(QDate(2024, 1, 1), QTime(8, 5, 9)).toUTC();
  // One running and two retrying tasks: the retry decides the icon and hides progress and
  // percentage, although progress is 50 and activeCount is 1.
  TickerKbGroup kb{.knowledgeBaseId = "kb1",
                   .tasks = {{"a", TickerTaskStatus::running},
                             {"b", TickerTaskStatus::retrying, early.addSecs(60)},
                             {"c", TickerTaskStatus::retrying, early}},
                   .progress = 50,
                   .totalChunks = 10,
                   .doneChunks = 5,
                   .activeCount = 1};
  // value(0) yields a default line when the list is empty, so a missing line fails the
  // expectations instead of indexing out of range.
  auto line = buildKbLines({kb}).value(0);
  EXPECT_EQ(line.icon, "schedule");
  EXPECT_FALSE(line.progress.has_value());
  EXPECT_TRUE(line.percentText.isEmpty());
  EXPECT_FALSE(line.terminal);
  ASSERT_TRUE(line.secondaryText.has_value());

  kb.tasks = {{"a", TickerTaskStatus::running}};
  line = buildKbLines({kb}).value(0);
  EXPECT_EQ(line.color, StatusColorRole::tertiary);
  EXPECT_EQ(line.percentText, "50%");
  EXPECT_TRUE(line.secondaryText.has_value());

  kb.activeCount = 0;
  kb.completedCount = 1;
  kb.tasks = {{"a", TickerTaskStatus::completed}};
  line = buildKbLines({kb}).value(0);
  EXPECT_TRUE(line.terminal);
  EXPECT_EQ(line.terminalKey, "kb:kb1:a:completed");

  // With the three counts at zero the group gives no line, even though its chunk totals are still
  // set.
  kb.completedCount = 0;
  kb.tasks = {};
  EXPECT_TRUE(buildKbLines({kb}).isEmpty());
}

}  // namespace
}  // namespace features::shell
