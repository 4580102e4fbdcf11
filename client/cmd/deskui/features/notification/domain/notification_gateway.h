#pragma once

// How the notification state holders reach the node agent's notification service. Unary calls
// throw: the connector's state error without a channel, the public failure of a transport error.
// A false `success` or a set `error` of a response is an answer, not a failure.

#include "core/async/stream.h"
#include "core/state/state.h"
#include "features/notification/domain/approval_models.h"
#include "features/notification/domain/notification_models.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace features::notification {

class NotificationGateway {
 public:
  virtual ~NotificationGateway() = default;

  virtual QCoro::Task<NotificationPage> listNotifications(int page, int pageSize, NotificationType typeFilter,
                                                          bool unreadOnly) = 0;
  // None when the node agent knows no such notice.
  virtual QCoro::Task<std::optional<Notification>> getNotificationDetail(QString notificationId) = 0;
  virtual QCoro::Task<NotificationChangeAnswer> markAsRead(QStringList notificationIds) = 0;
  virtual QCoro::Task<NotificationChangeAnswer> deleteNotifications(QStringList notificationIds) = 0;
  // Sent only while `nodeAgent` (the approval's) is the node agent App follows; otherwise raises
  // core::connection::NodeAgentGone and sends nothing.
  virtual QCoro::Task<bool> respondToApproval(QString approvalId, bool approved, bool remember, QString spaceId,
                                              std::optional<std::uint64_t> nodeAgent) = 0;

  // One shared call serves every listener; it runs while somebody listens and is opened again
  // 5 s after each failure or end, and at once when the node agent returns while it waits to.
  // Failures reach the listeners as errors. Each event is the whole current count, never a
  // difference.
  [[nodiscard]] virtual core::async::Stream<int> watchUnreadCount() = 0;
  // Reopens the unread-count call when somebody listens; otherwise does nothing.
  virtual void refreshUnreadCountWatch() = 0;
  // The pending approvals of one space ("public" for an empty or blank id). Another space
  // replaces the running call; whatever the old call still reports is dropped.
  [[nodiscard]] virtual core::async::Stream<ApprovalEvent> watchApprovals(QString spaceId) = 0;
  // Reopens the approvals call, a new row of reopens, when somebody listens; otherwise does nothing.
  virtual void refreshApprovalWatch() = 0;
};

// The node agent's notification service on the scope's connector (defined by the data layer);
// tests override it.
extern const core::state::Provider<std::shared_ptr<NotificationGateway>> notificationGatewayProvider;

}  // namespace features::notification
