/*
 * Gives gRPC services their shared plumbing: call options with a deadline, a stub on the
 * connector's channel, and the conversion of failures. A failed call takes one of two paths: a
 * transport status goes through handleGrpcError(), which may also raise an app-wide event, and an
 * error reported by the service itself goes through handleCommonError(), which only logs. Both
 * return the public failure to the caller and do not throw it themselves.
 */
#include "core/services/base_grpc_service.h"

#include "core/connection/grpc_access_events.h"
#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_status.h"
#include "core/log/log.h"

#include <grpcpp/support/status.h>

namespace core::services {

namespace {
// Created on first use, so it does not depend on the order in which static objects are
// initialised.
const log::TaggedLogger& grpcLogger() {
  static const log::TaggedLogger logger(QStringLiteral("gRPC"));
  return logger;
}

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
}  // namespace

BaseGrpcService::BaseGrpcService(QString className, connection::NodeAgentConnector& connector)
    : name_(std::move(className)), connector_(&connector) {}

connection::CallOptions BaseGrpcService::createCallOptions(std::optional<std::chrono::milliseconds> timeout) {
  connection::CallOptions options;
  // Tests whether a timeout was given, not its value: an explicit zero is passed on and does not
  // become the default.
  options.timeout = timeout ? *timeout : std::chrono::milliseconds(kDefaultDeadline);
  return options;
}

// Asks the connector for its channel on each call instead of keeping one, so a stub is meant to be
// fetched when needed. The token ties the stub to this object's lifetime_.
connection::RpcStub BaseGrpcService::client() const {
  return connection::RpcStub(connector_->channel(), connection::appGrpcClientInterceptors())
      .ownedBy(lifetime_.token());
}

// Meant for failed calls: an OK status is not filtered out and would be logged as an error.
GrpcPublicFailure BaseGrpcService::handleGrpcError(const grpc::Status& status) const {
  auto failure = grpcPublicFailureFromError(status);
  const int transport = static_cast<int>(status.error_code());
  const QString line = QStringLiteral("gRPC 调用失败 [") + name_ + QStringLiteral("] transportCode=") +
                       QString::fromUtf8(connection::statusCodeName(transport).data()) +
                       QStringLiteral(" publicCode=") + errorCodeName(failure.code()) +
                       QStringLiteral(" diagnosticId=") + failure.diagnosticId() + QStringLiteral(" retryable=") +
                       flag(failure.retryable()) + QStringLiteral(" completionUnknown=") +
                       flag(failure.completionUnknown());
  // Sign-in and permission refusals notify their listeners and are logged as warnings. Any other
  // code, such as UNAVAILABLE, is logged as an error without an event.
  if (status.error_code() == grpc::StatusCode::UNAUTHENTICATED) {
    connection::GrpcAuthRequiredEvents::notify();
    grpcLogger().w(line);
  } else if (status.error_code() == grpc::StatusCode::PERMISSION_DENIED) {
    connection::GrpcPermissionDeniedEvents::notify(failure.code(), failure.featureId(), failure.permissionId(),
                                                   failure.spaceId());
    grpcLogger().w(line);
  } else {
    grpcLogger().e(line);
  }
  return failure;
}

CommonPublicFailure BaseGrpcService::handleCommonError(const vantrel::client::common::Error* error) const {
  auto failure = commonPublicFailureFromError(error);
  grpcLogger().e(QStringLiteral("业务调用失败 [") + name_ + QStringLiteral("] publicCode=") +
                 errorCodeName(failure.code()) + QStringLiteral(" diagnosticId=") + failure.diagnosticId() +
                 QStringLiteral(" retryable=") + flag(failure.retryable()));
  return failure;
}

}  // namespace core::services
