/*
 * Decides whether windows may be translucent: a pinned answer wins, then a missing QGuiApplication
 * means no, and then the platform name decides, with the X11 query made on xcb alone.
 */
#include "core/theme/window_compositing.h"

#include <QGuiApplication>

namespace core::theme {

namespace {
std::optional<bool>& pinned() {
  static std::optional<bool> value;
  return value;
}
}  // namespace

// Defined per platform (window_compositing_linux.cpp).
bool x11CompositingManagerRuns();

bool translucentWindowsOn(const QString& platformName, const std::function<bool()>& x11Owner) {
  if (platformName.startsWith(QLatin1String("wayland"))) {
    return true;
  }
  if (platformName == QLatin1String("xcb")) {
    return x11Owner && x11Owner();
  }
  return false;
}

bool translucentWindowsAvailable() {
  if (pinned()) {
    return *pinned();
  }
  if (qGuiApp == nullptr) {
    return false;
  }
  return translucentWindowsOn(QGuiApplication::platformName(), x11CompositingManagerRuns);
}

// Saves the pin before replacing it, so nested overrides that end in reverse order each restore
// the one outside.
ScopedTranslucentWindows::ScopedTranslucentWindows(bool available) : previous_(pinned()) { pinned() = available; }

ScopedTranslucentWindows::~ScopedTranslucentWindows() { pinned() = previous_; }

}  // namespace core::theme
