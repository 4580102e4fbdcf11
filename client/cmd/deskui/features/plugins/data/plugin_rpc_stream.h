#pragma once

#include "core/async/stream.h"
#include "core/connection/rpc_stub.h"
#include "core/connection/watch_reopener.h"
#include "core/services/public_failure.h"

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace features::plugin_manager {

namespace detail {

// The call's events as the stream's: a status other than OK is a raw GrpcStatusError, then the end.
template <class Resp>
[[nodiscard]] core::connection::StreamHandlers<Resp> forwardedTo(core::async::StreamHandlers<Resp> handlers) {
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
  return rpc;
}

}  // namespace detail

// A server-streaming call, opened now with the key its watch's hook was handed, as an event stream
// with one listener: start(key, handlers) answers the open call; cancelling the subscription
// cancels it. A call that ends with a status other than OK delivers that status as a raw
// GrpcStatusError and then the end; nothing is mapped.
template <class Resp, class Start>
[[nodiscard]] core::async::Stream<Resp> callStream(const core::connection::StreamKey& key, Start start) {
  return core::connection::openedStream<Resp>(
      key, [&start](const core::connection::StreamKey& key, core::async::StreamHandlers<Resp> handlers) {
        std::shared_ptr<core::connection::ServerStream> call = start(key, detail::forwardedTo(std::move(handlers)));
        return core::async::Subscription([call] { call->cancel(); });
      });
}

// An operation's one call (an install, a download) on `stub` (a stub, or a plugin's client held by
// pointer) as an event stream: each listener opens its own call, through the base as an operation,
// and its end is the operation's outcome; nothing opens it again.
template <class Resp, class Stub, class Start>
[[nodiscard]] core::async::Stream<Resp> operationCallStream(Stub stub, Start start) {
  return core::async::Stream<Resp>([stub, start](core::async::StreamHandlers<Resp> handlers) {
    const auto& holder = [&]() -> decltype(auto) {
      if constexpr (std::is_same_v<Stub, core::connection::RpcStub>) {
        return (stub);
      } else {
        return (*stub);
      }
    }();
    std::shared_ptr<core::connection::ServerStream> call =
        core::connection::WatchReopener::openOnce(holder, [&](const core::connection::StreamKey& key) {
          return start(key, detail::forwardedTo(std::move(handlers)));
        });
    return core::async::Subscription([call] { call->cancel(); });
  });
}

// A call of a service wrapper's stub, opened now with the watch's key.
template <class Req, class Resp>
[[nodiscard]] core::async::Stream<Resp> serverStreamOf(const core::connection::StreamKey& key,
                                                       const core::connection::RpcStub& stub,
                                                       core::connection::ServerStreamMethod<Req, Resp> method,
                                                       Req request, core::connection::CallOptions options) {
  return callStream<Resp>(key, [&](const core::connection::StreamKey& key, core::connection::StreamHandlers<Resp> rpc) {
    return std::shared_ptr<core::connection::ServerStream>(
        stub.serverStream(key, method, std::move(request), std::move(rpc), std::move(options)));
  });
}

// As serverStreamOf, for an operation's one call, opened by each listener with a copy of the request.
template <class Req, class Resp>
[[nodiscard]] core::async::Stream<Resp> operationStreamOf(const core::connection::RpcStub& stub,
                                                          core::connection::ServerStreamMethod<Req, Resp> method,
                                                          Req request, core::connection::CallOptions options) {
  return operationCallStream<Resp>(
      stub, [stub, method, request = std::move(request), options = std::move(options)](
          const core::connection::StreamKey& key, core::connection::StreamHandlers<Resp> rpc) {
        return std::shared_ptr<core::connection::ServerStream>(
            stub.serverStream(key, method, request, std::move(rpc), options));
      });
}

}  // namespace features::plugin_manager
