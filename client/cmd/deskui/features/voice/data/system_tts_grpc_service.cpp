// The system speech service of the node agent.

#include "core/connection/node_agent_connector.h"
#include "features/voice/data/speech_grpc_service.h"
#include "features/voice/data/speech_wire.h"
#include "features/voice/domain/system_tts.h"
#include "protocol/common/wire.h"
#include "vantrel/facade/speech/system_tts.pb.h"

namespace features::voice {

namespace pb = vantrel::facade::speech;
using core::connection::ServerStreamMethod;
using core::connection::UnaryMethod;
using wire::enumOf;
using protocol::common::fromStd;

namespace {

// Each constant ties a method path to its request and reply types. The three unary methods share
// SystemTTSResponse, which lets take() handle all of their answers.
constexpr UnaryMethod<pb::InspectSystemTTSRequest, pb::SystemTTSResponse> kInspect{
    "/vantrel.facade.speech.SystemTTSService/InspectSystemTTS"};
constexpr UnaryMethod<pb::ConfigureSystemTTSRequest, pb::SystemTTSResponse> kConfigure{
    "/vantrel.facade.speech.SystemTTSService/ConfigureSystemTTS"};
constexpr UnaryMethod<pb::ControlSystemTTSRequest, pb::SystemTTSResponse> kControl{
    "/vantrel.facade.speech.SystemTTSService/ControlSystemTTS"};
constexpr ServerStreamMethod<pb::DownloadSystemTTSModelRequest, pb::SystemTTSModelDownloadProgress> kDownload{
    "/vantrel.facade.speech.SystemTTSService/DownloadSystemTTSModel"};
constexpr ServerStreamMethod<pb::WatchSystemTTSPlaybackRequest, pb::SystemTTSPlaybackEvent> kWatch{
    "/vantrel.facade.speech.SystemTTSService/WatchSystemTTSPlayback"};

// Lists keep the order in which the agent sent them. A missing configuration message reads as
// protobuf defaults: disabled, an empty voice identifier and zero for rate and pitch.
SystemTTSState stateOf(const pb::SystemTTSState& s) {
  SystemTTSState out;
  out.available = s.available();
  out.backend = fromStd(s.backend());
  out.playbackState = enumOf<SystemTTSPlaybackState>(s.playback_state(), pb::SystemTTSPlaybackState_IsValid);
  // The values are matched by position, so their order must follow the members of the client
  // record. The same holds for the voices and models below.
  out.configuration = {s.configuration().enabled(), fromStd(s.configuration().voice_identifier()),
                       s.configuration().rate(), s.configuration().pitch()};
  for (const auto& v : s.voices()) {
    out.voices.push_back(
        {fromStd(v.voice_identifier()), fromStd(v.display_name()), fromStd(v.locale()), v.installed()});
  }
  for (const auto& m : s.models()) {
    QStringList locales;
    for (const auto& l : m.locales()) {
      locales << fromStd(l);
    }
    out.models.push_back({fromStd(m.model_id()), fromStd(m.display_name()), locales, m.approximate_installed_bytes(),
                          m.installed()});
  }
  return out;
}

// Unary calls go through unary() and then take(), so they yield a full state or throw. The streams
// map message by message and pass on an error inside a message as data.
class SystemTTSGrpcService final : public SpeechGrpcService, public SystemTTSGateway {
 public:
  explicit SystemTTSGrpcService(core::connection::NodeAgentConnector& connector)
      : SpeechGrpcService(QStringLiteral("SystemTTSGrpcService"), connector) {}

  QCoro::Task<SystemTTSState> inspect() override {
    auto call = unary(kInspect, pb::InspectSystemTTSRequest(), seconds(5));
    const auto answer = co_await call;
    co_return take(answer);
  }
  // The answer carries the state after the call, so a caller gets the new state without a separate
  // inspect().
  QCoro::Task<SystemTTSState> configure(SystemTTSConfiguration configuration) override {
    pb::ConfigureSystemTTSRequest request;
    auto* c = request.mutable_configuration();
    c->set_enabled(configuration.enabled);
    c->set_voice_identifier(configuration.voiceIdentifier.toStdString());
    c->set_rate(configuration.rate);
    c->set_pitch(configuration.pitch);
    auto call = unary(kConfigure, std::move(request), seconds(5));
    const auto answer = co_await call;
    co_return take(answer);
  }
  QCoro::Task<SystemTTSState> control(SystemTTSControlAction action) override {
    pb::ControlSystemTTSRequest request;
    // A plain cast with no validity check, unlike enumOf on the reading side: the client enum must
    // keep the same numbers as the protocol enum.
    request.set_action(static_cast<pb::SystemTTSControlAction>(action));
    auto call = unary(kControl, std::move(request), seconds(5));
    const auto answer = co_await call;
    co_return take(answer);
  }
  core::async::Stream<SystemTTSModelDownloadProgress> downloadModel(QString modelId) override {
    pb::DownloadSystemTTSModelRequest request;
    request.set_model_id(modelId.toStdString());
    // The 1800 s, 30 minutes, bound the whole download. No StreamKey is involved here, unlike in
    // watchPlayback.
    return operationStream<SystemTTSModelDownloadProgress>(kDownload, std::move(request), seconds(1800),
        [](const pb::SystemTTSModelDownloadProgress& p) {
          // A failure reported inside a progress message reaches the listener in the record's
          // error field and does not by itself end the stream here.
          return SystemTTSModelDownloadProgress{
              fromStd(p.model_id()), enumOf<SystemTTSModelDownloadStage>(p.stage(), pb::SystemTTSModelDownloadStage_IsValid),
              p.downloaded_bytes(), p.total_bytes(), wire::errorOf(p)};
        });
  }
  core::async::Stream<SystemTTSPlaybackEvent> watchPlayback(const core::connection::StreamKey& key, QString playbackId,
                                                            SystemTTSPlaybackTarget target) override {
    pb::WatchSystemTTSPlaybackRequest request;
    request.set_playback_id(playbackId.toStdString());
    request.set_space_id(target.spaceId.toStdString());
    request.set_thread_id(target.threadId.toStdString());
    request.set_media_session_id(target.mediaSessionId.toStdString());
    request.set_media_session_generation(target.mediaSessionGeneration.toStdString());
    // No deadline is given, where the download sets one, because a playback has no length known in
    // advance.
    return serverStream<SystemTTSPlaybackEvent>(
        key, kWatch, std::move(request), std::nullopt, [](const pb::SystemTTSPlaybackEvent& e) {
          SystemTTSPlaybackEvent out;
          out.sequence = e.sequence();
          // An event with neither a terminal nor a boundary is still delivered: with sequence 7,
          // say, the listener gets 7 and a default payload, so the sequence shows no gap.
          if (e.has_terminal()) {
            out.payload = SystemTTSUtteranceTerminal{
                e.terminal().utterance_sequence(),
                enumOf<SystemTTSUtteranceStatus>(e.terminal().status(), pb::SystemTTSUtteranceStatus_IsValid),
                wire::errorOf(e.terminal())};
          } else if (e.has_boundary()) {
            out.payload = SystemTTSPlaybackBoundary{enumOf<SystemTTSPlaybackBoundaryReason>(
                e.boundary().reason(), pb::SystemTTSPlaybackBoundaryReason_IsValid)};
          }
          return out;
        });
  }

 private:
  // The state of a successful answer; otherwise its common failure, logged.
  SystemTTSState take(const pb::SystemTTSResponse& answer) const {
    // Both conditions are needed. An unset state reads as a default message, so without
    // has_state() a success with no state would look like a speech service that is not available.
    if (answer.success() && answer.has_state()) {
      return stateOf(answer.state());
    }
    // A null pointer stands for an answer without an error, such as a success that lacks its
    // state. The failure is thrown inside the coroutine and reaches whoever awaits the task.
    throw handleCommonError(answer.has_error() ? &answer.error() : nullptr);
  }
};

}  // namespace

std::shared_ptr<SystemTTSGateway> systemTTSGrpcService() {
  // The static local is built on the first call, with thread-safe initialisation, and later calls
  // share the same object.
  static auto service = std::make_shared<SystemTTSGrpcService>(core::connection::NodeAgentConnector::instance());
  return service;
}

}  // namespace features::voice
