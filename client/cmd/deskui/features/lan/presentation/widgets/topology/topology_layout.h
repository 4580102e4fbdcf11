#pragma once

// Where the topology graph puts its nodes: the local machine in the centre, every peer on one
// ellipse around it, online peers first, clockwise from twelve o'clock. Pure geometry, computed
// once per layout pass and reused by every animation frame.

#include "features/lan/domain/lan_peer_models.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QTransform>

#include <optional>

namespace features::lan_sharing {

struct TopologyGraphLayout final {
  QPointF centre;
  QList<QPointF> positions;  // one per peer, in the order of the given list
  double scale = 1.0;        // 0.72 … 1.0
  double selfRadius = 56;
  double peerRadius = 50;
};

// Two peers with one id share the slot of the later one in sorted order.
[[nodiscard]] TopologyGraphLayout computeTopologyLayout(const QSizeF& area, const QList<LanPeerInfo>& peers);

inline constexpr double kTopologyCanvasMinWidth = 1200;
inline constexpr double kTopologyCanvasMinHeight = 760;
inline constexpr double kTopologyCanvasPadding = 24;
inline constexpr double kTopologyMinZoom = 0.35;
inline constexpr double kTopologyMaxZoom = 3.0;
inline constexpr double kTopologyZoomStep = 0.2;

[[nodiscard]] QSizeF topologyCanvasSize(const QSizeF& viewport);
// The transform that fits and centres the canvas in the viewport (scale at most 1); none for an
// empty viewport.
[[nodiscard]] std::optional<QTransform> topologyFitTransform(const QSizeF& viewport);
// The largest axis scale of a transform.
[[nodiscard]] double topologyZoomOf(const QTransform& transform);
// One zoom step (additive), about the content origin, translation kept.
[[nodiscard]] QTransform topologyZoomed(const QTransform& transform, double delta);

// A peer offering file sharing, knowledge search or asset sync (compute and channel alone do not count).
[[nodiscard]] bool hasProductCapability(const LanPeerInfo& peer);

// The dashes of one online edge of length length at animation value t: [start, end) along the edge.
[[nodiscard]] QList<std::pair<double, double>> marchingAntDashes(double length, double t);

}  // namespace features::lan_sharing
