#pragma once

// The two app-wide hubs that tell the sign-in listener that the node agent asked for a sign-in
// (UNAUTHENTICATED) or refused a call for lack of permission (PERMISSION_DENIED), and the
// interceptor that raises them for every call of a stub that has it switched on.

#include "core/async/stream.h"
#include "core/connection/access_event_observer.h"

#include <QString>

#include <memory>
#include <optional>
#include <string_view>

namespace grpc {
class Status;
}

namespace core::connection {

struct GrpcAuthRequiredEvent final {
  bool operator==(const GrpcAuthRequiredEvent&) const = default;
};

struct GrpcPermissionDeniedEvent final {
  int code = 0;
  QString featureId;
  QString permissionId;
  QString spaceId;

  [[nodiscard]] QString diagnosticId() const;
  bool operator==(const GrpcPermissionDeniedEvent&) const = default;
};

// Listeners are called inside notify(), in the order they subscribed. An event raised while
// nobody listens waits in the pending slot (the last one wins) until takePending().
class GrpcAuthRequiredEvents final {
 public:
  GrpcAuthRequiredEvents() = delete;
  static void notify();
  [[nodiscard]] static async::Stream<GrpcAuthRequiredEvent> stream();
  [[nodiscard]] static std::optional<GrpcAuthRequiredEvent> takePending();
};

class GrpcPermissionDeniedEvents final {
 public:
  GrpcPermissionDeniedEvents() = delete;
  static void notify(int code, const QString& featureId, const QString& permissionId, const QString& spaceId);
  [[nodiscard]] static async::Stream<GrpcPermissionDeniedEvent> stream();
  [[nodiscard]] static std::optional<GrpcPermissionDeniedEvent> takePending();
};

// True for the sign-in and profile calls of the authentication service, which never make the
// interceptor raise an event.
[[nodiscard]] bool isAccessEventExempt(std::string_view methodPath);

// Raises the event that a failed call calls for; true when one was raised.
bool dispatchGrpcAccessEvent(const grpc::Status& status, std::string_view methodPath);

// The interceptor: sees the final status of every call of its stubs, raises the access events,
// and never changes what the caller receives.
class AppGrpcClientInterceptor final : public AccessEventObserver {
 public:
  void observeCall(std::string_view methodPath, const grpc::Status& status) override;
};

// What service wrappers pass when they build a stub on the connector's channel.
[[nodiscard]] const std::shared_ptr<AccessEventObserver>& appGrpcClientInterceptors();

}  // namespace core::connection
