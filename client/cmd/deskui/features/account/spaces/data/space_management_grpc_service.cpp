/*
 * Turns each space management operation into one unary gRPC call and maps the protobuf answer to
 * the domain types. The public methods fill a request and pass it with the bare rpc name to
 * call(), which sends it and throws on a failed status, a carried error or a missing success flag.
 * Code after the await therefore sees only accepted responses. No result is kept between calls.
 */
#include "features/account/spaces/data/space_management_grpc_service.h"

#include "core/connection/rpc_method.h"
#include "core/services/public_failure_wire.h"
#include "protocol/common/wire.h"
#include "vantrel/facade/space_management/space_management.pb.h"

namespace features::space_management {

namespace pb = vantrel::facade::space_management;

namespace {

// Must end in the slash, because call() appends the bare method name directly: "GetOverview"
// becomes ".../SpaceManagementFacadeService/GetOverview".
constexpr char kPrefix[] = "/vantrel.facade.space_management.SpaceManagementFacadeService/";
constexpr int kInviteUses = 1;
// Seven days, 604800 seconds.
constexpr qint64 kInviteLifetimeSeconds = 7 * 24 * 3600;

using protocol::common::fromStd;

// Takes a plain int because a proto3 enum field can carry a number this build does not know. Such
// a value becomes unspecified instead of failing the whole answer.
SpaceRole roleOf(int wire) {
  switch (wire) {
    case pb::SPACE_ROLE_OWNER:
      return SpaceRole::owner;
    case pb::SPACE_ROLE_ADMIN:
      return SpaceRole::admin;
    case pb::SPACE_ROLE_MEMBER:
      return SpaceRole::member;
    case pb::SPACE_ROLE_VIEWER:
      return SpaceRole::viewer;
    default:
      return SpaceRole::unspecified;
  }
}

// Has no default case, so a compiler that checks enum switches can point out a newly added role.
// Unspecified, or a value outside the enum, leaves the switch and is sent as the wire's
// unspecified role.
pb::SpaceRole wireOf(SpaceRole role) {
  switch (role) {
    case SpaceRole::owner:
      return pb::SPACE_ROLE_OWNER;
    case SpaceRole::admin:
      return pb::SPACE_ROLE_ADMIN;
    case SpaceRole::member:
      return pb::SPACE_ROLE_MEMBER;
    case SpaceRole::viewer:
      return pb::SPACE_ROLE_VIEWER;
    case SpaceRole::unspecified:
      break;
  }
  return pb::SPACE_ROLE_UNSPECIFIED;
}

SpaceMember memberOf(const pb::SpaceMember& m) {
  // Filled by position, and four of the five values are strings, so a changed order would still
  // compile and show the wrong text.
  return SpaceMember{fromStd(m.user_id()), fromStd(m.email()), fromStd(m.display_name()), roleOf(m.role()),
                     fromStd(m.local_remark())};
}

}  // namespace

SpaceManagementGrpcService::SpaceManagementGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("SpaceManagementGrpcService"), connector) {}

// Takes the request by value, so the coroutine owns it while suspended. Resp appears only in the
// return type and cannot be deduced, which is why callers spell out both types.
template <class Req, class Resp>
QCoro::Task<Resp> SpaceManagementGrpcService::call(const char* method, Req request) {
  // A named local, so the string behind c_str() lives in the coroutine frame until the call has
  // finished.
  const std::string path = std::string(kPrefix) + method;
  const core::connection::UnaryMethod<Req, Resp> rpc{path.c_str()};
  // Stub and options are fetched anew for each call rather than stored in the service.
  const auto stub = client();
  const auto options = createCallOptions();
  auto result = co_await stub.unary(rpc, std::move(request), options);
  // The transport status comes first: without an ok status there is no answer worth reading for an
  // error or success.
  if (!result.ok()) {
    throw handleGrpcError(result.status);
  }
  // An error fails the call even beside success.
  if (core::services::refusedByPresence(result.response)) {
    throw handleCommonError(&result.response.error());
  }
  // Reached when the answer carries no error yet does not report success, so there are no details
  // to pass on.
  if (!result.response.success()) {
    throw handleCommonError(nullptr);
  }
  // The response is a member of a local, which is not moved implicitly, so the explicit move
  // avoids copying the message.
  co_return std::move(result.response);
}

QCoro::Task<SpaceOverview> SpaceManagementGrpcService::getOverview(QString currentNodeId) {
  pb::GetOverviewRequest request;
  request.set_current_node_id(currentNodeId.toStdString());
  const auto response = co_await call<pb::GetOverviewRequest, pb::GetOverviewResponse>("GetOverview", std::move(request));
  SpaceOverview overview;
  const auto& q = response.quota();
  // Filled by position, limit before used for each pair; the space and member numbers below
  // likewise depend on their order.
  overview.quota = {q.private_space_limit(), q.private_space_used(), q.login_node_limit(), q.login_node_used()};
  for (const auto& s : response.spaces()) {
    overview.spaces.append(
        {fromStd(s.space_id()), fromStd(s.name()), roleOf(s.current_user_role()), s.member_count(), s.member_limit()});
  }
  for (const auto& n : response.nodes()) {
    overview.nodes.append({fromStd(n.node_id()), fromStd(n.device_name()), fromStd(n.client_version()), n.active(), n.current()});
  }
  co_return overview;
}

// The answer's content is dropped, as in the other void operations, but a refusal still reaches
// the caller as an exception from call(). To see the new space, the caller has to read the
// overview again.
QCoro::Task<void> SpaceManagementGrpcService::createSpace(QString name) {
  pb::CreateSpaceRequest request;
  request.set_name(name.toStdString());
  (void)co_await call<pb::CreateSpaceRequest, pb::SpaceMutationResponse>("CreateSpace", std::move(request));
}

QCoro::Task<void> SpaceManagementGrpcService::renameSpace(QString spaceId, QString name) {
  pb::RenameSpaceRequest request;
  request.set_space_id(spaceId.toStdString());
  request.set_name(name.toStdString());
  (void)co_await call<pb::RenameSpaceRequest, pb::SpaceMutationResponse>("RenameSpace", std::move(request));
}

QCoro::Task<void> SpaceManagementGrpcService::deleteSpace(QString spaceId) {
  pb::DeleteSpaceRequest request;
  request.set_space_id(spaceId.toStdString());
  (void)co_await call<pb::DeleteSpaceRequest, pb::OperationResponse>("DeleteSpace", std::move(request));
}

QCoro::Task<QList<SpaceMember>> SpaceManagementGrpcService::listMembers(QString spaceId) {
  pb::ListMembersRequest request;
  request.set_space_id(spaceId.toStdString());
  const auto response = co_await call<pb::ListMembersRequest, pb::ListMembersResponse>("ListMembers", std::move(request));
  QList<SpaceMember> members;
  for (const auto& m : response.members()) {
    // Keeps the order in which the server sent the members.
    members.append(memberOf(m));
  }
  co_return members;
}

QCoro::Task<SpaceMember> SpaceManagementGrpcService::updateMemberRole(QString spaceId, QString userId, SpaceRole role) {
  pb::UpdateMemberRoleRequest request;
  request.set_space_id(spaceId.toStdString());
  request.set_user_id(userId.toStdString());
  // The role is not checked here, so unspecified goes out as it is and the server decides.
  request.set_role(wireOf(role));
  const auto response =
      co_await call<pb::UpdateMemberRoleRequest, pb::MemberMutationResponse>("UpdateMemberRole", std::move(request));
  // Returns the member as the server reports it after the change, not the role that was asked for.
  co_return memberOf(response.member());
}

QCoro::Task<SpaceMember> SpaceManagementGrpcService::setMemberRemark(QString spaceId, QString userId, QString remark) {
  pb::SetMemberRemarkRequest request;
  request.set_space_id(spaceId.toStdString());
  request.set_user_id(userId.toStdString());
  // An empty remark is sent as an empty string with no special handling here.
  request.set_remark(remark.toStdString());
  const auto response =
      co_await call<pb::SetMemberRemarkRequest, pb::MemberMutationResponse>("SetMemberRemark", std::move(request));
  co_return memberOf(response.member());
}

QCoro::Task<void> SpaceManagementGrpcService::removeMember(QString spaceId, QString userId) {
  pb::RemoveMemberRequest request;
  request.set_space_id(spaceId.toStdString());
  request.set_user_id(userId.toStdString());
  (void)co_await call<pb::RemoveMemberRequest, pb::OperationResponse>("RemoveMember", std::move(request));
}

QCoro::Task<SpaceInvite> SpaceManagementGrpcService::createInvite(QString spaceId) {
  pb::CreateInviteRequest request;
  request.set_space_id(spaceId.toStdString());
  // Use count and lifetime are fixed here, so a caller chooses only the space. Each invite asks
  // for one use within seven days.
  request.set_max_uses(kInviteUses);
  request.set_expires_in_seconds(kInviteLifetimeSeconds);
  const auto response =
      co_await call<pb::CreateInviteRequest, pb::CreateInviteResponse>("CreateInvite", std::move(request));
  co_return SpaceInvite{fromStd(response.token()), fromStd(response.share_link())};
}

// Needs only the token, the first of the two values createInvite() returns; the share link is not
// parsed here.
QCoro::Task<void> SpaceManagementGrpcService::acceptInvite(QString token) {
  pb::AcceptInviteRequest request;
  request.set_token(token.toStdString());
  (void)co_await call<pb::AcceptInviteRequest, pb::SpaceMutationResponse>("AcceptInvite", std::move(request));
}

QCoro::Task<void> SpaceManagementGrpcService::leaveSpace(QString spaceId) {
  pb::LeaveSpaceRequest request;
  request.set_space_id(spaceId.toStdString());
  (void)co_await call<pb::LeaveSpaceRequest, pb::OperationResponse>("LeaveSpace", std::move(request));
}

QCoro::Task<void> SpaceManagementGrpcService::unbindNode(QString nodeId) {
  pb::UnbindNodeRequest request;
  request.set_node_id(nodeId.toStdString());
  (void)co_await call<pb::UnbindNodeRequest, pb::OperationResponse>("UnbindNode", std::move(request));
}

}  // namespace features::space_management
