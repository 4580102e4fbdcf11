/*
 * Reads and changes a profile's active space and persona over gRPC, and watches the persona for
 * changes. Answers are checked before they become domain snapshots: they must belong to the scope
 * that was asked for and have a positive revision, valid text and a valid time, or an
 * IdentityFailure is thrown. The unary methods build a request, await call() of the base class and
 * pass the answer to these checks. The watch applies the same persona check to each event, and one
 * shared flag makes sure that its listener hears of the end at most once.
 */
#include "features/account/identity/data/profile_identity_grpc_gateway.h"

#include "core/connection/watch_reopener.h"
#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/utils/text_rules.h"
#include "vantrel/facade/identity/identity.pb.h"

#include "core/async/event_loop.h"

#include <google/protobuf/util/time_util.h>

#include <QTimeZone>

namespace features::identity {

namespace pb = vantrel::facade::identity;

namespace {

constexpr core::connection::UnaryMethod<pb::GetPersonaRequest, pb::PersonaResponse> kGetPersona{
    "/vantrel.facade.identity.ProfileIdentityService/GetPersona"};
constexpr core::connection::UnaryMethod<pb::UpdatePersonaRequest, pb::PersonaResponse> kUpdatePersona{
    "/vantrel.facade.identity.ProfileIdentityService/UpdatePersona"};
constexpr core::connection::ServerStreamMethod<pb::WatchPersonaRequest, pb::PersonaWatchEvent> kWatchPersona{
    "/vantrel.facade.identity.ProfileIdentityService/WatchPersona"};
constexpr core::connection::UnaryMethod<pb::GetActiveSpaceRequest, pb::ActiveSpaceResponse> kGetActiveSpace{
    "/vantrel.facade.identity.ProfileIdentityService/GetActiveSpace"};
constexpr core::connection::UnaryMethod<pb::SetActiveSpaceRequest, pb::ActiveSpaceResponse> kSetActiveSpace{
    "/vantrel.facade.identity.ProfileIdentityService/SetActiveSpace"};

// Counted in UTF-8 bytes on the wire, not in QString characters: 64 two-byte letters just fit, 65
// make 130 bytes and are refused.
constexpr int kMaxSpaceIdBytes = 128;
// The length of a raw SHA-256 digest; a hex text of 64 characters would be refused.
constexpr int kDigestBytes = 32;
// 24 hours. A watch still open then ends with a deadline status, which reaches the listener as an
// error and not as a normal end.
constexpr std::chrono::seconds kPersonaWatchDeadline{86400};

// noreturn lets callers use it as the last step of a branch, as the preset switch below does in
// its default case.
[[noreturn]] void violation() { throw IdentityFailure(IdentityFailureReason::protocolViolation, QString()); }

// The wire's uint64 read as signed 64 bits, as the client's scopes hold it.
qint64 signed64(std::uint64_t value) { return static_cast<qint64>(value); }

core::services::ProfileIdentityScope scopeOf(const pb::ProfileAuthority& authority) {
  const QString id = QString::fromStdString(authority.profile_id());
  // An id with blanks around it is refused, not trimmed. The sign check covers zero and also wire
  // values of 2^63 and above, which turn negative as signed numbers: 18446744073709551615 reads as
  // -1.
  if (id.isEmpty() || core::utils::trimmed(id) != id || signed64(authority.generation()) <= 0) {
    violation();
  }
  return core::services::ProfileIdentityScope{id, signed64(authority.generation())};
}

// There is no default case, so a compiler can warn when a new preset is not handled. The return
// after the switch serves values outside the enum. Reading is stricter: personaSnapshotOf refuses
// an unknown preset.
pb::PersonalityPreset presetWire(PersonaPreset preset) {
  switch (preset) {
    case PersonaPreset::professional:
      return pb::PERSONALITY_PRESET_PROFESSIONAL;
    case PersonaPreset::warm:
      return pb::PERSONALITY_PRESET_WARM;
    case PersonaPreset::concise:
      return pb::PERSONALITY_PRESET_CONCISE;
  }
  return pb::PERSONALITY_PRESET_PROFESSIONAL;
}

}  // namespace

// Takes a plain int, so codes from the different answers and the watch's failure event go through
// one mapping. An unset or unknown code becomes protocolViolation, which also covers an answer
// that reports success but lacks its content.
IdentityFailureReason identityFailureReasonOf(int failureCode) {
  switch (failureCode) {
    case pb::IDENTITY_FAILURE_CODE_INVALID_ARGUMENT:
      return IdentityFailureReason::invalidArgument;
    case pb::IDENTITY_FAILURE_CODE_PROFILE_GENERATION_MISMATCH:
      return IdentityFailureReason::profileGenerationMismatch;
    case pb::IDENTITY_FAILURE_CODE_REVISION_CONFLICT:
      return IdentityFailureReason::revisionConflict;
    case pb::IDENTITY_FAILURE_CODE_REQUEST_CONFLICT:
      return IdentityFailureReason::requestConflict;
    case pb::IDENTITY_FAILURE_CODE_PROFILE_UNAVAILABLE:
      return IdentityFailureReason::profileUnavailable;
    case pb::IDENTITY_FAILURE_CODE_SPACE_UNAVAILABLE:
      return IdentityFailureReason::spaceUnavailable;
    case pb::IDENTITY_FAILURE_CODE_INTERNAL:
      return IdentityFailureReason::internal;
    default:
      return IdentityFailureReason::protocolViolation;
  }
}

// A space failure does not belong in an answer about the self profile, so it counts as a broken
// answer. Other reasons pass through.
IdentityFailureReason selfProfileFailureReasonOf(int failureCode) {
  const auto reason = identityFailureReasonOf(failureCode);
  return reason == IdentityFailureReason::spaceUnavailable ? IdentityFailureReason::protocolViolation : reason;
}

QDateTime identityTimestampOf(const google::protobuf::Timestamp& stamp) {
  // The range check comes before the arithmetic below: within these limits seconds * 1000 cannot
  // overflow 64 bits.
  if (stamp.seconds() < google::protobuf::util::TimeUtil::kTimestampMinSeconds ||
      stamp.seconds() > google::protobuf::util::TimeUtil::kTimestampMaxSeconds || stamp.nanos() < 0 ||
      stamp.nanos() > 999999999) {
    violation();
  }
  // Cuts to whole milliseconds: 1 second and 999999999 nanos give 1999. Nanos count forward also
  // before 1970, so -1 second and 500000000 nanos give -500.
  return QDateTime::fromMSecsSinceEpoch(stamp.seconds() * 1000 + stamp.nanos() / 1000000, Qt::UTC);
}

ActiveSpaceSnapshot activeSpaceSnapshotOf(const pb::ActiveSpaceResponse& response, const core::services::ProfileIdentityScope& scope) {
  // Checked first, because a refusal need not carry a snapshot and its code says more than a
  // missing field would.
  if (!response.success() || !response.has_snapshot()) {
    throw IdentityFailure(identityFailureReasonOf(response.failure_code()), QString());
  }
  const auto& snapshot = response.snapshot();
  // An answer for another profile or generation is refused, so a late answer cannot pass for the
  // current profile's state.
  if (scopeOf(snapshot.authority()) != scope) {
    violation();
  }
  const QString spaceId = QString::fromStdString(snapshot.space_id());
  if (spaceId.isEmpty() || core::utils::trimmed(spaceId) != spaceId ||
      static_cast<int>(snapshot.space_id().size()) > kMaxSpaceIdBytes) {
    violation();
  }
  if (signed64(snapshot.revision()) <= 0) {
    violation();
  }
  // The time must be there and in range, although the returned snapshot does not carry it.
  if (!snapshot.has_updated_at()) {
    violation();
  }
  (void)identityTimestampOf(snapshot.updated_at());
  return ActiveSpaceSnapshot{scope, spaceId, signed64(snapshot.revision())};
}

PersonaSnapshot personaSnapshotOf(const pb::ProfileScopedPersona& persona, const core::services::ProfileIdentityScope& scope) {
  const auto authority = scopeOf(persona.authority());
  PersonaPreset preset = PersonaPreset::professional;
  switch (persona.personality_preset()) {
    case pb::PERSONALITY_PRESET_PROFESSIONAL:
      preset = PersonaPreset::professional;
      break;
    case pb::PERSONALITY_PRESET_WARM:
      preset = PersonaPreset::warm;
      break;
    case pb::PERSONALITY_PRESET_CONCISE:
      preset = PersonaPreset::concise;
      break;
    // An unknown preset fails the whole persona; falling back to professional would show a setting
    // the user did not choose.
    default:
      violation();
  }
  PersonaDraft draft{QString::fromStdString(persona.preferred_user_address()),
                     QString::fromStdString(persona.assistant_name()), preset,
                     QString::fromStdString(persona.custom_instructions())};
  // validate() gives a true value when the draft is bad. The text is checked as received, without
  // normalizing it first. The digest's length must be settled here, since the QByteArray below
  // reads 32 bytes from it whatever its size.
  if (authority != scope || draft.validate() || signed64(persona.revision()) <= 0 ||
      static_cast<int>(persona.digest_sha256().size()) != kDigestBytes || !persona.has_updated_at()) {
    violation();
  }
  const QDateTime updatedAt = identityTimestampOf(persona.updated_at());
  // Moves the draft, so validation has to stay above this line.
  return PersonaSnapshot{authority, std::move(draft), signed64(persona.revision()),
                         QByteArray(persona.digest_sha256().data(), kDigestBytes), updatedAt};
}

// Unwraps a unary answer and leaves the content to the overload above. Watch events carry the
// persona without this envelope and call that overload directly.
PersonaSnapshot personaSnapshotOf(const pb::PersonaResponse& response, const core::services::ProfileIdentityScope& scope) {
  if (!response.success() || !response.has_persona()) {
    throw IdentityFailure(identityFailureReasonOf(response.failure_code()), QString());
  }
  return personaSnapshotOf(response.persona(), scope);
}

ProfileIdentityGrpcGateway::ProfileIdentityGrpcGateway(core::connection::NodeAgentConnector& connector)
    : IdentityGrpcGatewayBase(QStringLiteral("ProfileIdentityGrpcGateway"), connector) {}

// scope is a by-value parameter and so lives in the coroutine's frame; it is still needed after
// the wait to check the answer.
QCoro::Task<ActiveSpaceSnapshot> ProfileIdentityGrpcGateway::loadSnapshot(core::services::ProfileIdentityScope scope) {
  pb::GetActiveSpaceRequest request;
  request.set_expected_profile_generation(generationOf(scope));
  auto pending = call(kGetActiveSpace, std::move(request), kDefaultDeadline);
  const auto answer = co_await pending;
  co_return activeSpaceSnapshotOf(answer, scope);
}

// The new state is taken from the agent's answer, not from the arguments. A refusal over the
// expected revision comes out as an IdentityFailure with revisionConflict.
QCoro::Task<ActiveSpaceSnapshot> ProfileIdentityGrpcGateway::setActiveSpace(QString spaceId, qint64 expectedRevision,
                                                                            QString requestId,
                                                                            core::services::ProfileIdentityScope scope) {
  pb::SetActiveSpaceRequest request;
  request.set_request_id(requestId.toStdString());
  request.set_expected_profile_generation(generationOf(scope));
  request.set_expected_space_revision(static_cast<std::uint64_t>(expectedRevision));
  request.set_space_id(spaceId.toStdString());
  auto pending = call(kSetActiveSpace, std::move(request), kDefaultDeadline);
  const auto answer = co_await pending;
  co_return activeSpaceSnapshotOf(answer, scope);
}

QCoro::Task<PersonaSnapshot> ProfileIdentityGrpcGateway::getPersona(core::services::ProfileIdentityScope scope) {
  pb::GetPersonaRequest request;
  request.set_expected_profile_generation(generationOf(scope));
  auto pending = call(kGetPersona, std::move(request), kDefaultDeadline);
  const auto answer = co_await pending;
  co_return personaSnapshotOf(answer, scope);
}

QCoro::Task<PersonaSnapshot> ProfileIdentityGrpcGateway::updatePersona(core::services::ProfileIdentityScope scope,
                                                                       PersonaDraft draft, qint64 expectedRevision,
                                                                       QString requestId) {
  // Validation runs on the normalized draft, and that same copy is sent below. Sending draft would
  // let through text that was not checked. A bad draft fails here, before a request is made, and
  // the caller sees it when awaiting the task.
  const PersonaDraft normal = draft.normalized();
  if (normal.validate()) {
    throw IdentityFailure(IdentityFailureReason::invalidArgument, QString());
  }
  pb::UpdatePersonaRequest request;
  request.set_request_id(requestId.toStdString());
  request.set_expected_profile_generation(generationOf(scope));
  request.set_expected_revision(static_cast<std::uint64_t>(expectedRevision));
  request.set_preferred_user_address(normal.preferredUserAddress.toStdString());
  request.set_assistant_name(normal.assistantName.toStdString());
  request.set_personality_preset(presetWire(normal.preset));
  request.set_custom_instructions(normal.customInstructions.toStdString());
  auto pending = call(kUpdatePersona, std::move(request), kDefaultDeadline);
  const auto answer = co_await pending;
  co_return personaSnapshotOf(answer, scope);
}

// Wraps the server stream into one of checked snapshots. afterRevision goes to the agent with the
// request; events are not compared with it here.
core::async::Stream<PersonaSnapshot> ProfileIdentityGrpcGateway::watchPersona(
    const core::connection::StreamKey& key, core::services::ProfileIdentityScope scope, qint64 afterRevision) {
  pb::WatchPersonaRequest request;
  request.set_expected_profile_generation(generationOf(scope));
  request.set_after_revision(static_cast<std::uint64_t>(afterRevision));
  // A plain pointer, used when the stream opens and when it ends with an error, so the gateway has
  // to outlive the watch. Request and scope are captured as copies and do not depend on this
  // call's frame.
  auto* self = this;
  return core::connection::openedStream<PersonaSnapshot>(key, [self, request, scope](
                                                                  const core::connection::StreamKey& key,
                                                                  core::async::StreamHandlers<PersonaSnapshot>
                                                                      handlers) {
    // Ended once, by the first failure or the server's end; later events are not delivered.
    auto ended = std::make_shared<bool>(false);
    // The data handler needs the stream to cancel it, but is built before the stream exists, so it
    // gets this holder, filled further down. The pointer inside is weak: a strong one would let
    // the stream's own handler keep the stream alive.
    auto holder = std::make_shared<std::weak_ptr<core::connection::ServerStream>>();
    auto fail = [ended, onError = handlers.onError](std::exception_ptr error) {
      // exchange() sets the flag and returns its old value, so the first failure sees false and is
      // reported, and a second sees true and is dropped. The flag is set even when there is no
      // error handler.
      if (!std::exchange(*ended, true) && onError) {
        onError(std::move(error));
      }
    };
    std::unique_ptr<core::connection::ServerStream> stream;
    try {
      const auto stub = self->client();
      stream = stub.serverStream(
          key, kWatchPersona, request,
          core::connection::StreamHandlers<pb::PersonaWatchEvent>{
              [ended, holder, fail, scope, onData = handlers.onData](pb::PersonaWatchEvent event) {
                // Events may still arrive between a failure or cancellation and the actual end of
                // the call.
                if (*ended) {
                  return;
                }
                try {
                  // An event carries a persona or a failure; one with neither counts as a broken
                  // answer. The throws here, and one out of onData itself, end in the catch below
                  // and so end the watch.
                  if (event.has_persona()) {
                    auto snapshot = personaSnapshotOf(event.persona(), scope);
                    if (onData) {
                      onData(snapshot);
                    }
                  } else if (event.has_failure()) {
                    throw IdentityFailure(identityFailureReasonOf(event.failure().code()), QString());
                  } else {
                    violation();
                  }
                } catch (...) {
                  fail(std::current_exception());
                  // Nothing after a bad event is used: end the call outside its own handler.
                  core::async::post([holder] {
                    // Empty if the stream is already gone, and then there is nothing to cancel.
                    if (auto live = holder->lock()) {
                      live->cancel();
                    }
                  });
                }
              },
              [self, ended, fail, onDone = handlers.onDone](const core::connection::RpcStatus& status) {
                // The cancel after a bad event brings a final status too; the listener has already
                // had its error, so it is ignored.
                if (*ended) {
                  return;
                }
                if (!status.ok()) {
                  // A failed transport is reported in the same public form that the unary calls
                  // raise. An ok status is a normal end, told through onDone.
                  fail(std::make_exception_ptr(self->handleGrpcError(status.status)));
                } else if (!std::exchange(*ended, true) && onDone) {
                  onDone();
                }
              }},
          self->createCallOptions(kPersonaWatchDeadline));
    } catch (...) {
      // No channel: reported once, after the listener holds its subscription.
      core::async::post([fail, error = std::current_exception()] { fail(error); });
      // Cancelling before the posted error has run sets the flag, and fail then reports nothing.
      return core::async::Subscription([ended] { *ended = true; });
    }
    // Turned into shared ownership so that the holder can watch the stream weakly while the
    // subscription owns it.
    auto held = std::shared_ptr<core::connection::ServerStream>(std::move(stream));
    *holder = held;
    // The flag is set before cancel(), so the status caused by the listener's own cancellation is
    // not reported back as an error. Capturing held keeps the stream alive as long as this
    // callback exists.
    return core::async::Subscription([held, ended] {
      *ended = true;
      held->cancel();
    });
  });
}

}  // namespace features::identity
