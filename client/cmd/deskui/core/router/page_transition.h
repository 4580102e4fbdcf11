#pragma once

#include <optional>

class QWidget;

namespace core::router {

enum class TransitionKind { none, fade, slide };

// How a route's page enters (forward) and leaves when popped (reverse).
struct PageTransition {
  TransitionKind kind = TransitionKind::fade;
  int forwardMs = 150;
  int reverseMs = 300;

  [[nodiscard]] static PageTransition none() { return {TransitionKind::none, 0, 0}; }
  [[nodiscard]] static PageTransition fade(int forwardMs = 150, int reverseMs = 300) {
    return {TransitionKind::fade, forwardMs, reverseMs};
  }
  [[nodiscard]] static PageTransition slide(int forwardMs = 250, int reverseMs = 250) {
    return {TransitionKind::slide, forwardMs, reverseMs};
  }
};

// True when reduced motion is asked for; transitions are then instant. Reads the client's
// one reduced-motion flag (core/theme/reduced_motion.h); the override sets that same flag
// (unset means motion).
[[nodiscard]] bool reducedMotion();
void setReducedMotionOverride(std::optional<bool> reduced);

namespace detail {
// Play the entering animation of a page that is already shown.
void playEnter(QWidget* page, const PageTransition& transition);
// Play the leaving animation and delete the page afterwards (at once without motion).
void playLeaveAndDelete(QWidget* page, const PageTransition& transition);
}  // namespace detail

}  // namespace core::router
