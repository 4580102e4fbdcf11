#pragma once

// The engine and queue configurations to and from the wire; for the data layer.

#include "features/plugins/domain/image_ocr/ocr_config_models.h"
#include "vantrel/client/plugins/image_ocr/config/engine_config.pb.h"
#include "vantrel/client/plugins/image_ocr/config/queue_config.pb.h"

namespace features::plugin_manager::ocr_config_wire {

namespace pb = ::vantrel::client::plugins::image_ocr::config;

[[nodiscard]] OcrEngineConfigAnswer engineAnswer(const pb::GetEngineConfigResponse& response);
[[nodiscard]] pb::UpdateEngineConfigRequest engineUpdate(const OcrEngineConfig& config);
[[nodiscard]] OcrConfigChange engineUpdated(const pb::UpdateEngineConfigResponse& response);
[[nodiscard]] OcrConfigChange engineReset(const pb::ResetEngineConfigResponse& response);

[[nodiscard]] OcrQueueConfigAnswer queueAnswer(const pb::GetQueueConfigResponse& response);
[[nodiscard]] pb::UpdateQueueConfigRequest queueUpdate(const OcrQueueConfig& config);
[[nodiscard]] OcrConfigChange queueUpdated(const pb::UpdateQueueConfigResponse& response);
[[nodiscard]] OcrConfigChange queueReset(const pb::ResetQueueConfigResponse& response);

}  // namespace features::plugin_manager::ocr_config_wire
