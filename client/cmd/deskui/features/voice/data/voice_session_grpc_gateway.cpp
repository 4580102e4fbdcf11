/*
 * Carries voice-session operations to the node agent over gRPC. Most methods follow one path:
 * wire::toProto turns the domain request into a protobuf message, unary() from the base class
 * sends it under that operation's own deadline, and a wire:: function turns the reply back into a
 * domain record. submitAnswer differs by building its message by hand, from the snapshot the
 * caller holds and a digest of the SDP, and watch returns a stream instead of a single reply. The
 * class declares no fields of its own, so session ids, generations and revisions arrive with each
 * call.
 */
#include "features/voice/data/voice_session_grpc_gateway.h"

#include "core/connection/node_agent_connector.h"
#include "features/voice/data/voice_realtime_wire.h"

#include <QCryptographicHash>

namespace features::voice {

namespace pb = vantrel::facade::speech;
using core::connection::ServerStreamMethod;
using core::connection::UnaryMethod;

namespace {

// Each descriptor ties a full method path to its request and reply types. The path is a plain
// string, so the compiler cannot notice when it names a method other than the one the types belong
// to.
constexpr UnaryMethod<pb::GetVoiceRealtimeCapabilitiesRequest, pb::GetVoiceRealtimeCapabilitiesResponse>
    kGetCapabilities{"/vantrel.facade.speech.VoiceRealtimeSessionService/GetVoiceRealtimeCapabilities"};
constexpr UnaryMethod<pb::CreateVoiceRealtimeSessionRequest, pb::CreateVoiceRealtimeSessionResponse> kCreate{
    "/vantrel.facade.speech.VoiceRealtimeSessionService/CreateVoiceRealtimeSession"};
constexpr UnaryMethod<pb::SetVoiceRealtimeRemoteDescriptionRequest, pb::VoiceRealtimeSessionSnapshot> kSetAnswer{
    "/vantrel.facade.speech.VoiceRealtimeSessionService/SetVoiceRealtimeRemoteDescription"};
constexpr UnaryMethod<pb::AddVoiceRealtimeRemoteIceCandidateRequest, pb::VoiceRealtimeSessionSnapshot> kAddCandidate{
    "/vantrel.facade.speech.VoiceRealtimeSessionService/AddVoiceRealtimeRemoteIceCandidate"};
// This path names VoiceRealtimeEndpointService, while the other descriptors name
// VoiceRealtimeSessionService, so they share no common prefix.
constexpr UnaryMethod<pb::ReportVoiceRealtimeEndpointRequest, pb::VoiceRealtimeSessionSnapshot> kReport{
    "/vantrel.facade.speech.VoiceRealtimeEndpointService/ReportVoiceRealtimeEndpoint"};
constexpr UnaryMethod<pb::ControlVoiceRealtimeSessionRequest, pb::VoiceRealtimeSessionSnapshot> kControl{
    "/vantrel.facade.speech.VoiceRealtimeSessionService/ControlVoiceRealtimeSession"};
constexpr UnaryMethod<pb::CloseVoiceRealtimeSessionRequest, pb::VoiceRealtimeSessionSnapshot> kClose{
    "/vantrel.facade.speech.VoiceRealtimeSessionService/CloseVoiceRealtimeSession"};
constexpr ServerStreamMethod<pb::WatchVoiceRealtimeSessionRequest, pb::VoiceRealtimeSessionEvent> kWatch{
    "/vantrel.facade.speech.VoiceRealtimeSessionService/WatchVoiceRealtimeSession"};

}  // namespace

VoiceSessionGrpcGateway::VoiceSessionGrpcGateway(core::connection::NodeAgentConnector& connector)
    : SpeechGrpcService(QStringLiteral("VoiceSessionGrpcGateway"), connector) {}

// Uses the connector returned by instance(); the tests call the constructor directly to supply a
// connector of their own.
std::shared_ptr<VoiceSessionGateway> makeVoiceSessionGrpcGateway() {
  return std::make_shared<VoiceSessionGrpcGateway>(core::connection::NodeAgentConnector::instance());
}

QCoro::Task<GetVoiceRealtimeCapabilitiesResponse> VoiceSessionGrpcGateway::getCapabilities() {
  const auto answer = co_await unary(kGetCapabilities, pb::GetVoiceRealtimeCapabilitiesRequest(),
                                      seconds(kVoiceCapabilitiesDeadlineSeconds));
  co_return wire::capabilitiesResponseOf(answer);
}

QCoro::Task<CreateVoiceRealtimeSessionResponse> VoiceSessionGrpcGateway::create(CreateVoiceRealtimeSessionRequest request) {
  const auto answer = co_await unary(kCreate, wire::toProto(request), seconds(kVoiceCreateDeadlineSeconds));
  co_return wire::createResponseOf(answer);
}

// The parameters are taken by value because this is a coroutine: they live in its frame and stay
// valid across the suspension, whatever the caller does with its own copies. The held snapshot
// supplies the session id, the generation and the expected revision.
QCoro::Task<VoiceRealtimeSessionSnapshot> VoiceSessionGrpcGateway::submitAnswer(QString negotiationGeneration,
                                                                                QString requestId, QString answerSdp,
                                                                                VoiceRealtimeSessionSnapshot held) {
  // Encoded once so that the sdp field and the digest are made from the same bytes. Hashing the
  // QString's own UTF-16 data would give another digest: 你好 is six bytes in UTF-8 but four in
  // UTF-16.
  const QByteArray sdp = answerSdp.toUtf8();
  pb::SetVoiceRealtimeRemoteDescriptionRequest request;
  request.set_request_id(requestId.toStdString());
  request.set_session_id(held.sessionId.toStdString());
  request.set_session_generation(held.sessionGeneration.toStdString());
  // The revision the caller last saw, not the next one: a snapshot held at revision 2 sends 2.
  request.set_expected_revision(held.revision);
  auto* description = request.mutable_remote_description();
  description->set_type(pb::VOICE_REALTIME_SDP_TYPE_ANSWER);
  description->set_sdp(sdp.toStdString());
  // The raw 32-byte digest, not its hex text. QByteArray::toStdString copies by length, so zero
  // bytes inside the digest survive.
  description->set_sha256(QCryptographicHash::hash(sdp, QCryptographicHash::Sha256).toStdString());
  description->set_negotiation_generation(negotiationGeneration.toStdString());
  const auto answer = co_await unary(kSetAnswer, std::move(request), seconds(kVoiceAnswerDeadlineSeconds));
  co_return wire::snapshotOf(answer);
}

QCoro::Task<VoiceRealtimeSessionSnapshot> VoiceSessionGrpcGateway::addCandidate(
    AddVoiceRealtimeRemoteIceCandidateRequest request) {
  const auto answer = co_await unary(kAddCandidate, wire::toProto(request), seconds(kVoiceCandidateDeadlineSeconds));
  co_return wire::snapshotOf(answer);
}

QCoro::Task<VoiceRealtimeSessionSnapshot> VoiceSessionGrpcGateway::reportEndpoint(
    ReportVoiceRealtimeEndpointRequest request) {
  const auto answer = co_await unary(kReport, wire::toProto(request), seconds(kVoiceReportDeadlineSeconds));
  co_return wire::snapshotOf(answer);
}

QCoro::Task<VoiceRealtimeSessionSnapshot> VoiceSessionGrpcGateway::control(ControlVoiceRealtimeSessionRequest request) {
  const auto answer = co_await unary(kControl, wire::toProto(request), seconds(kVoiceControlDeadlineSeconds));
  co_return wire::snapshotOf(answer);
}

QCoro::Task<VoiceRealtimeSessionSnapshot> VoiceSessionGrpcGateway::close(CloseVoiceRealtimeSessionRequest request) {
  const auto answer = co_await unary(kClose, wire::toProto(request), seconds(kVoiceCloseDeadlineSeconds));
  co_return wire::snapshotOf(answer);
}

// Not a coroutine: the request is converted before the function returns, and a missing channel
// throws from the call itself rather than from a later await. The lambda maps each protobuf event
// to its domain form and captures nothing, so the stream does not depend on this frame.
core::async::Stream<VoiceRealtimeSessionEvent> VoiceSessionGrpcGateway::watch(WatchVoiceRealtimeSessionRequest request) {
  return operationStream<VoiceRealtimeSessionEvent>(kWatch, wire::toProto(request),
      seconds(kVoiceWatchDeadlineSeconds), [](const pb::VoiceRealtimeSessionEvent& e) { return wire::eventOf(e); });
}

}  // namespace features::voice
