#pragma once

// The Instance tab's figures from the wire, and the metrics requests; for the data layer.

#include "features/plugins/domain/image_ocr/ocr_instance_models.h"
#include "vantrel/client/plugins/image_ocr/image_metrics_service.pb.h"
#include "vantrel/client/plugins/image_ocr/image_ocr_engine.pb.h"
#include "vantrel/client/plugins/image_ocr/image_ocr_queue.pb.h"

namespace features::plugin_manager::ocr_instance_wire {

namespace pb = ::vantrel::client::plugins::image_ocr;

[[nodiscard]] pb::GetMetricsRequest metricsQuery();
[[nodiscard]] pb::SubscribeMetricsRequest metricsSubscription(const OcrMetricsSubscription& subscription);
[[nodiscard]] OcrMetrics metrics(const pb::GetMetricsResponse& response);
[[nodiscard]] OcrQueueStatus queueStatus(const pb::GetQueueStatusResponse& response);
[[nodiscard]] OcrSupportedEngines supportedEngines(const pb::GetSupportedEnginesResponse& response);

}  // namespace features::plugin_manager::ocr_instance_wire
