// The compute panel's node names and the model pool's explanation requests over a fake gateway: an
// explanation asked for an earlier selection is not shown once another model was tapped.

#include "features/lan_sharing/presentation/widgets/compute/compute_status_panel.h"
#include "features/lan_sharing/presentation/widgets/compute/model_pool_summary.h"

#include "core/async/event_loop.h"
#include "core/state/consumer.h"
#include "core/widgets/elided_text.h"
#include "features/lan_sharing/testing/fake_lan_gateways.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

namespace features::lan_sharing {
namespace {

ComputeNodeInfo node(const QString& id, const QString& name, const QString& address) {
  ComputeNodeInfo n;
  n.nodeId = id;
  n.displayName = name;
  n.address = address;
  n.online = true;
  return n;
}

TEST(ComputePanelTest, ANodeTakesThePeersNameByIdThenAddressThenName) {
  auto byId = testing::testPeer("n1", "Peer one");
  byId.nickname = QStringLiteral("Lab");
  auto byAddress = testing::testPeer("other", "Peer two");
  byAddress.address = QStringLiteral("10.0.0.2:50051");
  auto byName = testing::testPeer("third", "Studio");
  const QList<LanPeerInfo> peers{byAddress, byName, byId};
  EXPECT_EQ(findPeerForNode(node("n1", "x", "10.0.0.2:50051"), peers)->peerId, "n1");
  EXPECT_EQ(findPeerForNode(node("n9", "x", "10.0.0.2:50051"), peers)->peerId, "other");
  EXPECT_EQ(findPeerForNode(node("n9", "Studio", ""), peers)->peerId, "third");
  EXPECT_FALSE(findPeerForNode(node("n9", "Nobody", ""), peers).has_value());
  EXPECT_TRUE(computeNodeLabel(node("n1", "x", ""), peers).startsWith("Lab"));
  EXPECT_TRUE(computeNodeMatches(node("n1", "x", ""), peers, QStringLiteral(" lab ")));
  EXPECT_FALSE(computeNodeMatches(node("n9", "Nobody", ""), peers, QStringLiteral("lab")));
}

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
  pool->setPool({embed, chat});
  pool->select(embed);
  pool->select(chat);
  core::async::drainEvents();
  EXPECT_EQ(compute.explained, (QStringList{"embed-small", "chat-large"}));
  ComputeScheduleExplanation late;
  late.decisions = {QStringLiteral("stale")};
  late.reasonCounts = {{1, QStringLiteral("NODE_OFFLINE"), 7}};
  ComputeScheduleExplanation current;
  current.candidates = {QStringLiteral("a"), QStringLiteral("b")};
  compute.explanation.complete(late);  // the first tap's answer arrives last of all
  core::async::drainEvents();
  compute.explanation.complete(current);
  core::async::drainEvents();
  ASSERT_TRUE(pool->selection().has_value());
  EXPECT_EQ(pool->selection()->modelId, "chat-large");
  QStringList texts;
  for (auto* label : pool->findChildren<QLabel*>()) texts << label->text();
  for (auto* elided : pool->findChildren<core::widgets::ElidedText*>()) texts << elided->text();
  EXPECT_FALSE(texts.filter(QString::fromUtf8("可调度 2")).isEmpty()) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.filter(QStringLiteral(" 7")).isEmpty()) << texts.join('|').toStdString();
  // A new pool without the selected model drops the selection.
  pool->setPool({embed});
  EXPECT_FALSE(pool->selection().has_value());
}

}  // namespace
}  // namespace features::lan_sharing
