#pragma once

// One unary call of a local plugin's service with a deadline of its own: a worker that hangs must
// not hold a page for ever. A status other than OK is thrown as a GrpcStatusError; a response that
// reports a failure is handed back as it came.

#include <QCoro/QCoroTask>
#include <chrono>
#include <memory>

#include "core/connection/plugin_channel_manager.h"
#include "core/services/public_failure.h"

namespace features::plugin_manager {

// Catalogue, configuration and status calls.
inline constexpr std::chrono::seconds kLocalPluginCallTimeout{30};
// Calls that carry the user's files or texts and the worker's work on them.
inline constexpr std::chrono::seconds kLocalPluginWorkTimeout{120};

template <class Req, class Resp>
QCoro::Task<Resp> localPluginUnary(std::shared_ptr<const core::connection::LocalPluginClient> client,
                                   core::connection::UnaryMethod<Req, Resp> method, Req request,
                                   std::chrono::milliseconds timeout) {
  core::connection::CallOptions options;
  options.timeout = timeout;
  auto result = co_await client->unary(method, std::move(request), std::move(options));
  if (!result.ok()) {
    throw core::services::GrpcStatusError(result.status);
  }
  co_return std::move(result.response);
}

// What every plugin service client holds: the plugin's client, shared by the calls in flight.
class LocalPluginServiceClient {
 public:
  explicit LocalPluginServiceClient(std::shared_ptr<const core::connection::LocalPluginClient> client)
      : client_(std::move(client)) {}
  [[nodiscard]] const core::connection::LocalPluginClient& plugin() const { return *client_; }

 protected:
  std::shared_ptr<const core::connection::LocalPluginClient> client_;
};

}  // namespace features::plugin_manager
