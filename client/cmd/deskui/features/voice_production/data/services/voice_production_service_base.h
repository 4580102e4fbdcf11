#pragma once

// What the three voice production wrappers share: the channel check, the deadline, the mapping of
// transport failures and the one rule that makes an answer a failure.

#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/services/base_grpc_service.h"
#include "core/services/state_error.h"

#include "vantrel/client/common/error.pb.h"

#include <QCoro/QCoroTask>

#include <chrono>

namespace features::voice_production {

inline constexpr char kVoiceProductionUnavailable[] = "gRPC service unavailable";

// A failed answer: its error carries a message, or a code other than unspecified and success.
// The answer's own success flag plays no part.
[[nodiscard]] bool voiceProductionAnswerFailed(const vantrel::client::common::Error& error);

class VoiceProductionServiceBase : public core::services::BaseGrpcService {
 protected:
  using BaseGrpcService::BaseGrpcService;

  // Unavailable before any request is built when the connector has no channel; then one call with
  // the deadline, a transport failure thrown as its public failure and the answer checked.
  template <class Req, class Resp>
  QCoro::Task<Resp> call(core::connection::UnaryMethod<Req, Resp> method, Req request,
                         std::chrono::milliseconds deadline = kDefaultDeadline) const {
    const auto stub = client();
    auto options = createCallOptions(deadline);
    auto result = co_await stub.unary(method, std::move(request), std::move(options));
    if (!result.ok()) throw handleGrpcError(result.status);
    if (voiceProductionAnswerFailed(result.response.error())) throw handleCommonError(&result.response.error());
    co_return std::move(result.response);
  }

  void requireChannel() const {
    if (!connector().hasChannel()) throw core::services::StateError(QString::fromLatin1(kVoiceProductionUnavailable));
  }
};

}  // namespace features::voice_production
