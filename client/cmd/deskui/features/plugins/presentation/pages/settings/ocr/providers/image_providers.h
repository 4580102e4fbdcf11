#pragma once

// The image OCR plugin's service clients, each built on imageChannelProvider: none while the OCR
// worker does not run, else a new client on the node agent's channel with the worker-type header
// "80" and the app's interceptors. A new channel rebuilds all seven; a caller that holds an older
// client keeps using it.

#include <memory>

#include "core/state/state.h"
#include "features/plugins/data/image_ocr/image_ocr_clients.h"
#include "features/plugins/data/image_ocr/ocr_config_clients.h"
#include "features/plugins/data/image_ocr/ocr_instance_clients.h"

namespace features::plugin_manager {

extern const core::state::Provider<std::shared_ptr<const ImageOcrServiceClient>> imageOcrClientProvider;
extern const core::state::Provider<std::shared_ptr<const ImageBatchServiceClient>> imageBatchClientProvider;
extern const core::state::Provider<std::shared_ptr<const ImageEngineServiceClient>> imageEngineClientProvider;
extern const core::state::Provider<std::shared_ptr<const ImageMetricsServiceClient>> imageMetricsClientProvider;
extern const core::state::Provider<std::shared_ptr<const ImageQueueServiceClient>> imageQueueClientProvider;
extern const core::state::Provider<std::shared_ptr<const EngineConfigServiceClient>> engineConfigClientProvider;
extern const core::state::Provider<std::shared_ptr<const QueueConfigServiceClient>> queueConfigClientProvider;

}  // namespace features::plugin_manager
