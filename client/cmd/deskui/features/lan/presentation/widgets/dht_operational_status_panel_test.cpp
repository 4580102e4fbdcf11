/*
 * Checks the sentences and the health flags as plain functions of a report, then the panel as a
 * user meets it. The function tests change single fields of one faultless report and compare the
 * result, passing a null context, for which the source texts are expected. The widget tests feed
 * snapshots to a panel, collect the texts that are visible, and make sure that open state, tiles
 * and keyboard focus survive new data.
 */
#include "features/lan/presentation/widgets/dht_operational_status_panel.h"

#include "core/widgets/elided_text.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace features::lan_sharing {
namespace {

// Running, everything allowed and in force, a current lease, no failure.
DHTSpaceOperationalStatus effective() {
  // Fields not named here keep their defaults. The tests below rely on this for the counters,
  // times and error texts, which have to read as zero or empty.
  DHTSpaceOperationalStatus s;
  s.spaceId = QStringLiteral("space-a");
  s.policyConfigured = s.nodeRunning = s.writePolicyCurrent = true;
  s.policyNetworkEnabled = s.policyQueryEnabled = s.policyPublishEnabled = s.policyRepublishEnabled = true;
  s.networkEffective = s.queryEffective = s.publishEffective = s.republishEffective = true;
  s.refreshState = DHTPolicyRefreshState::normal;
  return s;
}

// The rows go down the rules of dhtSpaceSummary in order, so a rule that is moved or added there
// needs its row here.
TEST(DhtDiagnosticsTest, TheFirstSummaryRuleThatHoldsWins) {
  struct Case {
    const char* name;
    std::function<void(DHTSpaceOperationalStatus&)> change;
    const char* summary;
  };
  const Case cases[] = {
      {"draining beats a policy error",
       [](auto& s) {
         // Two rules hold in this row, draining and policy error, which pins down their order. The
         // expected 3 is the sum of 2 publishes and 1 republish.
         s.policyPublishEnabled = false;
         s.publishInFlight = 2;
         s.republishInFlight = 1;
         s.policyError = "bad";
       },
       "停写收敛中：仍有 3 个在途操作"},
      {"network closed with writes in flight",
       [](auto& s) {
         s.policyNetworkEnabled = false;
         s.republishInFlight = 1;
       },
       "停写收敛中：仍有 1 个在途操作"},
      {"policy error", [](auto& s) { s.policyError = "bad"; }, "策略校验失败，共享网络已关闭"},
      {"refresh error",
       [](auto& s) {
         s.refreshLastError = "timeout";
         s.refreshFailureCount = 4;
       },
       "策略刷新失败 4 次"},
      {"backlog error", [](auto& s) { s.providerBacklogQueryError = "io"; }, "共享资源状态读取失败"},
      {"quarantined", [](auto& s) { s.providerQuarantined = 2; }, "有 2 条共享资源已隔离"},
      {"no policy", [](auto& s) { s.policyConfigured = false; }, "未收到有效服务端策略"},
      {"closed by the server", [](auto& s) { s.policyNetworkEnabled = false; }, "服务端已关闭沃岚共享网络"},
      {"not running", [](auto& s) { s.nodeRunning = false; }, "策略允许，但节点尚未运行"},
      {"lease not current while publishing", [](auto& s) { s.writePolicyCurrent = false; }, "节点运行中，写租约无效"},
      {"lease not current, publishing off",
       [](auto& s) {
         // Publishing is off but nothing is in flight, so the draining rule does not apply, and
         // the lease rule is skipped as well.
         s.writePolicyCurrent = false;
         s.policyPublishEnabled = false;
       },
       "节点运行中，策略已实际生效"},
      {"expired refresh leaves the sentence to the later rules",
       [](auto& s) { s.refreshState = DHTPolicyRefreshState::expired; }, "节点运行中，策略已实际生效"},
      {"in force", [](auto&) {}, "节点运行中，策略已实际生效"},
  };
  for (const auto& c : cases) {
    // Each row starts from a fresh report, so no change leaks into the next one.
    auto s = effective();
    c.change(s);
    EXPECT_EQ(dhtSpaceSummary(nullptr, s), QString::fromUtf8(c.summary)) << c.name;
  }
}

// The two flags are not opposites: a capability that is allowed but not in force is unhealthy
// without being a failure, so both are false there.
TEST(DhtDiagnosticsTest, FailureAndHealth) {
  struct Case {
    const char* name;
    std::function<void(DHTSpaceOperationalStatus&)> change;
    bool failure;
    bool healthy;
  };
  const Case cases[] = {
      {"in force", [](auto&) {}, false, true},
      {"closed by the server, nothing failed",
       [](auto& s) {
         // Policy and effect are switched off together, which is healthy because the node does
         // what it was told. The next row drops only the effect and is unhealthy.
         s.policyNetworkEnabled = false;
         s.networkEffective = false;
       },
       false, true},
      {"allowed but not in force", [](auto& s) { s.networkEffective = false; }, false, false},
      {"expired refresh", [](auto& s) { s.refreshState = DHTPolicyRefreshState::expired; }, true, false},
      {"policy error", [](auto& s) { s.policyError = "x"; }, true, false},
      {"refresh error", [](auto& s) { s.refreshLastError = "x"; }, true, false},
      {"backlog error", [](auto& s) { s.providerBacklogQueryError = "x"; }, true, false},
      {"quarantined", [](auto& s) { s.providerQuarantined = 1; }, true, false},
      {"publish error alone is no failure", [](auto& s) { s.providerLatestPublishError = "x"; }, false, true},
  };
  for (const auto& c : cases) {
    auto s = effective();
    c.change(s);
    EXPECT_EQ(s.hasFailure(), c.failure) << c.name;
    EXPECT_EQ(s.healthy(), c.healthy) << c.name;
  }
}

// One report is changed step by step, so each check builds on the fields set before it.
TEST(DhtDiagnosticsTest, RefreshQualityAndTimeTexts) {
  auto s = effective();
  s.refreshState = DHTPolicyRefreshState::unspecified;
  EXPECT_EQ(dhtRefreshDescription(nullptr, s), QString::fromUtf8("未注册"));  // a next check of 0 adds nothing
  s.refreshState = DHTPolicyRefreshState::grace;
  // 1 is the smallest value that counts as a time. The checks compare only the start of the text,
  // because the formatted time depends on the local time zone.
  s.refreshNextCheckAt = 1;
  EXPECT_TRUE(dhtRefreshDescription(nullptr, s).startsWith(QString::fromUtf8("离线宽限期，下次 ")));
  // The state is still grace here, which shows that a running refresh takes the place of the
  // state's word.
  s.refreshInProgress = true;
  EXPECT_TRUE(dhtRefreshDescription(nullptr, s).startsWith(QString::fromUtf8("正在刷新，下次 ")));
  EXPECT_EQ(dhtTimeText(nullptr, 0), QString::fromUtf8("未知"));

  EXPECT_EQ(dhtQueryQuality(nullptr, s), QString::fromUtf8("暂无查询样本"));
  s.queryTotal = 8;
  // 3 hits of 8 queries give 37.5%, a value with a decimal that an integer division would lose.
  s.queryCacheHits = 3;
  s.queryP95LatencyMillis = 42;
  s.queryNetworkRequests = 5;
  EXPECT_EQ(dhtQueryQuality(nullptr, s), QString::fromUtf8("缓存命中 37.5% · P95 42ms · 网络 5"));
}

// The texts a user can see: lines that do not apply stay in the tile, hidden. A tile added to a
// shown panel is shown by its layout in the next turn.
QStringList tileTexts(const QWidget& panel) {
  QApplication::processEvents();
  QStringList texts;
  for (const auto* label : panel.findChildren<QLabel*>()) {
    // isVisibleTo asks whether the label would be seen if the panel were shown, so a hidden line
    // or closed details rule it out whatever the state of the window.
    if (!label->text().isEmpty() && label->isVisibleTo(&panel)) texts << label->text();
  }
  for (const auto* elided : panel.findChildren<core::widgets::ElidedText*>()) {
    if (elided->isVisibleTo(&panel)) texts << elided->text();
  }
  return texts;
}

TEST(DhtDiagnosticsTest, AnOpenTileShowsTheConditionalLinesOnlyUnderTheirConditions) {
  DHTOperationalStatusPanel panel;
  panel.setReports({});
  EXPECT_TRUE(panel.isHidden());  // no spaces, no room taken

  auto s = effective();
  s.queryCacheWriteErrors = 2;  // only route cache errors
  // An expiry of 0 with a lease that is current has to give "有效至 未知" and not an empty or hidden
  // line.
  s.writeExpiresAt = 0;
  panel.setReports({s});
  EXPECT_FALSE(panel.isHidden());
  EXPECT_FALSE(tileTexts(panel).contains(QString::fromUtf8("查询异常")));  // closed at first
  panel.setExpanded(s.spaceId, true);
  const auto open = tileTexts(panel);
  EXPECT_TRUE(open.contains(QString::fromUtf8("查询异常")));
  EXPECT_TRUE(open.contains(QString::fromUtf8("错误 0 · 空结果 0 · 校验拒绝 0")));
  EXPECT_TRUE(open.contains(QString::fromUtf8("路由缓存：读取失败 0 · 写入失败 2")));
  EXPECT_TRUE(open.contains(QString::fromUtf8("有效至 未知"))) << open.join(QStringLiteral("|")).toStdString();
  // The times, the count and the reason behind these lines are at their defaults, so their value
  // functions return nothing.
  for (const char* absent : {"最近查询", "从未广播", "最老积压", "下次重试", "积压采样", "服务端原因"}) {
    EXPECT_FALSE(open.contains(QString::fromUtf8(absent))) << absent;
  }
  EXPECT_TRUE(panel.isExpanded(s.spaceId));
  // A new snapshot keeps the tile open.
  s.policyReason = QStringLiteral("maintenance");
  panel.setReports({s});
  EXPECT_TRUE(tileTexts(panel).contains(QString::fromUtf8("服务端原因")));
}

// Covers a snapshot that changes both the order of the spaces and the content of one of them.
TEST(DhtDiagnosticsTest, ANewSnapshotKeepsEachSpacesTileAndTheFocusedHeader) {
  DHTOperationalStatusPanel panel;
  auto a = effective();
  auto b = effective();
  b.spaceId = QStringLiteral("space-b");
  panel.setReports({a, b});
  panel.show();
  // Keyboard focus belongs to the active window, so the panel has to be active before
  // focusWidget() can report the header.
  QApplication::setActiveWindow(&panel);
  QApplication::processEvents();
  // A QPointer becomes null when its widget is destroyed. The second assertion below therefore
  // proves that the tiles were moved and not built anew.
  QPointer<QWidget> tileA = panel.findChild<QWidget*>(QStringLiteral("dht-operational-space-a"));
  QPointer<QToolButton> headerB = panel.findChild<QToolButton*>(QStringLiteral("dht-operational-toggle-space-b"));
  ASSERT_TRUE(tileA && headerB);
  headerB->setFocus();

  b.policyError = QStringLiteral("bad");
  panel.setReports({b, a});
  ASSERT_TRUE(tileA && headerB);
  EXPECT_EQ(QApplication::focusWidget(), headerB.data());
  // The accessible name ends with the summary, so this also shows that the kept tile took over the
  // new report.
  EXPECT_TRUE(headerB->accessibleName().endsWith(QString::fromUtf8("策略校验失败，共享网络已关闭")));
  QApplication::processEvents();  // the layout places the moved tiles
  EXPECT_LT(headerB->mapTo(&panel, QPoint()).y(), tileA->mapTo(&panel, QPoint()).y());

  // Opened through the accessibility tree, as a screen reader presses it.
  auto* actions = QAccessible::queryAccessibleInterface(headerB)->actionInterface();
  ASSERT_NE(actions, nullptr);
  // The press reaches the panel through the button's clicked signal, so the wiring made when the
  // tile was created is tested too, which a direct setExpanded call would skip.
  actions->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(panel.isExpanded(b.spaceId));
  EXPECT_TRUE(tileTexts(panel).contains(QString::fromUtf8("策略错误：bad")));
  // Opening the tile must not rebuild the header either, or the focus would be lost.
  EXPECT_EQ(QApplication::focusWidget(), headerB.data());
}

}  // namespace
}  // namespace features::lan_sharing
