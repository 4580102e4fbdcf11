#include "features/support/domain/support_inbox.h"

namespace features::support {

SupportInboxUnreadSource noSupportInboxUnread() {
  return []() -> QCoro::Task<int> { co_return 0; };
}

QCoro::Task<> SupportInboxNotifier::refresh() {
  auto alive = token();
  auto source = ref().read(supportInboxUnreadSourceProvider);
  int unread = 0;
  try {
    unread = co_await source();
  } catch (...) {
    co_return;
  }
  if (alive.isAlive()) {
    setState({.unreadCount = unread});
  }
}

}  // namespace features::support
