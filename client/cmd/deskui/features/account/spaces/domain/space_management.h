#pragma once

// The spaces the signed-in user belongs to, their members and invitations, and the machines the
// account is signed in on, as the node agent reports them.

#include "core/state/state.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

namespace features::space_management {

enum class SpaceRole { unspecified, owner, admin, member, viewer };

// "space_management.role." and owner, admin, member, viewer or unknown.
[[nodiscard]] QString spaceRoleKey(SpaceRole role);
// Owners and admins manage a space: invite, rename, change roles and remove members.
[[nodiscard]] bool isManagingRole(SpaceRole role);

inline constexpr char kPublicSpaceId[] = "public";

struct AccountQuota {
  int privateSpaceLimit = 0;
  int privateSpaceUsed = 0;
  int loginNodeLimit = 0;
  int loginNodeUsed = 0;
  friend bool operator==(const AccountQuota&, const AccountQuota&) = default;
};

struct SpaceSummary {
  QString spaceId;
  QString name;
  SpaceRole currentUserRole = SpaceRole::unspecified;
  int memberCount = 0;
  // 0: no limit.
  int memberLimit = 0;
  friend bool operator==(const SpaceSummary&, const SpaceSummary&) = default;

  [[nodiscard]] bool isPublic() const { return spaceId == QLatin1String(kPublicSpaceId); }
};

struct SpaceMember {
  QString userId;
  QString email;
  QString displayName;
  SpaceRole role = SpaceRole::unspecified;
  QString localRemark;
  friend bool operator==(const SpaceMember&, const SpaceMember&) = default;
};

struct LoginNode {
  QString nodeId;
  QString deviceName;
  QString clientVersion;
  bool active = false;
  bool current = false;
  friend bool operator==(const LoginNode&, const LoginNode&) = default;
};

struct SpaceOverview {
  AccountQuota quota;
  QList<SpaceSummary> spaces;
  QList<LoginNode> nodes;
  friend bool operator==(const SpaceOverview&, const SpaceOverview&) = default;
};

struct SpaceInvite {
  QString token;
  QString shareLink;
};

// What a space card's menu offers, in menu order.
enum class SpaceAction { invite, rename, leave, remove };
[[nodiscard]] QList<SpaceAction> spaceActions(const SpaceSummary& space);

// What a member tile's menu offers, in menu order. An owner is never offered a role change.
enum class MemberAction { remark, makeAdmin, makeMember, makeViewer, remove };
[[nodiscard]] QList<MemberAction> memberActions(const SpaceMember& member, bool mayManage);

// The remark, else the display name, else the e-mail, else the user id.
[[nodiscard]] QString memberName(const SpaceMember& member);
// The first character of the shown name in upper case; "?" when only the user id is known.
[[nodiscard]] QString memberInitial(const SpaceMember& member);

class SpaceManagementService {
 public:
  virtual ~SpaceManagementService() = default;
  virtual QCoro::Task<SpaceOverview> getOverview(QString currentNodeId) = 0;
  virtual QCoro::Task<void> createSpace(QString name) = 0;
  virtual QCoro::Task<void> renameSpace(QString spaceId, QString name) = 0;
  virtual QCoro::Task<void> deleteSpace(QString spaceId) = 0;
  virtual QCoro::Task<QList<SpaceMember>> listMembers(QString spaceId) = 0;
  virtual QCoro::Task<SpaceMember> updateMemberRole(QString spaceId, QString userId, SpaceRole role) = 0;
  virtual QCoro::Task<SpaceMember> setMemberRemark(QString spaceId, QString userId, QString remark) = 0;
  virtual QCoro::Task<void> removeMember(QString spaceId, QString userId) = 0;
  // Always single-use and valid for seven days.
  virtual QCoro::Task<SpaceInvite> createInvite(QString spaceId) = 0;
  virtual QCoro::Task<void> acceptInvite(QString token) = 0;
  virtual QCoro::Task<void> leaveSpace(QString spaceId) = 0;
  virtual QCoro::Task<void> unbindNode(QString nodeId) = 0;
};

// Fails every call until App wires in the agent's service.
[[nodiscard]] std::shared_ptr<SpaceManagementService> unavailableSpaceManagementService();

extern const core::state::Provider<std::shared_ptr<SpaceManagementService>> spaceManagementServiceProvider;

// The overview of the signed-in account, fetched again for every new signed-in status. The
// space-level changes go through it and finish only once the overview is fetched anew.
class SpaceOverviewNotifier final : public core::state::AsyncNotifier<SpaceOverview> {
 public:
  QCoro::Task<SpaceOverview> build() override;
  // Shows loading, then the new overview or its error; never throws.
  QCoro::Task<void> refresh();
  // Each throws its failure without refreshing, so the overview shown stays.
  QCoro::Task<void> createSpace(QString name);
  QCoro::Task<void> renameSpace(QString spaceId, QString name);
  QCoro::Task<void> deleteSpace(QString spaceId);
  QCoro::Task<void> leaveSpace(QString spaceId);
  QCoro::Task<void> acceptInvite(QString token);
  QCoro::Task<void> unbindNode(QString nodeId);

 private:
  QCoro::Task<SpaceOverview> fetch();
};

extern const core::state::AsyncNotifierProvider<SpaceOverviewNotifier> spaceOverviewProvider;

}  // namespace features::space_management
