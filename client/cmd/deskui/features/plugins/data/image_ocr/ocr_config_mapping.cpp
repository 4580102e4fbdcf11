#include "features/plugins/data/image_ocr/ocr_config_mapping.h"

#include "core/services/public_failure_wire.h"

namespace features::plugin_manager::ocr_config_wire {

static_assert(static_cast<int>(OcrEngineStrategy::Unspecified) == pb::ENGINE_STRATEGY_UNSPECIFIED);
static_assert(static_cast<int>(OcrEngineStrategy::Auto) == pb::ENGINE_STRATEGY_AUTO);
static_assert(static_cast<int>(OcrEngineStrategy::PaddleFirst) == pb::ENGINE_STRATEGY_PADDLE_FIRST);
static_assert(static_cast<int>(OcrEngineStrategy::PaddleOnly) == pb::ENGINE_STRATEGY_PADDLE_ONLY);

namespace {

template <class Response>
std::optional<QString> reportedFailure(const Response& response) {
  if (!core::services::hasFailure(response)) {
    return std::nullopt;
  }
  return core::services::safePublicMessage(response.error());
}

template <class Response>
OcrConfigChange changeOf(const Response& response) {
  return OcrConfigChange{response.success(), QString::fromStdString(response.message())};
}

OcrEngineConfig engineConfigOf(const pb::EngineConfigData& data) {
  OcrEngineConfig config;
  if (data.has_strategy()) {
    config.strategy = OcrEngineStrategyConfig{static_cast<OcrEngineStrategy>(data.strategy().default_strategy())};
  }
  if (data.has_fallback()) {
    const auto& f = data.fallback();
    config.fallback = OcrEngineFallbackConfig{f.enable_fallback(), f.retry_count(), f.fallback_timeout_seconds()};
  }
  if (data.has_features()) {
    const auto& f = data.features();
    config.features =
        OcrEngineFeatureConfig{f.enable_paragraph_parsing(), f.enable_table_recognition(),
                               f.enable_formula_recognition(), f.preload_table_model(), f.preload_formula_model()};
  }
  return config;
}

OcrQueueConfig queueConfigOf(const pb::QueueConfigData& data) {
  OcrQueueConfig config;
  if (data.has_capacity()) {
    config.capacity = OcrQueueCapacityConfig{data.capacity().max_queue_size(), data.capacity().max_concurrency()};
  }
  if (data.has_timeout()) {
    config.timeout = OcrQueueTimeoutConfig{data.timeout().task_timeout_seconds()};
  }
  if (data.has_memory()) {
    config.memory = OcrQueueMemoryConfig{data.memory().enable_memory_limit(), data.memory().memory_limit_mb()};
  }
  return config;
}

}  // namespace

OcrEngineConfigAnswer engineAnswer(const pb::GetEngineConfigResponse& response) {
  return OcrEngineConfigAnswer{reportedFailure(response), engineConfigOf(response.config())};
}

pb::UpdateEngineConfigRequest engineUpdate(const OcrEngineConfig& config) {
  pb::UpdateEngineConfigRequest request;
  auto* data = request.mutable_config();
  if (config.strategy) {
    // The number as held, also one the client does not know.
    data->mutable_strategy()->set_default_strategy(
        static_cast<pb::EngineStrategy>(static_cast<int>(config.strategy->defaultStrategy)));
  }
  if (config.fallback) {
    auto* f = data->mutable_fallback();
    f->set_enable_fallback(config.fallback->enableFallback);
    f->set_retry_count(config.fallback->retryCount);
    f->set_fallback_timeout_seconds(config.fallback->fallbackTimeoutSeconds);
  }
  if (config.features) {
    auto* f = data->mutable_features();
    f->set_enable_paragraph_parsing(config.features->enableParagraphParsing);
    f->set_enable_table_recognition(config.features->enableTableRecognition);
    f->set_enable_formula_recognition(config.features->enableFormulaRecognition);
    f->set_preload_table_model(config.features->preloadTableModel);
    f->set_preload_formula_model(config.features->preloadFormulaModel);
  }
  return request;
}

OcrConfigChange engineUpdated(const pb::UpdateEngineConfigResponse& response) { return changeOf(response); }
OcrConfigChange engineReset(const pb::ResetEngineConfigResponse& response) { return changeOf(response); }

OcrQueueConfigAnswer queueAnswer(const pb::GetQueueConfigResponse& response) {
  return OcrQueueConfigAnswer{reportedFailure(response), queueConfigOf(response.config())};
}

pb::UpdateQueueConfigRequest queueUpdate(const OcrQueueConfig& config) {
  pb::UpdateQueueConfigRequest request;
  auto* data = request.mutable_config();
  if (config.capacity) {
    data->mutable_capacity()->set_max_queue_size(config.capacity->maxQueueSize);
    data->mutable_capacity()->set_max_concurrency(config.capacity->maxConcurrency);
  }
  if (config.timeout) {
    data->mutable_timeout()->set_task_timeout_seconds(config.timeout->taskTimeoutSeconds);
  }
  if (config.memory) {
    data->mutable_memory()->set_enable_memory_limit(config.memory->enableMemoryLimit);
    data->mutable_memory()->set_memory_limit_mb(config.memory->memoryLimitMb);
  }
  return request;
}

OcrConfigChange queueUpdated(const pb::UpdateQueueConfigResponse& response) { return changeOf(response); }
OcrConfigChange queueReset(const pb::ResetQueueConfigResponse& response) { return changeOf(response); }

}  // namespace features::plugin_manager::ocr_config_wire
