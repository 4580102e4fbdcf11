#pragma once

// The analysis plugin's instance and metrics services on the analysis worker's channel. Each call
// throws the public failure of an answer that reports one.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include "core/async/stream.h"
#include "features/plugins/data/analysis/analysis_plugin_stub.h"
#include "features/plugins/domain/analysis/analysis_instance_models.h"

namespace features::plugin_manager::analysis {

class AnalysisInstanceServiceClient final : public AnalysisPluginStub {
 public:
  using AnalysisPluginStub::AnalysisPluginStub;
  [[nodiscard]] QCoro::Task<QList<SpaCyInstance>> getInstanceStatus(core::connection::CallOptions options = {}) const;
  [[nodiscard]] QCoro::Task<> preloadInstance(QString language, core::connection::CallOptions options = {}) const;
  [[nodiscard]] QCoro::Task<> unloadInstance(QString language, bool force,
                                             core::connection::CallOptions options = {}) const;
};

class AnalysisMetricsServiceClient final : public AnalysisPluginStub {
 public:
  using AnalysisPluginStub::AnalysisPluginStub;
  [[nodiscard]] QCoro::Task<AnalysisMetrics> getMetrics(core::connection::CallOptions options = {}) const;
  // Each listener opens its own call; cancelling the subscription cancels it. A status other than
  // OK arrives as a GrpcStatusError, then the end; a message that reports a failure ends the
  // stream with that failure, and the rest of the call is not read.
  [[nodiscard]] core::async::Stream<AnalysisMetrics> subscribeMetrics(const core::connection::StreamKey& key,
                                                                      int intervalMs,
                                                                      core::connection::CallOptions options = {}) const;
};

}  // namespace features::plugin_manager::analysis
