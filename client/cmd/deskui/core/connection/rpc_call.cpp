#include "core/connection/rpc_call.h"

#include <QLoggingCategory>
#include <grpcpp/impl/rpc_method.h>
#include <grpcpp/support/client_callback.h>

#include <chrono>
#include <coroutine>
#include <exception>

namespace core::connection::detail {

namespace {
Q_LOGGING_CATEGORY(rpcLog, "corvane.rpc")
}

void prepareContext(grpc::ClientContext& context, const CallOptions& options) {
  if (options.timeout) {
    context.set_deadline(std::chrono::system_clock::now() + *options.timeout);
  }
  for (const auto& [key, value] : options.metadata) {
    context.AddMetadata(key, value);
  }
}

void notifyObserver(AccessEventObserver* observer, const char* path, const grpc::Status& status) {
  if (observer == nullptr) {
    return;
  }
  try {
    observer->observeCall(path, status);
  } catch (const std::exception& error) {
    qCWarning(rpcLog) << "access observer failed for" << path << error.what();
  } catch (...) {
    qCWarning(rpcLog) << "access observer failed for" << path;
  }
}

bool runHandler(const char* path, const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const std::exception& error) {
    qCWarning(rpcLog) << "stream handler failed for" << path << error.what();
  } catch (...) {
    qCWarning(rpcLog) << "stream handler failed for" << path;
  }
  return false;
}

void ContextWatch::watch(QObject* context, std::function<void()> onGone) {
  if (context == nullptr) {
    return;
  }
  context_ = context;
  watched_ = true;
  connection_ = QObject::connect(context, &QObject::destroyed, std::move(onGone));
}

namespace {

// The channel is held for as long as the call's context: gRPC's callback threads belong to the
// channels, and a call must not outlive them.
struct UnaryCallState final {
  UnaryCallState() = default;
  UnaryCallState(const UnaryCallState&) = delete;
  UnaryCallState& operator=(const UnaryCallState&) = delete;
  // The request is handed to the wipe step when the call is over, however it ended (the state lives
  // until gRPC is done with the request).
  ~UnaryCallState() {
    if (wipe) {
      wipe();
    }
  }

  std::shared_ptr<grpc::ChannelInterface> channel;
  grpc::ClientContext context;
  std::shared_ptr<grpc::protobuf::MessageLite> request;
  std::shared_ptr<grpc::protobuf::MessageLite> response;
  grpc::Status status;
  bool done = false;
  std::coroutine_handle<> waiter;
  ContextWatch watch;
  std::function<void()> wipe;
};

struct CompletionAwaiter final {
  UnaryCallState* state;
  [[nodiscard]] bool await_ready() const noexcept { return state->done; }
  void await_suspend(std::coroutine_handle<> waiter) noexcept { state->waiter = waiter; }
  void await_resume() const noexcept {}
};

}  // namespace

QCoro::Task<RpcStatus> unaryCallErased(std::shared_ptr<grpc::ChannelInterface> channel,
                                       std::shared_ptr<AccessEventObserver> observer, const char* path,
                                       std::shared_ptr<grpc::protobuf::MessageLite> request,
                                       std::shared_ptr<grpc::protobuf::MessageLite> response, CallOptions options,
                                       CallOwner owner, std::function<void()> wipe) {
  RpcStatus result;
  if (ownerGone(owner)) {
    if (wipe) {
      wipe();
    }
    throw CallOwnerGoneError(path);
  }
  if (!channel) {
    if (wipe) {
      wipe();
    }
    co_return channelMissingStatus();
  }
  LoopRelay::ensure();
  auto state = std::make_shared<UnaryCallState>();
  state->channel = std::move(channel);
  state->request = std::move(request);
  state->response = std::move(response);
  state->wipe = std::move(wipe);
  prepareContext(state->context, options);
  state->watch.watch(options.context, [weak = std::weak_ptr(state)] {
    if (const auto alive = weak.lock()) {
      alive->context.TryCancel();
    }
  });
  // The completion runs on a gRPC thread and hands the state itself over to the Qt thread, so that
  // the state (and with it possibly the last reference to the channel) is never released there.
  grpc::internal::CallbackUnaryCall<grpc::protobuf::MessageLite, grpc::protobuf::MessageLite,
                                    grpc::protobuf::MessageLite, grpc::protobuf::MessageLite>(
      state->channel.get(), grpc::internal::RpcMethod(path, grpc::internal::RpcMethod::NORMAL_RPC), &state->context,
      state->request.get(), state->response.get(), [state](grpc::Status status) mutable {
        LoopRelay::post([state = std::move(state), status = std::move(status)]() mutable {
          state->status = std::move(status);
          state->done = true;
          if (const auto waiter = std::exchange(state->waiter, {})) {
            waiter.resume();
          }
        });
      });
  co_await CompletionAwaiter{state.get()};
  // gRPC is done with the request: wipe it before the caller sees the outcome.
  if (auto wipeNow = std::exchange(state->wipe, nullptr)) {
    wipeNow();
  }
  if (ownerGone(owner)) {
    state->watch.release();
    throw CallOwnerGoneError(path);
  }

  if (state->watch.gone()) {
    result.status = grpc::Status(grpc::StatusCode::CANCELLED, "call context destroyed");
    state->response->Clear();
  } else {
    result.status = std::move(state->status);
  }
  state->watch.release();
  collectMetadata(state->context, result);
  notifyObserver(observer.get(), path, result.status);
  co_return result;
}

void ContextWatch::release() {
  if (connection_) {
    QObject::disconnect(connection_);
  }
}

}  // namespace core::connection::detail
