#include "core/theme/reduced_motion.h"

namespace core::theme {

ReducedMotion& ReducedMotion::instance() {
  // Never destroyed: widgets read it while the application tears down.
  static auto* flag = new ReducedMotion();
  return *flag;
}

void ReducedMotion::set(bool reduced) {
  if (reduced == on_) {
    return;
  }
  on_ = reduced;
  emit changed(on_);
}

}  // namespace core::theme
