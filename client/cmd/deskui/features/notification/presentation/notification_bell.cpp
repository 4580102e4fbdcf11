#include "features/notification/presentation/notification_bell.h"

#include "core/connection/connection_providers.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/paging/reopen_policy.h"
#include "core/router/router.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/unread_badge_button.h"
#include "features/notification/domain/notification_providers.h"
#include "features/notification/presentation/notification_dialog.h"
#include "features/notification/presentation/tool_approval_dialog.h"

#include <QDesktopServices>
#include <QHBoxLayout>

#include <algorithm>

using core::theme::Insets;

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
  layout->setContentsMargins(Insets::none);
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
  listen(approvalEventProvider, [this](const core::state::AsyncValue<ApprovalEvent>& next) {
    // Loading and failures of the watch are not the user's business while it reconnects by
    // itself; the end of a row of reopens is, since approvals arrive late from then on.
    if (next.hasError() && !next.isLoading()) {
      const auto error = next.error()->exception;
      try {
        std::rethrow_exception(error);
      } catch (const core::paging::ReopenFailure&) {
        QPointer<NotificationBell> self(this);
        endNotice_.tell(read(core::feedback::appFeedbackProvider.notifier()), read(core::i18n::effectiveI18nProvider),
                        error, [self] {
                          if (self && self->scope() != nullptr) {
                            self->read(notificationGatewayProvider)->refreshApprovalWatch();
                          }
                        });
      } catch (...) {
      }
      return;
    }
    if (next.isLoading() || !next.hasValue()) {
      return;
    }
    endNotice_.withdraw(read(core::feedback::appFeedbackProvider.notifier()));
    onApprovalEvent(next.requireValue());
  });
  listen(notificationStreamsEnabledProvider, [this](const bool& signedIn) {
    if (!signedIn) {
      endSession();
    }
  });
  listen(core::connection::nodeAgentReturnsProvider, [this](const std::uint64_t&) { nodeAgentReturned(); });
  // The node agent that asked is gone (its process ended, another took its place): what it asked
  // leaves at that moment, not when another answers.
  listen(core::connection::nodeAgentInstanceProvider, [this](const std::uint64_t* previous, const std::uint64_t& next) {
    if (previous != nullptr && *previous != 0 && *previous != next) nodeAgentReturned();
  });
}

void NotificationBell::endSession() {
  pendingApprovals_.clear();
  waitingApprovals_.clear();
  staleWaitingIds_.clear();
  seenApprovalIds_.clear();
  showWaitingApprovals();
  // Closed unanswered, it is no longer kept: its id left the session with the rest.
  if (approvalDialog_ != nullptr) {
    approvalDialog_->done(QDialog::Rejected);
  }
}

void NotificationBell::nodeAgentReturned() {
  // What the node agent asked leaves with it. The one that answers next announces every approval
  // it still waits for on its watch: those waiting here, and the one on screen, wait again when
  // it does, without popping up a second time; nothing it does not ask for stays, and nothing is
  // answered to it that it never asked.
  for (const auto& event : waitingApprovals_) {
    staleWaitingIds_.insert(event.approvalId);
  }
  waitingApprovals_.clear();
  pendingApprovals_.clear();
  seenApprovalIds_.clear();
  if (approvalDialog_ != nullptr) {
    staleWaitingIds_.insert(approvalDialog_->event().approvalId);
    // Closed unanswered, and no longer seen: it is not kept as waiting.
    approvalDialog_->done(QDialog::Rejected);
  }
  showWaitingApprovals();
  endNotice_.withdraw(read(core::feedback::appFeedbackProvider.notifier()));
  if (centre_ != nullptr) {
    // The open centre shows the list of the node agent that answers now.
    read(notificationListProvider.notifier()).refresh();
  }
}

void NotificationBell::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const int unread = watch(unreadCountProvider);
  const int waiting = static_cast<int>(waitingApprovals_.size());
  button_->setUnreadCount(unread + waiting);
  QString tip =
      unread > 0 ? core::i18n::tr(table, QStringLiteral("notification.open_with_unread"),
                                  QStringLiteral("Notifications, {count} unread"),
                                  {{QStringLiteral("count"), core::widgets::unreadBadgeText(unread)}})
                 : core::i18n::tr(table, QStringLiteral("notification.open"), QStringLiteral("Notifications"));
  if (waiting > 0) {
    tip += QStringLiteral("\n") + core::i18n::tr(table, QStringLiteral("notification.approval_waiting.count"),
                                                 QStringLiteral("{count} approvals waiting for your answer"),
                                                 {{QStringLiteral("count"), waiting}});
  }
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
  showWaitingApprovals();
  dialog->open();
}

void NotificationBell::showWaitingApprovals() {
  scheduleUpdate();
  if (centre_ == nullptr) {
    return;
  }
  QPointer<NotificationBell> self(this);
  centre_->view()->setWaitingApprovals(waitingApprovals_, [self](const QString& id) {
    if (self) {
      self->reopenApproval(id);
    }
  });
}

void NotificationBell::reopenApproval(const QString& approvalId) {
  const auto found = std::find_if(waitingApprovals_.begin(), waitingApprovals_.end(), [&](const ApprovalEvent& e) {
    return e.approvalId == approvalId;
  });
  if (found == waitingApprovals_.end()) {
    return;
  }
  const ApprovalEvent event = *found;
  waitingApprovals_.erase(found);
  showWaitingApprovals();
  if (approvalDialogOpen_) {
    pendingApprovals_.prepend(event);
    return;
  }
  showApprovalDialog(event);
}

void NotificationBell::approvalDialogClosed(const ApprovalEvent& event, bool answered) {
  approvalDialogOpen_ = false;
  approvalDialog_ = nullptr;
  // Closed without an answer the run still waits for one: keep it where the user finds it, while
  // it belongs to this session.
  if (!answered && !event.approvalId.isEmpty() && seenApprovalIds_.contains(event.approvalId)) {
    waitingApprovals_.append(event);
    showWaitingApprovals();
  }
  if (!pendingApprovals_.isEmpty()) {
    const auto next = pendingApprovals_.takeFirst();
    showApprovalDialog(next);
  }
}

void NotificationBell::onApprovalEvent(const ApprovalEvent& event) {
  const QString id = event.approvalId;
  if (id.isEmpty() || seenApprovalIds_.contains(id)) {
    return;
  }
  seenApprovalIds_.insert(id);
  if (staleWaitingIds_.remove(id)) {
    waitingApprovals_.append(event);
    showWaitingApprovals();
    return;
  }
  if (approvalDialogOpen_) {
    pendingApprovals_.append(event);
    return;
  }
  showApprovalDialog(event);
}

void NotificationBell::showApprovalDialog(const ApprovalEvent& event) {
  approvalDialogOpen_ = true;
  auto* dialog = new ToolApprovalDialog(this, event);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  approvalDialog_ = dialog;
  QPointer<NotificationBell> self(this);
  connect(dialog, &QDialog::finished, this, [self, event](int result) {
    if (self) {
      self->approvalDialogClosed(event, result == QDialog::Accepted);
    }
  });
  dialog->open();
}

}  // namespace features::notification
