#pragma once

// Where and how big the main window opens: the saved geometry of the preferences store,
// the defaults, and keeping a restored window reachable on the screens there are now.

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>

class QWidget;

namespace core::persistence {
class PreferencesStore;
}

namespace core::startup {

inline const QString kWindowXKey = QStringLiteral("window_x");
inline const QString kWindowYKey = QStringLiteral("window_y");
inline const QString kWindowWidthKey = QStringLiteral("window_width");
inline const QString kWindowHeightKey = QStringLiteral("window_height");

inline constexpr QSize kDefaultWindowSize{1280, 850};
inline constexpr QSize kMinimumWindowSize{900, 600};

// Read in pairs: a size only when both width and height are stored, a position only when
// both x and y are. Values are taken as stored.
[[nodiscard]] std::optional<QSizeF> readSavedWindowSize(const persistence::PreferencesStore& store);
[[nodiscard]] std::optional<QPointF> readSavedWindowPosition(const persistence::PreferencesStore& store);

struct WindowOptions final {
  QSize size = kDefaultWindowSize;
  bool centre = true;  // only when no saved size was found
  QSize minimumSize = kMinimumWindowSize;
};
// The saved size (rounded to whole pixels), else the default size centred.
[[nodiscard]] WindowOptions windowOptionsFor(std::optional<QSizeF> savedSize);

// The size shrunk to fit the screen's free area, never below the minimum.
[[nodiscard]] QSize fittedWindowSize(QSize size, const QRect& screen, QSize minimum);
// The top-left corner that centres a window of the given size on the screen's available area.
[[nodiscard]] QPoint centredPosition(QSize size, const QRect& screen);

// A saved position can lie on a screen that is gone: the window would open out of reach.
// The position is kept while the window's title strip is on some screen; otherwise the window
// moves into the screen it overlaps most (else the primary one), as far as it fits.
[[nodiscard]] QPoint reachableWindowPosition(const QRect& window, const QList<QRect>& screens, const QRect& primary);

// The available areas of the screens now, primary first.
[[nodiscard]] QList<QRect> availableScreenAreas();

// Brings the window back to normal, then size, centring (when asked) and minimum size, in this order.
void applyWindowOptions(QWidget& window, const WindowOptions& options);

}  // namespace core::startup
