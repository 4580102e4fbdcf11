#include "features/settings/data/speech_routing_grpc_service.h"

#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "vantrel/facade/speech/speech_routing.pb.h"

namespace features::settings {

namespace pb = vantrel::facade::speech;

namespace {
constexpr core::connection::UnaryMethod<pb::GetSpeechRoutingPolicyRequest, pb::SpeechRoutingPolicyResponse>
    kGetPolicy{"/vantrel.facade.speech.SpeechRoutingService/GetSpeechRoutingPolicy"};
}  // namespace

SpeechRoutingGrpcService::SpeechRoutingGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("SpeechRoutingGrpcService"), connector) {}

SpeechRoutingGrpcService& SpeechRoutingGrpcService::instance() {
  static auto* service = new SpeechRoutingGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

SpeechRoutingGateway& speechRoutingService() { return SpeechRoutingGrpcService::instance(); }

QCoro::Task<SpeechRoutingPolicy> SpeechRoutingGrpcService::getPolicy() {
  const auto stub = client();
  const auto options = createCallOptions();
  auto awaited1 = stub.unary(kGetPolicy, pb::GetSpeechRoutingPolicyRequest(), options);
  const auto result = co_await awaited1;
  if (!result.ok()) {
    throw handleGrpcError(result.status);
  }
  const auto& answer = result.response;
  if (!answer.success() || !answer.has_policy()) {
    throw handleCommonError(answer.has_error() ? &answer.error() : nullptr);
  }
  const auto& policy = answer.policy();
  co_return SpeechRoutingPolicy{QString::fromStdString(policy.policy_id()), policy.version(),
                                QString::fromStdString(policy.policy_digest_sha256())};
}

}  // namespace features::settings
