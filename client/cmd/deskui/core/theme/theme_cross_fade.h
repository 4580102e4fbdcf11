#pragma once

// The cross-fade of a theme change: a snapshot of each open window, taken just before the
// restyle, lies over the restyled window and fades out over 200 ms with a linear curve.
// Instant (no snapshot) when reduced motion is on.
//
// A change during a fade snapshots the window as it looks at that moment (old snapshot
// included) and starts over from there, so repeated changes never jump. Hidden, minimised
// and translucent windows are not covered; a window that is resized, hidden or minimised
// while fading drops its snapshot at once, since it no longer matches.

#include "core/async/clock.h"

class QWidget;

namespace core::theme {

struct ThemeCrossFade final {
  static constexpr core::async::Duration kDuration{200};
  // The object name of the snapshot layer.
  static constexpr const char* kOverlayName = "theme_cross_fade";

  // Covers every open top-level window; call right before restyling the application.
  static void coverWindows();
  // Covers one window; answers whether it was covered.
  static bool cover(QWidget* window);
  // The snapshot's current opacity over the window, 0 when none.
  [[nodiscard]] static double overlayOpacity(const QWidget* window);
};

}  // namespace core::theme
