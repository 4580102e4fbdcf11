#pragma once

// What the LAN wrappers share: one unary call with its deadline and failure log, the stream
// adapter, and conversions of the protocol's common types.

#include "core/async/stream.h"
#include "core/connection/rpc_method.h"
#include "core/connection/rpc_status.h"
#include "core/connection/rpc_stub.h"
#include "core/connection/watch_reopener.h"
#include "core/log/log.h"
#include "core/services/base_grpc_service.h"
#include "core/services/public_failure.h"
#include "features/lan/domain/lan_gateways.h"
#include "protocol/common/wire.h"

#include <google/protobuf/timestamp.pb.h>

#include <QDateTime>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace features::lan_sharing {

inline QStringList lanStrings(const google::protobuf::RepeatedPtrField<std::string>& values) {
  QStringList out;
  out.reserve(values.size());
  for (const auto& v : values) out.append(protocol::common::fromStd(v));
  return out;
}

inline QDateTime lanUtcTime(const google::protobuf::Timestamp& t) {
  return QDateTime::fromMSecsSinceEpoch(t.seconds() * 1000 + t.nanos() / 1000000, Qt::UTC);
}

// One unary call on the connector's current channel. A transport failure is logged as
// "<operation> 失败: code=<name>" (or the operation's text alone) and thrown as the public failure (which also raises the access
// events); the state error of a missing channel passes through unlogged.
template <class Req, class Resp>
QCoro::Task<Resp> lanUnaryCall(const core::services::BaseGrpcService& service, const core::log::TaggedLogger& log,
                               core::connection::RpcStub stub, core::connection::UnaryMethod<Req, Resp> method,
                               Req request, std::chrono::milliseconds deadline, QString operation,
                               QString separator = QStringLiteral(" 失败: code=")) {
  const auto options = core::services::BaseGrpcService::createCallOptions(deadline);
  auto result = co_await stub.unary(method, std::move(request), options);
  if (!result.ok()) {
    // A null separator logs the operation's text alone.
    const QString line =
        separator.isNull()
            ? operation
            : operation + separator +
                  QString::fromUtf8(core::connection::statusCodeName(static_cast<int>(result.code())).data());
    log.e(line, core::log::LogError::named(QStringLiteral("GrpcError")));
    throw service.handleGrpcError(result.status);
  }
  co_return std::move(result.response);
}

// A server stream, opened now with its watch's key, as a listen-only stream: each message mapped, a
// failure handed to the listener as a GrpcStatusError (unlogged, unmapped), then the end.
template <class Req, class Resp, class Map>
core::async::Stream<std::invoke_result_t<Map, const Resp&>> lanServerStream(
    const core::connection::StreamKey& key, core::connection::RpcStub stub,
    core::connection::ServerStreamMethod<Req, Resp> method, Req request, Map map) {
  using T = std::invoke_result_t<Map, const Resp&>;
  return core::connection::openedStream<T>(key, [&](const core::connection::StreamKey& key,
                                                    core::async::StreamHandlers<T> h) {
    auto shared = std::make_shared<core::async::StreamHandlers<T>>(std::move(h));
    core::connection::StreamHandlers<Resp> rpc;
    rpc.onMessage = [shared, map](Resp message) {
      if (shared->onData) shared->onData(map(message));
    };
    rpc.onFinished = [shared](const core::connection::RpcStatus& status) {
      if (!status.ok() && shared->onError) {
        shared->onError(std::make_exception_ptr(core::services::GrpcStatusError(status.status)));
      }
      if (shared->onDone) shared->onDone();
    };
    std::shared_ptr<core::connection::ServerStream> call = stub.serverStream(key, method, request, std::move(rpc));
    return core::async::Subscription([call] { call->cancel(); });
  });
}

// The endpoint and policy services' refusal: the error's public message when it has a code, else
// the operation's own text.
LanServiceRefusal lanRefusal(const vantrel::client::common::Error* error, const char* fallback);

}  // namespace features::lan_sharing
