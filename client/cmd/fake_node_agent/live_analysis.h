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
//   ImportDictionary reads the whole upload: its lines (but empty ones and "#" comments, "word [pos]
//   [weight]") go into the dictionary it names, or one made with its name, and the answer counts the
//   words it added
//
// The analysis dictionary facade's dictionaries, entries, stopwords, synonym groups and assets keep
// what the client writes too; the rules that read them carry their own options, taken by the first
// of those requests (the rules of writes need none: the pages read before they write):
//   "dictionaries" the custom dictionaries at start (proto JSON of DictionaryInfo)
//   "entries"      dictionary id → its entries at start (proto JSON of DictionaryEntry)
//   "stopwords"    language code → its stopwords at start
//   "synonymGroups" the synonym groups at start (proto JSON of SynonymGroup)
//   "assets"       the text and rule assets at start: {"manifest": AnalysisAssetManifest, "content": text,
//                  "payload": FacadeAnalysisAssetContentPayload}, each as proto JSON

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
  [[nodiscard]] bool readsWholeClientStream(const std::string& path) const override;
  grpc::Status clientStream(const std::string& path, const std::vector<std::string>& messages,
                            const nlohmann::json& options, std::string* reply) override;
  void stream(const std::string& path, const std::string& request, const nlohmann::json& options,
              std::shared_ptr<LiveStreamSink> sink) override;

  struct State;

 private:
  TimerQueue& timers_;
  std::shared_ptr<State> state_;
};

}  // namespace fake_node_agent
