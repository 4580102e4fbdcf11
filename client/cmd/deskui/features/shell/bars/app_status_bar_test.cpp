/*
 * Checks the status bar at three levels: the width thresholds, the list of figures for each stream
 * state, and a mounted bar driven by providers and a stream the test feeds. The cases on plain
 * functions pass no translation table, so the expected texts are the built-in fallbacks. In the
 * mounted cases a stream event or a resize reaches the bar through the event loop, so
 * drainEvents() has to run before the next check. The literals "100%", "0%", "2/5" and "42" all
 * follow from the fields of snapshot().
 */
#include "features/shell/bars/app_status_bar.h"

#include "features/shell/bars/shell_recovery_status.h"
#include "features/shell/bars/bars_test_support.h"
#include "features/shell/bars/transfer_ticker_widget.h"

#include "core/paging/reopen_policy.h"

#include <QPointer>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using core::services::SystemInfo;
using core::state::AsyncValue;
using features::shell::AppStatusBar;
using features::shell::StatusBarLayout;
using features::shell::statusBarLayoutFor;
using features::shell::systemStatItems;

// Both percentages lie outside 0 to 100, so the cases that use them cover the clamping as well.
// The two plugin counts differ, so swapped fields would show as "5/2".
SystemInfo snapshot() {
  SystemInfo info;
  info.cpuPercent = 100.4;
  info.memoryPercent = -3;
  info.memoryUsedBytes = 6'657'199'308;
  info.processMemoryBytes = 300 * 1024 * 1024;
  info.routineCount = 42;
  info.pluginConnected = 2;
  info.pluginTotal = 5;
  return info;
}

QStringList texts(const QList<features::shell::SystemStatItem>& items) {
  QStringList out;
  for (const auto& i : items) {
    out << i.text;
  }
  return out;
}

TEST(StatusBarLayout, WidthThresholds) {
  struct Case {
    int width;
    StatusBarLayout expected;
  };
  // Each threshold is tried just below and exactly at its value, which catches a < turned into <=:
  // 599 is compact, 600 is not.
  const Case cases[] = {
      {599, {.compact = true}},
      {600, {}},
      {899, {}},
      {900, {.showsTicker = true}},
      {1199, {.showsTicker = true}},
      {1200, {.showsTicker = true, .wide = true}},
      {1599, {.showsTicker = true, .wide = true}},
      {1600, {.showsTicker = true, .wide = true, .extraWide = true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(statusBarLayoutFor(c.width), c.expected) << c.width;
  }
}

TEST(SystemStatItems, FiguresByStreamStateAndWidth) {
  const auto loading = AsyncValue<SystemInfo>::loading();
  const auto data = AsyncValue<SystemInfo>::data(snapshot());
  const auto failed = AsyncValue<SystemInfo>::error(std::make_exception_ptr(std::runtime_error("gone")));

  EXPECT_EQ(texts(systemStatItems(loading, statusBarLayoutFor(599), std::nullopt)),
            QStringList({QString::fromUtf8("CPU -- · 内存 --")}));
  // Loading does not shorten the list: at 1600 all five figures have their place before the first
  // event, so none has to be added when numbers arrive.
  EXPECT_EQ(systemStatItems(loading, statusBarLayoutFor(1600), std::nullopt).size(), 5);
  for (const auto& item : systemStatItems(loading, statusBarLayoutFor(1600), std::nullopt)) {
    EXPECT_EQ(item.colorRole, "neutral");
  }

  // Clamped and whole: 100.4 reads 100%, a negative figure 0%.
  EXPECT_EQ(texts(systemStatItems(data, statusBarLayoutFor(599), std::nullopt)),
            QStringList({QString::fromUtf8("CPU 100% · 内存 0%")}));
  EXPECT_EQ(texts(systemStatItems(data, statusBarLayoutFor(900), std::nullopt)),
            QStringList({"CPU 100%", QString::fromUtf8("内存 0%")}));
  const auto wide = texts(systemStatItems(data, statusBarLayoutFor(1200), std::nullopt));
  ASSERT_EQ(wide.size(), 4);
  // The expected amount comes from the formatter the code itself calls, so this checks how the
  // text is put together, not how bytes are formatted.
  EXPECT_EQ(wide[1], QString::fromUtf8("内存 ") + snapshot().memoryUsedFormatted() + " (0%)");
  EXPECT_EQ(wide[2], QString::fromUtf8("应用 ") + snapshot().processMemoryFormatted());
  EXPECT_EQ(wide[3], QString::fromUtf8("插件 2/5"));
  const auto extra = texts(systemStatItems(data, statusBarLayoutFor(1600), std::nullopt));
  ASSERT_EQ(extra.size(), 5);
  EXPECT_EQ(extra[4], QString::fromUtf8("协程 42"));

  const auto unavailable = systemStatItems(failed, statusBarLayoutFor(1600), std::nullopt);
  // One item even at 1600, because the error is handled before the layout is looked at.
  ASSERT_EQ(unavailable.size(), 1);
  EXPECT_EQ(unavailable[0].text, QString::fromUtf8("系统资源不可用"));
  EXPECT_EQ(unavailable[0].colorRole, "warning");

  // Stopped after figures came: none of them shows as live.
  for (const int width : {599, 1600}) {
    // withPreviousValue() makes the state that has an error and a value at once, the one that
    // reads as stopped and not as unavailable.
    const auto stopped = systemStatItems(failed.withPreviousValue(data), statusBarLayoutFor(width), std::nullopt);
    ASSERT_EQ(stopped.size(), 1) << width;
    EXPECT_EQ(stopped[0].text, QString::fromUtf8("系统资源已停止更新"));
    EXPECT_EQ(stopped[0].colorRole, "warning");
  }
}

class AppStatusBarTest : public ::testing::Test, public bars_testing::BarsScope {
 protected:
  // Takes the inner width and adds the padding, so mount(899) is laid out as 899 and not as 875.
  // The bar is a child of window, which deletes it; a test must not.
  AppStatusBar* mount(int width) {
    auto* bar = new AppStatusBar(nullptr, &window);
    bar->resize(width + 24, AppStatusBar::kHeight);  // 12 of padding at each end
    window.show();
    bar->show();
    core::async::drainEvents();
    return bar;
  }
};

TEST_F(AppStatusBarTest, CompactBarShowsOneFigureTheIconIndicatorAndTheShortVersion) {
  auto* bar = mount(599);
  EXPECT_TRUE(bar->currentLayout().compact);
  EXPECT_EQ(bar->statItems().size(), 1);
  auto* indicator = bar->recoveryStatus()->connectionIndicator();
  ASSERT_NE(indicator, nullptr);
  EXPECT_FALSE(indicator->isExtended());
  EXPECT_EQ(bar->versionMaxWidth(), 72);
  EXPECT_EQ(bar->versionText(), "app.version");  // looked up without a fallback

  // Resizing the same bar covers the step from compact to widest: applyLayout() raises the
  // version's width limit, and the scheduled update brings the five figures and the long version
  // text.
  bar->resize(1600 + 24, AppStatusBar::kHeight);
  core::async::drainEvents();
  EXPECT_TRUE(indicator->isExtended() || bar->recoveryStatus()->connectionIndicator()->isExtended());
  EXPECT_EQ(bar->statItems().size(), 5);
  EXPECT_EQ(bar->versionMaxWidth(), 180);
  EXPECT_EQ(bar->versionText(), "app.version_full");
}

TEST_F(AppStatusBarTest, FiguresFollowTheStreamAndTheTickerAppearsAtNineHundred) {
  auto* bar = mount(899);
  EXPECT_EQ(bar->statItems().value(0).text, "CPU --");
  systemInfo.add(snapshot());
  core::async::drainEvents();
  EXPECT_EQ(bar->statItems().value(0).text, "CPU 100%");
  EXPECT_EQ(bar->statItems().value(0).colorRole, "primary");

  features::task_monitor::LanTransferGroup download{.key = "download:p1", .peerId = "p1", .peerName = "Mac",
                                                    .progress = 40, .activeCount = 1};
  set(bars_testing::testLanGroups, QList<features::task_monitor::LanTransferGroup>{download});
  // The transfer is there, but the bar is one pixel short of 900, so width alone keeps the ticker
  // hidden.
  EXPECT_FALSE(bar->ticker()->isVisible());
  bar->resize(900 + 24, AppStatusBar::kHeight);
  core::async::drainEvents();
  EXPECT_TRUE(bar->ticker()->isVisible());
}

// The figures' stream stopped: the bar says so in place of the last figures, and shows figures
// again once the stream brings one.
TEST_F(AppStatusBarTest, StoppedFiguresAreSaidSoAndFollowAgainWhenTheStreamComesBack) {
  auto* bar = mount(1200);
  systemInfo.add(snapshot());
  core::async::drainEvents();
  // The figures must have arrived before the error, or the case would meet "unavailable" instead
  // of "stopped".
  ASSERT_EQ(bar->statItems().size(), 4);
  systemInfo.addError(std::make_exception_ptr(
      core::paging::ReopenFailure(core::paging::ReopenCause::failed, QStringLiteral("WatchSystemInfo"), 10)));
  core::async::drainEvents();
  ASSERT_EQ(bar->statItems().size(), 1);
  EXPECT_EQ(bar->statItems()[0].text, QString::fromUtf8("系统资源已停止更新"));
  // statItems() is just the list behind the widgets. The visible widgets are counted too, since
  // rows of the former figures may still exist as hidden children.
  const auto shown = bar->findChildren<QWidget*>(QStringLiteral("status_bar_stat"));
  const auto visible = std::count_if(shown.begin(), shown.end(), [bar](QWidget* w) { return w->isVisibleTo(bar); });
  EXPECT_EQ(visible, 1);

  auto next = snapshot();
  next.cpuPercent = 12;
  // A value after the error replaces it, so the four figures return without a remount. 12 differs
  // from the earlier 100%, so an old text could not pass.
  systemInfo.add(next);
  core::async::drainEvents();
  ASSERT_EQ(bar->statItems().size(), 4);
  EXPECT_EQ(bar->statItems()[0].text, "CPU 12%");
  EXPECT_EQ(bar->statItems()[0].colorRole, "primary");
}

// A tick of the stream sets the figures' texts on the same widgets; a wider bar adds figures
// after them.
TEST_F(AppStatusBarTest, FiguresAreUpdatedOnTheSameWidgets) {
  auto* bar = mount(899);
  const auto stats = [bar] {
    // A QPointer turns null when its widget is destroyed, so a new widget at a reused address
    // cannot pass for the old one.
    QList<QPointer<QWidget>> out;
    for (auto* w : bar->findChildren<QWidget*>(QStringLiteral("status_bar_stat"))) {
      if (w->isVisibleTo(bar)) out.append(w);
    }
    return out;
  };
  // Both widgets already exist with "--", so the first figures have to land on them.
  const auto before = stats();
  ASSERT_EQ(before.size(), 2);
  systemInfo.add(snapshot());
  core::async::drainEvents();
  EXPECT_EQ(stats(), before);
  EXPECT_EQ(before[0]->accessibleName(), "CPU 100%");
  bar->resize(1200 + 24, AppStatusBar::kHeight);
  core::async::drainEvents();
  const auto wider = stats();
  ASSERT_EQ(wider.size(), 4);
  // The wider layout appends its figures and leaves the icons of the first two unchanged, so these
  // keep both widget and place.
  EXPECT_EQ(wider.mid(0, 2), before);
  EXPECT_EQ(wider[3]->accessibleName(), QString::fromUtf8("插件 2/5"));
}

// Signed out the figures' stream holds the session's empty value: the bar shows its placeholders,
// not zeros, until a new session's stream brings a figure.
TEST_F(AppStatusBarTest, SignedOutTheBarShowsPlaceholdersNotTheEmptyValue) {
  auto* bar = mount(1600);
  systemInfo.add(snapshot());
  core::async::drainEvents();
  // A real figure has to be on show first, or the placeholders below would prove nothing about
  // signing out.
  ASSERT_EQ(bar->statItems().value(0).text, "CPU 100%");
  const QStringList placeholders{"CPU --", QString::fromUtf8("内存 --"), QString::fromUtf8("应用 --"),
                                 QString::fromUtf8("插件 --"), QString::fromUtf8("协程 --")};
  set(bars_testing::testSession, std::optional<core::state::SessionScope>());
  EXPECT_EQ(texts(bar->statItems()), placeholders);
  for (const auto& item : bar->statItems()) EXPECT_EQ(item.colorRole, "neutral") << item.text.toStdString();

  set(bars_testing::testSession, std::optional(core::state::SessionScope{2}));
  // The former session's 100% must not come back with the new sign-in; the placeholders hold until
  // the next event.
  EXPECT_EQ(texts(bar->statItems()), placeholders);
  systemInfo.add(snapshot());
  core::async::drainEvents();
  EXPECT_EQ(bar->statItems().value(0).text, "CPU 100%");
}

}  // namespace
