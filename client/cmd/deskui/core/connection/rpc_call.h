#pragma once

#include "core/connection/access_event_observer.h"
#include "core/connection/call_options.h"
#include "core/connection/loop_relay.h"
#include "core/connection/rpc_status.h"

#include <QMetaObject>
#include <QPointer>
#include <grpcpp/client_context.h>
#include <grpcpp/impl/codegen/proto_utils.h>
#include <grpcpp/impl/rpc_method.h>
#include <grpcpp/support/client_callback.h>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>
#include <memory>
#include <utility>

namespace grpc {
class ChannelInterface;
}

namespace core::connection::detail {

// Deadline and metadata of `options`, applied before the call starts.
void prepareContext(grpc::ClientContext& context, const CallOptions& options);

// Shows the final status to the stub's observer, if any; whatever the observer does, the call's
// owner gets the status unchanged.
void notifyObserver(AccessEventObserver* observer, const char* path, const grpc::Status& status);

// Runs a stream handler of the owner. An exception must not cross Qt's event dispatch: it is
// logged and answered false.
bool runHandler(const char* path, const std::function<void()>& handler);

// Follows the context object of one call. Qt thread only.
class ContextWatch final {
 public:
  ContextWatch() = default;
  ContextWatch(const ContextWatch&) = delete;
  ContextWatch& operator=(const ContextWatch&) = delete;
  ~ContextWatch() { release(); }

  void watch(QObject* context, std::function<void()> onGone);
  // True once a watched context object has been destroyed.
  [[nodiscard]] bool gone() const { return watched_ && context_.isNull(); }
  void release();

 private:
  QPointer<QObject> context_;
  bool watched_ = false;
  QMetaObject::Connection connection_;
};

// The channel is held for as long as the call's context: gRPC's callback threads belong to the
// channels, and a call must not outlive them.
template <class Req, class Resp>
struct UnaryCallState final {
  UnaryCallState() = default;
  UnaryCallState(const UnaryCallState&) = delete;
  UnaryCallState& operator=(const UnaryCallState&) = delete;
  // The call's own copy of the request is handed to the wipe step when the call is over, however
  // it ended (the state lives until gRPC is done with the request).
  ~UnaryCallState() {
    if (wipe) {
      wipe(request);
    }
  }

  std::shared_ptr<grpc::ChannelInterface> channel;
  grpc::ClientContext context;
  Req request;
  Resp response;
  grpc::Status status;
  bool done = false;
  std::coroutine_handle<> waiter;
  ContextWatch watch;
  std::function<void(Req&)> wipe;
};

template <class State>
struct CompletionAwaiter final {
  State* state;
  [[nodiscard]] bool await_ready() const noexcept { return state->done; }
  void await_suspend(std::coroutine_handle<> waiter) noexcept { state->waiter = waiter; }
  void await_resume() const noexcept {}
};

template <class Req, class Resp>
QCoro::Task<RpcResult<Resp>> unaryCall(std::shared_ptr<grpc::ChannelInterface> channel,
                                       std::shared_ptr<AccessEventObserver> observer, const char* path, Req request,
                                       CallOptions options, std::function<void(Req&)> wipe = {}) {
  RpcResult<Resp> result;
  if (!channel) {
    if (wipe) {
      wipe(request);
    }
    static_cast<RpcStatus&>(result) = channelMissingStatus();
    co_return result;
  }
  LoopRelay::ensure();
  auto state = std::make_shared<UnaryCallState<Req, Resp>>();
  state->channel = std::move(channel);
  state->request = std::move(request);
  state->wipe = std::move(wipe);
  prepareContext(state->context, options);
  state->watch.watch(options.context, [weak = std::weak_ptr(state)] {
    if (const auto alive = weak.lock()) {
      alive->context.TryCancel();
    }
  });
  // The completion runs on a gRPC thread and hands the state itself over to the Qt thread, so that
  // the state (and with it possibly the last reference to the channel) is never released there.
  grpc::internal::CallbackUnaryCall<Req, Resp, grpc::protobuf::MessageLite, grpc::protobuf::MessageLite>(
      state->channel.get(), grpc::internal::RpcMethod(path, grpc::internal::RpcMethod::NORMAL_RPC), &state->context,
      &state->request, &state->response, [state](grpc::Status status) mutable {
        LoopRelay::post([state = std::move(state), status = std::move(status)]() mutable {
          state->status = std::move(status);
          state->done = true;
          if (const auto waiter = std::exchange(state->waiter, {})) {
            waiter.resume();
          }
        });
      });
  co_await CompletionAwaiter<UnaryCallState<Req, Resp>>{state.get()};
  // gRPC is done with the request: wipe it before the caller sees the outcome.
  if (auto wipeNow = std::exchange(state->wipe, nullptr)) {
    wipeNow(state->request);
  }

  if (state->watch.gone()) {
    result.status = grpc::Status(grpc::StatusCode::CANCELLED, "call context destroyed");
  } else {
    result.status = std::move(state->status);
    result.response = std::move(state->response);
  }
  state->watch.release();
  collectMetadata(state->context, result);
  notifyObserver(observer.get(), path, result.status);
  co_return result;
}

}  // namespace core::connection::detail
