// The topology's geometry (slots on the ellipse, the fitted view, the zoom steps) and the graph
// widget's layout passes: computed when the graph is laid out, reused by animation frames, and a
// later peer of one id drawn where the sorted order puts it.

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "features/lan/presentation/widgets/topology/lan_topology_graph.h"
#include "features/lan/presentation/widgets/topology/topology_layout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <cmath>

namespace features::lan_sharing {
namespace {

LanPeerInfo topologyPeer(const QString& id, bool online) {
  LanPeerInfo p;
  p.peerId = id;
  p.displayName = id;
  p.address = QStringLiteral("192.168.1.20:50051");
  p.online = online;
  return p;
}

void topologyExpectNear(const QPointF& actual, const QPointF& expected, const char* what) {
  EXPECT_NEAR(actual.x(), expected.x(), 0.01) << what;
  EXPECT_NEAR(actual.y(), expected.y(), 0.01) << what;
}

TEST(TopologyLayoutTest, SlotsFollowTheSortedOrderClockwiseFromTwelve) {
  const QSizeF area(1152, 712);
  // One peer: straight above the centre at ry.
  auto one = computeTopologyLayout(area, {topologyPeer("a", true)});
  EXPECT_DOUBLE_EQ(one.scale, 1.0);
  topologyExpectNear(one.centre, {576, 356}, "centre");
  topologyExpectNear(one.positions.at(0), {576, 356 - 170}, "single peer");

  // Offline, online, offline, online, online: the online ones take slots 0..2 in their order.
  const QList<LanPeerInfo> mixed = {topologyPeer("off1", false), topologyPeer("on1", true), topologyPeer("off2", false),
                                    topologyPeer("on2", true), topologyPeer("on3", true)};
  const auto layout = computeTopologyLayout(area, mixed);
  const auto slot = [&](int i) {
    const double a = i * 2 * M_PI / 5 - M_PI / 2;
    return layout.centre + QPointF(std::cos(a) * 200, std::sin(a) * 170);
  };
  ASSERT_EQ(layout.positions.size(), 5);
  topologyExpectNear(layout.positions[1], slot(0), "on1");
  topologyExpectNear(layout.positions[3], slot(1), "on2");
  topologyExpectNear(layout.positions[4], slot(2), "on3");
  topologyExpectNear(layout.positions[0], slot(3), "off1");
  topologyExpectNear(layout.positions[2], slot(4), "off2");

  // Four peers land at 12, 3, 6 and 9 o'clock.
  const auto four = computeTopologyLayout(area, {topologyPeer("n", true), topologyPeer("e", true), topologyPeer("s", true),
                                                 topologyPeer("w", true)});
  topologyExpectNear(four.positions[1], four.centre + QPointF(200, 0), "3 o'clock");
  topologyExpectNear(four.positions[3], four.centre + QPointF(-200, 0), "9 o'clock");

  // Two peers of one id both sit at the later one's slot.
  const auto twins = computeTopologyLayout(area, {topologyPeer("x", true), topologyPeer("y", true), topologyPeer("x", true)});
  topologyExpectNear(twins.positions[0], twins.positions[2], "twins");

  // A small area scales nodes down, never below 0.72; an empty list has no positions.
  EXPECT_DOUBLE_EQ(computeTopologyLayout({200, 150}, {topologyPeer("a", true)}).scale, 0.72);
  EXPECT_TRUE(computeTopologyLayout(area, {}).positions.isEmpty());
}

TEST(TopologyLayoutTest, FitAndZoomSteps) {
  struct Case {
    QSizeF viewport;
    double scale, dx, dy;
  };
  for (const auto& c : {Case{{1000, 600}, 600.0 / 760.0, (1000 - 1200 * (600.0 / 760.0)) / 2, 0},
                        Case{{300, 200}, 0.35, -60, -33}, Case{{1600, 900}, 1.0, 0, 0}}) {
    const auto fit = topologyFitTransform(c.viewport);
    ASSERT_TRUE(fit.has_value());
    EXPECT_NEAR(topologyZoomOf(*fit), c.scale, 1e-6) << c.viewport.width();
    EXPECT_NEAR(fit->dx(), c.dx, 0.01) << c.viewport.width();
    EXPECT_NEAR(fit->dy(), c.dy, 0.01) << c.viewport.width();
  }
  EXPECT_FALSE(topologyFitTransform({0, 600}).has_value());
  EXPECT_FALSE(topologyFitTransform({std::nan(""), 600}).has_value());

  const QTransform zoomedIn = topologyZoomed(QTransform::fromScale(2.9, 2.9) * QTransform::fromTranslate(10, 20), 0.2);
  EXPECT_NEAR(topologyZoomOf(zoomedIn), 3.0, 1e-9);
  EXPECT_NEAR(zoomedIn.dx(), 10, 1e-9);  // the translation is kept
  EXPECT_NEAR(topologyZoomOf(topologyZoomed(QTransform::fromScale(0.4, 0.4), -0.2)), 0.35, 1e-9);
  EXPECT_NEAR(topologyZoomOf(topologyZoomed(QTransform(), 0.2)), 1.2, 1e-9);
}

TEST(TopologyLayoutTest, MarchingDashesStayOnTheEdge) {
  EXPECT_TRUE(marchingAntDashes(0.5, 0.3).isEmpty());
  for (const double t : {0.0, 0.25, 0.99}) {
    const auto dashes = marchingAntDashes(100, t);
    ASSERT_FALSE(dashes.isEmpty());
    for (const auto& [a, b] : dashes) {
      EXPECT_GE(a, 0);
      EXPECT_LE(b, 100);
      EXPECT_LT(a, b);
      EXPECT_LE(b - a, 8 + 1e-9);
    }
  }
}

// The widget: a layout per layout pass (resize, new peers), none per animation frame; a resize
// re-fits the view and drops the zoom, new peers keep it; hit tests follow the drawn slots.
TEST(LanTopologyGraphTest, LayoutPassesFitAndHitTests) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  LanTopologyGraph graph;
  graph.resize(1000, 600);
  graph.setPeers({topologyPeer("on", true), topologyPeer("off", false)});
  graph.show();
  core::async::drainEvents();
  EXPECT_NEAR(topologyZoomOf(graph.viewTransform()), 600.0 / 760.0, 1e-6);
  EXPECT_EQ(graph.canvasSize(), QSizeF(1200, 760));
  const auto first = graph.graphLayout().positions;
  ASSERT_EQ(first.size(), 2);
  EXPECT_TRUE(graph.isAnimating());

  // Animation frames repaint only: the same positions after two seconds of ticks.
  clock.advance(core::async::Duration(2000));
  core::async::drainEvents();
  EXPECT_EQ(graph.graphLayout().positions, first);

  // The zoom stays over a new peer list (a rebuild without a size change) and goes with a resize.
  graph.zoomIn();
  const double zoomed = topologyZoomOf(graph.viewTransform());
  EXPECT_NEAR(zoomed, 600.0 / 760.0 + 0.2, 1e-6);
  graph.setPeers({topologyPeer("on", true), topologyPeer("off", false), topologyPeer("new", true)});
  EXPECT_NEAR(topologyZoomOf(graph.viewTransform()), zoomed, 1e-9);
  EXPECT_EQ(graph.graphLayout().positions.size(), 3);
  graph.resize(1600, 900);
  core::async::drainEvents();
  EXPECT_NEAR(topologyZoomOf(graph.viewTransform()), 1.0, 1e-9);
  graph.resetZoom();
  EXPECT_TRUE(graph.viewTransform().isIdentity());

  // The point drawn for a peer finds it; the empty middle of the canvas finds none.
  const auto& layout = graph.graphLayout();
  for (int i = 0; i < layout.positions.size(); ++i) {
    const QPointF drawn =
        graph.viewTransform().map(layout.positions[i] + QPointF(kTopologyCanvasPadding, kTopologyCanvasPadding));
    EXPECT_EQ(graph.peerAt(drawn), std::optional<int>(i)) << i;
  }
  EXPECT_EQ(graph.peerAt(QPointF(5, 5)), std::nullopt);

  // Tapping the offline peer does nothing; the online one opens.
  QList<QString> tapped;
  graph.setCallbacks([&tapped](const LanPeerInfo& p) { tapped << p.peerId; }, {});
  for (int i : {1, 0}) {
    const QPointF at =
        graph.viewTransform().map(layout.positions[i] + QPointF(kTopologyCanvasPadding, kTopologyCanvasPadding));
    QMouseEvent press(QEvent::MouseButtonPress, at, graph.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&graph, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, graph.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&graph, &release);
  }
  EXPECT_EQ(tapped, QList<QString>{QStringLiteral("on")});

  // Hidden, the animation stops.
  graph.hide();
  EXPECT_FALSE(graph.isAnimating());
}

}  // namespace
}  // namespace features::lan_sharing
