#pragma once

// What the chat session state reads of the app around it: the active space and the connection to
// the node agent. The data library binds them to the connection core; tests override them.

#include "core/state/state.h"

#include <QString>

namespace features::agent {

struct ChatActiveSpace final {
  QString spaceId;     // empty without a profile scope or an active space
  qint64 revision = 0;  // 0 when there is none

  bool operator==(const ChatActiveSpace&) const = default;
};

// Defined by the chat session data library: they watch the connection core's providers.
[[nodiscard]] ChatActiveSpace watchChatActiveSpace(core::state::Ref& ref);
// Connected to a node agent process that said whose account it holds: false while a return waits
// for a new process's account status, so that nothing of the session is asked of it before, and
// true again once that return is told. Each change from false to true is a return of the node agent.
[[nodiscard]] bool watchNodeAgentConnected(core::state::Ref& ref);

extern const core::state::Provider<ChatActiveSpace> chatActiveSpaceProvider;
extern const core::state::Provider<bool> chatNodeAgentConnectedProvider;

}  // namespace features::agent
