#pragma once

// What every service wrapper shares: the deadline default, the mapping of transport and response
// failures to their public forms with one log line and the app-wide access events, and the guard
// that keeps a late answer away from a wrapper that is gone.

#include "core/async/lifetime.h"
#include "core/connection/call_options.h"
#include "core/connection/rpc_stub.h"
#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"

#include <QString>

#include <chrono>
#include <optional>

namespace core::connection {
class NodeAgentConnector;
}

namespace core::services {

inline constexpr char kNodeAgentUnavailable[] = "本地处理服务不可用";

class BaseGrpcService {
 public:
  static constexpr std::chrono::seconds kDefaultDeadline{30};

  // The deadline is the timeout when given, else 30 s; nothing else is set.
  [[nodiscard]] static connection::CallOptions createCallOptions(
      std::optional<std::chrono::milliseconds> timeout = std::nullopt);

  // Maps, raises the access event of UNAUTHENTICATED or PERMISSION_DENIED, logs; the wrapper throws
  // the answer.
  [[nodiscard]] GrpcPublicFailure handleGrpcError(const grpc::Status& status) const;
  // Maps and logs; raises no event whatever the code.
  [[nodiscard]] CommonPublicFailure handleCommonError(const vantrel::client::common::Error* error) const;

  [[nodiscard]] const QString& serviceName() const { return name_; }

  // Expires with this wrapper. The stubs of client() carry it, so that no code of the wrapper runs
  // on an answer that comes after it was destroyed; a helper that awaits on the wrapper's behalf
  // without its stub checks it itself.
  [[nodiscard]] async::LifetimeToken lifetimeToken() const { return lifetime_.token(); }

 protected:
  BaseGrpcService(QString className, connection::NodeAgentConnector& connector);
  virtual ~BaseGrpcService() = default;

  [[nodiscard]] connection::NodeAgentConnector& connector() const { return *connector_; }
  // A stub with the app's interceptor on the connector's current channel; every call takes the
  // channel anew, so a replaced channel is followed. Throws StateError
  // "NodeAgentConnector 未初始化，请先调用 initialize()" while there is no channel. Its calls are
  // owned by this wrapper: an answer that arrives after the wrapper is gone raises
  // connection::CallOwnerGoneError in the awaiting coroutine (a stream is cancelled), before any
  // code that reads the wrapper's members.
  [[nodiscard]] connection::RpcStub client() const;

 private:
  QString name_;
  connection::NodeAgentConnector* connector_;
  async::Lifetime lifetime_;
};

}  // namespace core::services
