#pragma once

// The shared steps of the agent gateway's unary calls: deadline, transport failure policy and
// the common response rule. Included by the gateway's sources only.

#include "core/async/lifetime.h"
#include "core/connection/rpc_method.h"
#include "core/connection/rpc_status.h"
#include "core/log/log.h"
#include "core/services/base_grpc_service.h"
#include "core/services/public_failure.h"
#include "core/utils/text_rules.h"
#include "protocol/llm/wire_bytes.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace features::agent::rpc {

using std::chrono::seconds;

// How a call treats a transport failure: raise it unchanged (as GrpcStatusError), or log
// "<name> 失败: code=<STATUS>" and raise the service base's public failure.
struct Policy final {
  std::optional<std::chrono::milliseconds> deadline;
  const char* loggedName = nullptr;
};

[[nodiscard]] inline Policy raw(std::optional<std::chrono::milliseconds> deadline) { return Policy{deadline, nullptr}; }
[[nodiscard]] inline Policy logged(std::optional<std::chrono::milliseconds> deadline, const char* name) {
  return Policy{deadline, name};
}

[[nodiscard]] inline core::connection::CallOptions optionsFor(const Policy& policy) {
  return policy.deadline ? core::services::BaseGrpcService::createCallOptions(*policy.deadline)
                         : core::connection::CallOptions{};
}

// Logs "<name> 失败: code=<STATUS>" with the transport error attached.
void logTransportFailure(const core::log::TaggedLogger& logger, const QString& name, const grpc::Status& status);

// Throws what the policy says for a failed call; returns for an ok one.
template <class Gateway>
void raiseTransport(const Gateway& gateway, const Policy& policy, const core::connection::RpcStatus& result) {
  if (result.ok()) {
    return;
  }
  if (policy.loggedName == nullptr) {
    throw core::services::GrpcStatusError(result.status);
  }
  logTransportFailure(gateway.logger(), QString::fromUtf8(policy.loggedName), result.status);
  throw gateway.handleGrpcError(result.status);
}

// Raised when the answer of a call arrives after the gateway (or the service that made the call)
// is gone: nothing of the owner is touched, and the caller's own guard drops the outcome. The
// gateway's own stubs raise it by themselves.
using GatewayClosedError = core::connection::CallOwnerGoneError;

inline void requireAlive(const core::async::LifetimeToken& owner) {
  if (!owner) {
    throw GatewayClosedError();
  }
}

// The call of both forms below: once the answer is in, nothing is read of a gateway or owner that
// is gone, not even to log a failure (the gateway's stub checks the gateway).
template <class Gateway, class Req, class Resp>
QCoro::Task<Resp> guardedUnary(std::optional<core::async::LifetimeToken> owner, const Gateway& gateway,
                               core::connection::UnaryMethod<Req, Resp> method, Req request, Policy policy) {
  const auto stub = gateway.stub();
  const auto options = optionsFor(policy);
  auto result = co_await stub.unary(method, std::move(request), options);
  if (owner) {
    requireAlive(*owner);
  }
  raiseTransport(gateway, policy, result);
  Resp response = std::move(result.response);
  co_return response;
}

template <class Gateway, class Req, class Resp>
QCoro::Task<Resp> unary(const Gateway& gateway, core::connection::UnaryMethod<Req, Resp> method, Req request,
                        Policy policy) {
  return guardedUnary(std::nullopt, gateway, method, std::move(request), std::move(policy));
}

// The same for a service over the gateway (run, goal operations) that reads its members after
// the answer: the call fails with GatewayClosedError once either is gone.
template <class Gateway, class Req, class Resp>
QCoro::Task<Resp> unary(core::async::LifetimeToken owner, const Gateway& gateway,
                        core::connection::UnaryMethod<Req, Resp> method, Req request, Policy policy) {
  return guardedUnary(std::optional(std::move(owner)), gateway, method, std::move(request), std::move(policy));
}

template <class Response>
[[nodiscard]] const vantrel::client::common::Error* errorOf(const Response& response) {
  return response.has_error() ? &response.error() : nullptr;
}

// The common failure of a response's error (of no error, when it has none).
template <class Gateway, class Response>
[[noreturn]] void failWith(const Gateway& gateway, const Response& response) {
  throw gateway.handleCommonError(errorOf(response));
}

template <class Gateway, class Response>
void requireSuccess(const Gateway& gateway, const Response& response) {
  if (!response.success()) {
    failWith(gateway, response);
  }
}

[[nodiscard]] inline bool blank(const QString& text) { return core::utils::isBlank(text); }
[[nodiscard]] inline QString trim(const QString& text) { return core::utils::trimmed(text); }

// Trimmed, empty ones dropped, repeats removed keeping the first, in order.
[[nodiscard]] QStringList normalizedIds(const QStringList& ids);

// The transport codes after which a watch reconnects: CANCELLED, UNKNOWN, DEADLINE_EXCEEDED,
// RESOURCE_EXHAUSTED, INTERNAL, UNAVAILABLE and UNAUTHENTICATED.
[[nodiscard]] bool isReconnectableWatchCode(int code);

// What a watch's finished call tells its listener: done for a clean end, the transport's status for
// a code it reconnects after, and otherwise the gateway's failure, logged first by logFailure(code).
template <class Gateway, class Listener, class LogFailure>
void finishWatchCall(Gateway& gateway, const Listener& out, const core::connection::RpcStatus& status,
                     const LogFailure& logFailure) {
  if (status.ok()) {
    if (out.onDone) out.onDone();
    return;
  }
  const int code = static_cast<int>(status.code());
  if (isReconnectableWatchCode(code)) {
    if (out.onError) out.onError(std::make_exception_ptr(core::services::GrpcStatusError(status.status)));
    return;
  }
  logFailure(code);
  if (out.onError) out.onError(std::make_exception_ptr(gateway.handleGrpcError(status.status)));
}

[[noreturn]] inline void argumentError(const char* message, QString name = {}, QString value = {}) {
  throw protocol::llm::ArgumentError(QString::fromUtf8(message), std::move(name), std::move(value));
}

}  // namespace features::agent::rpc
