#pragma once

// "After the first frame": work that start-up does not need before the window is on screen runs
// one loop turn after the window's first expose, when that frame has been painted.

#include "core/async/clock.h"

#include <functional>

class QWidget;

namespace core::startup {

// Runs fn once, one turn after the window's first expose (the window is created here when it
// has no native window yet), or after fallback when no expose comes (a platform that never shows
// it), so that deferred start-up work always runs. Nothing runs once the window is gone.
void afterFirstFrame(QWidget* window, std::function<void()> fn, async::Duration fallback = async::Duration(1000));

}  // namespace core::startup
