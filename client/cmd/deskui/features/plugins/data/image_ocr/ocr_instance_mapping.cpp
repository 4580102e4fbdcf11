#include "features/plugins/data/image_ocr/ocr_instance_mapping.h"

#include "core/services/public_failure_wire.h"
#include "protocol/common/wire.h"

namespace features::plugin_manager::ocr_instance_wire {

namespace {

using protocol::common::fromStd;

OcrQueueMetrics queueMetricsOf(const pb::QueueMetrics& q) {
  OcrQueueMetrics out;
  out.pendingTasks = q.pending_tasks();
  out.processingTasks = q.processing_tasks();
  out.pausedTasks = q.paused_tasks();
  out.pendingImages = q.pending_images();
  out.maxConcurrency = q.max_concurrency();
  out.currentConcurrency = q.current_concurrency();
  out.memoryLimitBytes = q.memory_limit_bytes();
  out.queueMemoryBytes = q.queue_memory_bytes();
  out.memoryUtilization = q.memory_utilization();
  out.memoryPressure = q.memory_pressure();
  out.imagesPerSecond = q.images_per_second();
  return out;
}

OcrProcessingStats processingOf(const pb::ProcessingStats& p) {
  OcrProcessingStats out;
  out.totalImagesProcessed = p.total_images_processed();
  out.successCount = p.success_count();
  out.failedCount = p.failed_count();
  out.totalCharsRecognized = p.total_chars_recognized();
  out.avgProcessingTimeMs = p.avg_processing_time_ms();
  out.p50ProcessingTimeMs = p.p50_processing_time_ms();
  out.p95ProcessingTimeMs = p.p95_processing_time_ms();
  out.p99ProcessingTimeMs = p.p99_processing_time_ms();
  out.avgConfidence = p.avg_confidence();
  out.lastMinuteCount = p.last_minute_count();
  return out;
}

OcrEngineInfo engineOf(const pb::EngineInfo& e) {
  OcrEngineInfo out;
  out.name = fromStd(e.name());
  out.description = fromStd(e.description());
  out.version = fromStd(e.version());
  out.available = e.available();
  for (const auto& language : e.supported_languages()) {
    out.supportedLanguages << fromStd(language);
  }
  out.supportsTable = e.supports_table();
  out.supportsFormula = e.supports_formula();
  out.supportsHandwriting = e.supports_handwriting();
  out.supportsLayout = e.supports_layout();
  out.requiresNetwork = e.requires_network();
  out.speedRating = e.speed_rating();
  out.accuracyRating = e.accuracy_rating();
  out.statusMessage = fromStd(e.status_message());
  return out;
}

}  // namespace

pb::GetMetricsRequest metricsQuery() {
  pb::GetMetricsRequest request;
  request.set_include_system_metrics(true);
  request.set_include_queue_metrics(true);
  request.set_include_engine_metrics(true);
  request.set_include_processing_stats(true);
  return request;
}

pb::SubscribeMetricsRequest metricsSubscription(const OcrMetricsSubscription& subscription) {
  pb::SubscribeMetricsRequest request;
  request.set_interval_ms(subscription.intervalMs);
  request.set_include_system_metrics(true);
  request.set_include_queue_metrics(true);
  request.set_include_engine_metrics(true);
  request.set_include_processing_stats(true);
  request.set_only_on_change(subscription.onlyOnChange);
  return request;
}

OcrMetrics metrics(const pb::GetMetricsResponse& response) {
  OcrMetrics out;
  if (core::services::hasFailure(response)) {
    out.failure = core::services::safePublicMessage(response.error());
  }
  if (response.has_process() && response.process().has_uptime()) {
    out.uptimeSeconds = response.process().uptime().seconds();
  }
  out.processing = processingOf(response.processing());
  if (response.has_queue()) {
    out.queue = queueMetricsOf(response.queue());
  }
  return out;
}

OcrQueueStatus queueStatus(const pb::GetQueueStatusResponse& response) {
  const auto& q = response.queue();
  OcrQueueStatus out;
  out.pendingTasks = q.pending_tasks();
  out.processingTasks = q.processing_tasks();
  out.pausedTasks = q.paused_tasks();
  out.totalPendingImages = q.total_pending_images();
  out.maxConcurrency = q.max_concurrency();
  out.currentConcurrency = q.current_concurrency();
  out.memoryLimitBytes = q.memory_limit_bytes();
  out.currentMemoryBytes = q.current_memory_bytes();
  out.memoryUsagePercent = q.memory_usage_percent();
  out.isQueueFull = q.is_queue_full();
  out.isAcceptingTasks = q.is_accepting_tasks();
  return out;
}

OcrSupportedEngines supportedEngines(const pb::GetSupportedEnginesResponse& response) {
  OcrSupportedEngines out;
  for (const auto& engine : response.engines()) {
    out.engines << engineOf(engine);
  }
  return out;
}

}  // namespace features::plugin_manager::ocr_instance_wire
