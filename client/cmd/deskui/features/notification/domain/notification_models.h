#pragma once

// The notices as the client keeps them. Enum values carry the node agent's numbers, an unknown
// number kept as sent: the rules tell an unknown value from the unspecified one, and the type
// filter goes back to the node agent as its number.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <variant>

namespace features::notification {

enum class NotificationType : int {
  unspecified = 0,
  system = 1,
  review = 2,
  announcement = 3,
  update = 4,
  link = 5,
  approval = 6,
  violation = 7,
  pointsReward = 8,
  benefitExpiring = 9,
  benefitExpired = 10,
  benefitChanged = 11,
  certExpiry = 12,
  certExpired = 13,
};

enum class NotificationLevel : int { unspecified = 0, info = 1, warning = 2, error = 3 };

enum class NotificationAction : int {
  unspecified = 0,
  none = 1,
  openUrl = 2,
  openRoute = 3,
  openClassifierReview = 4,
  openServerDetail = 5,
  respondApproval = 6,
};

struct ReviewNotificationPayload {
  QString reviewId;
  bool operator==(const ReviewNotificationPayload&) const = default;
};
struct ViolationNotificationPayload {
  QString violationId;
  bool operator==(const ViolationNotificationPayload&) const = default;
};
struct PointsRewardNotificationPayload {
  qint64 points = 0;
  bool operator==(const PointsRewardNotificationPayload&) const = default;
};
struct BenefitNotificationPayload {
  QString benefitName;
  bool operator==(const BenefitNotificationPayload&) const = default;
};
struct ApprovalNotificationPayload {
  QString approvalId;
  bool operator==(const ApprovalNotificationPayload&) const = default;
};
struct ServerNotificationPayload {
  QString serverNotificationId;
  bool operator==(const ServerNotificationPayload&) const = default;
};

// At most one payload; none when the notice carries none.
using NotificationPayload =
    std::variant<std::monostate, ReviewNotificationPayload, ViolationNotificationPayload,
                 PointsRewardNotificationPayload, BenefitNotificationPayload, ApprovalNotificationPayload,
                 ServerNotificationPayload>;

struct Notification {
  QString notificationId;
  NotificationType type = NotificationType::unspecified;
  NotificationLevel level = NotificationLevel::unspecified;
  QString title;
  QString content;
  QString url;
  bool isRead = false;
  // UTC; none when the node agent sent no time.
  std::optional<QDateTime> createdAt;
  QString source;
  QMap<QString, QString> metadata;
  NotificationAction action = NotificationAction::unspecified;
  QString route;
  NotificationPayload payload;

  // Equal notices show the same; a tile is given a notice again only when it differs.
  bool operator==(const Notification&) const = default;
};

// One page of the list as the node agent answered it; a page or size of 0 means the one asked for.
struct NotificationPage {
  QList<Notification> notifications;
  int totalCount = 0;
  int unreadCount = 0;
  int page = 0;
  int pageSize = 0;
  bool hasMore = false;
};

// The node agent's answer to a mark-read or a delete: whether it did it, and how many notices
// changed (0: it took nothing, whatever success says).
struct NotificationChangeAnswer {
  bool success = false;
  int affectedCount = 0;
};

}  // namespace features::notification
