#pragma once

#include "core/connection/access_event_observer.h"
#include "core/connection/call_options.h"
#include "core/connection/channel_provider.h"
#include "core/connection/rpc_call.h"
#include "core/connection/rpc_method.h"
#include "core/connection/rpc_status.h"
#include "core/connection/rpc_stream.h"
#include "core/connection/stream_key.h"

#include <memory>
#include <optional>
#include <type_traits>

namespace core::connection {

// The client side of one service wrapper: every call takes the provider's channel at the moment it
// starts, and every event reaches the Qt thread. With an observer the stub is intercepted: the
// observer sees the final status of each of its calls before the caller does. Calls must be started
// on the Qt thread; the provider must outlive the stub, calls in flight do not need either.
// A stub owned by a lifetime (ownedBy) drops the answers that come after it ended: an awaited call
// raises CallOwnerGoneError, a stream is cancelled and runs no handler again. A stream opens only
// with the key its watch base handed out, and each key opens one call (a second raises
// std::logic_error).
class RpcStub final {
 public:
  explicit RpcStub(ChannelProvider& channels, std::shared_ptr<AccessEventObserver> observer = nullptr)
      : channels_(&channels), observer_(std::move(observer)) {}

  [[nodiscard]] bool intercepted() const { return observer_ != nullptr; }

  [[nodiscard]] RpcStub ownedBy(async::LifetimeToken owner) const {
    RpcStub owned = *this;
    owned.owner_ = std::move(owner);
    return owned;
  }

  template <class Req, class Resp>
  [[nodiscard]] QCoro::Task<RpcResult<Resp>> unary(UnaryMethod<Req, Resp> method, Req request,
                                                   CallOptions options = {}) const {
    return detail::unaryCall<Req, Resp>(channels_->currentChannel(), observer_, method.path, std::move(request),
                                        std::move(options), owner_);
  }

  // As unary(), for a request that carries secrets: wipe gets the call's own copy of the request
  // once the call is over, on every path (answer, failure, cancellation, no channel). The copy
  // that gRPC serialised into its own buffers is out of reach.
  template <class Req, class Resp>
  [[nodiscard]] QCoro::Task<RpcResult<Resp>> unaryWiping(UnaryMethod<Req, Resp> method, Req request,
                                                         CallOptions options,
                                                         std::type_identity_t<std::function<void(Req&)>> wipe) const {
    return detail::unaryCall<Req, Resp>(channels_->currentChannel(), observer_, method.path, std::move(request),
                                        std::move(options), owner_, std::move(wipe));
  }

  template <class Req, class Resp>
  [[nodiscard]] std::unique_ptr<ServerStream> serverStream(const StreamKey& key,
                                                           ServerStreamMethod<Req, Resp> method, Req request,
                                                           StreamHandlers<Resp> handlers,
                                                           CallOptions options = {}) const {
    key.spend();
    auto call = reactor<Req, Resp>(method.path, false, std::move(handlers.onMessage), std::move(handlers.onFinished));
    call->write(std::move(request));
    call->writesDone();
    call->setOwner(owner_);
    call->start(key, channels_->currentChannel(), options);
    return std::make_unique<ServerStream>(std::move(call));
  }

  template <class Req, class Resp>
  [[nodiscard]] std::unique_ptr<ClientStream<Req>> clientStream(const StreamKey& key,
                                                                ClientStreamMethod<Req, Resp> method,
                                                                ClientStreamHandlers<Resp> handlers,
                                                                CallOptions options = {}) const {
    auto answer = std::make_shared<std::optional<Resp>>();
    auto onMessage = [answer](Resp message) {
      if (!*answer) {
        *answer = std::move(message);
      }
    };
    auto onFinished = [answer, done = std::move(handlers.onFinished)](const RpcStatus& status) {
      RpcResult<Resp> result;
      static_cast<RpcStatus&>(result) = status;
      if (status.ok() && *answer) {
        result.response = std::move(**answer);
      }
      if (done) {
        done(std::move(result));
      }
    };
    key.spend();
    auto call = reactor<Req, Resp>(method.path, true, std::move(onMessage), std::move(onFinished));
    call->setOnDrained(std::move(handlers.onDrained));
    call->setOwner(owner_);
    call->start(key, channels_->currentChannel(), options);
    return std::make_unique<ClientStream<Req>>(std::move(call));
  }

  template <class Req, class Resp>
  [[nodiscard]] std::unique_ptr<BidiStream<Req>> bidiStream(const StreamKey& key,
                                                            BidiStreamMethod<Req, Resp> method,
                                                            StreamHandlers<Resp> handlers,
                                                            CallOptions options = {}) const {
    key.spend();
    auto call = reactor<Req, Resp>(method.path, false, std::move(handlers.onMessage), std::move(handlers.onFinished));
    call->setOwner(owner_);
    call->start(key, channels_->currentChannel(), options);
    return std::make_unique<BidiStream<Req>>(std::move(call));
  }

 private:
  template <class Req, class Resp>
  [[nodiscard]] std::shared_ptr<detail::StreamReactor<Req, Resp>> reactor(
      const char* path, bool singleResponse, std::function<void(Resp)> onMessage,
      std::function<void(const RpcStatus&)> onFinished) const {
    return std::shared_ptr<detail::StreamReactor<Req, Resp>>(new detail::StreamReactor<Req, Resp>(
        observer_, path, singleResponse, std::move(onMessage), std::move(onFinished)));
  }

  ChannelProvider* channels_;
  std::shared_ptr<AccessEventObserver> observer_;
  detail::CallOwner owner_;
};

}  // namespace core::connection
