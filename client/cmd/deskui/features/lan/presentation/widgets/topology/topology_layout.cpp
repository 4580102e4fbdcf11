/*
 * Turns a widget area and a peer list into node positions, and builds the transforms that fit and
 * zoom the canvas. The layout works in two passes: it first gives each peer id a slot on the
 * ellipse, then reads the slots back in list order. The view functions keep no state, so the
 * caller holds the current transform and passes it in for the next zoom step.
 */
#include "features/lan/presentation/widgets/topology/topology_layout.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace features::lan_sharing {

TopologyGraphLayout computeTopologyLayout(const QSizeF& area, const QList<LanPeerInfo>& peers) {
  TopologyGraphLayout layout;
  const double w = area.width();
  const double h = area.height();
  layout.centre = QPointF(w / 2, h / 2);
  layout.scale = std::clamp(std::min(w, h) / 240.0, 0.72, 1.0);
  layout.peerRadius = 50 * layout.scale;
  layout.selfRadius = 56 * layout.scale;
  if (peers.isEmpty()) {
    return layout;
  }
  // Leaves room for a node's radius plus 12 at the edge; the inner max keeps a tiny area from
  // giving a negative radius. For 200 x 150 the scale is 0.72 and rx is min(100 - 36 - 12, 144) =
  // 52.
  const double rx = std::min(std::max(w / 2 - layout.peerRadius - 12, 0.0), 200 * layout.scale);
  const double ry = std::min(std::max(h / 2 - layout.peerRadius - 12, 0.0), 0.85 * 200 * layout.scale);
  // Online peers first, each group in the given order.
  QList<qsizetype> order;
  order.reserve(peers.size());
  for (qsizetype i = 0; i < peers.size(); ++i) {
    if (peers[i].online) order.append(i);
  }
  for (qsizetype i = 0; i < peers.size(); ++i) {
    if (!peers[i].online) order.append(i);
  }
  const auto n = static_cast<double>(peers.size());
  QHash<QString, QPointF> slotOf;
  slotOf.reserve(peers.size());
  for (qsizetype slot = 0; slot < order.size(); ++slot) {
    const double a = static_cast<double>(slot) * 2 * std::numbers::pi / n - std::numbers::pi / 2;
    slotOf.insert(peers[order[slot]].peerId, layout.centre + QPointF(std::cos(a) * rx, std::sin(a) * ry));
  }
  layout.positions.reserve(peers.size());
  // Looked up by id, so the result keeps the caller's order and not the online-first one.
  for (const auto& p : peers) {
    layout.positions.append(slotOf.value(p.peerId));
  }
  return layout;
}

QSizeF topologyCanvasSize(const QSizeF& viewport) {
  return {std::max(viewport.width(), kTopologyCanvasMinWidth), std::max(viewport.height(), kTopologyCanvasMinHeight)};
}

std::optional<QTransform> topologyFitTransform(const QSizeF& viewport) {
  const double vw = viewport.width();
  const double vh = viewport.height();
  if (!std::isfinite(vw) || !std::isfinite(vh) || vw <= 0 || vh <= 0) {
    return std::nullopt;
  }
  const QSizeF canvas = topologyCanvasSize(viewport);
  // A 300 x 200 viewport gives 0.25, raised to 0.35. The canvas is then larger than the view and
  // the offsets turn negative: (300 - 420) / 2 = -60.
  const double s = std::clamp(std::min(vw / canvas.width(), vh / canvas.height()), kTopologyMinZoom, 1.0);
  QTransform t;
  t.translate((vw - canvas.width() * s) / 2, (vh - canvas.height() * s) / 2);
  t.scale(s, s);
  return t;
}

double topologyZoomOf(const QTransform& t) {
  const double sx = std::hypot(t.m11(), t.m12());
  const double sy = std::hypot(t.m21(), t.m22());
  return std::max(sx, sy);
}

QTransform topologyZoomed(const QTransform& transform, double delta) {
  const double current = topologyZoomOf(transform);
  // A zero scale has no ratio to the target, and the division below needs one.
  if (current == 0) {
    return transform;
  }
  const double target = std::clamp(current + delta, kTopologyMinZoom, kTopologyMaxZoom);
  const double f = target / current;
  // Scaling applied first (content coordinates): about the content origin, translation kept.
  return QTransform::fromScale(f, f) * transform;
}

bool hasProductCapability(const LanPeerInfo& peer) {
  return peer.hasServiceCapability(LanServiceCapabilityType::fileSharing) ||
         peer.hasServiceCapability(LanServiceCapabilityType::kbSearch) ||
         peer.hasServiceCapability(LanServiceCapabilityType::analysisAssetSync);
}

QList<std::pair<double, double>> marchingAntDashes(double length, double t) {
  QList<std::pair<double, double>> dashes;
  if (length < 1) {
    return dashes;
  }
  // Starts up to one period of 14 before the edge, so a dash can slide in at its start. With
  // length 20 and t 0.5, g is -7 and 7, which gives [0, 1) and [7, 15). The dashes at t 0 and t 1
  // are the same, so a repeating animation does not jump.
  for (double g = -(1 - t) * 14; g < length; g += 14) {
    const double a = std::clamp(g, 0.0, length);
    const double b = std::clamp(g + 8, 0.0, length);
    if (a < b) dashes.append({a, b});
  }
  return dashes;
}

}  // namespace features::lan_sharing
