#pragma once

// What the identity service gateways share: one unary call on the connector's current channel
// with its deadline, a transport failure raised as the wrapper's public failure, and the profile
// generation as the wire carries it.

#include "core/connection/rpc_method.h"
#include "core/services/base_grpc_service.h"
#include "core/services/profile_identity_scope.h"

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <utility>

namespace features::identity {

class IdentityGrpcGatewayBase : public core::services::BaseGrpcService {
 protected:
  using BaseGrpcService::BaseGrpcService;

  template <class Req, class Resp>
  QCoro::Task<Resp> call(core::connection::UnaryMethod<Req, Resp> method, Req request,
                         std::chrono::seconds deadline) const {
    const auto stub = client();
    const auto options = createCallOptions(deadline);
    auto result = co_await stub.unary(method, std::move(request), options);
    if (!result.ok()) {
      throw handleGrpcError(result.status);
    }
    co_return std::move(result.response);
  }

  [[nodiscard]] static std::uint64_t generationOf(const core::services::ProfileIdentityScope& scope) {
    return static_cast<std::uint64_t>(scope.generation);
  }
};

}  // namespace features::identity
