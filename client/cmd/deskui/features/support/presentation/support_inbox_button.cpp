/*
 * Shows the support button of the top bar and keeps its unread badge in step with the inbox
 * provider. Control runs in a circle: a trigger asks the provider's notifier to refresh, and
 * updateView reads the resulting state. The click is wired in the constructor, while the first
 * refresh, the timer and the session listener wait for attachedToScope, because they need the
 * scope's container.
 */
#include "features/support/presentation/support_inbox_button.h"

#include "core/async/event_loop.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/theme/spacing.h"
#include "core/widgets/unread_badge_button.h"
#include "core/services/session_scope.h"
#include "features/support/domain/support_inbox.h"
#include "features/support/presentation/support_labels.h"

#include <QHBoxLayout>

using core::theme::Insets;

namespace features::support {

SupportInboxButton::SupportInboxButton(core::async::Duration refreshInterval, core::router::Router* router,
                                       QWidget* parent)
    : ConsumerWidget(parent), interval_(refreshInterval), router_(router) {
  setObjectName(QStringLiteral("support_inbox_button"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(Insets::none);
  button_ = new core::widgets::UnreadBadgeButton(QStringLiteral("support_agent"), this);
  core::debug::applyDebugKey(button_, QStringLiteral("top_bar_support_inbox"));
  layout->addWidget(button_);
  connect(button_, &QToolButton::clicked, this, [this] {
    // Null when no router was given or when it has since been destroyed; the press then only
    // refreshes.
    if (router_) {
      router_->go(QStringLiteral("/settings/support"));
    }
    // One loop turn later, so the page that just opened has started its own work first.
    core::async::singleShot(core::async::Duration(0), this, [this] { refresh(); });
  });
}

void SupportInboxButton::attachedToScope() {
  core::async::afterFrame(this, [this] { refresh(); });
  QPointer<SupportInboxButton> self(this);
  // The callback holds a QPointer instead of this, so a tick that comes after the button is gone
  // does nothing.
  timer_ = core::async::clock().schedule(interval_, interval_, [self] {
    if (self) {
      if (auto* container = self->scope()) {
        (void)container->read(supportInboxProvider.notifier()).refreshOnSchedule();
      }
    }
  });
  // A new session counts its own cases; a sign-out has cleared the counts in the inbox itself.
  listen(core::services::sessionScopeProvider,
         [this](const std::optional<core::services::SessionScope>* previous,
                const std::optional<core::services::SessionScope>& next) {
           // Refreshes only for a session that is present and new: a sign-out has no next value,
           // and a repeat of the same session is ignored.
           if (next && (previous == nullptr || *previous != next)) refresh();
         });
}

void SupportInboxButton::refresh() {
  if (auto* container = scope()) {
    container->read(supportInboxProvider.notifier()).refresh();
  }
}

void SupportInboxButton::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  // The total spans both roles, so 60 reporter and 39 target cases give 99.
  const int unread = watch(supportInboxProvider).total();
  button_->setUnreadCount(unread);
  const QString tip = unread != 0 ? supportText(table, "support.inbox.open_unread", {{QStringLiteral("count"), QString::number(unread)}})
                                  : supportText(table, "support.inbox.open");
  button_->setToolTip(tip);
  button_->setAccessibleName(tip);
}

}  // namespace features::support
