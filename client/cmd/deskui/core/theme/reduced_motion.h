#pragma once

// The user's reduced-motion choice, one flag for the whole client: theme cross-fades, widget
// animations and page transitions all read it. Qt 6.4 offers no reduced-motion query on Linux
// (its UI-effects hint is off on most desktops and would switch every animation off), so
// start-up keeps it in step with what the desktop says (followDesktopAppearance in
// desktop_settings_portal.h). Off until set.
//
// Kept in a library of its own (deskui_core_motion, Qt Core only) so that low areas such as
// the router can read it without the theme's dependencies.

#include <QObject>

namespace core::theme {

class ReducedMotion final : public QObject {
  Q_OBJECT

 public:
  static ReducedMotion& instance();

  [[nodiscard]] bool isOn() const { return on_; }
  // Emits changed only when the value changes.
  void set(bool reduced);

 signals:
  void changed(bool reduced);

 private:
  ReducedMotion() = default;
  bool on_ = false;
};

// Shortcuts on the one instance.
[[nodiscard]] inline bool reducedMotion() { return ReducedMotion::instance().isOn(); }
inline void setReducedMotion(bool reduced) { ReducedMotion::instance().set(reduced); }

}  // namespace core::theme
