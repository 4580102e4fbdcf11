#pragma once

// The LAN as a star: this machine in the centre, every peer on one ellipse around it, an animated
// dashed edge to each online peer and a dotted one to each offline peer. One widget paints the
// whole canvas through a pan-and-zoom transform; a peer is tapped, right-clicked or long-pressed
// where it is drawn, and reached by Tab and Enter from the keyboard.

#include "core/async/clock.h"
#include "features/lan/domain/lan_peer_models.h"
#include "features/lan/presentation/widgets/topology/topology_layout.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QStringList>
#include <QTransform>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace features::lan_sharing {

// The colours the graph paints with, read from the theme once per theme change.
struct TopologyPalette final {
  QColor primary, tertiary, onPrimary, onSurface, outline, outlineVariant, secondary, secondaryContainer,
      onSecondaryContainer, surface, surfaceContainerHighest, success, neutral;
  [[nodiscard]] static TopologyPalette of(const QWidget* context);
};

// What every frame draws alike, made once per layout: fonts, the names cut to their boxes, glyphs.
struct TopologyPaintCache final {
  QFont selfFont, peerOnlineFont, peerOfflineFont, offlineFont, badgeFont;
  QStringList selfLines;      // the local label on at most two lines
  QStringList names;          // one per peer, cut to its box
  QString offlineText;
  QPixmap selfGlyph, onlineGlyph, offlineGlyph;
};

[[nodiscard]] TopologyPaintCache prepareTopologyPaint(const TopologyGraphLayout& layout, const QList<LanPeerInfo>& peers,
                                                      const QString& localLabel, const QString& offlineText,
                                                      const TopologyPalette& palette, const QFont& base, qreal dpr);

// Paints the edges and nodes of a layout at animation value t (0 … 1 per 2 s cycle). The canvas
// origin is the graph area's top left.
void paintTopology(QPainter& painter, const TopologyGraphLayout& layout, const QList<LanPeerInfo>& peers, double t,
                   const TopologyPalette& palette, const TopologyPaintCache& cache);

class LanTopologyGraph final : public QWidget {
  Q_OBJECT
 public:
  using PeerTap = std::function<void(const LanPeerInfo& peer)>;
  using PeerMenu = std::function<void(const LanPeerInfo& peer, const QPoint& globalPosition)>;

  explicit LanTopologyGraph(QWidget* parent = nullptr);

  void setPeers(QList<LanPeerInfo> peers);
  void setLocalLabel(QString label);
  void setCallbacks(PeerTap onTap, PeerMenu onMenu);

  [[nodiscard]] const QTransform& viewTransform() const { return transform_; }
  void setViewTransform(const QTransform& transform);
  void zoomIn() { setViewTransform(topologyZoomed(transform_, kTopologyZoomStep)); }
  void zoomOut() { setViewTransform(topologyZoomed(transform_, -kTopologyZoomStep)); }
  void resetZoom() { setViewTransform(QTransform()); }

  [[nodiscard]] const TopologyGraphLayout& graphLayout() const { return layout_; }
  [[nodiscard]] QSizeF canvasSize() const { return canvas_; }
  // The peer drawn at a point of the widget (the topmost where nodes overlap).
  [[nodiscard]] std::optional<int> peerAt(const QPointF& widgetPoint) const;
  [[nodiscard]] double animationValue() const;
  [[nodiscard]] bool isAnimating() const { return ticker_.isActive(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  bool event(QEvent* event) override;

 private:
  void relayout();
  void fitToViewport();
  void syncAnimation();
  void clampTranslation();
  void updateAccessibleName();

  QList<LanPeerInfo> peers_;
  QString localLabel_;
  PeerTap onTap_;
  PeerMenu onMenu_;
  TopologyGraphLayout layout_;
  QSizeF canvas_;
  QTransform transform_;
  std::optional<QSize> fittedFor_;
  TopologyPalette palette_;
  TopologyPaintCache cache_;
  core::async::Timer ticker_;
  core::async::Timer hold_;
  core::async::Duration started_{};
  std::optional<QPointF> pressAt_;
  std::optional<int> pressedPeer_;
  QPointF panOrigin_;
  QTransform panStart_;
  bool panning_ = false;
  bool longPressed_ = false;
  int focusedPeer_ = -1;
};

}  // namespace features::lan_sharing
