#pragma once

// The unary call behind every OCR client; for the clients' sources only.

#include <QCoro/QCoroTask>
#include <chrono>
#include <memory>

#include "core/connection/plugin_channel_manager.h"
#include "core/connection/rpc_method.h"
#include "core/services/public_failure.h"

namespace features::plugin_manager::image_ocr_call {

// A worker that hangs must not leave a page waiting for ever: every call has a deadline, generous
// beside what the worker itself is given.
inline constexpr std::chrono::seconds kImageOcrCallTimeout{30};
inline constexpr std::chrono::seconds kImageOcrUploadTimeout{120};

template <class Req, class Resp>
QCoro::Task<Resp> unary(std::shared_ptr<const core::connection::LocalPluginClient> client,
                        core::connection::UnaryMethod<Req, Resp> method, Req request,
                        std::chrono::milliseconds timeout = kImageOcrCallTimeout) {
  core::connection::CallOptions options;
  options.timeout = timeout;
  auto result = co_await client->unary(method, std::move(request), std::move(options));
  if (!result.ok()) {
    throw core::services::GrpcStatusError(result.status);
  }
  co_return std::move(result.response);
}

}  // namespace features::plugin_manager::image_ocr_call
