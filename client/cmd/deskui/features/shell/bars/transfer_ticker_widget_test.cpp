/*
 * Checks through a mounted ticker when it shows, rotates and drops a finished line, with a fake
 * clock in place of real waiting. The tests feed group lists to the providers in scope_, then read
 * the widget and its model. tick moves time on by one rotation period and drains the event queue,
 * so the result can be checked straight after.
 */
#include "features/shell/bars/transfer_ticker_widget.h"

#include "core/async/fake_clock.h"
#include "features/shell/bars/bars_test_support.h"

#include <gtest/gtest.h>

namespace {

using features::shell::TransferTicker;
using features::task_monitor::KBImportGroup;
using features::task_monitor::LanTransferGroup;
using features::task_monitor::MonitorTaskStatus;

LanTransferGroup runningDownload() {
  return {.key = "download:p1", .peerId = "p1", .peerName = "Mac",
          .tasks = {{.id = "t1", .status = MonitorTaskStatus::processing}}, .progress = 40, .activeCount = 1};
}

KBImportGroup finishedImport() {
  return {.rootId = "kb1", .knowledgeBaseName = "Notes", .tasks = {{.id = "k1", .status = MonitorTaskStatus::completed}},
          .completedCount = 1};
}

class TransferTickerTest : public ::testing::Test {
 protected:
  // The clock goes before the scope, so every timer is the fake one's.
  core::async::FakeClock clock_;
  // Members are destroyed in reverse order, so the window and the ticker in it go while the
  // override is still in place.
  core::async::ScopedClockOverride useClock_{clock_};
  bars_testing::BarsScope scope_;

  TransferTicker* mount() {
    // The window owns the ticker as its parent, so the tests do not delete it.
    auto* ticker = new TransferTicker(nullptr, &scope_.window);
    ticker->resize(320, 24);
    scope_.window.show();
    core::async::drainEvents();
    return ticker;
  }
  void tick() {
    clock_.advance(features::shell::TransferTickerModel::kRotationPeriod);
    core::async::drainEvents();
  }
};

TEST_F(TransferTickerTest, EmptyWithoutWorkAndStillWithOneRunningLine) {
  auto* ticker = mount();
  EXPECT_FALSE(ticker->isVisible());
  EXPECT_FALSE(ticker->model().isTimerRunning());

  scope_.set(bars_testing::testLanGroups, QList<LanTransferGroup>{runningDownload()});
  EXPECT_TRUE(ticker->isVisible());
  EXPECT_EQ(ticker->model().visibleLines().size(), 1);
  // A single line has nothing to rotate to, so the timer stays off and the hint hidden.
  EXPECT_FALSE(ticker->model().isTimerRunning());
  EXPECT_FALSE(ticker->showsRotationHint());
}

TEST_F(TransferTickerTest, RotatesEveryThreeSecondsAndDropsAFinishedLineAfterThreeTicks) {
  auto* ticker = mount();
  scope_.set(bars_testing::testLanGroups, QList<LanTransferGroup>{runningDownload()});
  scope_.set(bars_testing::testKbGroups, QList<KBImportGroup>{finishedImport()});
  ASSERT_EQ(ticker->model().visibleLines().size(), 2);
  EXPECT_TRUE(ticker->model().isTimerRunning());
  EXPECT_TRUE(ticker->showsRotationHint());
  const QString download = ticker->shownTitle();
  const QString finished = ticker->model().visibleLines().value(1).title;
  ASSERT_TRUE(ticker->model().visibleLines().value(1).terminal);

  QStringList shown;
  // The bound of 8 ends the loop if the finished line is not dropped, and the size check after it
  // then fails. The pass that drops the line also sets the same import again, so leaving the loop
  // early shows that it did not come back.
  for (int i = 0; i < 8 && ticker->model().visibleLines().size() > 1; ++i) {
    tick();
    shown << ticker->shownTitle();
    // A rebuild without a tick (a new provider value) does not count the finished line again.
    scope_.set(bars_testing::testKbGroups, QList<KBImportGroup>{finishedImport()});
  }
  EXPECT_GE(shown.count(finished), 1);
  EXPECT_LE(shown.count(finished), 3);
  EXPECT_EQ(ticker->model().visibleLines().size(), 1);
  EXPECT_EQ(ticker->shownTitle(), download);
  EXPECT_FALSE(ticker->model().isTimerRunning());
  EXPECT_EQ(ticker->model().rotationIndex(), 0);
  EXPECT_FALSE(ticker->showsRotationHint());

  // A further finished task of the same knowledge base reports the group again.
  auto again = finishedImport();
  // The added task and the count of 2 set this value apart from the one repeated in the loop,
  // which stayed dropped.
  again.tasks.append({.id = "k2", .status = MonitorTaskStatus::completed});
  again.completedCount = 2;
  scope_.set(bars_testing::testKbGroups, QList<KBImportGroup>{again});
  EXPECT_EQ(ticker->model().visibleLines().size(), 2);
}

}  // namespace
