#pragma once

// Whether top-level windows can be see-through. Only a compositor blends a window's
// transparent pixels over what lies beneath; without one they show black. Dialog scrims and
// rounded pop-ups ask this before they make their window translucent, and draw opaque
// otherwise.

#include <QString>

#include <functional>
#include <optional>

namespace core::theme {

// Asked again on every call (a compositor can start or stop while App runs); cheap enough
// for once per dialog or pop-up opened: on X11 one round trip to the display server.
[[nodiscard]] bool translucentWindowsAvailable();

// The rule behind it, by Qt platform: Wayland always composites; X11 when a compositing
// manager owns the screen's _NET_WM_CM_S<screen> selection (asked through `x11Owner`);
// offscreen and every other platform: no.
[[nodiscard]] bool translucentWindowsOn(const QString& platformName, const std::function<bool()>& x11Owner);

// Tests pin the answer; none: ask the platform.
class ScopedTranslucentWindows final {
 public:
  explicit ScopedTranslucentWindows(bool available);
  ~ScopedTranslucentWindows();
  ScopedTranslucentWindows(const ScopedTranslucentWindows&) = delete;
  ScopedTranslucentWindows& operator=(const ScopedTranslucentWindows&) = delete;

 private:
  std::optional<bool> previous_;
};

}  // namespace core::theme
