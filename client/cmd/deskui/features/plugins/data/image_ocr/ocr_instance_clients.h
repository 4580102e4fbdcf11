#pragma once

// The OCR worker's monitoring services (metrics, queue, engines), on a LocalPluginClient of the
// OCR worker type. A unary call that ends with a status other than OK throws a GrpcStatusError.

#include <QCoro/QCoroTask>
#include <memory>

#include "core/connection/rpc_stream.h"
#include "core/connection/stream_key.h"
#include "features/plugins/data/image_ocr/image_ocr_client_base.h"
#include "features/plugins/domain/image_ocr/ocr_instance_models.h"

namespace features::plugin_manager {

class ImageMetricsServiceClient final : public ImageOcrClientBase {
 public:
  using ImageOcrClientBase::ImageOcrClientBase;
  // Every part of the metrics: system, queue, engines and processing.
  [[nodiscard]] QCoro::Task<OcrMetrics> getMetrics() const;
  // Destroying the stream cancels the subscription.
  [[nodiscard]] std::unique_ptr<core::connection::ServerStream> subscribeMetrics(
      const core::connection::StreamKey& key, OcrMetricsSubscription subscription,
      core::connection::StreamHandlers<OcrMetrics> handlers) const;
};

class ImageQueueServiceClient final : public ImageOcrClientBase {
 public:
  using ImageOcrClientBase::ImageOcrClientBase;
  [[nodiscard]] QCoro::Task<OcrQueueStatus> getQueueStatus() const;
};

class ImageEngineServiceClient final : public ImageOcrClientBase {
 public:
  using ImageOcrClientBase::ImageOcrClientBase;
  [[nodiscard]] QCoro::Task<OcrSupportedEngines> getSupportedEngines() const;
};

}  // namespace features::plugin_manager
