/*
 * Reads and updates the user's self profile through two unary calls of the identity service,
 * translating between wire messages and domain types. Both calls end in the same mapping, which
 * turns a refusal into an IdentityFailure and otherwise checks the profile against the scope of
 * the request before a snapshot is returned. Updates are normalised and validated before a request
 * is built. Values coming in are treated strictly: an enum number that is not listed fails the
 * whole answer.
 */
#include "features/account/identity/data/user_self_profile_grpc_gateway.h"

#include "core/connection/rpc_method.h"
#include "features/account/identity/data/profile_identity_grpc_gateway.h"
#include "features/account/identity/domain/identity_failure.h"
#include "vantrel/facade/identity/identity.pb.h"

namespace features::identity {

namespace pb = vantrel::facade::identity;

namespace {

// Both methods answer with the same message type, which is why one response mapper serves them
// both.
constexpr core::connection::UnaryMethod<pb::GetUserSelfProfileRequest, pb::UserSelfProfileResponse> kGet{
    "/vantrel.facade.identity.ProfileIdentityService/GetUserSelfProfile"};
constexpr core::connection::UnaryMethod<pb::UpdateUserSelfProfileRequest, pb::UserSelfProfileResponse> kUpdate{
    "/vantrel.facade.identity.ProfileIdentityService/UpdateUserSelfProfile"};

// Being noreturn, it can end the default branch of the conversions below, which then need no
// return value for unknown input.
[[noreturn]] void violation() { throw IdentityFailure(IdentityFailureReason::protocolViolation, QString()); }

// Takes the wire value as a plain number, so a value this client does not list reaches the default
// branch and is refused rather than mapped to a fallback.
SelfLanguagePolicy policyOf(int wire) {
  switch (wire) {
    case pb::USER_LANGUAGE_POLICY_AUTOMATIC:
      return SelfLanguagePolicy::automatic;
    case pb::USER_LANGUAGE_POLICY_EXPLICIT:
      return SelfLanguagePolicy::explicitLanguage;
    default:
      violation();
  }
}

SelfExpertiseLevel levelOf(int wire) {
  switch (wire) {
    case pb::USER_EXPERTISE_LEVEL_BEGINNER:
      return SelfExpertiseLevel::beginner;
    case pb::USER_EXPERTISE_LEVEL_INTERMEDIATE:
      return SelfExpertiseLevel::intermediate;
    case pb::USER_EXPERTISE_LEVEL_ADVANCED:
      return SelfExpertiseLevel::advanced;
    case pb::USER_EXPERTISE_LEVEL_EXPERT:
      return SelfExpertiseLevel::expert;
    default:
      violation();
  }
}

SelfCommunicationPreference preferenceOf(int wire) {
  switch (wire) {
    case pb::USER_COMMUNICATION_PREFERENCE_BALANCED:
      return SelfCommunicationPreference::balanced;
    case pb::USER_COMMUNICATION_PREFERENCE_CONCISE:
      return SelfCommunicationPreference::concise;
    case pb::USER_COMMUNICATION_PREFERENCE_DETAILED:
      return SelfCommunicationPreference::detailed;
    case pb::USER_COMMUNICATION_PREFERENCE_STEP_BY_STEP:
      return SelfCommunicationPreference::stepByStep;
    default:
      violation();
  }
}

// Anything other than explicitLanguage is sent as automatic.
pb::UserLanguagePolicy wireOf(SelfLanguagePolicy policy) {
  return policy == SelfLanguagePolicy::explicitLanguage ? pb::USER_LANGUAGE_POLICY_EXPLICIT
                                                        : pb::USER_LANGUAGE_POLICY_AUTOMATIC;
}

pb::UserExpertiseLevel wireOf(SelfExpertiseLevel level) {
  switch (level) {
    case SelfExpertiseLevel::beginner:
      return pb::USER_EXPERTISE_LEVEL_BEGINNER;
    case SelfExpertiseLevel::intermediate:
      return pb::USER_EXPERTISE_LEVEL_INTERMEDIATE;
    case SelfExpertiseLevel::advanced:
      return pb::USER_EXPERTISE_LEVEL_ADVANCED;
    case SelfExpertiseLevel::expert:
      return pb::USER_EXPERTISE_LEVEL_EXPERT;
  }
  // Reached only by a value outside the enumerators. The switch has no default, so compilers that
  // check enum switches can point out an enumerator added later.
  return pb::USER_EXPERTISE_LEVEL_INTERMEDIATE;
}

pb::UserCommunicationPreference wireOf(SelfCommunicationPreference preference) {
  switch (preference) {
    case SelfCommunicationPreference::balanced:
      return pb::USER_COMMUNICATION_PREFERENCE_BALANCED;
    case SelfCommunicationPreference::concise:
      return pb::USER_COMMUNICATION_PREFERENCE_CONCISE;
    case SelfCommunicationPreference::detailed:
      return pb::USER_COMMUNICATION_PREFERENCE_DETAILED;
    case SelfCommunicationPreference::stepByStep:
      return pb::USER_COMMUNICATION_PREFERENCE_STEP_BY_STEP;
  }
  return pb::USER_COMMUNICATION_PREFERENCE_BALANCED;
}

}  // namespace

// Builds the draft first, so an unknown enum value raises its violation before the scope and the
// limits are looked at. The draft is validated as received, without normalising it.
UserSelfProfileSnapshot mapUserSelfProfile(const pb::UserSelfProfile& profile,
                                           const core::services::ProfileIdentityScope& scope) {
  const core::services::ProfileIdentityScope answered{QString::fromStdString(profile.authority().profile_id()),
                                                      static_cast<qint64>(profile.authority().generation())};
  UserSelfProfileDraft draft{
      .contextEnabled = profile.context_enabled(),
      .commonName = QString::fromStdString(profile.common_name()),
      .languagePolicy = policyOf(profile.language_policy()),
      .explicitLanguage = QString::fromStdString(profile.explicit_language()),
      .timeZone = QString::fromStdString(profile.time_zone()),
      .occupationRole = QString::fromStdString(profile.occupation_role()),
      .expertiseLevel = levelOf(profile.expertise_level()),
      .communicationPreference = preferenceOf(profile.communication_preference()),
      .selfDescription = QString::fromStdString(profile.self_description()),
  };
  // The empty and zero checks are not covered by the scope comparison: an answer without an
  // authority reads as an empty id and generation 0, which would equal an equally empty scope. The
  // signed cast makes a revision of 2^63 or more negative, so it is refused together with 0.
  if (answered != scope || answered.profileId.isEmpty() || answered.generation <= 0 || !draft.validate().isEmpty() ||
      static_cast<qint64>(profile.revision()) <= 0 || profile.digest_sha256().size() != 32 || !profile.has_updated_at()) {
    violation();
  }
  (void)identityTimestampOf(profile.updated_at());
  // The update time and the digest are only checked; neither is kept in the snapshot. The time is
  // converted after its presence has been confirmed, and only for the range check.
  return UserSelfProfileSnapshot{answered, std::move(draft), static_cast<qint64>(profile.revision())};
}

UserSelfProfileSnapshot mapUserSelfProfileResponse(const pb::UserSelfProfileResponse& response,
                                                   const core::services::ProfileIdentityScope& scope) {
  // Success without a profile takes the refusal path too, with whatever failure code the answer
  // carries. The mapping below can therefore rely on a profile being present.
  if (!response.success() || !response.has_profile()) {
    throw IdentityFailure(selfProfileFailureReasonOf(response.failure_code()), QString());
  }
  return mapUserSelfProfile(response.profile(), scope);
}

UserSelfProfileGrpcGateway::UserSelfProfileGrpcGateway(core::connection::NodeAgentConnector& connector)
    : IdentityGrpcGatewayBase(QStringLiteral("UserSelfProfileGrpcGateway"), connector) {}

// The scope is taken by value, so it lives in the coroutine and can still be compared with the
// answer after the wait. Only the generation is sent; the profile id is checked when the answer
// arrives.
QCoro::Task<UserSelfProfileSnapshot> UserSelfProfileGrpcGateway::get(core::services::ProfileIdentityScope scope) {
  pb::GetUserSelfProfileRequest request;
  request.set_expected_profile_generation(generationOf(scope));
  auto pending = call(kGet, std::move(request), kDefaultDeadline);
  const auto answer = co_await pending;
  co_return mapUserSelfProfileResponse(answer, scope);
}

QCoro::Task<UserSelfProfileSnapshot> UserSelfProfileGrpcGateway::update(UserSelfProfileDraft draft,
                                                                        qint64 expectedRevision, QString requestId,
                                                                        core::services::ProfileIdentityScope scope) {
  // Normalising comes first, so validation judges exactly the values that would be sent. An
  // invalid draft fails with invalidArgument when the task is awaited, and no call is made.
  const auto d = draft.normalized();
  if (!d.validate().isEmpty()) {
    throw IdentityFailure(IdentityFailureReason::invalidArgument, QString());
  }
  pb::UpdateUserSelfProfileRequest request;
  request.set_request_id(requestId.toStdString());
  request.set_expected_profile_generation(generationOf(scope));
  request.set_expected_revision(static_cast<std::uint64_t>(expectedRevision));
  // Sends the complete draft, not just what changed. The fields are the ones mapUserSelfProfile
  // reads back, so a new profile field has to be added in both places.
  auto* input = request.mutable_profile();
  input->set_common_name(d.commonName.toStdString());
  input->set_language_policy(wireOf(d.languagePolicy));
  input->set_explicit_language(d.explicitLanguage.toStdString());
  input->set_time_zone(d.timeZone.toStdString());
  input->set_occupation_role(d.occupationRole.toStdString());
  input->set_expertise_level(wireOf(d.expertiseLevel));
  input->set_communication_preference(wireOf(d.communicationPreference));
  input->set_self_description(d.selfDescription.toStdString());
  input->set_context_enabled(d.contextEnabled);
  auto pending = call(kUpdate, std::move(request), kDefaultDeadline);
  const auto answer = co_await pending;
  // The snapshot comes from the agent's answer, not from the draft that was sent, and passes the
  // same checks as a read.
  co_return mapUserSelfProfileResponse(answer, scope);
}

}  // namespace features::identity
