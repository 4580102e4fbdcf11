/*
 * Draws the LAN star and turns mouse, wheel and key input into view changes or peer callbacks. New
 * peers, a new label, a resize or a theme event go through relayout(), which rebuilds the node
 * positions together with the fonts, cut names and glyphs that each frame reuses. While the widget
 * is visible a timer asks for repaints, and paintEvent() runs the edges, this machine and then the
 * peers through one pan-and-zoom transform. peerAt() undoes that same transform and canvas
 * padding, so hit testing and painting must change together. Pan, wheel and zoom steps go through
 * setViewTransform(), which limits how far the canvas can move.
 */
#include "features/lan/presentation/widgets/topology/lan_topology_graph.h"

#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "features/lan/presentation/widgets/lan_visuals.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace features::lan_sharing {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// A packed value of 0 counts as "not set" and picks the fallback, so a scheme with tertiary 0
// gives its secondary colour here.
QColor topologyFallback(quint32 argb, quint32 fallback) { return toQColor(argb != 0 ? argb : fallback); }

// Breaks the text at the given width into at most two lines: the first is wrapped by QTextLayout,
// the second holds whatever is left.
QStringList twoLines(const QString& text, const QFont& font, double width) {
  QStringList lines;
  QTextLayout layout(text, font);
  layout.beginLayout();
  const QFontMetricsF fm(font);
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // The second line takes the whole rest of the text, not just what the layout would fit on it,
    // so text that is cut off shows as an ellipsis.
    if (lines.size() == 1) {
      lines.append(fm.elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
      break;
    }
    lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
  }
  layout.endLayout();
  return lines;
}

// drawText() wants the baseline, so the ascent is added to the top. With an advance of 40 and an
// ascent of 11, a top centre of (100, 50) draws from (80, 61).
void drawCentredText(QPainter& p, const QString& text, const QPointF& topCentre, const QFontMetricsF& fm) {
  p.drawText(QPointF(topCentre.x() - fm.horizontalAdvance(text) / 2, topCentre.y() + fm.ascent()), text);
}

}  // namespace

// Roles that a scheme may leave at 0 get a related role as a stand-by; the others are taken as
// they are.
TopologyPalette TopologyPalette::of(const QWidget* w) {
  const auto& s = ThemeContextX::scheme(w);
  const auto& status = ThemeContextX::statusVisual(w);
  TopologyPalette p;
  p.primary = toQColor(s.primary);
  p.tertiary = topologyFallback(s.tertiary, s.secondary);
  p.onPrimary = toQColor(s.onPrimary);
  p.onSurface = toQColor(s.onSurface);
  p.outline = topologyFallback(s.outline, s.onBackground);
  p.outlineVariant = topologyFallback(s.outlineVariant, s.onBackground);
  p.secondary = toQColor(s.secondary);
  p.secondaryContainer = topologyFallback(s.secondaryContainer, s.secondary);
  p.onSecondaryContainer = topologyFallback(s.onSecondaryContainer, s.onSecondary);
  p.surface = toQColor(s.surface);
  p.surfaceContainerHighest = topologyFallback(s.surfaceContainerHighest, s.surface);
  p.success = toQColor(status.success);
  p.neutral = toQColor(status.neutral);
  return p;
}

// The result holds for one combination of layout, peers, label, palette, base font and pixel
// ratio, so a change in one of them calls for a new cache. The names keep the order of the peers,
// because painting looks them up by index.
TopologyPaintCache prepareTopologyPaint(const TopologyGraphLayout& layout, const QList<LanPeerInfo>& peers,
                                        const QString& localLabel, const QString& offlineText, const TopologyPalette& palette,
                                        const QFont& base, qreal dpr) {
  TopologyPaintCache cache;
  const double scale = layout.scale;
  cache.selfFont = base;
  // The clamp keeps text legible on small layouts and modest on large ones, and the cast then
  // drops the fraction. At scale 0.85 this font gets 9 pixels (8.5 raised to 9.0), while the peer
  // font below gets 8 (8.5 cut to 8); at scale 1.5 both stop at 12.
  cache.selfFont.setPixelSize(static_cast<int>(std::clamp(10 * scale, 9.0, 12.0)));
  cache.selfFont.setWeight(QFont::Bold);
  cache.peerOnlineFont = base;
  cache.peerOnlineFont.setPixelSize(static_cast<int>(std::clamp(10 * scale, 8.0, 12.0)));
  cache.peerOnlineFont.setWeight(QFont::Medium);
  cache.peerOfflineFont = cache.peerOnlineFont;
  cache.peerOfflineFont.setWeight(QFont::Normal);
  cache.offlineFont = base;
  cache.offlineFont.setPixelSize(static_cast<int>(std::clamp(9 * scale, 8.0, 11.0)));
  cache.badgeFont = base;
  cache.badgeFont.setPixelSize(9);
  cache.badgeFont.setWeight(QFont::Bold);
  cache.selfLines = twoLines(localLabel, cache.selfFont, layout.selfRadius * 2);
  const double nameWidth = layout.peerRadius * 2;
  const QFontMetricsF online(cache.peerOnlineFont);
  const QFontMetricsF offline(cache.peerOfflineFont);
  cache.names.reserve(peers.size());
  for (const auto& peer : peers) {
    // Each name is measured with the weight it is drawn in, since a medium weight can need more
    // room than a normal one and would otherwise overrun the box.
    cache.names.append((peer.online ? online : offline).elidedText(peer.displayNameWithAddress(), Qt::ElideRight, nameWidth));
  }
  cache.offlineText = QFontMetricsF(cache.offlineFont).elidedText(offlineText, Qt::ElideRight, nameWidth);
  // The glyph colours are baked into the pixmaps, so a palette change needs a new cache as well as
  // a repaint.
  cache.selfGlyph = core::theme::MaterialIcons::pixmap(QStringLiteral("devices"), static_cast<int>(22 * scale), palette.onPrimary, dpr);
  cache.onlineGlyph =
      core::theme::MaterialIcons::pixmap(QStringLiteral("computer"), static_cast<int>(20 * scale), palette.onSecondaryContainer, dpr);
  cache.offlineGlyph =
      core::theme::MaterialIcons::pixmap(QStringLiteral("computer"), static_cast<int>(20 * scale), palette.outline, dpr);
  return cache;
}

// Later drawing covers earlier drawing, so the edges come first and the nodes go on top. The
// painter's pen, brush, font and render hint are left changed; a caller that draws afterwards sets
// its own.
void paintTopology(QPainter& p, const TopologyGraphLayout& layout, const QList<LanPeerInfo>& peers, double t,
                   const TopologyPalette& palette, const TopologyPaintCache& cache) {
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c = layout.centre;
  // Edges: segment by segment, no path.
  QColor dots = palette.outlineVariant;
  dots.setAlpha(100);
  QColor successAnts = palette.success;
  successAnts.setAlpha(200);
  QColor primaryAnts = palette.primary;
  primaryAnts.setAlpha(180);
  for (qsizetype i = 0; i < peers.size() && i < layout.positions.size(); ++i) {
    const QPointF pos = layout.positions[i];
    const QPointF delta = pos - c;
    const double d = std::hypot(delta.x(), delta.y());
    // A peer practically on the centre has no direction to draw along, and dividing by a distance
    // near 0 would give useless coordinates.
    if (d < 1) continue;
    const QPointF u = delta / d;
    // An edge runs from 0.6 of one radius to 0.6 of the other, so it starts and ends within the
    // nodes' radii. With centres 200 apart and radii of 40 and 30, it runs from 24 to 182 and is
    // 158 long.
    const QPointF a = c + u * layout.selfRadius * 0.6;
    const QPointF b = pos - u * layout.peerRadius * 0.6;
    const QPointF ab = b - a;
    const double length = std::hypot(ab.x(), ab.y());
    if (length < 1) continue;
    const QPointF dir = ab / length;
    if (peers[i].online) {
      p.setPen(QPen(hasProductCapability(peers[i]) ? successAnts : primaryAnts, 2.0, Qt::SolidLine, Qt::FlatCap));
      p.setBrush(Qt::NoBrush);
      // The dashes come as start and end distances along the edge; dir turns them into canvas
      // points, and a changing t makes them move.
      for (const auto& [from, to] : marchingAntDashes(length, t)) p.drawLine(a + dir * from, a + dir * to);
    } else {
      p.setPen(Qt::NoPen);
      p.setBrush(dots);
      // One dot every 6 canvas units: an edge 20 long gets four, at 0, 6, 12 and 18.
      for (double s = 0; s < length; s += 6) p.drawEllipse(a + dir * s, 0.8, 0.8);
    }
  }

  // The local machine.
  const double scale = layout.scale;
  const double selfDiameter = 44 * scale;
  // Circle, gap and label are centred as one column, so a longer label pushes the circle up. At
  // scale 1 with two lines of height 15 the column is 44 + 4 + 30 = 78 high and starts 39 above
  // the centre.
  const double columnHeight = selfDiameter + 4 + QFontMetricsF(cache.selfFont).height() * cache.selfLines.size();
  const QPointF selfTop(c.x(), c.y() - columnHeight / 2);
  const QRectF circle(selfTop.x() - selfDiameter / 2, selfTop.y(), selfDiameter, selfDiameter);
  QColor shadow = palette.primary;
  shadow.setAlpha(60);
  p.setPen(Qt::NoPen);
  p.setBrush(shadow);
  // The shadow reaches 2 above the circle but 4 below it, which makes it appear to fall downwards.
  p.drawEllipse(circle.adjusted(-3, -2, 3, 4));
  QLinearGradient gradient(circle.topLeft(), circle.bottomRight());
  gradient.setColorAt(0, palette.primary);
  gradient.setColorAt(1, palette.tertiary);
  p.setBrush(gradient);
  p.drawEllipse(circle);
  // The pixmap is made for the screen's pixel ratio, so centring needs its logical size; its raw
  // pixel size would shift it on a high-density screen.
  const QSizeF glyph = cache.selfGlyph.deviceIndependentSize();
  p.drawPixmap(QPointF(circle.center().x() - glyph.width() / 2, circle.center().y() - glyph.height() / 2), cache.selfGlyph);
  p.setFont(cache.selfFont);
  p.setPen(palette.primary);
  const QFontMetricsF selfMetrics(cache.selfFont);
  double y = circle.bottom() + 4;
  for (const auto& line : cache.selfLines) {
    drawCentredText(p, line, QPointF(c.x(), y), selfMetrics);
    y += selfMetrics.height();
  }

  // The peers, later ones above earlier ones.
  const double avatar = 38 * scale;
  const double dot = 12 * scale;
  const QFontMetricsF onlineMetrics(cache.peerOnlineFont);
  const QFontMetricsF offlineMetrics(cache.offlineFont);
  for (qsizetype i = 0; i < peers.size() && i < layout.positions.size(); ++i) {
    const auto& peer = peers[i];
    const QPointF pos = layout.positions[i];
    const double nameHeight = onlineMetrics.height();
    // An offline peer has one more text line, so its column is taller and its avatar sits higher
    // than that of an online peer at the same position. The name's height comes from the online
    // font in both cases.
    const double height = avatar + 3 + nameHeight + (peer.online ? 0 : offlineMetrics.height());
    const QRectF avatarRect(pos.x() - avatar / 2, pos.y() - height / 2, avatar, avatar);
    p.setPen(QPen(peer.online ? palette.secondary : palette.outlineVariant, 1.5));
    p.setBrush(peer.online ? palette.secondaryContainer : palette.surfaceContainerHighest);
    p.drawEllipse(avatarRect);
    const QPixmap& g = peer.online ? cache.onlineGlyph : cache.offlineGlyph;
    const QSizeF gs = g.deviceIndependentSize();
    p.drawPixmap(QPointF(avatarRect.center().x() - gs.width() / 2, avatarRect.center().y() - gs.height() / 2), g);
    // The status dot's box ends 1 unit beyond the avatar's lower right corner, and its
    // surface-coloured outline sets it apart from the avatar.
    const QRectF dotRect(avatarRect.right() + 1 - dot, avatarRect.bottom() + 1 - dot, dot, dot);
    p.setPen(QPen(palette.surface, 2));
    p.setBrush(peer.online ? palette.success : palette.neutral);
    p.drawEllipse(dotRect);
    if (!peer.knowledgeBases.isEmpty()) {
      const QString count = QString::number(peer.knowledgeBases.size());
      p.setFont(cache.badgeFont);
      const QFontMetricsF bm(cache.badgeFont);
      // The badge grows with its number but is at least 16 wide, which keeps a single digit round:
      // an advance of 6 gives 16, an advance of 20 gives 28.
      const double bw = std::max(16.0, bm.horizontalAdvance(count) + 8);
      const QRectF badge(pos.x() - layout.peerRadius, pos.y() - layout.peerRadius, bw, 16);
      p.setPen(Qt::NoPen);
      p.setBrush(palette.primary);
      p.drawRoundedRect(badge, 8, 8);
      p.setPen(palette.onPrimary);
      p.drawText(badge, Qt::AlignCenter, count);
    }
    p.setFont(peer.online ? cache.peerOnlineFont : cache.peerOfflineFont);
    p.setPen(peer.online ? palette.onSurface : palette.outline);
    // value() gives an empty string for an index past the end, so a cache with fewer names than
    // peers draws no name instead of reading out of range.
    drawCentredText(p, cache.names.value(i), QPointF(pos.x(), avatarRect.bottom() + 3), onlineMetrics);
    if (!peer.online) {
      p.setFont(cache.offlineFont);
      drawCentredText(p, cache.offlineText, QPointF(pos.x(), avatarRect.bottom() + 3 + nameHeight), offlineMetrics);
    }
  }
}

// Strong focus lets both Tab and a click reach the graph. With mouse tracking off, move events
// arrive only while a button is held, which is all that panning needs.
LanTopologyGraph::LanTopologyGraph(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("lan_topology_graph"));
  core::widgets::setAccessibleRole(this, QAccessible::Graphic);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  palette_ = TopologyPalette::of(this);
}

void LanTopologyGraph::setPeers(QList<LanPeerInfo> peers) {
  peers_ = std::move(peers);
  // Keyboard focus is held as an index into the list, so it must be dropped when the new list is
  // too short for it.
  if (focusedPeer_ >= peers_.size()) focusedPeer_ = -1;
  relayout();
  updateAccessibleName();
  update();
}

void LanTopologyGraph::setLocalLabel(QString label) {
  localLabel_ = std::move(label);
  relayout();
  updateAccessibleName();
  update();
}

// Either callback may be empty; the call sites test it before calling.
void LanTopologyGraph::setCallbacks(PeerTap onTap, PeerMenu onMenu) {
  onTap_ = std::move(onTap);
  onMenu_ = std::move(onMenu);
}

void LanTopologyGraph::updateAccessibleName() {
  const int online = static_cast<int>(std::count_if(peers_.begin(), peers_.end(), [](const auto& p) { return p.online; }));
  // Read as drawn: this computer's name at the centre, then the peers around it.
  QStringList parts{lanTr(this, "lan.topology.title", "LAN 拓扑图")};
  if (!localLabel_.isEmpty()) parts << localLabel_;
  parts << lanTr(this, "lan.topology.online_summary", "{online}/{total} 在线",
                 {{"online", QString::number(online)}, {"total", QString::number(peers_.size())}});
  for (const auto& peer : peers_) {
    parts << (peer.online ? peer.displayNameWithAddress()
                          : peer.displayNameWithAddress() + QStringLiteral(", ") + lanTr(this, "lan.offline", "离线"));
  }
  setAccessibleName(parts.join(QStringLiteral(" · ")));
}

// The padding is taken off both sides of the canvas before the layout is computed, so positions
// count from inside the padding. Painting, hit testing and the menu key each add or subtract it
// again. The layout must come before the cache, which takes its scale and radii from it.
void LanTopologyGraph::relayout() {
  canvas_ = topologyCanvasSize(QSizeF(size()));
  const QSizeF area(canvas_.width() - 2 * kTopologyCanvasPadding, canvas_.height() - 2 * kTopologyCanvasPadding);
  layout_ = computeTopologyLayout(area, peers_);
  QString local = localLabel_.trimmed().isEmpty() ? lanTr(this, "lan.local_machine", "本机") : localLabel_;
  cache_ = prepareTopologyPaint(layout_, peers_, local, lanTr(this, "lan.offline", "离线"), palette_, font(),
                                devicePixelRatioF());
}

// Fits the view once per widget size, so a further call at the same size keeps the user's pan and
// zoom, while a new size replaces them. If no fit can be computed, the size isn't recorded and the
// next call tries again.
void LanTopologyGraph::fitToViewport() {
  const QSize viewport = size();
  if (fittedFor_ == viewport) return;
  if (const auto fit = topologyFitTransform(QSizeF(viewport))) {
    fittedFor_ = viewport;
    transform_ = *fit;
  }
}

void LanTopologyGraph::setViewTransform(const QTransform& transform) {
  transform_ = transform;
  clampTranslation();
  update();
}

// The zoom is kept and only the offset is limited. With a viewport 800 wide, a canvas drawn 1200
// wide may have its left edge from -640 to 240; one drawn 400 wide may have it from -240 to 640.
void LanTopologyGraph::clampTranslation() {
  // The canvas may leave the viewport by at most the boundary margin on each side.
  constexpr double margin = 240;
  const double s = topologyZoomOf(transform_);
  const double cw = canvas_.width() * s;
  const double ch = canvas_.height() * s;
  const double minX = std::min(-margin, width() - cw - margin);
  const double maxX = std::max(margin, width() - cw + margin);
  const double minY = std::min(-margin, height() - ch - margin);
  const double maxY = std::max(margin, height() - ch + margin);
  const double dx = std::clamp(transform_.dx(), std::min(minX, maxX), std::max(minX, maxX));
  const double dy = std::clamp(transform_.dy(), std::min(minY, maxY), std::max(minY, maxY));
  transform_ = QTransform(transform_.m11(), transform_.m12(), transform_.m21(), transform_.m22(), dx, dy);
}

double LanTopologyGraph::animationValue() const {
  const auto ms = (core::async::elapsed() - started_).count();
  // In C++ the remainder of a negative number is negative, so a cycle is added and the remainder
  // taken again to stay within 0 to 1. 2500 ms gives 0.25, and -500 ms would give 0.75.
  return static_cast<double>(((ms % 2000) + 2000) % 2000) / 2000.0;
}

// Brings the timer in line with visibility and can be called repeatedly: a running timer isn't
// started twice, and a hidden graph asks for no frames. Each start begins a fresh cycle at 0. The
// tick of 33 ms gives about 30 frames a second.
void LanTopologyGraph::syncAnimation() {
  if (isVisible() && !ticker_.isActive()) {
    started_ = core::async::elapsed();
    ticker_ = core::async::periodic(core::async::Duration(33), [this] { update(); });
  } else if (!isVisible()) {
    ticker_.cancel();
  }
}

void LanTopologyGraph::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  syncAnimation();
}

void LanTopologyGraph::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  syncAnimation();
}

void LanTopologyGraph::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
  fitToViewport();
}

bool LanTopologyGraph::event(QEvent* event) {
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange || event->type() == QEvent::Polish) {
    palette_ = TopologyPalette::of(this);
    // New colours alone aren't enough, because the cached glyphs still carry the old ones. The
    // event then goes on to QWidget, which has its own work to do for it.
    relayout();
  }
  return QWidget::event(event);
}

void LanTopologyGraph::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The background is filled before the transform is set, so it covers the whole widget however
  // far the canvas is panned or zoomed.
  p.fillRect(rect(), palette_.surface);
  p.setTransform(transform_);
  // Being applied after the view transform, this shift is in canvas units and so scales with the
  // zoom.
  p.translate(kTopologyCanvasPadding, kTopologyCanvasPadding);
  paintTopology(p, layout_, peers_, animationValue(), palette_, cache_);
  if (focusedPeer_ >= 0 && focusedPeer_ < layout_.positions.size() && hasFocus()) {
    p.setPen(QPen(palette_.primary, 2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    const QPointF pos = layout_.positions[focusedPeer_];
    p.drawRoundedRect(QRectF(pos.x() - layout_.peerRadius, pos.y() - layout_.peerRadius, layout_.peerRadius * 2,
                             layout_.peerRadius * 2),
                      10, 10);
  }
}

// Maps the point back to layout coordinates and tests a square of half-side peerRadius around each
// node, the same square as the focus frame. A transform that can't be inverted gives no hit.
std::optional<int> LanTopologyGraph::peerAt(const QPointF& widgetPoint) const {
  bool invertible = false;
  const QTransform inverse = transform_.inverted(&invertible);
  if (!invertible) return std::nullopt;
  const QPointF canvasPoint = inverse.map(widgetPoint) - QPointF(kTopologyCanvasPadding, kTopologyCanvasPadding);
  // Runs backwards because later peers are painted over earlier ones, so the first match is the
  // one in view. The bound covers both lists, which makes a returned index valid for peers_ too.
  for (int i = static_cast<int>(std::min(peers_.size(), layout_.positions.size())) - 1; i >= 0; --i) {
    const QPointF pos = layout_.positions[i];
    if (std::abs(canvasPoint.x() - pos.x()) <= layout_.peerRadius && std::abs(canvasPoint.y() - pos.y()) <= layout_.peerRadius) {
      return i;
    }
  }
  return std::nullopt;
}

// Starts a gesture by clearing the flags of the last one and saving the view as it is now. What
// the press becomes is settled later: a tap on release, a pan on moving far enough, or a long
// press when the hold timer fires.
void LanTopologyGraph::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  pressAt_ = event->position();
  pressedPeer_ = peerAt(event->position());
  longPressed_ = false;
  panning_ = false;
  panOrigin_ = event->position();
  panStart_ = transform_;
  if (event->button() == Qt::LeftButton && pressedPeer_) {
    const int index = *pressedPeer_;
    const QPoint global = event->globalPosition().toPoint();
    hold_ = core::async::singleShot(core::async::Duration(500), [this, index, global] {
      longPressed_ = true;
      // The list may have been replaced during the 500 ms, so the index is checked again.
      // longPressed_ is set beforehand so that the release that follows doesn't count as a tap
      // too.
      if (onMenu_ && index < peers_.size()) onMenu_(peers_[index], global);
    });
  }
}

void LanTopologyGraph::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || !pressAt_) return;
  const QPointF moved = event->position() - panOrigin_;
  // Small hand movements still count as a tap or hold: an offset of (3, 2) is about 3.6 and
  // ignored, (3, 3) is about 4.2 and starts the pan. Once panning, even a return to the press
  // point doesn't undo it.
  if (!panning_ && std::hypot(moved.x(), moved.y()) < 4) return;
  panning_ = true;
  // A drag must not open the menu halfway, so the pending long press ends here.
  hold_.cancel();
  QTransform t = panStart_;
  // The offset is added to the transform saved at the press, not to the current one, so move
  // events don't add up twice and limiting the offset on the way leaves no drift.
  t = QTransform(t.m11(), t.m12(), t.m21(), t.m22(), t.dx() + moved.x(), t.dy() + moved.y());
  setViewTransform(t);
}

void LanTopologyGraph::mouseReleaseEvent(QMouseEvent* event) {
  // Cancelled first, so that a short press can't open the menu after the button is up. A right
  // click acts on the peer under the release point; a left tap also needs the press to have been
  // on that same peer, with no pan or long press in between.
  hold_.cancel();
  const auto hit = peerAt(event->position());
  if (event->button() == Qt::RightButton) {
    if (hit && onMenu_) onMenu_(peers_[*hit], event->globalPosition().toPoint());
  } else if (event->button() == Qt::LeftButton && !panning_ && !longPressed_ && hit && hit == pressedPeer_) {
    // Offline peers ignore taps; their menu stays reachable.
    if (peers_[*hit].online && onTap_) onTap_(peers_[*hit]);
  }
  pressAt_.reset();
  pressedPeer_.reset();
  panning_ = false;
}

void LanTopologyGraph::wheelEvent(QWheelEvent* event) {
  // A usual wheel notch reports 120, which is one step and a zoom change of 0.1; a finer device
  // reporting 60 gives 0.05. Purely horizontal scrolling leaves the view alone.
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) return;
  setViewTransform(topologyZoomed(transform_, steps * 0.1));
  event->accept();
}

bool LanTopologyGraph::focusNextPrevChild(bool next) {
  // Tab walks the peers before leaving the graph.
  if (peers_.isEmpty()) return QWidget::focusNextPrevChild(next);
  // From -1, no peer focused, Tab goes to peer 0. With three peers it then visits 1 and 2, and the
  // next target, 3, clears the index and hands focus on as usual. Shift+Tab from peer 0 leaves the
  // same way.
  const int target = focusedPeer_ + (next ? 1 : -1);
  if (target < 0 || target >= peers_.size()) {
    focusedPeer_ = -1;
    update();
    return QWidget::focusNextPrevChild(next);
  }
  focusedPeer_ = target;
  setAccessibleDescription(peers_[target].displayNameWithAddress());
  update();
  // True tells Qt that the Tab was used here, so the widget keeps focus while the frame moves to
  // another peer.
  return true;
}

void LanTopologyGraph::keyPressEvent(QKeyEvent* event) {
  if (focusedPeer_ >= 0 && focusedPeer_ < peers_.size()) {
    const auto& peer = peers_[focusedPeer_];
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
      // The key counts as handled for an offline peer too, though no callback is made.
      if (peer.online && onTap_) onTap_(peer);
      return;
    }
    if (event->key() == Qt::Key_Menu && onMenu_) {
      // Follows the painting path forwards, padding first and then the transform, so the menu
      // opens at the node as drawn at the current pan and zoom.
      const QPointF pos = transform_.map(layout_.positions[focusedPeer_] + QPointF(kTopologyCanvasPadding, kTopologyCanvasPadding));
      onMenu_(peer, mapToGlobal(pos.toPoint()));
      return;
    }
  }
  // On many keyboards plus is Shift with the equals key, so accepting both allows zooming in
  // without Shift.
  if (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal) {
    zoomIn();
    return;
  }
  if (event->key() == Qt::Key_Minus) {
    zoomOut();
    return;
  }
  // Keys not used here go to the base class, which lets them travel on to the parent widget.
  QWidget::keyPressEvent(event);
}

}  // namespace features::lan_sharing
