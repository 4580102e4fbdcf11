#include "live_analysis.h"

#include <google/protobuf/util/json_util.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>

#include "vantrel/client/plugins/analysis/analysis_config.pb.h"
#include "vantrel/client/plugins/analysis/analysis_instance.pb.h"
#include "vantrel/client/plugins/analysis/analysis_metrics.pb.h"
#include "vantrel/facade/analysis/analysis_dictionary.pb.h"

namespace fake_node_agent {

namespace {

namespace ana = vantrel::client::plugins::analysis;

constexpr const char* kAnalysisPrefix = "/vantrel.client.plugins.analysis.";
constexpr const char* kImportDictionaryPath = "/vantrel.facade.analysis.AnalysisDictionaryFacadeService/ImportDictionary";
constexpr const char* kExportDictionaryPath = "/vantrel.facade.analysis.AnalysisDictionaryFacadeService/ExportDictionary";

template <class Message>
Message analysisFromJson(const nlohmann::json& value) {
  Message message;
  if (value.is_object()) {
    google::protobuf::util::JsonParseOptions parse;
    parse.ignore_unknown_fields = true;
    (void)google::protobuf::util::JsonStringToMessage(value.dump(), &message, parse);
  }
  return message;
}

long long analysisNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

struct LiveAnalysis::State {
  std::mutex mutex;
  bool started = false;
  ana::RuntimeConfig config;
  long long updatedAt = 0;
  std::vector<ana::SpaCyInstanceInfo> instances;
  ana::GetAnalysisMetricsResponse counters;
  long long ticks = 0;

  // The first request of the run takes the rule's options as the worker's starting state.
  void startWith(const nlohmann::json& options) {
    if (started) {
      return;
    }
    started = true;
    config = analysisFromJson<ana::RuntimeConfig>(options.value("config", nlohmann::json::object()));
    updatedAt = options.value("updatedAt", 0LL);
    for (const auto& instance : options.value("instances", nlohmann::json::array())) {
      instances.push_back(analysisFromJson<ana::SpaCyInstanceInfo>(instance));
    }
    counters = analysisFromJson<ana::GetAnalysisMetricsResponse>(options.value("metrics", nlohmann::json::object()));
  }

  ana::GetAnalysisMetricsResponse metrics() {
    ana::GetAnalysisMetricsResponse out = counters;
    // Every snapshot a little busier, so that a live view visibly moves.
    out.set_total_requests(counters.total_requests() + ticks * 3);
    out.set_tokenize_requests(counters.tokenize_requests() + ticks * 2);
    out.set_chunk_split_requests(counters.chunk_split_requests() + ticks);
    out.set_avg_tokenize_time_ms(counters.avg_tokenize_time_ms() + static_cast<double>(ticks % 5) * 0.1);
    long long memory = 0;
    int active = 0;
    for (const auto& instance : instances) {
      memory += instance.memory_usage_bytes();
      active += instance.status() == ana::SPACY_INSTANCE_STATUS_ACTIVE ? 1 : 0;
      *out.add_instances() = instance;
    }
    out.set_total_instances(static_cast<int>(instances.size()));
    out.set_loaded_instances(static_cast<int>(instances.size()));
    out.set_active_instances(active);
    out.set_spacy_memory_bytes(memory);
    out.set_total_memory_bytes(memory + 64LL * 1024 * 1024);
    ++ticks;
    return out;
  }
};

LiveAnalysis::LiveAnalysis(TimerQueue& timers) : timers_(timers), state_(std::make_shared<State>()) {}
LiveAnalysis::~LiveAnalysis() = default;

grpc::Status LiveAnalysis::unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                                 std::string* reply) {
  const std::string method =
      path.rfind(kAnalysisPrefix, 0) == 0 ? path.substr(std::char_traits<char>::length(kAnalysisPrefix)) : path;
  std::lock_guard lock(state_->mutex);
  auto& s = *state_;
  s.startWith(options);
  if (method == "AnalysisConfigService/GetRuntimeConfig") {
    ana::GetRuntimeConfigResponse out;
    *out.mutable_config() = s.config;
    out.set_updated_at(s.updatedAt);
    out.SerializeToString(reply);
  } else if (method == "AnalysisConfigService/UpdateRuntimeConfig") {
    ana::UpdateRuntimeConfigRequest in;
    in.ParseFromString(request);
    s.config = in.config();
    s.updatedAt = analysisNow();
    ana::UpdateRuntimeConfigResponse out;
    *out.mutable_config() = s.config;
    out.SerializeToString(reply);
  } else if (method == "AnalysisConfigService/ResetRuntimeConfig") {
    s.config = analysisFromJson<ana::RuntimeConfig>(options.value("config", nlohmann::json::object()));
    s.updatedAt = analysisNow();
    ana::ResetRuntimeConfigResponse out;
    *out.mutable_config() = s.config;
    out.SerializeToString(reply);
  } else if (method == "AnalysisInstanceService/GetInstanceStatus") {
    ana::GetInstanceStatusResponse out;
    for (const auto& instance : s.instances) {
      *out.add_instances() = instance;
    }
    out.set_loaded_count(static_cast<int>(s.instances.size()));
    out.SerializeToString(reply);
  } else if (method == "AnalysisInstanceService/PreloadInstance") {
    ana::PreloadInstanceRequest in;
    in.ParseFromString(request);
    const auto models = options.value("models", nlohmann::json::object());
    auto existing = std::find_if(s.instances.begin(), s.instances.end(),
                                 [&](const ana::SpaCyInstanceInfo& i) { return i.language() == in.language(); });
    if (existing == s.instances.end()) {
      ana::SpaCyInstanceInfo instance;
      instance.set_language(in.language());
      instance.set_model_name(models.value(in.language(), in.language() + "_core_web_sm"));
      instance.set_status(ana::SPACY_INSTANCE_STATUS_LOADED);
      instance.set_loaded_at(analysisNow());
      instance.set_memory_usage_bytes(48LL * 1024 * 1024);
      s.instances.push_back(instance);
      existing = s.instances.end() - 1;
    }
    ana::PreloadInstanceResponse out;
    *out.mutable_instance() = *existing;
    out.set_load_time_ms(850);
    out.SerializeToString(reply);
  } else if (method == "AnalysisInstanceService/UnloadInstance") {
    ana::UnloadInstanceRequest in;
    in.ParseFromString(request);
    ana::UnloadInstanceResponse out;
    const auto existing = std::find_if(s.instances.begin(), s.instances.end(),
                                       [&](const ana::SpaCyInstanceInfo& i) { return i.language() == in.language(); });
    if (existing != s.instances.end()) {
      out.set_freed_memory_bytes(existing->memory_usage_bytes());
      s.instances.erase(existing);
      out.set_success(true);
    }
    out.SerializeToString(reply);
  } else if (method == "AnalysisMetricsService/GetMetrics") {
    s.metrics().SerializeToString(reply);
  } else if (path == kImportDictionaryPath) {
    // Only the call's last message reaches a live handler: the count is the rule's.
    vantrel::facade::analysis::ImportDictionaryResponse out;
    out.set_imported_count(options.value("importedCount", 0));
    out.SerializeToString(reply);
  } else {
    return {grpc::UNIMPLEMENTED, "fake node agent: the analysis worker has no " + path};
  }
  return grpc::Status::OK;
}

void LiveAnalysis::stream(const std::string& path, const std::string& request, const nlohmann::json& options,
                          std::shared_ptr<LiveStreamSink> sink) {
  if (path == kExportDictionaryPath) {
    // "exportBytes" bytes of dictionary lines in blocks of 256 KiB, then the end.
    const long long total = options.value("exportBytes", 0LL);
    const std::string line = "机器学习 n 2.0\n";
    long long sent = 0;
    while (sent < total && sink->open()) {
      const long long size = std::min<long long>(262144, total - sent);
      std::string block;
      block.reserve(static_cast<std::size_t>(size));
      while (static_cast<long long>(block.size()) < size) {
        block += line;
      }
      block.resize(static_cast<std::size_t>(size));
      vantrel::facade::analysis::ExportDictionaryResponse message;
      message.set_content_chunk(block);
      sent += size;
      message.set_done(sent >= total);
      message.set_exported_count(sent >= total ? static_cast<int>(total / static_cast<long long>(line.size())) : 0);
      sink->send(message.SerializeAsString());
    }
    if (total == 0) {
      vantrel::facade::analysis::ExportDictionaryResponse message;
      message.set_done(true);
      sink->send(message.SerializeAsString());
    }
    sink->finish(grpc::Status::OK);
    return;
  }
  if (path != std::string(kAnalysisPrefix) + "AnalysisMetricsService/SubscribeMetrics") {
    sink->finish(grpc::Status(grpc::UNIMPLEMENTED, "fake node agent: the analysis worker has no stream " + path));
    return;
  }
  auto state = state_;
  {
    std::lock_guard lock(state->mutex);
    state->startWith(options);
  }
  ana::GetAnalysisMetricsRequest in;
  in.ParseFromString(request);
  const auto interval = std::chrono::milliseconds(std::max(200, in.interval_ms() > 0 ? in.interval_ms() : 1000));
  auto tick = std::make_shared<std::function<void()>>();
  *tick = [this, state, sink, interval, weak = std::weak_ptr<std::function<void()>>(tick)] {
    if (!sink->open()) {
      return;
    }
    std::string bytes;
    {
      std::lock_guard lock(state->mutex);
      state->metrics().SerializeToString(&bytes);
    }
    sink->send(bytes);
    if (const auto next = weak.lock()) {
      timers_.schedule(interval, [next] { (*next)(); });
    }
  };
  // The chain keeps itself alive until the client leaves.
  timers_.schedule(std::chrono::milliseconds(0), [tick] { (*tick)(); });
}

}  // namespace fake_node_agent
