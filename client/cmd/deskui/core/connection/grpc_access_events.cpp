/*
 * Turns the final status of a gRPC call into one of two process-wide events. A status enters
 * through the interceptor's observeCall, is checked against the exempt list, and then reaches the
 * hub for sign-in or the one for refused permission. That hub calls its listeners before notify
 * returns, or keeps the event for takePending when nobody listens. The pending slot has no lock,
 * so notify and takePending must not overlap on different threads.
 */
#include "core/connection/grpc_access_events.h"

#include "core/services/public_failure.h"

#include <grpcpp/support/status.h>

#include <array>

namespace core::connection {

namespace {

template <class Event>
struct Hub {
  async::BroadcastStream<Event> controller{async::Delivery::Sync};
  std::optional<Event> pending;

  void notify(Event event) {
    // Events that do reach a listener leave the slot as it was, so one stored before the first
    // subscription stays there until takePending; a new listener has to ask for it.
    if (!controller.hasListeners()) {
      pending = event;
    }
    controller.add(event);
  }
};

Hub<GrpcAuthRequiredEvent>& authHub() {
  // Created on first use and never deleted, so the hub stays usable while other static objects are
  // destroyed at exit.
  static auto* hub = new Hub<GrpcAuthRequiredEvent>();
  return *hub;
}

Hub<GrpcPermissionDeniedEvent>& permissionHub() {
  static auto* hub = new Hub<GrpcPermissionDeniedEvent>();
  return *hub;
}

// Compared as whole paths, leading slash included. Keep the array size equal to the number of
// entries: a spare element would be an empty view and would exempt an empty path.
constexpr std::array<std::string_view, 10> kExemptMethods = {
    "/vantrel.facade.auth.AuthFacadeService/CreateAuthCaptcha",
    "/vantrel.facade.auth.AuthFacadeService/Register",
    "/vantrel.facade.auth.AuthFacadeService/Login",
    "/vantrel.facade.auth.AuthFacadeService/ResendEmailVerification",
    "/vantrel.facade.auth.AuthFacadeService/RequestPasswordReset",
    "/vantrel.facade.auth.AuthFacadeService/CompletePasswordReset",
    "/vantrel.facade.auth.AuthFacadeService/GetAuthStatus",
    "/vantrel.facade.auth.AuthFacadeService/ListProfiles",
    "/vantrel.facade.auth.AuthFacadeService/SwitchProfile",
    "/vantrel.facade.auth.AuthFacadeService/DeleteLocalProfile",
};

}  // namespace

QString GrpcPermissionDeniedEvent::diagnosticId() const { return services::stableDiagnosticId(code); }

void GrpcAuthRequiredEvents::notify() { authHub().notify(GrpcAuthRequiredEvent{}); }

async::Stream<GrpcAuthRequiredEvent> GrpcAuthRequiredEvents::stream() { return authHub().controller.stream(); }

std::optional<GrpcAuthRequiredEvent> GrpcAuthRequiredEvents::takePending() {
  return std::exchange(authHub().pending, std::nullopt);
}

void GrpcPermissionDeniedEvents::notify(int code, const QString& featureId, const QString& permissionId,
                                        const QString& spaceId) {
  permissionHub().notify(GrpcPermissionDeniedEvent{code, featureId, permissionId, spaceId});
}

async::Stream<GrpcPermissionDeniedEvent> GrpcPermissionDeniedEvents::stream() {
  return permissionHub().controller.stream();
}

std::optional<GrpcPermissionDeniedEvent> GrpcPermissionDeniedEvents::takePending() {
  return std::exchange(permissionHub().pending, std::nullopt);
}

bool isAccessEventExempt(std::string_view methodPath) {
  for (const auto exempt : kExemptMethods) {
    if (exempt == methodPath) {
      return true;
    }
  }
  return false;
}

bool dispatchGrpcAccessEvent(const grpc::Status& status, std::string_view methodPath) {
  if (status.ok() || isAccessEventExempt(methodPath)) {
    return false;
  }
  const auto failure = services::grpcPublicFailureFromError(status);
  switch (status.error_code()) {
    case grpc::StatusCode::UNAUTHENTICATED:
      GrpcAuthRequiredEvents::notify();
      return true;
    case grpc::StatusCode::PERMISSION_DENIED:
      // Passes the failure's own code, such as 3006, not the gRPC status number 7, because
      // diagnosticId is built from it.
      GrpcPermissionDeniedEvents::notify(failure.code(), failure.featureId(), failure.permissionId(),
                                         failure.spaceId());
      return true;
    default:
      return false;
  }
}

void AppGrpcClientInterceptor::observeCall(std::string_view methodPath, const grpc::Status& status) {
  dispatchGrpcAccessEvent(status, methodPath);
}

const std::shared_ptr<AccessEventObserver>& appGrpcClientInterceptors() {
  static const std::shared_ptr<AccessEventObserver> interceptor = std::make_shared<AppGrpcClientInterceptor>();
  return interceptor;
}

}  // namespace core::connection
