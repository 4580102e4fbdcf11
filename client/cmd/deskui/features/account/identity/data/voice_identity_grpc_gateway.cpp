/*
 * Carries the voice identity operations to the node agent over gRPC. The unary methods share one
 * path: fill the request, stamp it with the generation of the caller's scope, await the base
 * class's call with a deadline, and hand the answer to the matching mapper in wire. The model
 * download differs, as it returns a stream that opens the server stream when someone listens and
 * forwards its events until the first ending or a cancel. The gateway keeps no state of its own
 * between calls, so operation ids and revisions travel through the caller.
 */
#include "features/account/identity/data/voice_identity_grpc_gateway.h"
#include "core/connection/watch_reopener.h"

#include "core/async/event_loop.h"
#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "features/account/identity/data/voice_identity_wire.h"

namespace features::identity {

namespace pb = vantrel::facade::speech;
using core::connection::ServerStreamMethod;
using core::connection::UnaryMethod;

namespace {

// Each constant ties a path to its request and answer types, so the compiler rejects a request
// sent to the wrong method. The path itself is plain text: a typing mistake there shows up only
// when the call is made.
constexpr UnaryMethod<pb::ListVoiceIdentitiesRequest, pb::ListVoiceIdentitiesResponse> kList{
    "/vantrel.facade.speech.VoiceIdentityService/ListVoiceIdentities"};
constexpr UnaryMethod<pb::InspectVoiceIdentityRequest, pb::VoiceIdentityState> kInspect{
    "/vantrel.facade.speech.VoiceIdentityService/InspectVoiceIdentity"};
constexpr UnaryMethod<pb::BeginVoiceIdentityEnrollmentRequest, pb::VoiceIdentityEnrollmentOperation> kBegin{
    "/vantrel.facade.speech.VoiceIdentityService/BeginVoiceIdentityEnrollment"};
constexpr UnaryMethod<pb::EnrollVoiceIdentityRequest, pb::VoiceIdentityState> kEnroll{
    "/vantrel.facade.speech.VoiceIdentityService/EnrollVoiceIdentity"};
constexpr UnaryMethod<pb::DeleteVoiceIdentityRequest, pb::VoiceTemplateRecord> kDelete{
    "/vantrel.facade.speech.VoiceIdentityService/DeleteVoiceIdentity"};
constexpr UnaryMethod<pb::ClearVoiceIdentityRequest, pb::VoiceIdentityState> kClear{
    "/vantrel.facade.speech.VoiceIdentityService/ClearVoiceIdentity"};
constexpr UnaryMethod<pb::UpdateVoiceIdentityProtectionRequest, pb::VoiceIdentityProtectionState> kProtection{
    "/vantrel.facade.speech.VoiceIdentityService/UpdateVoiceIdentityProtection"};
constexpr ServerStreamMethod<pb::DownloadVoiceIdentityModelRequest, pb::VoiceIdentityModelDownloadProgress> kDownload{
    "/vantrel.facade.speech.VoiceIdentityService/DownloadVoiceIdentityModel"};

// Used for the two reads, for beginning an enrolment and for the protection switch.
constexpr std::chrono::seconds kShort{10};
// Shared by deleting one template and clearing the collection.
constexpr std::chrono::seconds kTemplateWrite{15};
constexpr std::chrono::seconds kEnrollDeadline{30};
// Two hours. A gRPC deadline covers the whole call and not the gap between messages, so it has to
// outlast the complete model download.
constexpr std::chrono::seconds kDownloadDeadline{7200};

}  // namespace

// Binds the gateway to the process-wide connector. Tests construct the class directly to pass a
// connector of their own.
std::shared_ptr<VoiceIdentityGateway> makeVoiceIdentityGrpcGateway() {
  return std::make_shared<VoiceIdentityGrpcGateway>(core::connection::NodeAgentConnector::instance());
}

VoiceIdentityGrpcGateway::VoiceIdentityGrpcGateway(core::connection::NodeAgentConnector& connector)
    : IdentityGrpcGatewayBase(QStringLiteral("VoiceIdentityGrpcGateway"), connector) {}

QCoro::Task<ListVoiceIdentitiesResponse> VoiceIdentityGrpcGateway::list(core::services::ProfileIdentityScope scope) {
  pb::ListVoiceIdentitiesRequest request;
  // The generation goes along with every request here, so that the agent can tell a request made
  // for an earlier generation of the profile from a current one.
  request.set_expected_profile_generation(generationOf(scope));
  auto call1 = call(kList, std::move(request), kShort);
  const auto answer = co_await call1;
  co_return wire::templatesOf(answer);
}

QCoro::Task<VoiceIdentityState> VoiceIdentityGrpcGateway::inspect(core::services::ProfileIdentityScope scope) {
  pb::InspectVoiceIdentityRequest request;
  request.set_expected_profile_generation(generationOf(scope));
  auto call1 = call(kInspect, std::move(request), kShort);
  const auto answer = co_await call1;
  co_return wire::identityStateOf(answer);
}

QCoro::Task<VoiceIdentityEnrollmentOperation> VoiceIdentityGrpcGateway::beginEnrollment(
    quint64 consentRevision, QString guestId, QString mediaSessionGeneration, QString mediaSessionId, QString requestId,
    core::services::ProfileIdentityScope scope, VoiceIdentitySubjectKind subject) {
  pb::BeginVoiceIdentityEnrollmentRequest request;
  request.set_request_id(requestId.toStdString());
  request.set_expected_profile_generation(generationOf(scope));
  request.set_media_session_id(mediaSessionId.toStdString());
  request.set_media_session_generation(mediaSessionGeneration.toStdString());
  // The number is carried over unchanged, so VoiceIdentitySubjectKind must keep the protocol's
  // numbering. The mapper relies on the same match when it reads the subject back.
  request.set_subject(static_cast<pb::VoiceIdentitySubjectKind>(subject));
  request.set_guest_id(guestId.toStdString());
  request.mutable_consent()->set_revision(consentRevision);
  // Fixed to true, with no parameter to say otherwise. Call this only after the person has
  // accepted the capture under the consent text of consentRevision.
  request.mutable_consent()->set_biometric_capture_accepted(true);
  auto call1 = call(kBegin, std::move(request), kShort);
  const auto answer = co_await call1;
  co_return wire::operationOf(answer);
}

QCoro::Task<VoiceIdentityState> VoiceIdentityGrpcGateway::enroll(QString inputTurnId, QString mediaSessionGeneration,
                                                                 QString mediaSessionId, QString operationId,
                                                                 QString requestId,
                                                                 core::services::ProfileIdentityScope scope) {
  pb::EnrollVoiceIdentityRequest request;
  request.set_request_id(requestId.toStdString());
  request.set_media_session_id(mediaSessionId.toStdString());
  request.set_media_session_generation(mediaSessionGeneration.toStdString());
  request.set_input_turn_id(inputTurnId.toStdString());
  request.set_expected_profile_generation(generationOf(scope));
  // Ties the recorded turn to the enrolment begun earlier: this is the operationId that
  // beginEnrollment returned, and the media session values should be those of the same operation.
  request.set_operation_id(operationId.toStdString());
  auto call1 = call(kEnroll, std::move(request), kEnrollDeadline);
  const auto answer = co_await call1;
  co_return wire::identityStateOf(answer);
}

QCoro::Task<VoiceTemplateRecord> VoiceIdentityGrpcGateway::deleteTemplate(quint64 expectedTemplateRevision,
                                                                          QString requestId,
                                                                          core::services::ProfileIdentityScope scope,
                                                                          QString templateId) {
  pb::DeleteVoiceIdentityRequest request;
  request.set_request_id(requestId.toStdString());
  request.set_expected_profile_generation(generationOf(scope));
  request.set_template_id(templateId.toStdString());
  // The revision the caller last saw. It lets the agent notice that the template has changed since
  // then.
  request.set_expected_template_revision(expectedTemplateRevision);
  auto call1 = call(kDelete, std::move(request), kTemplateWrite);
  const auto answer = co_await call1;
  co_return wire::templateOf(answer);
}

QCoro::Task<VoiceIdentityState> VoiceIdentityGrpcGateway::clear(quint64 expectedCollectionRevision, QString requestId,
                                                                core::services::ProfileIdentityScope scope) {
  pb::ClearVoiceIdentityRequest request;
  request.set_request_id(requestId.toStdString());
  request.set_expected_profile_generation(generationOf(scope));
  // Guards the collection as a whole, where deleteTemplate sends the revision of a single
  // template.
  request.set_expected_collection_revision(expectedCollectionRevision);
  auto call1 = call(kClear, std::move(request), kTemplateWrite);
  const auto answer = co_await call1;
  co_return wire::identityStateOf(answer);
}

QCoro::Task<VoiceIdentityProtectionState> VoiceIdentityGrpcGateway::updateProtection(
    bool enabled, quint64 expectedRevision, QString requestId, core::services::ProfileIdentityScope scope) {
  pb::UpdateVoiceIdentityProtectionRequest request;
  request.set_request_id(requestId.toStdString());
  request.set_expected_profile_generation(generationOf(scope));
  request.set_expected_revision(expectedRevision);
  request.set_enabled(enabled);
  auto call1 = call(kProtection, std::move(request), kShort);
  const auto answer = co_await call1;
  co_return wire::protectionOf(answer);
}

// Not a coroutine: the request is built and the client fetched during the call itself, so a
// missing channel throws here and not through onError. The server stream is opened later, when a
// listener supplies its handlers.
core::async::Stream<VoiceIdentityModelDownloadProgress> VoiceIdentityGrpcGateway::download(
    QString modelId, QString requestId, core::services::ProfileIdentityScope scope) {
  pb::DownloadVoiceIdentityModelRequest request;
  request.set_request_id(requestId.toStdString());
  request.set_expected_profile_generation(generationOf(scope));
  request.set_model_id(modelId.toStdString());
  // No channel fails here, before anything listens.
  const auto stub = client();
  // The stream keeps this bare pointer for the call options and for mapping errors, so the gateway
  // must outlive the stream and its listeners.
  auto* self = this;
  return core::async::Stream<VoiceIdentityModelDownloadProgress>(
      [self, stub, request](core::async::StreamHandlers<VoiceIdentityModelDownloadProgress> handlers) {
        // One flag shared by the data callback, the end callback and the subscription. It lives on
        // the heap because those callbacks run after this function has returned.
        auto ended = std::make_shared<bool>(false);
        // The outer callback captures by reference and is meant to run while openOnce is on the
        // stack. The inner callbacks outlive it, and so copy the flag and the handlers they need.
        auto stream = std::shared_ptr<core::connection::ServerStream>(
            core::connection::WatchReopener::openOnce(stub, [&](const core::connection::StreamKey& key) {
              return stub.serverStream(
                  key, kDownload, request,
                  core::connection::StreamHandlers<pb::VoiceIdentityModelDownloadProgress>{
                      [ended, onData = handlers.onData](pb::VoiceIdentityModelDownloadProgress event) {
                        // Drops events that arrive after an end or a cancel. The handler may also
                        // be empty, since listeners can leave any of the three out.
                        if (!*ended && onData) {
                          onData(wire::progressOf(event));
                        }
                      },
                      [self, ended, onError = handlers.onError,
                       onDone = handlers.onDone](const core::connection::RpcStatus& status) {
                        // Sets the flag and reads its old value in one step. The first ending is
                        // reported and later ones are ignored; after a cancel the flag is already
                        // true, so the resulting status is swallowed.
                        if (std::exchange(*ended, true)) {
                          return;
                        }
                        // A listener hears either onError or onDone, not both. A failure without
                        // an onError handler ends silently.
                        if (!status.ok()) {
                          if (onError) {
                            onError(std::make_exception_ptr(self->handleGrpcError(status.status)));
                          }
                        } else if (onDone) {
                          onDone();
                        }
                      }},
                  self->createCallOptions(kDownloadDeadline));
            }));
        // The flag is set before the cancel. In the opposite order, the status caused by
        // cancelling could reach the listener as an error.
        return core::async::Subscription([stream, ended] {
          *ended = true;
          stream->cancel();
        });
      });
}

}  // namespace features::identity
