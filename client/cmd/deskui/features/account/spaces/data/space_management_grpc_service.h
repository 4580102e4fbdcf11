#pragma once

// The node agent's space management facade. A response counts only when it carries no error and
// reports success; each call takes the connector's channel of the moment, so a rebuilt channel is
// followed.

#include "core/services/base_grpc_service.h"
#include "features/account/spaces/domain/space_management.h"

namespace features::space_management {

class SpaceManagementGrpcService final : public core::services::BaseGrpcService, public SpaceManagementService {
 public:
  explicit SpaceManagementGrpcService(core::connection::NodeAgentConnector& connector);

  QCoro::Task<SpaceOverview> getOverview(QString currentNodeId) override;
  QCoro::Task<void> createSpace(QString name) override;
  QCoro::Task<void> renameSpace(QString spaceId, QString name) override;
  QCoro::Task<void> deleteSpace(QString spaceId) override;
  QCoro::Task<QList<SpaceMember>> listMembers(QString spaceId) override;
  QCoro::Task<SpaceMember> updateMemberRole(QString spaceId, QString userId, SpaceRole role) override;
  QCoro::Task<SpaceMember> setMemberRemark(QString spaceId, QString userId, QString remark) override;
  QCoro::Task<void> removeMember(QString spaceId, QString userId) override;
  QCoro::Task<SpaceInvite> createInvite(QString spaceId) override;
  QCoro::Task<void> acceptInvite(QString token) override;
  QCoro::Task<void> leaveSpace(QString spaceId) override;
  QCoro::Task<void> unbindNode(QString nodeId) override;

 private:
  template <class Req, class Resp>
  QCoro::Task<Resp> call(const char* path, Req request);
};

}  // namespace features::space_management
