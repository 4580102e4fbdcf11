// The compute panel's node names and the model pool's explanation requests over a fake gateway: an
// explanation asked for an earlier selection is not shown once another model was tapped.

#include "features/lan/domain/compute_providers.h"
#include "features/lan/presentation/pages/compute_audit/lan_compute_audit_page.h"
#include "features/lan/presentation/widgets/compute/compute_status_panel.h"
#include "features/lan/presentation/widgets/compute/model_pool_summary.h"

#include "core/async/event_loop.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/state/consumer.h"
#include "core/widgets/elided_text.h"
#include "features/lan/testing/fake_lan_gateways.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

namespace features::lan_sharing {
namespace {

// An online node with no hardware data; tests add what they need to the returned copy.
ComputeNodeInfo node(const QString& id, const QString& name, const QString& address) {
  ComputeNodeInfo n;
  n.nodeId = id;
  n.displayName = name;
  n.address = address;
  n.online = true;
  return n;
}

// Each lookup is set up so that only one rule can give the expected peer: "n9" matches no peer id,
// and "x" matches no display name.
TEST(ComputePanelTest, ANodeTakesThePeersNameByIdThenAddressThenName) {
  auto byId = testing::testPeer("n1", "Peer one");
  byId.nickname = QStringLiteral("Lab");
  auto byAddress = testing::testPeer("other", "Peer two");
  byAddress.address = QStringLiteral("10.0.0.2:50051");
  auto byName = testing::testPeer("third", "Studio");
  // The peer that matches by id stands last on purpose. A single pass that took the first match of
  // any kind would return "other" for the first lookup, since that peer shares the node's address.
  const QList<LanPeerInfo> peers{byAddress, byName, byId};
  EXPECT_EQ(findPeerForNode(node("n1", "x", "10.0.0.2:50051"), peers)->peerId, "n1");
  EXPECT_EQ(findPeerForNode(node("n9", "x", "10.0.0.2:50051"), peers)->peerId, "other");
  EXPECT_EQ(findPeerForNode(node("n9", "Studio", ""), peers)->peerId, "third");
  EXPECT_FALSE(findPeerForNode(node("n9", "Nobody", ""), peers).has_value());
  EXPECT_TRUE(computeNodeLabel(node("n1", "x", ""), peers).startsWith("Lab"));
  // The node itself is called "x", so " lab " can match only through the peer's nickname, after
  // the blanks are trimmed and the case is folded.
  EXPECT_TRUE(computeNodeMatches(node("n1", "x", ""), peers, QStringLiteral(" lab ")));
  EXPECT_FALSE(computeNodeMatches(node("n9", "Nobody", ""), peers, QStringLiteral("lab")));
}

// Two models are tapped before either explanation has arrived. The two answers differ in what they
// would show, so the label texts tell which of them was used.
TEST(ComputePanelTest, OnlyTheExplanationOfTheLastTappedModelIsShown) {
  testing::FakeLanComputeGateway compute;
  core::state::ProviderContainer container({lanComputeServiceProvider.overrideWithValue(testing::shared<LanComputeGateway>(compute))});
  QWidget host;
  core::state::attachScope(host, container);
  auto* pool = new ModelPoolSummary(&host);
  host.show();
  ComputeModelPoolInfo embed;
  embed.modelId = QStringLiteral("embed-small");
  embed.costDomain = QStringLiteral("COMPUTE_COST_DOMAIN_FREE_LAN");
  embed.workerType = 3;
  embed.totalReplicas = 2;
  embed.runningReplicas = 1;
  ComputeModelPoolInfo chat = embed;
  chat.modelId = QStringLiteral("chat-large");
  // The pool has to hold both models before they are selected, as a selection lives only while its
  // model is in the pool.
  pool->setPool({embed, chat});
  pool->select(embed);
  pool->select(chat);
  core::async::drainEvents();
  EXPECT_EQ(compute.explained, (QStringList{"embed-small", "chat-large"}));
  ComputeScheduleExplanation late;
  late.decisions = {QStringLiteral("stale")};
  // The count 7 appears nowhere else in the data, so a " 7" in any label would come from the
  // outdated answer.
  late.reasonCounts = {{1, QStringLiteral("NODE_OFFLINE"), 7}};
  ComputeScheduleExplanation current;
  // Two candidates are what the "可调度 2" text below counts.
  current.candidates = {QStringLiteral("a"), QStringLiteral("b")};
  compute.explanation.complete(late);  // the first tap's answer arrives last of all
  core::async::drainEvents();
  compute.explanation.complete(current);
  core::async::drainEvents();
  ASSERT_TRUE(pool->selection().has_value());
  EXPECT_EQ(pool->selection()->modelId, "chat-large");
  QStringList texts;
  // Texts are gathered from both label classes, so the check does not depend on which one the
  // summary uses for a given line.
  for (auto* label : pool->findChildren<QLabel*>()) texts << label->text();
  for (auto* elided : pool->findChildren<core::widgets::ElidedText*>()) texts << elided->text();
  EXPECT_FALSE(texts.filter(QString::fromUtf8("可调度 2")).isEmpty()) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.filter(QStringLiteral(" 7")).isEmpty()) << texts.join('|').toStdString();
  // A new pool without the selected model drops the selection.
  pool->setPool({embed});
  EXPECT_FALSE(pool->selection().has_value());
}

// A status event must update the existing widgets in place. Rebuilding the list would lose the
// keyboard focus, the typed text and the scroll position, so the test sets up all three and then
// sends a second event with other CPU values.
TEST(ComputePanelTest, AStatusEventKeepsTheNodeTilesTheTypedSearchAndTheScroll) {
  testing::FakeLanComputeGateway compute;
  testing::FakeLanNodesGateway nodes;
  nodes.listing.ready = QList<LanPeerInfo>{};
  core::state::ProviderContainer container({
      lanComputeServiceProvider.overrideWithValue(testing::shared<LanComputeGateway>(compute)),
      lanNodesServiceProvider.overrideWithValue(testing::shared<LanNodesGateway>(nodes)),
  });
  QWidget host;
  core::state::attachScope(host, container);
  auto* panel = new ComputeStatusPanel(&host);
  panel->resize(900, 400);
  host.resize(900, 400);
  host.show();
  // Focus is checked through QApplication::focusWidget(), which needs an active window.
  QApplication::setActiveWindow(&host);
  // One round may queue further work, such as a view update followed by a layout pass, so several
  // rounds of async tasks and Qt events are run.
  const auto spin = [] {
    for (int i = 0; i < 5; ++i) {
      core::async::drainEvents();
      QApplication::processEvents();
    }
  };
  spin();
  ComputeStatus status;
  status.enabled = true;
  // Eight nodes make the list taller than its 200-pixel limit, so that there is something to
  // scroll. All names contain "Box", so the search typed later hides none of them.
  for (int i = 0; i < 8; ++i) {
    auto n = node(QStringLiteral("node-%1").arg(i), QStringLiteral("Box %1").arg(i), QString());
    n.hardware.hasCpu = true;
    n.hardware.cpuUsagePercent = 10;
    status.remoteNodes.append(n);
  }
  compute.streams.last().add(ComputeStatusEvent{status});
  spin();
  auto* search = panel->findChild<QLineEdit*>(QStringLiteral("lan_compute_node_search"));
  auto* scroll = panel->findChild<QScrollArea*>();
  ASSERT_TRUE(search && scroll);
  ASSERT_TRUE(search->isVisible());
  search->setFocus();
  QTest::keyClicks(search, QStringLiteral("Box"));
  spin();
  // A QPointer turns null when its widget is destroyed, which is how a replaced tile is noticed
  // after the second event.
  QList<QPointer<QWidget>> tiles;
  for (auto* tile : panel->findChildren<QWidget*>(QStringLiteral("lan_compute_node"))) tiles.append(tile);
  ASSERT_EQ(tiles.size(), status.remoteNodes.size());
  auto* bar = scroll->verticalScrollBar();
  // Without a scroll range the position would be 0 before and after, and the later comparison
  // would prove nothing.
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum() / 2);
  const int position = bar->value();

  // The ids stay the same and only the CPU load moves from 10 to 90, so each node must find its
  // old tile again.
  for (auto& n : status.remoteNodes) n.hardware.cpuUsagePercent = 90;
  compute.streams.last().add(ComputeStatusEvent{status});
  spin();
  for (const auto& tile : tiles) EXPECT_TRUE(tile);
  EXPECT_EQ(QApplication::focusWidget(), search);
  EXPECT_EQ(search->text(), QStringLiteral("Box"));
  EXPECT_EQ(bar->value(), position);
  const auto metrics = panel->findChildren<QWidget*>(QStringLiteral("lan_compute_metric"));
  // The metric strip's accessible name is its label, a blank and its value; this shows that the
  // kept tiles did take the new data.
  EXPECT_TRUE(std::any_of(metrics.begin(), metrics.end(), [](QWidget* m) { return m->accessibleName() == "CPU 90%"; }));
}

// Badges are kept per model when a new pool arrives in another order, and a badge must react to an
// accessibility press as it does to a tap.
TEST(ComputePanelTest, ANewPoolKeepsTheBadgesAndABadgeIsPressedThroughTheAccessibilityTree) {
  testing::FakeLanComputeGateway compute;
  core::state::ProviderContainer container({lanComputeServiceProvider.overrideWithValue(testing::shared<LanComputeGateway>(compute))});
  QWidget host;
  core::state::attachScope(host, container);
  auto* pool = new ModelPoolSummary(&host);
  host.show();
  ComputeModelPoolInfo embed;
  embed.modelId = QStringLiteral("embed-small");
  embed.totalReplicas = 2;
  ComputeModelPoolInfo chat = embed;
  chat.modelId = QStringLiteral("chat-large");
  pool->setPool({embed, chat});
  QList<QPointer<QWidget>> badges;
  for (auto* badge : pool->findChildren<QWidget*>(QStringLiteral("lan_badge"))) {
    // Prepending one and appending the other gives a fixed order, chat-large at 0 and embed-small
    // at 1, in whatever order the search finds them.
    if (badge->accessibleName().contains(QStringLiteral("chat-large"))) badges.prepend(badge);
    else if (badge->accessibleName().contains(QStringLiteral("embed-small"))) badges.append(badge);
  }
  ASSERT_EQ(badges.size(), 2);

  chat.runningReplicas = 2;
  // Both the order and a count change: chat-large moves to the front and goes from 0 to 2 running
  // replicas of 2, hence "(2/2)".
  pool->setPool({chat, embed});
  ASSERT_TRUE(badges[0] && badges[1]);
  EXPECT_TRUE(badges[0]->accessibleName().endsWith(QStringLiteral("(2/2)"))) << badges[0]->accessibleName().toStdString();
  // A badge that can be pressed must also be reachable with the Tab key.
  EXPECT_TRUE(badges[0]->focusPolicy() & Qt::TabFocus);
  auto* iface = QAccessible::queryAccessibleInterface(badges[0]);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::Button);
  ASSERT_NE(iface->actionInterface(), nullptr);
  iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(pool->selection().has_value());
  EXPECT_EQ(pool->selection()->modelId, "chat-large");
  // Exactly one request: setting the pool twice must not ask for an explanation, only the press
  // does.
  EXPECT_EQ(compute.explained, QStringList{"chat-large"}) << compute.explained.join('|').toStdString();
}

// Builds count records numbered from "from" on, each one second older than the one before. Every
// third fails: exec-0, exec-3, exec-6 and so on. As the ids carry the running number, two pages
// such as (0, 20) and (20, 5) do not overlap.
LanComputeReceiptAuditPage auditPage(int from, int count) {
  LanComputeReceiptAuditPage page;
  page.spaceId = QStringLiteral("s1");
  page.hasMore = true;
  for (int i = from; i < from + count; ++i) {
    LanComputeReceiptAuditRecord r;
    r.executionId = QStringLiteral("exec-%1").arg(i);
    r.modelId = QStringLiteral("model-%1").arg(i);
    r.succeeded = i % 3 != 0;
    r.completedAtUnixMs = 1'700'000'000'000 - i * 1000;
    page.records.append(r);
  }
  return page;
}

// Loading more records adds tiles beside the kept ones: the focused tile, the list's scroll and the
// detail beside it stay the same widgets.
TEST(ComputePanelTest, LoadingMoreAuditRecordsKeepsTheTilesTheFocusTheScrollAndTheDetail) {
  testing::FakeLanComputeGateway compute;
  compute.pages.ready = auditPage(0, 20);
  core::state::ProviderContainer container({lanComputeServiceProvider.overrideWithValue(testing::shared<LanComputeGateway>(compute))});
  QWidget host;
  core::state::attachScope(host, container);
  auto* column = new QVBoxLayout(&host);
  auto* page = new LanComputeAuditPage(&host);
  column->addWidget(page);
  host.resize(1280, 640);
  host.show();
  QApplication::setActiveWindow(&host);
  core::async::drainEvents();
  // Looks a tile up anew on each call, so the result can be compared with the pointer kept from
  // before the load.
  const auto tile = [page](int i) {
    return page->findChild<QWidget*>(core::debug::MCPDebugKeys::lanComputeAuditRecord(QStringLiteral("exec-%1").arg(i)));
  };
  QPointer<QWidget> fifth = tile(5);
  QPointer<QWidget> detail = page->findChild<QWidget*>(QStringLiteral("lan_compute_audit_detail"));
  ASSERT_TRUE(fifth && detail);
  fifth->setFocus();
  // The tile's parent is the scrolled content, whose parent is the viewport, whose parent is the
  // scroll area. An extra widget between them makes the cast give null, which the next check
  // reports.
  auto* list = qobject_cast<QScrollArea*>(fifth->parentWidget()->parentWidget()->parentWidget());
  ASSERT_NE(list, nullptr);
  auto* bar = list->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum() / 2);
  const int position = bar->value();

  // The next page brings exec-20 to exec-24, so tile 24 exists only once the load has been shown.
  compute.pages.ready = auditPage(20, 5);
  (void)container.read(lanComputeAuditProvider.notifier()).loadMore();
  core::async::drainEvents();
  ASSERT_TRUE(fifth && detail);
  // The same pointer shows that the tile was not replaced by a new one under the same key.
  EXPECT_EQ(tile(5), fifth.data());
  ASSERT_NE(tile(24), nullptr);
  EXPECT_TRUE(tile(24)->isVisibleTo(page));
  EXPECT_EQ(QApplication::focusWidget(), fifth.data());
  EXPECT_EQ(bar->value(), position);
  EXPECT_TRUE(detail->isVisibleTo(page));

  // A tile is pressed through the accessibility tree as by a tap: its record shows beside the list.
  auto* iface = QAccessible::queryAccessibleInterface(tile(24));
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::ListItem);
  ASSERT_NE(iface->actionInterface(), nullptr);
  iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  core::async::drainEvents();
  EXPECT_EQ(page->selectedExecutionId(), std::optional<QString>(QStringLiteral("exec-24")));
  // Selecting a record must not rebuild the list either.
  EXPECT_EQ(tile(5), fifth.data());
}

}  // namespace
}  // namespace features::lan_sharing
