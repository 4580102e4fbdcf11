#pragma once

#include "core/async/lifetime.h"
#include "core/connection/access_event_observer.h"
#include "core/connection/call_options.h"
#include "core/connection/loop_relay.h"
#include "core/connection/rpc_status.h"

#include <QMetaObject>
#include <QPointer>
#include <grpcpp/client_context.h>
#include <grpcpp/impl/codegen/proto_utils.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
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

// The lifetime of the service wrapper that made a call, when it has one: once it has expired the
// call delivers nothing more.
using CallOwner = std::optional<async::LifetimeToken>;
[[nodiscard]] inline bool ownerGone(const CallOwner& owner) { return owner && !*owner; }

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

// Runs one unary call of built messages; the typed unaryCall() below is all that callers see. One
// implementation for every message type: gRPC serialises through the messages' virtual functions, so
// that each call site costs a small coroutine instead of a copy of gRPC's call machinery.
// `response` is filled unless the call's context object went away first (then the status is
// CANCELLED). `wipe` runs once gRPC is done with the request, on every path. A call whose owner is
// gone when it would start or when its answer arrives raises CallOwnerGoneError instead, and its
// observer sees nothing.
QCoro::Task<RpcStatus> unaryCallErased(std::shared_ptr<grpc::ChannelInterface> channel,
                                       std::shared_ptr<AccessEventObserver> observer, const char* path,
                                       std::shared_ptr<grpc::protobuf::MessageLite> request,
                                       std::shared_ptr<grpc::protobuf::MessageLite> response, CallOptions options,
                                       CallOwner owner, std::function<void()> wipe);

template <class Req, class Resp>
QCoro::Task<RpcResult<Resp>> unaryCall(std::shared_ptr<grpc::ChannelInterface> channel,
                                       std::shared_ptr<AccessEventObserver> observer, const char* path, Req request,
                                       CallOptions options, CallOwner owner, std::function<void(Req&)> wipe = {}) {
  auto sent = std::make_shared<Req>(std::move(request));
  auto answer = std::make_shared<Resp>();
  std::function<void()> wipeSent;
  if (wipe) {
    wipeSent = [sent, wipe = std::move(wipe)] { wipe(*sent); };
  }
  RpcResult<Resp> result;
  static_cast<RpcStatus&>(result) = co_await unaryCallErased(std::move(channel), std::move(observer), path, sent,
                                                             answer, std::move(options), std::move(owner),
                                                             std::move(wipeSent));
  result.response = std::move(*answer);
  co_return result;
}

}  // namespace core::connection::detail
