#include "features/notification/presentation/notification_bell.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/router/router.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/unread_badge_button.h"
#include "features/notification/domain/notification_providers.h"
#include "features/notification/presentation/notification_dialog.h"
#include "features/notification/presentation/tool_approval_dialog.h"

#include <QDesktopServices>
#include <QHBoxLayout>

namespace features::notification {

NotificationBell::NotificationBell(QWidget* parent) : NotificationBell(nullptr, parent) {}

NotificationBell::NotificationBell(core::router::Router* router, QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("notification_bell"));
  QPointer<core::router::Router> routerGuard(router);
  host_.go = [routerGuard](const QString& location) {
    if (routerGuard) {
      routerGuard->go(location);
    }
  };
  host_.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  button_ = new core::widgets::UnreadBadgeButton(QStringLiteral("mail_outline"), this);
  core::debug::applyDebugKey(button_, QStringLiteral("top_bar_notifications"));
  layout->addWidget(button_);
  connect(button_, &QToolButton::clicked, this, [this] { openCentre(); });
}

ToolApprovalDialog* NotificationBell::approvalDialog() const { return approvalDialog_.data(); }

QWidget* NotificationBell::centre() const {
  return centre_ != nullptr && centre_->isVisible() ? static_cast<QWidget*>(centre_.data()) : nullptr;
}

void NotificationBell::attachedToScope() {
  listen(approvalEventProvider, [this](const core::state::AsyncValue<pb::ApprovalEvent>& next) {
    // Loading and failures of the watch are not the user's business: it reconnects by itself.
    if (next.isLoading() || next.hasError() || !next.hasValue()) {
      return;
    }
    onApprovalEvent(next.requireValue());
  });
}

void NotificationBell::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const int unread = watch(unreadCountProvider);
  button_->setUnreadCount(unread);
  const QString tip =
      unread > 0 ? core::i18n::tr(table, QStringLiteral("notification.open_with_unread"),
                                  QStringLiteral("Notifications, {count} unread"),
                                  {{QStringLiteral("count"), core::widgets::unreadBadgeText(unread)}})
                 : core::i18n::tr(table, QStringLiteral("notification.open"), QStringLiteral("Notifications"));
  core::widgets::setPlainToolTip(button_, tip);
  button_->setAccessibleName(tip);
  button_->setAccessibleDescription(
      unread > 0 ? core::i18n::tr(table, QStringLiteral("notification.unread_badge_label"),
                                  QStringLiteral("{count} unread notifications"),
                                  {{QStringLiteral("count"), core::widgets::unreadBadgeText(unread)}})
                 : QString());
}

void NotificationBell::openCentre() {
  if (scope() == nullptr) {
    return;
  }
  // Not awaited: the centre opens at once and shows the reload as it lands.
  read(notificationListProvider.notifier()).refresh();
  if (centre_ != nullptr) {
    centre_->raise();
    return;
  }
  auto* dialog = new NotificationDialog(this, host_);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  centre_ = dialog;
  dialog->open();
}

void NotificationBell::onApprovalEvent(const pb::ApprovalEvent& event) {
  const QString id = QString::fromStdString(event.approval_id());
  if (id.isEmpty() || seenApprovalIds_.contains(id)) {
    return;
  }
  seenApprovalIds_.insert(id);
  if (approvalDialogOpen_) {
    pendingApprovals_.append(event);
    return;
  }
  showApprovalDialog(event);
}

void NotificationBell::showApprovalDialog(const pb::ApprovalEvent& event) {
  approvalDialogOpen_ = true;
  auto* dialog = new ToolApprovalDialog(this, event);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  approvalDialog_ = dialog;
  QPointer<NotificationBell> self(this);
  connect(dialog, &QDialog::finished, this, [self] {
    if (!self) {
      return;
    }
    self->approvalDialogOpen_ = false;
    self->approvalDialog_ = nullptr;
    if (!self->pendingApprovals_.isEmpty()) {
      const auto next = self->pendingApprovals_.takeFirst();
      self->showApprovalDialog(next);
    }
  });
  dialog->open();
}

}  // namespace features::notification
