#pragma once

// The call frame that the gateways of the agent's capability services share: the channel test,
// the deadline, the transport failure turned into the service base's public failure, and the
// common response rule.

#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/services/base_grpc_service.h"
#include "core/services/state_error.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <type_traits>
#include <utility>

namespace features::agent {

inline constexpr char kGrpcServiceUnavailable[] = "gRPC service unavailable";

class CapabilityGrpcService : public core::services::BaseGrpcService {
 protected:
  using BaseGrpcService::BaseGrpcService;

  static constexpr std::chrono::milliseconds kDefault{std::chrono::seconds(30)};

  // Without a channel: the state error "gRPC service unavailable", before anything is sent.
  void requireAvailable() const {
    if (!connector().hasChannel()) {
      throw core::services::StateError(QString::fromLatin1(kGrpcServiceUnavailable));
    }
  }

  // One unary call with a deadline. A transport failure (also a cancelled call) is raised as
  // the public failure of handleGrpcError; a stub without a channel as its state error. With a
  // context, destroying it cancels the call.
  template <class Req, class Resp>
  QCoro::Task<Resp> call(core::connection::UnaryMethod<Req, Resp> method, Req request,
                         std::chrono::milliseconds deadline = kDefault, QObject* context = nullptr) const {
    return callOn(client(), method, std::move(request), deadline, context, this);
  }
  // As call(), on a stub taken earlier (before a request id was made for the call).
  template <class Req, class Resp>
  static QCoro::Task<Resp> callOn(core::connection::RpcStub stub, core::connection::UnaryMethod<Req, Resp> method,
                                  Req request, std::chrono::milliseconds deadline, QObject* context,
                                  const CapabilityGrpcService* self) {
    auto options = createCallOptions(deadline);
    options.context = context;
    auto result = co_await stub.unary(method, std::move(request), options);
    if (!result.ok()) {
      throw self->handleGrpcError(result.status);
    }
    Resp response = std::move(result.response);
    co_return response;
  }

  // As call(), for a request carrying secrets: wipe gets the call's own copy once it is over.
  template <class Req, class Resp>
  QCoro::Task<Resp> callWiping(core::connection::UnaryMethod<Req, Resp> method, Req request,
                               std::type_identity_t<std::function<void(Req&)>> wipe,
                               std::chrono::milliseconds deadline = kDefault) const {
    const auto stub = client();
    auto result = co_await stub.unaryWiping(method, std::move(request), createCallOptions(deadline), std::move(wipe));
    if (!result.ok()) {
      throw handleGrpcError(result.status);
    }
    Resp response = std::move(result.response);
    co_return response;
  }

  // A response whose success flag is false raises the common failure of its error (of no error
  // when it carries none, which reads as the internal error 2000).
  template <class Response>
  void requireSuccess(const Response& response) const {
    if (!response.success()) {
      failWith(response);
    }
  }
  template <class Response>
  [[noreturn]] void failWith(const Response& response) const {
    throw handleCommonError(response.has_error() ? &response.error() : nullptr);
  }
};

}  // namespace features::agent
