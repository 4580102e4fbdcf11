#pragma once

// The text analysis plugin worker as the demo and the tests meet it behind the node agent: a
// runtime configuration that keeps what the client saves (a reset restores the one the rule
// gives), spaCy instances that preload and unload, and service metrics that grow with every
// snapshot, pushed at the interval asked for until the client cancels.
//
// Scenario rules name it per method: {"live": "analysis", "options": {...}}. Options:
//   "config"      the configuration at start and after a reset (proto JSON of RuntimeConfig)
//   "updatedAt"   the configuration's change time at start (Unix seconds)
//   "instances"   the instances at start (proto JSON of SpaCyInstanceInfo)
//   "models"      language code → spaCy model a preload loads (default "<code>_core_web_sm")
//   "metrics"     the counters at start (proto JSON of GetAnalysisMetricsResponse)
//   "exportBytes" ExportDictionary streams this many bytes of dictionary lines (blocks of 256 KiB)
//   "importedCount" ImportDictionary answers this count

#include <memory>

#include "generic_service.h"
#include "timer_queue.h"

namespace fake_node_agent {

class LiveAnalysis final : public LiveMethods {
 public:
  static constexpr const char* kName = "analysis";

  explicit LiveAnalysis(TimerQueue& timers);
  ~LiveAnalysis() override;

  grpc::Status unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                     std::string* reply) override;
  void stream(const std::string& path, const std::string& request, const nlohmann::json& options,
              std::shared_ptr<LiveStreamSink> sink) override;

  struct State;

 private:
  TimerQueue& timers_;
  std::shared_ptr<State> state_;
};

}  // namespace fake_node_agent
