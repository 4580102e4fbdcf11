/*
 * Computes where and how large the window opens, as plain rectangle arithmetic apart from the last
 * two functions, which ask Qt for the screens and change the widget. Size and position are handled
 * separately: options carry a size, fitted to the first listed screen, while a saved position goes
 * through reachableWindowPosition. Rectangles are in desktop coordinates, so a second screen may
 * start at x = 1920 or at a negative x.
 */
#include "core/startup/window_geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace core::startup {

namespace {

// How much of the window's top edge must stay on a screen for the user to grab it.
constexpr int kTitleStripHeight = 32;
constexpr int kMinimumVisibleWidth = 100;

// One single screen must show enough of the strip: 100 pixels across and 16 down, or less for a
// smaller window. At x = 1500 on a 1920 wide screen, 420 pixels show, which is enough.
bool titleStripVisible(const QRect& window, const QList<QRect>& screens) {
  const QRect strip(window.topLeft(), QSize(window.width(), std::min(kTitleStripHeight, window.height())));
  const int needed = std::min(kMinimumVisibleWidth, window.width());
  return std::any_of(screens.begin(), screens.end(), [&](const QRect& screen) {
    const QRect seen = strip.intersected(screen);
    return seen.width() >= needed && seen.height() >= std::min(kTitleStripHeight / 2, strip.height());
  });
}

qint64 overlapArea(const QRect& a, const QRect& b) {
  const QRect i = a.intersected(b);
  // Widened before multiplying, so a large area does not overflow int.
  return i.isEmpty() ? 0 : static_cast<qint64>(i.width()) * i.height();
}

}  // namespace

// NaN, infinite, zero or negative sizes count as no saved size. The minimum is not applied here
// but in applyWindowOptions.
WindowOptions windowOptionsFor(std::optional<QSizeF> savedSize) {
  WindowOptions options;
  if (savedSize && std::isfinite(savedSize->width()) && std::isfinite(savedSize->height()) &&
      savedSize->width() > 0 && savedSize->height() > 0) {
    options.size = savedSize->toSize();
    options.centre = false;
  }
  return options;
}

// The minimum is applied last and wins over the screen: 1280x850 on 800x500 gives 900x600. An
// invalid screen leaves the size untouched, even below the minimum.
QSize fittedWindowSize(QSize size, const QRect& screen, QSize minimum) {
  if (!screen.isValid()) {
    return size;
  }
  return {std::max(std::min(size.width(), screen.width()), minimum.width()),
          std::max(std::min(size.height(), screen.height()), minimum.height())};
}

QPoint centredPosition(QSize size, const QRect& screen) {
  return {screen.x() + (screen.width() - size.width()) / 2, screen.y() + (screen.height() - size.height()) / 2};
}

QPoint reachableWindowPosition(const QRect& window, const QList<QRect>& screens, const QRect& primary) {
  if (screens.isEmpty() || titleStripVisible(window, screens)) {
    return window.topLeft();
  }
  QRect target = primary.isValid() ? primary : screens.first();
  qint64 best = 0;
  for (const QRect& screen : screens) {
    const qint64 area = overlapArea(window, screen);
    // Strictly greater, so a tie keeps the earlier screen and no overlap keeps the primary.
    if (area > best) {
      best = area;
      target = screen;
    }
  }
  // As far inside as it fits; a window larger than the screen keeps its top-left on it.
  const int x = std::clamp(window.x(), target.left(), std::max(target.left(), target.right() + 1 - window.width()));
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires. The + 1 is there because QRect::bottom() is the last row inside: top 0 and height
  // 1080 give 1079.
  const int y = std::clamp(window.y(), target.top(), std::max(target.top(), target.bottom() + 1 - window.height()));
  return {x, y};
}

QList<QRect> availableScreenAreas() {
  QList<QRect> areas;
  if (auto* primary = QGuiApplication::primaryScreen()) {
    areas.append(primary->availableGeometry());
  }
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen != QGuiApplication::primaryScreen()) {
      areas.append(screen->availableGeometry());
    }
  }
  return areas;
}

void applyWindowOptions(QWidget& window, const WindowOptions& options) {
  // First, so that the size and position below apply to a normal window.
  window.setWindowState(window.windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
  // A window taller or wider than a small screen would open with its edges out of reach.
  const auto screens = availableScreenAreas();
  const QSize size = screens.isEmpty() ? options.size : fittedWindowSize(options.size, screens.first(), options.minimumSize);
  window.resize(size);
  if (options.centre && !screens.isEmpty()) {
    // Centres the fitted size, not the requested one, which may differ.
    window.move(centredPosition(size, screens.first()));
  }
  window.setMinimumSize(options.minimumSize);
}

}  // namespace core::startup
