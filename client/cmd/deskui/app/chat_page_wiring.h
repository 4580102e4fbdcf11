#pragma once

namespace app {

// Puts the real task sidebar behind the chat page's sidebar factory; once per process.
void installChatPageParts();

}  // namespace app
