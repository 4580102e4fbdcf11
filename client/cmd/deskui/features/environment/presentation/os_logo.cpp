/*
 * Builds operating-system logos as vector paths on a shared grid and fills the chosen one with a
 * single colour on a transparent pixmap. osIconName maps a system family to an icon name, isOsLogo
 * tells whether that name is drawn here, and osLogoPixmap renders it. Ask isOsLogo first, because
 * osLogoPixmap draws the Linux logo for a name it does not know.
 */
#include "features/environment/presentation/os_logo.h"

#include <QPainter>
#include <QPainterPath>

namespace features::environment {

namespace {

// Drawn on a 24 by 24 grid.
QPainterPath windowsLogo() {
  QPainterPath path;
  // Each pane is 8.4 wide: the left ones end at 11.4, the right ones start at 12.6 and end at 21,
  // leaving a 1.2 gap.
  path.addRect(QRectF(3, 3, 8.4, 8.4));
  path.addRect(QRectF(12.6, 3, 8.4, 8.4));
  path.addRect(QRectF(3, 12.6, 8.4, 8.4));
  path.addRect(QRectF(12.6, 12.6, 8.4, 8.4));
  return path;
}

QPainterPath appleLogo() {
  QPainterPath body;
  body.addEllipse(QRectF(3.2, 7.0, 10.2, 13.6));
  QPainterPath right;
  right.addEllipse(QRectF(10.6, 7.0, 10.2, 13.6));
  body = body.united(right);
  QPainterPath bottom;
  bottom.addRoundedRect(QRectF(6.0, 12.0, 12.0, 9.6), 4.0, 4.0);
  body = body.united(bottom);
  QPainterPath notch;
  notch.addEllipse(QRectF(10.2, 5.6, 3.6, 3.0));
  body = body.subtracted(notch);
  QPainterPath bite;
  bite.addEllipse(QRectF(17.2, 9.6, 5.6, 6.0));
  body = body.subtracted(bite);
  QPainterPath leaf;
  leaf.moveTo(12.2, 6.6);
  leaf.cubicTo(11.8, 3.9, 13.6, 2.2, 16.0, 1.8);
  leaf.cubicTo(16.3, 4.4, 14.6, 6.3, 12.2, 6.6);
  return body.united(leaf);
}

QPainterPath linuxLogo() {
  QPainterPath path;
  // With odd-even filling, a point inside both the body and the belly lies within two outlines and
  // stays empty.
  path.setFillRule(Qt::OddEvenFill);
  // Head and body as one rounded silhouette, the belly and eyes cut out.
  path.addRoundedRect(QRectF(6.2, 1.8, 11.6, 19.0), 5.8, 6.2);
  path.addEllipse(QRectF(8.3, 9.6, 7.4, 10.0));
  path.addEllipse(QRectF(9.0, 4.6, 2.2, 2.8));
  path.addEllipse(QRectF(12.8, 4.6, 2.2, 2.8));
  QPainterPath feet;
  feet.addEllipse(QRectF(4.2, 18.6, 7.0, 3.6));
  feet.addEllipse(QRectF(12.8, 18.6, 7.0, 3.6));
  QPainterPath flippers;
  flippers.addEllipse(QRectF(3.6, 10.0, 3.4, 7.8));
  flippers.addEllipse(QRectF(17.0, 10.0, 3.4, 7.8));
  // The feet and flippers overlap the body, so they are united with it; added to the odd-even
  // path, their overlaps would become holes.
  return path.united(feet).united(flippers);
}

}  // namespace

bool isOsLogo(const QString& name) {
  return name == QLatin1String("os_linux") || name == QLatin1String("os_apple") || name == QLatin1String("os_windows");
}

QPixmap osLogoPixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio) {
  // size is in logical pixels: 24 at a ratio of 2 allocates 48 by 48 device pixels, still painted
  // as 24 by 24.
  QPixmap pixmap(QSize(size, size) * devicePixelRatio);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 24.0, size / 24.0);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  const QPainterPath path = name == QLatin1String("os_windows") ? windowsLogo()
                            : name == QLatin1String("os_apple") ? appleLogo()
                                                                : linuxLogo();
  p.drawPath(path);
  return pixmap;
}

QString osIconName(const QString& os) {
  const QString family = os.toLower();
  if (family == QLatin1String("linux")) return QStringLiteral("os_linux");
  if (family == QLatin1String("darwin")) return QStringLiteral("os_apple");
  if (family == QLatin1String("windows")) return QStringLiteral("os_windows");
  return QStringLiteral("desktop_windows");
}

}  // namespace features::environment
