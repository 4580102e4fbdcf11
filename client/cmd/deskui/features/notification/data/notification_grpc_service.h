#pragma once

// The node agent's notification service for the whole process: four unary calls and the answer
// to an approval (30 s each), and the two shared watches (no deadline). Each call takes the
// connector's current channel when it starts, so the wrapper follows a replaced channel.

#include "core/connection/rpc_method.h"
#include "core/services/base_grpc_service.h"
#include "features/notification/data/shared_watch.h"
#include "features/notification/domain/notification_gateway.h"

#include "core/log/log.h"

#include <memory>
#include <optional>

namespace features::notification {

inline constexpr char kPublicSpaceId[] = "public";

class NotificationGrpcService final : public core::services::BaseGrpcService, public NotificationGateway {
 public:
  explicit NotificationGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static NotificationGrpcService& instance();

  QCoro::Task<NotificationPage> listNotifications(int page, int pageSize, NotificationType typeFilter,
                                                  bool unreadOnly) override;
  QCoro::Task<std::optional<Notification>> getNotificationDetail(QString notificationId) override;
  QCoro::Task<NotificationChangeAnswer> markAsRead(QStringList notificationIds) override;
  QCoro::Task<NotificationChangeAnswer> deleteNotifications(QStringList notificationIds) override;
  QCoro::Task<bool> respondToApproval(QString approvalId, bool approved, bool remember, QString spaceId,
                                      std::optional<std::uint64_t> nodeAgent) override;

  [[nodiscard]] core::async::Stream<int> watchUnreadCount() override;
  void refreshUnreadCountWatch() override;
  [[nodiscard]] core::async::Stream<ApprovalEvent> watchApprovals(QString spaceId) override;
  void refreshApprovalWatch() override;

  // The space a watchApprovals() call asks for.
  [[nodiscard]] static QString approvalSpaceFor(const QString& spaceId);
  // None until the first watch of its kind.
  [[nodiscard]] const SharedWatch<ApprovalEvent>* approvalWatch() const { return approvals_.get(); }
  [[nodiscard]] const SharedWatch<int>* unreadWatch() const { return unread_.get(); }

 private:
  template <class Req, class Resp>
  QCoro::Task<Resp> call(core::connection::UnaryMethod<Req, Resp> method, const char* operation, Req request) const;

  core::log::TaggedLogger logger_;
  std::unique_ptr<SharedWatch<int>> unread_;
  std::unique_ptr<SharedWatch<ApprovalEvent>> approvals_;
};

}  // namespace features::notification
