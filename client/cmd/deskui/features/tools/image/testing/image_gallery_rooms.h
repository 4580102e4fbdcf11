#pragma once

// The rooms the image galleries render pages at: those the shell leaves a page.

#include "testing/render_gallery.h"

#include <QSize>

namespace itt {

using deskui_testing::ShellRoom;
inline constexpr const auto& kShellRooms = deskui_testing::kShellRooms;
inline constexpr QSize kWideRoom = kShellRooms[0].page;
inline constexpr QSize kSmallRoom = kShellRooms[1].page;

}  // namespace itt
