#pragma once

// The node agent's plugin model service as the demo and the tests meet it: each worker's models
// keep what the client does to them. An install downloads in steps on the timer queue and ends
// installed (a cancel ends it not installed); enable, disable and uninstall change the model at
// once. Every change is one status event with the worker's whole model list, numbered in the
// worker's sequence: the install stream carries its own, and every status subscription gets them
// all (those after its afterSequence first, then each as it happens, until the client leaves; a
// resume point this run never reached gets every event kept).
// Quarantined model snapshots are listed per plugin until deleted.
//
// Scenario rules name it per method: {"live": "pluginModels", "options": {...}}. Options:
//   "models"      ListPluginModels: the worker's models at start (proto JSON of ModelSnapshot), taken
//                 by the first list of that worker type whose rule carries them (match the rule on
//                 the request's workerType). A model seeded downloading with an operation id keeps
//                 that download open until it is cancelled.
//   "quarantined" ListQuarantinedModelSnapshots: the plugin's quarantined snapshots at start (proto
//                 JSON of QuarantinedModelSnapshot), taken like "models" (match on pluginId)
//   "stepMs"      InstallPluginModel: the time between two download steps (default 800)
// A worker no rule has seeded has no models; writes to a model it lacks, or that is not in a
// state the write needs, are answered with an error (success false), never raised.

#include <memory>

#include "generic_service.h"
#include "timer_queue.h"

namespace fake_node_agent {

class LivePluginModels final : public LiveMethods {
 public:
  static constexpr const char* kName = "pluginModels";

  explicit LivePluginModels(TimerQueue& timers);
  ~LivePluginModels() override;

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
