#pragma once

// The notification service's messages to and from the client's models, one mapping per call.
// Enum numbers pass as sent, unknown ones included; a missing message reads as none.

#include "features/notification/domain/approval_models.h"
#include "features/notification/domain/notification_models.h"

#include <QString>
#include <QStringList>

#include <optional>

#include "vantrel/facade/notification/notification.pb.h"

namespace features::notification::wire {

namespace pb = ::vantrel::facade::notification;

[[nodiscard]] pb::ListNotificationsRequest listRequest(int page, int pageSize, NotificationType typeFilter,
                                                       bool unreadOnly);
[[nodiscard]] NotificationPage pageOf(const pb::ListNotificationsResponse& response);

[[nodiscard]] pb::GetNotificationDetailRequest detailRequest(const QString& notificationId);
// None unless found; found without a notice reads as an empty notice.
[[nodiscard]] std::optional<Notification> detailOf(const pb::GetNotificationDetailResponse& response);

[[nodiscard]] pb::MarkAsReadRequest markAsReadRequest(const QStringList& notificationIds);
[[nodiscard]] pb::DeleteNotificationsRequest deleteRequest(const QStringList& notificationIds);
[[nodiscard]] pb::RespondToApprovalRequest respondRequest(const QString& approvalId, bool approved, bool remember,
                                                          const QString& spaceId);

[[nodiscard]] int unreadCountOf(const pb::UnreadCountEvent& event);

[[nodiscard]] pb::WatchApprovalsRequest approvalsRequest(const QString& spaceId);
[[nodiscard]] ApprovalEvent approvalEventOf(const pb::ApprovalEvent& event);

[[nodiscard]] Notification notificationOf(const pb::Notification& notification);

}  // namespace features::notification::wire
