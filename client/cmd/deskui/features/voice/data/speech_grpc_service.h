#pragma once

// The shape every speech and media wrapper shares: each call takes its stub from the connector's
// current channel (so a node agent that moved to another port is followed), sets its deadline, and
// turns a transport failure into the public failure of the service base.

#include "core/async/stream.h"
#include "core/connection/watch_reopener.h"
#include "core/connection/rpc_method.h"
#include "core/connection/rpc_stub.h"
#include "core/services/base_grpc_service.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

namespace features::voice {

class SpeechGrpcService : public core::services::BaseGrpcService {
 protected:
  SpeechGrpcService(QString className, core::connection::NodeAgentConnector& connector)
      : BaseGrpcService(std::move(className), connector) {}

  // Throws StateError at once without a channel, GrpcPublicFailure when the call fails.
  template <class Req, class Resp>
  QCoro::Task<Resp> unary(core::connection::UnaryMethod<Req, Resp> method, Req request,
                          std::chrono::milliseconds timeout) const {
    const auto stub = client();
    const auto options = createCallOptions(timeout);
    auto result = co_await stub.unary(method, std::move(request), options);
    if (!result.ok()) {
      throw handleGrpcError(result.status);
    }
    co_return std::move(result.response);
  }

  // Every message mapped and forwarded; a transport failure ends the stream with its public failure.
  // The call opens now, with the key its watch's hook was handed; the stub is taken now, so a
  // missing channel throws here and no stream exists. The wrapper must outlive the streams it opened.
  template <class Rec, class Req, class Resp, class Map>
  core::async::Stream<Rec> serverStream(const core::connection::StreamKey& key,
                                        core::connection::ServerStreamMethod<Req, Resp> method, Req request,
                                        std::optional<std::chrono::milliseconds> timeout, Map map) const {
    return openedOn<Rec>(key, client(), callOptionsOf(timeout), method, std::move(request), std::move(map));
  }

  // As serverStream, for an operation's one stream: each listener opens its own call, through the
  // base; the stub is taken now.
  template <class Rec, class Req, class Resp, class Map>
  core::async::Stream<Rec> operationStream(core::connection::ServerStreamMethod<Req, Resp> method, Req request,
                                           std::optional<std::chrono::milliseconds> timeout, Map map) const {
    const auto stub = client();
    const auto options = callOptionsOf(timeout);
    const SpeechGrpcService* self = this;
    return core::async::Stream<Rec>([self, stub, options, method, request, map](core::async::StreamHandlers<Rec> h) {
      return core::connection::WatchReopener::openOnce(stub, [&](const core::connection::StreamKey& key) {
        return self->openedOn<Rec>(key, stub, options, method, request, map).listen(std::move(h));
      });
    });
  }

 private:
  [[nodiscard]] core::connection::CallOptions callOptionsOf(std::optional<std::chrono::milliseconds> timeout) const {
    auto options = createCallOptions(timeout);
    if (!timeout) {
      options.timeout = std::nullopt;  // open until cancelled
    }
    return options;
  }

  template <class Rec, class Req, class Resp, class Map>
  core::async::Stream<Rec> openedOn(const core::connection::StreamKey& key, const core::connection::RpcStub& stub,
                                    const core::connection::CallOptions& options,
                                    core::connection::ServerStreamMethod<Req, Resp> method, const Req& request,
                                    const Map& map) const {
    const SpeechGrpcService* self = this;
    return core::connection::openedStream<Rec>(key, [&](const core::connection::StreamKey& key,
                                                        core::async::StreamHandlers<Rec> h) {
      auto handlers = std::make_shared<core::async::StreamHandlers<Rec>>(std::move(h));
      core::connection::StreamHandlers<Resp> on;
      on.onMessage = [handlers, map](Resp message) {
        if (handlers->onData) {
          handlers->onData(map(message));
        }
      };
      on.onFinished = [handlers, self](const core::connection::RpcStatus& status) {
        if (status.ok()) {
          if (handlers->onDone) {
            handlers->onDone();
          }
        } else if (handlers->onError) {
          handlers->onError(std::make_exception_ptr(self->handleGrpcError(status.status)));
        }
      };
      std::shared_ptr<core::connection::ServerStream> call =
          stub.serverStream(key, method, request, std::move(on), options);
      return core::async::Subscription([call] { call->cancel(); });
    });
  }
};

[[nodiscard]] inline std::chrono::milliseconds seconds(int s) { return std::chrono::milliseconds(s * 1000LL); }

}  // namespace features::voice
