#pragma once

// The OCR worker's engine and queue configuration services, on a LocalPluginClient of the OCR
// worker type. A call that ends with a status other than OK throws a GrpcStatusError; a failure
// or refusal that the worker reports is handed back in the answer.

#include <QCoro/QCoroTask>

#include "features/plugins/data/image_ocr/image_ocr_client_base.h"
#include "features/plugins/domain/image_ocr/ocr_config_models.h"

namespace features::plugin_manager {

class EngineConfigServiceClient final : public ImageOcrClientBase {
 public:
  using ImageOcrClientBase::ImageOcrClientBase;
  [[nodiscard]] QCoro::Task<OcrEngineConfigAnswer> getConfig() const;
  [[nodiscard]] QCoro::Task<OcrConfigChange> updateConfig(OcrEngineConfig config) const;
  [[nodiscard]] QCoro::Task<OcrConfigChange> resetConfig() const;
};

class QueueConfigServiceClient final : public ImageOcrClientBase {
 public:
  using ImageOcrClientBase::ImageOcrClientBase;
  [[nodiscard]] QCoro::Task<OcrQueueConfigAnswer> getConfig() const;
  [[nodiscard]] QCoro::Task<OcrConfigChange> updateConfig(OcrQueueConfig config) const;
  [[nodiscard]] QCoro::Task<OcrConfigChange> resetConfig() const;
};

}  // namespace features::plugin_manager
