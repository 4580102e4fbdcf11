#pragma once

#include "core/async/stream.h"
#include "core/connection/rpc_stub.h"
#include "core/connection/watch_reopener.h"
#include "core/services/public_failure.h"

#include <exception>
#include <memory>
#include <utility>

namespace features::plugin_manager {

// A server-streaming call as an event stream. Each listener opens its own call through start
// (given the watch's key and the call's handlers, it answers the open call); cancelling the
// subscription cancels that call. A call that ends with a status other than OK delivers that
// status as a raw GrpcStatusError and then the end; nothing is mapped.
template <class Resp, class Start>
[[nodiscard]] core::async::Stream<Resp> callStream(const core::connection::StreamKey& key, Start start) {
  return core::async::Stream<Resp>([key, start](core::async::StreamHandlers<Resp> handlers) {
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
    std::shared_ptr<core::connection::ServerStream> call = start(key, std::move(rpc));
    return core::async::Subscription([call] { call->cancel(); });
  });
}

// An operation's one call (an install, a download) as an event stream: its end is the
// operation's outcome and nothing opens it again.
template <class Resp, class Start>
[[nodiscard]] core::async::Stream<Resp> operationCallStream(Start start) {
  return callStream<Resp>(core::connection::WatchReopener::operationKey(), std::move(start));
}

// A call of a service wrapper's stub, with a copy of the request per listener.
template <class Req, class Resp>
[[nodiscard]] core::async::Stream<Resp> serverStreamOf(const core::connection::StreamKey& key,
                                                       const core::connection::RpcStub& stub,
                                                       core::connection::ServerStreamMethod<Req, Resp> method,
                                                       Req request, core::connection::CallOptions options) {
  return callStream<Resp>(key, [stub, method, request = std::move(request), options = std::move(options)](
                                   const core::connection::StreamKey& key, core::connection::StreamHandlers<Resp> rpc) {
    return std::shared_ptr<core::connection::ServerStream>(
        stub.serverStream(key, method, request, std::move(rpc), options));
  });
}

// As serverStreamOf, for an operation's one call.
template <class Req, class Resp>
[[nodiscard]] core::async::Stream<Resp> operationStreamOf(const core::connection::RpcStub& stub,
                                                          core::connection::ServerStreamMethod<Req, Resp> method,
                                                          Req request, core::connection::CallOptions options) {
  return serverStreamOf(core::connection::WatchReopener::operationKey(), stub, method, std::move(request),
                        std::move(options));
}

}  // namespace features::plugin_manager
