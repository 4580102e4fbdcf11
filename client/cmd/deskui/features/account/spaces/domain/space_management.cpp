/*
 * Holds the rules for what a space or member menu offers and how a member is named, and the
 * notifier that keeps the account's overview. The rules are pure functions of a role and a few
 * fields. The notifier loads through whatever service spaceManagementServiceProvider yields, which
 * without an override is one that fails every call. Each change awaits the service first and then
 * refresh(), so a caller that resumes normally finds the overview already fetched anew, unless the
 * notifier was gone by then.
 */
#include "features/account/spaces/domain/space_management.h"

#include "features/account/auth/domain/auth_status_provider.h"

#include <QTextBoundaryFinder>

#include <stdexcept>

namespace features::space_management {

namespace {

// The co_return after fail() is never reached, but it makes each override a coroutine. The
// exception therefore lands in the task and is thrown where the caller awaits it, as with a real
// service, instead of escaping from the call itself.
class UnavailableService final : public SpaceManagementService {
 public:
  [[noreturn]] static void fail() { throw std::runtime_error("space management is not available"); }
  QCoro::Task<SpaceOverview> getOverview(QString) override {
    fail();
    co_return SpaceOverview{};
  }
  QCoro::Task<void> createSpace(QString) override {
    fail();
    co_return;
  }
  QCoro::Task<void> renameSpace(QString, QString) override {
    fail();
    co_return;
  }
  QCoro::Task<void> deleteSpace(QString) override {
    fail();
    co_return;
  }
  QCoro::Task<QList<SpaceMember>> listMembers(QString) override {
    fail();
    co_return QList<SpaceMember>{};
  }
  QCoro::Task<SpaceMember> updateMemberRole(QString, QString, SpaceRole) override {
    fail();
    co_return SpaceMember{};
  }
  QCoro::Task<SpaceMember> setMemberRemark(QString, QString, QString) override {
    fail();
    co_return SpaceMember{};
  }
  QCoro::Task<void> removeMember(QString, QString) override {
    fail();
    co_return;
  }
  QCoro::Task<SpaceInvite> createInvite(QString) override {
    fail();
    co_return SpaceInvite{};
  }
  QCoro::Task<void> acceptInvite(QString) override {
    fail();
    co_return;
  }
  QCoro::Task<void> leaveSpace(QString) override {
    fail();
    co_return;
  }
  QCoro::Task<void> unbindNode(QString) override {
    fail();
    co_return;
  }
};

}  // namespace

// An unspecified role, or a value outside the enum, keeps "unknown", so the result is always a
// complete translation key.
QString spaceRoleKey(SpaceRole role) {
  const char* word = "unknown";
  switch (role) {
    case SpaceRole::owner:
      word = "owner";
      break;
    case SpaceRole::admin:
      word = "admin";
      break;
    case SpaceRole::member:
      word = "member";
      break;
    case SpaceRole::viewer:
      word = "viewer";
      break;
    case SpaceRole::unspecified:
      break;
  }
  return QStringLiteral("space_management.role.") + QString::fromLatin1(word);
}

bool isManagingRole(SpaceRole role) { return role == SpaceRole::owner || role == SpaceRole::admin; }

// The order of the checks is the menu order. An admin of a private space gets invite, rename,
// leave; its owner gets invite, rename, remove, since an owner cannot leave. In the public space
// only a managing role gets anything, and that is invite alone.
QList<SpaceAction> spaceActions(const SpaceSummary& space) {
  const bool managing = isManagingRole(space.currentUserRole);
  const bool owner = space.currentUserRole == SpaceRole::owner;
  QList<SpaceAction> actions;
  if (managing) {
    actions << SpaceAction::invite;
  }
  if (managing && !space.isPublic()) {
    actions << SpaceAction::rename;
  }
  // Tests for "not owner" rather than for known roles, so someone whose role is unspecified can
  // still leave.
  if (!owner && !space.isPublic()) {
    actions << SpaceAction::leave;
  }
  if (owner && !space.isPublic()) {
    actions << SpaceAction::remove;
  }
  return actions;
}

// The remark is offered whatever the rights. The role entries are not filtered by the present
// role: an admin is still offered makeAdmin.
QList<MemberAction> memberActions(const SpaceMember& member, bool mayManage) {
  QList<MemberAction> actions{MemberAction::remark};
  if (mayManage && member.role != SpaceRole::owner) {
    actions << MemberAction::makeAdmin << MemberAction::makeMember << MemberAction::makeViewer << MemberAction::remove;
  }
  return actions;
}

QString memberName(const SpaceMember& member) {
  // Pointers keep the candidates from being copied; the first one with text wins.
  for (const QString* text : {&member.localRemark, &member.displayName, &member.email}) {
    if (!text->isEmpty()) {
      return *text;
    }
  }
  return member.userId;
}

QString memberInitial(const SpaceMember& member) {
  // Looks at the fields, not at memberName(), which would fall back to the user id: "u-7" has to
  // give "?" and not "U".
  if (member.localRemark.isEmpty() && member.displayName.isEmpty() && member.email.isEmpty()) {
    return QStringLiteral("?");
  }
  const QString name = memberName(member);
  // One user-perceived character, so a surrogate pair or a combining mark stays whole.
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
  // The boundary counts UTF-16 units: for "😀 Ann" it is 2, so left(2) keeps the whole emoji.
  // Without a boundary toNextBoundary() gives -1, and one unit is taken instead.
  const qsizetype end = graphemes.toNextBoundary();
  return name.left(end > 0 ? end : 1).toUpper();
}

std::shared_ptr<SpaceManagementService> unavailableSpaceManagementService() {
  // One instance serves every caller; it has no state to share.
  static const auto service = std::make_shared<UnavailableService>();
  return service;
}

QCoro::Task<SpaceOverview> SpaceOverviewNotifier::build() {
  // Watching, not reading, ties the notifier to the sign-in status, so a new status runs build()
  // again. The service is only read and adds no such tie.
  const auto status = co_await ref().watch(features::auth::authStatusProvider.future());
  const auto service = ref().read(spaceManagementServiceProvider);
  co_return co_await service->getOverview(status.nodeId);
}

// The same steps as build(), but with read() throughout: a refresh must not add dependencies
// outside build().
QCoro::Task<SpaceOverview> SpaceOverviewNotifier::fetch() {
  const auto status = co_await ref().read(features::auth::authStatusProvider.future());
  const auto service = ref().read(spaceManagementServiceProvider);
  co_return co_await service->getOverview(status.nodeId);
}

QCoro::Task<void> SpaceOverviewNotifier::refresh() {
  // Taken before the first suspension, so it can tell afterwards whether the notifier is still
  // there to receive the result.
  auto alive = token();
  setState(core::state::AsyncValue<SpaceOverview>::loading());
  // guard() turns an exception from fetch() into an error state, which is why a failed refresh is
  // shown and not thrown.
  auto next = co_await core::state::guard<SpaceOverview>([this] { return fetch(); });
  if (alive.isAlive()) {
    setState(std::move(next));
  }
}

QCoro::Task<void> SpaceOverviewNotifier::createSpace(QString name) {
  auto alive = token();
  co_await ref().read(spaceManagementServiceProvider)->createSpace(name);
  // The service call can outlast the notifier, so its state is touched only if it is still alive.
  // A failed call throws on the line above and never gets here. The other changes below follow the
  // same pattern.
  if (alive.isAlive()) {
    co_await refresh();
  }
}

QCoro::Task<void> SpaceOverviewNotifier::renameSpace(QString spaceId, QString name) {
  auto alive = token();
  co_await ref().read(spaceManagementServiceProvider)->renameSpace(spaceId, name);
  if (alive.isAlive()) {
    co_await refresh();
  }
}

QCoro::Task<void> SpaceOverviewNotifier::deleteSpace(QString spaceId) {
  auto alive = token();
  co_await ref().read(spaceManagementServiceProvider)->deleteSpace(spaceId);
  if (alive.isAlive()) {
    co_await refresh();
  }
}

QCoro::Task<void> SpaceOverviewNotifier::leaveSpace(QString spaceId) {
  auto alive = token();
  co_await ref().read(spaceManagementServiceProvider)->leaveSpace(spaceId);
  if (alive.isAlive()) {
    co_await refresh();
  }
}

QCoro::Task<void> SpaceOverviewNotifier::acceptInvite(QString token) {
  // The parameter hides the member function token(), hence the explicit this.
  auto alive = this->token();
  co_await ref().read(spaceManagementServiceProvider)->acceptInvite(token);
  if (alive.isAlive()) {
    co_await refresh();
  }
}

QCoro::Task<void> SpaceOverviewNotifier::unbindNode(QString nodeId) {
  auto alive = token();
  co_await ref().read(spaceManagementServiceProvider)->unbindNode(nodeId);
  if (alive.isAlive()) {
    co_await refresh();
  }
}

}  // namespace features::space_management

namespace features::space_management {

const core::state::Provider<std::shared_ptr<SpaceManagementService>> spaceManagementServiceProvider(
    [](core::state::Ref&) { return unavailableSpaceManagementService(); }, {.name = "spaceManagementServiceProvider"});

const core::state::AsyncNotifierProvider<SpaceOverviewNotifier> spaceOverviewProvider(
    {.name = "spaceOverviewProvider"});

}  // namespace features::space_management
