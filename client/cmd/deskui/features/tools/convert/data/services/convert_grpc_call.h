#pragma once

// The one call shape of every conversion wrapper: unary on the connector's current channel with a
// 600 s deadline, the answer as it arrived, a transport failure logged under the operation's
// prefix in its public form and thrown on as GrpcStatusError.

#include "core/connection/rpc_method.h"
#include "core/log/log.h"
#include "core/services/base_grpc_service.h"
#include "core/services/public_failure.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>

namespace features::convert_tools {

class ConvertGrpcServiceBase : public core::services::BaseGrpcService {
 public:
  static constexpr std::chrono::seconds kConvertDeadline{600};

 protected:
  ConvertGrpcServiceBase(QString className, QString logTag, core::connection::NodeAgentConnector& connector)
      : BaseGrpcService(std::move(className), connector), log_(std::move(logTag)) {}

  template <class Request, class Response>
  QCoro::Task<Response> call(const char* path, Request request, QString logPrefix) {
    const core::connection::UnaryMethod<Request, Response> method{path};
    // No channel throws the connector's StateError here, unlogged.
    const auto stub = client();
    auto result = co_await stub.unary(
        method, std::move(request),
        createCallOptions(std::chrono::duration_cast<std::chrono::milliseconds>(kConvertDeadline)));
    if (!result.ok()) {
      const auto failure = handleGrpcError(result.status);
      log_.e(logPrefix + failure.safeFallbackMessage());
      throw core::services::GrpcStatusError(result.status);
    }
    co_return std::move(result.response);
  }

 private:
  core::log::TaggedLogger log_;
};

}  // namespace features::convert_tools
