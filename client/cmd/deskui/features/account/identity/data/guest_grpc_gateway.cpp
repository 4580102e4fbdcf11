/*
 * Carries guest management calls to the node agent over gRPC. A method copies its arguments into a
 * protobuf request, adds the generation of the caller's profile scope, sends it through call() of
 * the base class with a fixed deadline, and has the wire helpers turn the answer into the domain
 * type. Changes to a guest or its grants share one response message and so one mapping,
 * mutationOf. Nothing is cached or repeated here: request ids and expected revisions come from the
 * caller and go out unchanged.
 */
#include "features/account/identity/data/guest_grpc_gateway.h"

#include "core/connection/node_agent_connector.h"
#include "features/account/identity/data/voice_identity_wire.h"

namespace features::identity {

namespace pb = vantrel::facade::identity::guest;
using core::connection::UnaryMethod;

namespace {

// Ties the method path to its request and response types, from which call() deduces what it sends
// and returns. The compiler checks the types but not the path, which has to match the service's
// name exactly.
constexpr UnaryMethod<pb::ListGuestsRequest, pb::ListGuestsResponse> kList{
    "/vantrel.facade.identity.guest.ProfileGuestService/ListGuests"};
constexpr UnaryMethod<pb::GetGuestCapabilityCatalogRequest, pb::GetGuestCapabilityCatalogResponse> kCatalog{
    "/vantrel.facade.identity.guest.ProfileGuestService/GetGuestCapabilityCatalog"};
constexpr UnaryMethod<pb::CreateGuestRequest, pb::GuestMutationResponse> kCreate{
    "/vantrel.facade.identity.guest.ProfileGuestService/CreateGuest"};
constexpr UnaryMethod<pb::UpdateGuestRequest, pb::GuestMutationResponse> kUpdate{
    "/vantrel.facade.identity.guest.ProfileGuestService/UpdateGuest"};
constexpr UnaryMethod<pb::PutGuestGrantRequest, pb::GuestMutationResponse> kPutGrant{
    "/vantrel.facade.identity.guest.ProfileGuestService/PutGuestGrant"};
constexpr UnaryMethod<pb::RevokeGuestGrantRequest, pb::GuestMutationResponse> kRevokeGrant{
    "/vantrel.facade.identity.guest.ProfileGuestService/RevokeGuestGrant"};
constexpr UnaryMethod<pb::RevokeGuestRequest, pb::GuestMutationResponse> kRevoke{
    "/vantrel.facade.identity.guest.ProfileGuestService/RevokeGuest"};

// Sent with each call except the revoking of a whole guest, which has the longer limit below.
// Revoking a single grant stays at 10 seconds.
constexpr std::chrono::seconds kDeadline{10};
constexpr std::chrono::seconds kRevokeDeadline{15};

}  // namespace

// Hands the gateway out as its interface, bound to the connector from
// NodeAgentConnector::instance(). The constructor takes another connector where one is needed.
std::shared_ptr<ProfileGuestGateway> makeProfileGuestGrpcGateway() {
  return std::make_shared<ProfileGuestGrpcGateway>(core::connection::NodeAgentConnector::instance());
}

ProfileGuestGrpcGateway::ProfileGuestGrpcGateway(core::connection::NodeAgentConnector& connector)
    : IdentityGrpcGatewayBase(QStringLiteral("ProfileGuestGrpcGateway"), connector) {}

// The task from call() starts at once, so the request is under way before the co_await. A
// transport failure is thrown at the co_await, and the mapping below it is then skipped.
QCoro::Task<ListGuestsResponse> ProfileGuestGrpcGateway::list(core::services::ProfileIdentityScope scope) {
  pb::ListGuestsRequest request;
  request.set_expected_profile_generation(generationOf(scope));
  auto pending = call(kList, std::move(request), kDeadline);
  const auto answer = co_await pending;
  co_return wire::guestsOf(answer);
}

QCoro::Task<GuestCapabilityCatalog> ProfileGuestGrpcGateway::capabilityCatalog(core::services::ProfileIdentityScope scope) {
  pb::GetGuestCapabilityCatalogRequest request;
  request.set_expected_profile_generation(generationOf(scope));
  auto pending = call(kCatalog, std::move(request), kDeadline);
  const auto answer = co_await pending;
  co_return wire::catalogOf(answer);
}

// Sends no guest id and no expected guest revision, as the guest does not exist yet; the revision
// that goes along is that of the consent.
QCoro::Task<GuestMutationResponse> ProfileGuestGrpcGateway::create(quint64 consentRevision, QString displayName,
                                                                   QString remark, QString requestId,
                                                                   core::services::ProfileIdentityScope scope) {
  pb::CreateGuestRequest request;
  request.set_request_id(requestId.toStdString());
  request.set_expected_profile_generation(generationOf(scope));
  request.set_display_name(displayName.toStdString());
  request.set_remark(remark.toStdString());
  request.set_consent_revision(consentRevision);
  auto pending = call(kCreate, std::move(request), kDeadline);
  const auto answer = co_await pending;
  co_return wire::mutationOf(answer);
}

// Carries both the display name and the remark, and nothing in the request marks one of them as
// unchanged. The expected revision tells the agent which state of the guest the caller edited.
QCoro::Task<GuestMutationResponse> ProfileGuestGrpcGateway::update(QString displayName, quint64 expectedGuestRevision,
                                                                   QString guestId, QString remark, QString requestId,
                                                                   core::services::ProfileIdentityScope scope) {
  pb::UpdateGuestRequest request;
  request.set_request_id(requestId.toStdString());
  request.set_expected_profile_generation(generationOf(scope));
  request.set_guest_id(guestId.toStdString());
  request.set_expected_guest_revision(expectedGuestRevision);
  request.set_display_name(displayName.toStdString());
  request.set_remark(remark.toStdString());
  auto pending = call(kUpdate, std::move(request), kDeadline);
  const auto answer = co_await pending;
  co_return wire::mutationOf(answer);
}

QCoro::Task<GuestMutationResponse> ProfileGuestGrpcGateway::revoke(quint64 expectedGuestRevision, QString guestId,
                                                                   QString requestId,
                                                                   core::services::ProfileIdentityScope scope) {
  pb::RevokeGuestRequest request;
  // Passed on as given; no new id is made here, so the caller decides whether a repeated request
  // carries the same one.
  request.set_request_id(requestId.toStdString());
  request.set_expected_profile_generation(generationOf(scope));
  request.set_guest_id(guestId.toStdString());
  request.set_expected_guest_revision(expectedGuestRevision);
  auto pending = call(kRevoke, std::move(request), kRevokeDeadline);
  const auto answer = co_await pending;
  co_return wire::mutationOf(answer);
}

// Sends one grant, made of a resource access and a decision on it, under a grant id chosen by the
// caller. The expected revision is the guest's; unlike revokeGrant, no grant revision goes along.
QCoro::Task<GuestMutationResponse> ProfileGuestGrpcGateway::putGrant(AgentResourceAccess access,
                                                                     AgentPermissionDecision decision,
                                                                     quint64 expectedGuestRevision, QString grantId,
                                                                     QString guestId, QString requestId,
                                                                     core::services::ProfileIdentityScope scope) {
  pb::PutGuestGrantRequest request;
  request.set_request_id(requestId.toStdString());
  request.set_expected_profile_generation(generationOf(scope));
  request.set_guest_id(guestId.toStdString());
  request.set_expected_guest_revision(expectedGuestRevision);
  request.set_grant_id(grantId.toStdString());
  *request.mutable_rule()->mutable_access() = wire::toProto(access);
  // The cast goes by number, so the domain enum must keep the same numbers as the wire enum.
  // Reordering either one would compile and send another decision. The access above is converted
  // field by field in the wire helper instead.
  request.mutable_rule()->set_decision(static_cast<vantrel::facade::llm::AgentPermissionDecision>(decision));
  // Fixed for each grant sent from here; callers have no parameter to ask for another ceiling.
  request.set_route_ceiling(pb::GUEST_EXECUTION_ROUTE_CEILING_LOCAL_NODE);
  auto pending = call(kPutGrant, std::move(request), kDeadline);
  const auto answer = co_await pending;
  co_return wire::mutationOf(answer);
}

// Names two revisions, the guest's and the grant's, both quint64 and next to each other in the
// parameter list. Swapped arguments would compile, so check the order at the call.
QCoro::Task<GuestMutationResponse> ProfileGuestGrpcGateway::revokeGrant(quint64 expectedGrantRevision,
                                                                        quint64 expectedGuestRevision, QString grantId,
                                                                        QString guestId, QString requestId,
                                                                        core::services::ProfileIdentityScope scope) {
  pb::RevokeGuestGrantRequest request;
  request.set_request_id(requestId.toStdString());
  request.set_expected_profile_generation(generationOf(scope));
  request.set_guest_id(guestId.toStdString());
  request.set_expected_guest_revision(expectedGuestRevision);
  request.set_grant_id(grantId.toStdString());
  request.set_expected_grant_revision(expectedGrantRevision);
  auto pending = call(kRevokeGrant, std::move(request), kDeadline);
  const auto answer = co_await pending;
  co_return wire::mutationOf(answer);
}

}  // namespace features::identity
