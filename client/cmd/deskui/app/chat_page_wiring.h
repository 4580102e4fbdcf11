#pragma once

#include "features/agent/workbench/presentation/chat_page_parts.h"

namespace app {

// The chat page's parts in the program: the app's toolbar (with its menus and the settings route),
// the thread breadcrumb, the real task sidebar and the session files panel.
[[nodiscard]] features::agent::ChatPageParts chatPageParts();

}  // namespace app
