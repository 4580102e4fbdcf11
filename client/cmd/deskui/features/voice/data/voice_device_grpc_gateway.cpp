/*
 * Links the client to the node agent's audio router: device events come in as a stream, while
 * topology reports and settings updates go out as single calls. Each method turns its record into
 * a protocol message, makes the call through the SpeechGrpcService helpers and maps the answer
 * back with the wire functions.
 */
#include "features/voice/data/voice_device_grpc_gateway.h"

#include "core/connection/node_agent_connector.h"
#include "features/voice/data/audio_router_wire.h"

namespace features::voice {

namespace pb = vantrel::facade::speech;

namespace {

constexpr core::connection::ServerStreamMethod<pb::WatchAudioRouterDeviceEventsRequest, pb::AudioRouterDeviceEvent>
    kWatch{"/vantrel.facade.speech.AudioRouterDeviceService/WatchAudioRouterDeviceEvents"};
constexpr core::connection::UnaryMethod<pb::ReportRemoteAudioRouterTopologyRequest,
                                        pb::ReportRemoteAudioRouterTopologyResponse>
    kReport{"/vantrel.facade.speech.AudioRouterDeviceService/ReportRemoteAudioRouterTopology"};
// An update is answered with the message type named for reading the settings, so its result goes
// through settingsResponseOf.
constexpr core::connection::UnaryMethod<pb::UpdateAudioRouterDeviceSettingsRequest,
                                        pb::GetAudioRouterDeviceSettingsResponse>
    kUpdate{"/vantrel.facade.speech.AudioRouterDeviceService/UpdateAudioRouterDeviceSettings"};

}  // namespace

VoiceDeviceGrpcGateway::VoiceDeviceGrpcGateway(core::connection::NodeAgentConnector& connector)
    : SpeechGrpcService(QStringLiteral("VoiceDeviceGrpcGateway"), connector) {}

std::shared_ptr<VoiceDeviceGateway> makeVoiceDeviceGrpcGateway() {
  return std::make_shared<VoiceDeviceGrpcGateway>(core::connection::NodeAgentConnector::instance());
}

// The request has no fields to fill. gRPC ends the stream when the deadline passes, however
// recently an event arrived, so a lasting watch has to be opened again.
core::async::Stream<AudioRouterDeviceEvent> VoiceDeviceGrpcGateway::watch(const core::connection::StreamKey& key) {
  return serverStream<AudioRouterDeviceEvent>(key, kWatch, pb::WatchAudioRouterDeviceEventsRequest(),
                                              seconds(kAudioRouterWatchDeadlineSeconds),
                                              [](const pb::AudioRouterDeviceEvent& e) { return wire::eventOf(e); });
}

QCoro::Task<ReportRemoteAudioRouterTopologyResponse> VoiceDeviceGrpcGateway::reportTopology(
    ReportRemoteAudioRouterTopologyRequest request) {
  // The request is taken by value and so lives in the coroutine frame. It is converted before the
  // first suspension, and the caller's own copy need not outlive the call.
  const auto answer = co_await unary(kReport, wire::toProto(request), seconds(kAudioRouterCallDeadlineSeconds));
  co_return wire::reportResponseOf(answer);
}

QCoro::Task<GetAudioRouterDeviceSettingsResponse> VoiceDeviceGrpcGateway::update(
    UpdateAudioRouterDeviceSettingsRequest request) {
  const auto answer = co_await unary(kUpdate, wire::toProto(request), seconds(kAudioRouterCallDeadlineSeconds));
  co_return wire::settingsResponseOf(answer);
}

}  // namespace features::voice
