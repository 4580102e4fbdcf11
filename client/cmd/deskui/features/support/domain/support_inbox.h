#pragma once

// The support inbox's unread count for the top bar. The support cases service is not wired in
// yet: the default source answers 0 unread.

#include "core/state/state.h"

#include <QCoroTask>

#include <functional>

namespace features::support {

using SupportInboxUnreadSource = std::function<QCoro::Task<int>()>;

[[nodiscard]] SupportInboxUnreadSource noSupportInboxUnread();

inline const core::state::Provider<SupportInboxUnreadSource> supportInboxUnreadSourceProvider(
    [](core::state::Ref&) { return noSupportInboxUnread(); }, {.name = "supportInboxUnreadSourceProvider"});

struct SupportInboxState final {
  int unreadCount = 0;
  bool operator==(const SupportInboxState&) const = default;
};

class SupportInboxNotifier final : public core::state::Notifier<SupportInboxState> {
 public:
  SupportInboxState build() override { return {}; }
  // Reads the unread count again; a failed read keeps the shown count.
  QCoro::Task<> refresh();
  void clear() { setState({}); }
};

inline const core::state::NotifierProvider<SupportInboxNotifier> supportInboxProvider({.name = "supportInboxProvider"});

}  // namespace features::support
