#include "features/plugins/data/analysis/analysis_instance_wire.h"

#include "core/services/public_failure.h"

namespace features::plugin_manager::analysis {

namespace {

namespace instpb = ::vantrel::client::plugins::analysis;

static_assert(static_cast<int>(SpaCyInstanceStatus::unspecified) == instpb::SPACY_INSTANCE_STATUS_UNSPECIFIED);
static_assert(static_cast<int>(SpaCyInstanceStatus::unloaded) == instpb::SPACY_INSTANCE_STATUS_UNLOADED);
static_assert(static_cast<int>(SpaCyInstanceStatus::loading) == instpb::SPACY_INSTANCE_STATUS_LOADING);
static_assert(static_cast<int>(SpaCyInstanceStatus::loaded) == instpb::SPACY_INSTANCE_STATUS_LOADED);
static_assert(static_cast<int>(SpaCyInstanceStatus::active) == instpb::SPACY_INSTANCE_STATUS_ACTIVE);
static_assert(static_cast<int>(SpaCyInstanceStatus::unloading) == instpb::SPACY_INSTANCE_STATUS_UNLOADING);
static_assert(static_cast<int>(SpaCyInstanceStatus::error) == instpb::SPACY_INSTANCE_STATUS_ERROR);

}  // namespace

SpaCyInstance spacyInstanceFromPb(const instpb::SpaCyInstanceInfo& in) {
  SpaCyInstance out;
  out.language = QString::fromStdString(in.language());
  out.modelName = QString::fromStdString(in.model_name());
  out.status = static_cast<SpaCyInstanceStatus>(in.status());
  out.idleSeconds = in.idle_seconds();
  out.requestCount = in.request_count();
  out.memoryBytes = in.memory_usage_bytes();
  if (!in.error_message().empty()) {
    out.errorText = core::services::publicErrorMessage(std::exception_ptr());
  }
  return out;
}

QList<SpaCyInstance> spacyInstancesFromPb(const instpb::GetInstanceStatusResponse& response) {
  QList<SpaCyInstance> instances;
  for (const auto& instance : response.instances()) {
    instances.append(spacyInstanceFromPb(instance));
  }
  return instances;
}

AnalysisMetrics analysisMetricsFromPb(const instpb::GetAnalysisMetricsResponse& response) {
  AnalysisMetrics metrics;
  metrics.activeInstances = response.active_instances();
  metrics.spacyMemoryBytes = response.spacy_memory_bytes();
  metrics.totalRequests = response.total_requests();
  metrics.tokenizeRequests = response.tokenize_requests();
  metrics.chunkSplitRequests = response.chunk_split_requests();
  metrics.detectLanguageRequests = response.detect_language_requests();
  metrics.avgTokenizeTimeMs = response.avg_tokenize_time_ms();
  metrics.avgChunkSplitTimeMs = response.avg_chunk_split_time_ms();
  for (const auto& instance : response.instances()) {
    metrics.instances.append(spacyInstanceFromPb(instance));
  }
  return metrics;
}

instpb::PreloadInstanceRequest analysisPreloadInstanceRequest(const QString& language) {
  instpb::PreloadInstanceRequest request;
  request.set_language(language.toStdString());
  return request;
}

instpb::UnloadInstanceRequest analysisUnloadInstanceRequest(const QString& language, bool force) {
  instpb::UnloadInstanceRequest request;
  request.set_language(language.toStdString());
  request.set_force(force);
  return request;
}

instpb::GetAnalysisMetricsRequest analysisMetricsRequest(int intervalMs) {
  instpb::GetAnalysisMetricsRequest request;
  request.set_interval_ms(intervalMs);
  return request;
}

}  // namespace features::plugin_manager::analysis
