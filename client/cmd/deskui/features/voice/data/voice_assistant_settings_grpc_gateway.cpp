// The voice assistant settings service of the node agent.

#include "core/connection/node_agent_connector.h"
#include "features/voice/data/speech_grpc_service.h"
#include "features/voice/data/speech_wire.h"
#include "features/voice/domain/voice_assistant_activation.h"
#include "vantrel/facade/speech/voice_assistant_settings.pb.h"

namespace features::voice {

namespace pb = vantrel::facade::speech;

namespace {

// Reading and updating answer with the same message type, so responseOf serves both.
constexpr core::connection::UnaryMethod<pb::GetVoiceAssistantSettingsRequest, pb::VoiceAssistantSettingsResponse> kGet{
    "/vantrel.facade.speech.VoiceAssistantSettingsService/GetVoiceAssistantSettings"};
constexpr core::connection::UnaryMethod<pb::UpdateVoiceAssistantSettingsRequest, pb::VoiceAssistantSettingsResponse>
    kUpdate{"/vantrel.facade.speech.VoiceAssistantSettingsService/UpdateVoiceAssistantSettings"};

// Nothing is thrown for a refused request: error, success and failure code are all handed over,
// and the caller has to check them before using the settings.
VoiceAssistantSettingsResponse responseOf(const pb::VoiceAssistantSettingsResponse& r) {
  VoiceAssistantSettingsResponse out;
  out.error = wire::errorOf(r);
  out.success = r.success();
  out.failureCode =
      wire::enumOf<VoiceAssistantSettingsFailureCode>(r.failure_code(), pb::VoiceAssistantSettingsFailureCode_IsValid);
  // Settings stay absent when the agent sent none. Reading them unchecked would give protobuf
  // defaults, which look like a real record with everything disabled at revision 0.
  if (r.has_settings()) {
    const auto& s = r.settings();
    VoiceAssistantSettings settings;
    // The authority is guarded in the same way, so a missing one is not turned into an empty
    // profile id with generation 0.
    if (s.has_authority()) {
      settings.authority = wire::authorityOf(s.authority());
    }
    settings.enabled = s.enabled();
    settings.wakeEnabled = s.wake_enabled();
    settings.revision = s.revision();
    out.settings = settings;
  }
  return out;
}

class VoiceAssistantSettingsGrpcGateway final : public SpeechGrpcService, public VoiceAssistantSettingsGateway {
 public:
  explicit VoiceAssistantSettingsGrpcGateway(core::connection::NodeAgentConnector& connector)
      : SpeechGrpcService(QStringLiteral("VoiceAssistantSettingsGrpcGateway"), connector) {}

  QCoro::Task<VoiceAssistantSettingsResponse> get(core::services::ProfileIdentityScope scope) override {
    pb::GetVoiceAssistantSettingsRequest request;
    request.set_expected_profile_generation(static_cast<quint64>(scope.generation));
    auto call = unary(kGet, std::move(request), seconds(5));
    const auto answer = co_await call;
    co_return responseOf(answer);
  }

  // The request id comes from the caller, so a caller that repeats an update can send the same id
  // again. The two flags are both bool and stand apart in the parameter list, so swapping them
  // would compile without a warning.
  QCoro::Task<VoiceAssistantSettingsResponse> updateVoiceAssistantSettings(bool enabled, quint64 expectedRevision, QString requestId,
                                                     core::services::ProfileIdentityScope scope,
                                                     bool wakeEnabled) override {
    pb::UpdateVoiceAssistantSettingsRequest request;
    request.set_request_id(requestId.toStdString());
    request.set_expected_profile_generation(static_cast<quint64>(scope.generation));
    // The expected generation and revision are sent as given, with no comparison on this side. The
    // revision to pass is one taken from an earlier response's settings.
    request.set_expected_revision(expectedRevision);
    request.set_enabled(enabled);
    request.set_wake_enabled(wakeEnabled);
    auto call = unary(kUpdate, std::move(request), seconds(10));
    const auto answer = co_await call;
    co_return responseOf(answer);
  }
};

}  // namespace

// Each call makes a new gateway, but all of them share the one connector instance.
std::shared_ptr<VoiceAssistantSettingsGateway> makeVoiceAssistantSettingsGrpcGateway() {
  return std::make_shared<VoiceAssistantSettingsGrpcGateway>(core::connection::NodeAgentConnector::instance());
}

}  // namespace features::voice
