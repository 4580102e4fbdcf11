#pragma once

// What the knowledge wrappers share: the availability check before anything is sent, one unary
// call with its deadline and failure mapping, and the success rule of the package's answers.

#include "core/connection/node_agent_connector.h"
#include "core/services/base_grpc_service.h"
#include "core/services/state_error.h"

#include <QCoro/QCoroTask>

#include <chrono>

namespace features::knowledge_base {

inline constexpr char kKnowledgeServiceUnavailable[] = "gRPC service unavailable";

class KnowledgeGrpcServiceBase : public core::services::BaseGrpcService {
 public:
  // Without a channel: the state error "gRPC service unavailable", before anything is sent.
  void requireAvailable() const {
    if (!connector().hasChannel()) {
      throw core::services::StateError(QString::fromLatin1(kKnowledgeServiceUnavailable));
    }
  }

  // A transport failure is raised as the public failure of handleGrpcError.
  template <class Req, class Resp>
  QCoro::Task<Resp> call(core::connection::UnaryMethod<Req, Resp> method, Req request,
                         std::chrono::milliseconds deadline = kDefaultDeadline) const {
    requireAvailable();
    const auto stub = client();
    auto result = co_await stub.unary(method, std::move(request), createCallOptions(deadline));
    if (!result.ok()) {
      throw handleGrpcError(result.status);
    }
    Resp response = std::move(result.response);
    co_return response;
  }

  // An answer whose success is false is a failure, with or without an error.
  template <class Resp>
  void requireSuccess(const Resp& response) const {
    if (!response.success()) {
      throw handleCommonError(response.has_error() ? &response.error() : nullptr);
    }
  }

 protected:
  using BaseGrpcService::BaseGrpcService;
};

}  // namespace features::knowledge_base
