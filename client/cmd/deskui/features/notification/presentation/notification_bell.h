#pragma once

// The top bar's notification button with the unread count. Pressing it reloads the list and
// opens the notification centre. It also hosts the approval pop-ups: each new approval request
// of the active space opens the tool approval dialog, one at a time, in arrival order; an id
// opens by itself at most once while the bell lives. An approval closed without an answer keeps
// waiting: the badge counts it and the centre lists it with a button that opens it again. What
// waits belongs to the session and to the node agent that asked: a sign-out clears it, the
// dialog on screen included; on the node agent's return the dialog closes unanswered and only
// what the node agent announces again waits again.

#include "core/paging/paging_failure_text.h"
#include "core/state/consumer.h"
#include "features/notification/domain/approval_models.h"
#include "features/notification/presentation/notification_host.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

namespace core::router {
class Router;
}
namespace core::widgets {
class UnreadBadgeButton;
}

namespace features::notification {

class NotificationDialog;
class ToolApprovalDialog;

class NotificationBell final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit NotificationBell(QWidget* parent = nullptr);
  // router: where the notices' pages open; without one the host given later, or nothing.
  explicit NotificationBell(core::router::Router* router, QWidget* parent = nullptr);

  void setHost(NotificationHost host) { host_ = std::move(host); }

  [[nodiscard]] core::widgets::UnreadBadgeButton* button() const { return button_; }
  // The notification centre while it shows, else null.
  [[nodiscard]] QWidget* centre() const;
  // The approval dialog on screen, else null.
  [[nodiscard]] ToolApprovalDialog* approvalDialog() const;
  [[nodiscard]] int pendingApprovalCount() const { return static_cast<int>(pendingApprovals_.size()); }
  [[nodiscard]] const QList<ApprovalEvent>& waitingApprovals() const { return waitingApprovals_; }
  // Opens a waiting approval again (after the dialog on screen, if one is).
  void reopenApproval(const QString& approvalId);

 protected:
  void updateView() override;
  void attachedToScope() override;

 private:
  void openCentre();
  void onApprovalEvent(const ApprovalEvent& event);
  void showApprovalDialog(const ApprovalEvent& event);
  void approvalDialogClosed(const ApprovalEvent& event, bool answered);
  void showWaitingApprovals();
  // Signed out: every approval of the session leaves the bell, the one on screen included.
  void endSession();
  void nodeAgentReturned();

  core::widgets::UnreadBadgeButton* button_ = nullptr;
  NotificationHost host_;
  QPointer<NotificationDialog> centre_;
  QPointer<ToolApprovalDialog> approvalDialog_;
  QSet<QString> seenApprovalIds_;
  // Waiting before the node agent came back: they wait again only when it announces them again.
  QSet<QString> staleWaitingIds_;
  QList<ApprovalEvent> pendingApprovals_;
  QList<ApprovalEvent> waitingApprovals_;
  bool approvalDialogOpen_ = false;
  // The end of the approvals watch's row, until the watch is back.
  core::paging::WatchEndNotice endNotice_;
};

}  // namespace features::notification
