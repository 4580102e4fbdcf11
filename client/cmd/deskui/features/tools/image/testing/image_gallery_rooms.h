#pragma once

// The room a tool page has inside the shell, which the image galleries render pages at: a
// 1280 × 850 and the smallest, 1000 × 660 window, less the 240-wide sidebar and its 16-wide
// handle, and less the menu bar (19), the shell's top bar (64) and its status bar (32).

#include <QSize>

namespace itt {

struct ShellRoom final {
  const char* name;
  QSize page;
};

inline constexpr ShellRoom kShellRooms[] = {{"window1280", {1024, 735}}, {"window1000", {744, 545}}};
inline constexpr QSize kWideRoom = kShellRooms[0].page;
inline constexpr QSize kSmallRoom = kShellRooms[1].page;

}  // namespace itt
