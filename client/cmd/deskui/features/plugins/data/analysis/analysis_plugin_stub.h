#pragma once

// What every analysis plugin client holds: the analysis worker's client, shared by the calls in
// flight, so every call carries the worker-type header merged with the caller's own options. No
// client sets a deadline: each caller passes its own. A call that ends with a status other than
// OK throws a GrpcStatusError.

#include <QCoro/QCoroTask>
#include <chrono>
#include <memory>

#include "core/connection/call_options.h"
#include "core/connection/plugin_channel_manager.h"
#include "core/services/public_failure.h"

namespace features::plugin_manager::analysis {

// Call options whose only setting is the deadline.
[[nodiscard]] core::connection::CallOptions analysisDeadline(std::chrono::milliseconds limit);

class AnalysisPluginStub {
 public:
  explicit AnalysisPluginStub(std::shared_ptr<const core::connection::LocalPluginClient> client)
      : client_(std::move(client)) {}
  [[nodiscard]] const core::connection::LocalPluginClient& plugin() const { return *client_; }

 protected:
  template <class Req, class Resp>
  [[nodiscard]] QCoro::Task<Resp> unaryCall(core::connection::UnaryMethod<Req, Resp> method, Req request,
                                            core::connection::CallOptions options) const {
    auto client = client_;
    auto result = co_await client->unary(method, std::move(request), std::move(options));
    if (!result.ok()) {
      throw core::services::GrpcStatusError(result.status);
    }
    co_return std::move(result.response);
  }

  std::shared_ptr<const core::connection::LocalPluginClient> client_;
};

}  // namespace features::plugin_manager::analysis
