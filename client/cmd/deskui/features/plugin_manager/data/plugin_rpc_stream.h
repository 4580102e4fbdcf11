#pragma once

#include "core/async/stream.h"
#include "core/connection/rpc_stub.h"
#include "core/services/public_failure.h"

#include <exception>
#include <memory>
#include <utility>

namespace features::plugin_manager {

// A server-streaming call as an event stream. Each listener opens its own call with a copy of the
// request; cancelling the subscription cancels that call. A call that ends with a status other
// than OK delivers that status as a raw GrpcStatusError and then the end; nothing is mapped.
template <class Req, class Resp>
[[nodiscard]] core::async::Stream<Resp> serverStreamOf(const core::connection::RpcStub& stub,
                                                       core::connection::ServerStreamMethod<Req, Resp> method,
                                                       Req request, core::connection::CallOptions options) {
  return core::async::Stream<Resp>([stub, method, request = std::move(request),
                                    options = std::move(options)](core::async::StreamHandlers<Resp> handlers) {
    auto shared = std::make_shared<core::async::StreamHandlers<Resp>>(std::move(handlers));
    core::connection::StreamHandlers<Resp> rpc;
    rpc.onMessage = [shared](Resp message) {
      if (shared->onData) {
        shared->onData(message);
      }
    };
    rpc.onFinished = [shared](const core::connection::RpcStatus& status) {
      if (!status.ok() && shared->onError) {
        shared->onError(std::make_exception_ptr(core::services::GrpcStatusError(status.status)));
      }
      if (shared->onDone) {
        shared->onDone();
      }
    };
    std::shared_ptr<core::connection::ServerStream> call = stub.serverStream(method, request, std::move(rpc), options);
    return core::async::Subscription([call] { call->cancel(); });
  });
}

}  // namespace features::plugin_manager
