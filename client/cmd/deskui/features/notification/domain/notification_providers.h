#pragma once

// What the bell shows of the notification centre. The centre itself is not built yet: the
// unread count starts at 0 and the list is empty until it is wired in.

#include "core/state/state.h"

namespace features::notification {

inline const core::state::StateProvider<int> notificationUnreadCountProvider(
    [](core::state::Ref&) { return 0; }, {.name = "notificationUnreadCountProvider"});

}  // namespace features::notification
