/*
 * Plays a plugin model service whose models live in memory per worker type and are installed,
 * enabled, disabled, uninstalled and cancelled there. Listing a worker's models fills them from
 * the options. A change to a model becomes an event with a rising sequence number, which is kept
 * for later subscribers and sent to the open ones. An install registers a download, and timer
 * steps move it on until it is installed or cancelled. Calls, streams and timer steps work on one
 * shared State under its mutex.
 */
#include "live_plugin_models.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "proto_json.h"
#include "vantrel/client/plugins/management/model_management.pb.h"

namespace fake_node_agent {

namespace {

namespace mg = vantrel::client::plugins::management;
namespace pc = vantrel::client::plugins::common;
namespace cm = vantrel::client::common;

constexpr const char* kModelsPrefix = "/vantrel.client.plugins.management.PluginModelManagementService/";
// Enough for a re-subscription after a short break to catch up; older events are gone.
constexpr std::size_t kKeptEvents = 256;
// A quarter per step, so a download that starts at zero is done after four steps.
constexpr double kDownloadStep = 0.25;

long long nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A model that is switching on or off still counts as installed; one that is downloading or in
// error does not.
bool installed(const pc::ModelRuntimeState& runtime) {
  switch (runtime.status()) {
    case pc::MODEL_RUNTIME_STATUS_INSTALLED:
    case pc::MODEL_RUNTIME_STATUS_ACTIVATING:
    case pc::MODEL_RUNTIME_STATUS_ACTIVE:
    case pc::MODEL_RUNTIME_STATUS_DEACTIVATING:
      return true;
    default:
      return false;
  }
}

cm::Error refusal(cm::ErrorCode code, const std::string& message) {
  cm::Error error;
  error.set_code(code);
  error.set_message(message);
  return error;
}

void notInstalled(pc::ModelRuntimeState& runtime) {
  // Copied first, because Clear would wipe the id as well. Clear also drops progress, times, the
  // active flag and the operation id, so nothing of the earlier state stays behind.
  const std::string id = runtime.model_id();
  runtime.Clear();
  runtime.set_model_id(id);
  runtime.set_status(pc::MODEL_RUNTIME_STATUS_NOT_INSTALLED);
}

// The method's name, or "" when it is not one of this service's.
std::string modelMethod(const std::string& path) {
  const std::string prefix = kModelsPrefix;
  return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : std::string();
}

// Falls back to the disk space the model needs when the descriptor gives no artifact size.
long long downloadSize(const pc::ModelDescriptor& model) {
  return model.artifact_size_bytes() > 0 ? model.artifact_size_bytes() : model.resources().disk_bytes();
}

}  // namespace

// Everything the service remembers. It is held by shared_ptr, so a pending timer step keeps it
// alive on its own. Its methods do not lock; the caller must hold mutex.
struct LivePluginModels::State {
  struct Worker {
    bool seeded = false;
    std::vector<pc::ModelSnapshot> models;
    std::deque<mg::PluginModelStatusEvent> events;
    std::vector<std::shared_ptr<LiveStreamSink>> watchers;
    // The number given to the worker's latest event; 0 means none yet, so the first event is 1.
    long long sequence = 0;
  };
  // A download under way; one the seeds began has no install stream and takes no steps.
  struct Download {
    int workerType = 0;
    std::string modelId;
    std::string requestId;
    // The install stream that follows this download; null for a seeded one.
    std::shared_ptr<LiveStreamSink> sink;
  };

  std::mutex mutex;
  // Keyed by worker type. Lookups use operator[], so asking for an unknown type makes an empty
  // worker.
  std::map<int, Worker> workers;
  std::map<std::string, Download> downloads;  // by operation id
  std::map<std::string, std::vector<mg::QuarantinedModelSnapshot>> quarantined;  // by plugin id
  // Counted across all workers, which keeps operation ids unique.
  long long operations = 0;

  void seed(int workerType, const nlohmann::json& options) {
    auto& worker = workers[workerType];
    // Without "models" in the options the worker stays unseeded, and a later listing can still
    // fill it.
    if (worker.seeded || !options.contains("models")) {
      return;
    }
    worker.seeded = true;
    for (const auto& entry : options.at("models")) {
      auto model = messageFromJson<pc::ModelSnapshot>(entry);
      // The runtime state takes its id from the definition, so a seed need not repeat it.
      model.mutable_runtime()->set_model_id(model.definition().model_id());
      worker.models.push_back(std::move(model));
    }
    // A second pass, because an event carries the worker's whole list and that has to be complete
    // first.
    for (const auto& model : worker.models) {
      const auto& runtime = model.runtime();
      // An operation id is required, since it is the key by which the download can be cancelled.
      if (runtime.status() == pc::MODEL_RUNTIME_STATUS_DOWNLOADING && !runtime.operation_id().empty()) {
        downloads[runtime.operation_id()] = {workerType, runtime.model_id(), {}, nullptr};
        (void)publish(workerType, change(workerType, model, runtime.operation_id(), {}));
      }
    }
  }

  // Null for an unknown model. The pointer leads into the worker's vector, so use it under the
  // lock and not across a seed that adds models.
  pc::ModelSnapshot* find(int workerType, const std::string& modelId) {
    auto& models = workers[workerType].models;
    const auto it = std::find_if(models.begin(), models.end(),
                                 [&](const pc::ModelSnapshot& m) { return m.definition().model_id() == modelId; });
    return it == models.end() ? nullptr : &*it;
  }

  // The third operation of the process, on a model "m", gets "op-m-3".
  std::string nextOperation(const std::string& modelId) { return "op-" + modelId + "-" + std::to_string(++operations); }

  // The event of a change to one model: its state now and the worker's whole list.
  mg::PluginModelStatusEvent change(int workerType, const pc::ModelSnapshot& model, const std::string& operationId,
                                    const std::string& requestId) {
    // Copies the runtime as it is now, so change the model before calling this.
    mg::PluginModelStatusEvent event;
    event.mutable_target()->set_worker_type(static_cast<cm::WorkerType>(workerType));
    event.mutable_target()->set_model_id(model.definition().model_id());
    event.set_operation_id(operationId);
    event.set_request_id(requestId);
    *event.mutable_runtime() = model.runtime();
    for (const auto& each : workers[workerType].models) {
      *event.add_snapshot() = each;
    }
    return event;
  }

  // Numbers the event, keeps it for later subscriptions and sends it to the open ones (under the
  // lock, so every stream sees the worker's events in order); answers its bytes.
  std::string publish(int workerType, mg::PluginModelStatusEvent event) {
    auto& worker = workers[workerType];
    event.set_sequence(++worker.sequence);
    // Serialized after the number is set and before the event is moved away.
    std::string bytes = event.SerializeAsString();
    worker.events.push_back(std::move(event));
    // At 257 events the oldest goes, and a subscriber resuming from before it can no longer get
    // it.
    if (worker.events.size() > kKeptEvents) {
      worker.events.pop_front();
    }
    std::erase_if(worker.watchers, [](const auto& sink) { return !sink->open(); });
    for (const auto& sink : worker.watchers) {
      sink->send(bytes);
    }
    return bytes;
  }

  // Serves enable, disable and uninstall, told apart by the method name in action. A refusal
  // answers the error with the unchanged runtime, and neither uses up an operation id nor
  // publishes an event.
  mg::PluginModelOperationResponse operate(const mg::PluginModelOperationRequest& in, const std::string& action) {
    mg::PluginModelOperationResponse out;
    const int workerType = in.target().worker_type();
    auto* model = find(workerType, in.target().model_id());
    if (model == nullptr) {
      *out.mutable_error() = refusal(cm::ERROR_CODE_NOT_FOUND, "no model " + in.target().model_id());
      return out;
    }
    auto& runtime = *model->mutable_runtime();
    const char* refused = nullptr;
    if (action == "EnablePluginModel") {
      if (!installed(runtime)) {
        refused = "the model is not installed";
      } else if (!runtime.is_active()) {
        runtime.set_status(pc::MODEL_RUNTIME_STATUS_ACTIVE);
        runtime.set_is_active(true);
        runtime.set_activated_at_ms(nowMs());
      }
    } else if (action == "DisablePluginModel") {
      if (!runtime.is_active()) {
        refused = "the model is not in use";
      } else {
        runtime.set_status(pc::MODEL_RUNTIME_STATUS_INSTALLED);
        runtime.set_is_active(false);
        runtime.set_activated_at_ms(0);
      }
    } else if (!installed(runtime) && runtime.status() != pc::MODEL_RUNTIME_STATUS_ERROR) {
      refused = "the model is not installed";
    } else {
      notInstalled(runtime);
    }
    *out.mutable_runtime() = runtime;
    if (refused != nullptr) {
      *out.mutable_error() = refusal(cm::ERROR_CODE_CONFLICT, refused);
      return out;
    }
    out.set_success(true);
    out.set_operation_id(nextOperation(runtime.model_id()));
    auto event = change(workerType, *model, out.operation_id(), in.request_id());
    // These operations finish at once, so their single event is also the last.
    event.set_terminal(true);
    (void)publish(workerType, std::move(event));
    return out;
  }

  mg::PluginModelOperationResponse cancel(const mg::CancelPluginModelOperationRequest& in) {
    mg::PluginModelOperationResponse out;
    const auto found = downloads.find(in.operation_id());
    // The operation must belong to the worker named in the request; otherwise it is answered as
    // not found.
    auto* model = found == downloads.end() || found->second.workerType != in.worker_type()
                      ? nullptr
                      : find(found->second.workerType, found->second.modelId);
    if (model == nullptr) {
      *out.mutable_error() = refusal(cm::ERROR_CODE_NOT_FOUND, "no running operation " + in.operation_id());
      return out;
    }
    // Copied because the erase below invalidates found. With the entry gone, a timer step still
    // pending finds nothing and stops.
    const Download download = found->second;
    downloads.erase(found);
    notInstalled(*model->mutable_runtime());
    auto event = change(download.workerType, *model, in.operation_id(), download.requestId);
    event.set_terminal(true);
    event.set_cancelled(true);
    const std::string bytes = publish(download.workerType, std::move(event));
    // A seeded download has no install stream to close; its watchers have the event from publish.
    if (download.sink) {
      download.sink->send(bytes);
      download.sink->finish(grpc::Status::OK);
    }
    out.set_success(true);
    out.set_operation_id(in.operation_id());
    *out.mutable_runtime() = model->runtime();
    return out;
  }
};

namespace {

// One step of a download; the last one installs the model and ends its install stream.
void downloadStep(const std::shared_ptr<LivePluginModels::State>& state, TimerQueue& timers,
                  const std::string& operationId, std::chrono::milliseconds every) {
  // Runs from the timer, outside any call, so it takes the lock itself.
  std::lock_guard lock(state->mutex);
  const auto found = state->downloads.find(operationId);
  if (found == state->downloads.end()) {
    return;  // cancelled
  }
  // A copy, since the last step erases the entry but still needs its sink and request id.
  const auto download = found->second;
  auto* model = state->find(download.workerType, download.modelId);
  if (model == nullptr) {
    state->downloads.erase(found);
    return;
  }
  auto& runtime = *model->mutable_runtime();
  const double progress = std::min(1.0, runtime.download_progress() + kDownloadStep);
  const bool done = progress >= 1.0;
  runtime.set_download_progress(progress);
  // With 1000 bytes in total, the first step reports 250.
  runtime.set_bytes_downloaded(static_cast<long long>(static_cast<double>(runtime.bytes_total()) * progress));
  if (done) {
    runtime.set_status(pc::MODEL_RUNTIME_STATUS_INSTALLED);
    runtime.clear_operation_id();
    runtime.set_installed_at_ms(nowMs());
    state->downloads.erase(found);
  }
  auto event = state->change(download.workerType, *model, operationId, download.requestId);
  // Earlier steps leave the operation open; the one that reaches 1.0 is terminal.
  event.set_terminal(done);
  const std::string bytes = state->publish(download.workerType, std::move(event));
  // The sink is set here because steps are scheduled for installs alone, not for seeded downloads.
  download.sink->send(bytes);
  if (done) {
    download.sink->finish(grpc::Status::OK);
    return;
  }
  // The step books its successor by operation id and looks the download up afresh each time. state
  // is shared, but timers is held by reference, so the queue must outlive its pending steps.
  timers.schedule(every, [state, &timers, operationId, every] { downloadStep(state, timers, operationId, every); });
}

}  // namespace

LivePluginModels::LivePluginModels(TimerQueue& timers) : timers_(timers), state_(std::make_shared<State>()) {}

LivePluginModels::~LivePluginModels() = default;

grpc::Status LivePluginModels::unary(const std::string& path, const std::string& request,
                                     const nlohmann::json& options, std::string* reply) {
  const std::string method = modelMethod(path);
  std::lock_guard lock(state_->mutex);
  auto& s = *state_;
  if (method == "ListPluginModels") {
    mg::ListPluginModelsRequest in;
    in.ParseFromString(request);
    // Listing is the one call that seeds a worker. Before it, the other methods find no models
    // there.
    s.seed(in.worker_type(), options);
    mg::ListPluginModelsResponse out;
    for (const auto& model : s.workers[in.worker_type()].models) {
      if (!in.installed_only() || installed(model.runtime())) {
        *out.add_models() = model;
      }
      // Active ids are collected whether or not installed_only let the model into the list.
      if (model.runtime().is_active()) {
        out.add_active_model_ids(model.definition().model_id());
      }
    }
    out.SerializeToString(reply);
  } else if (method == "EnablePluginModel" || method == "DisablePluginModel" || method == "UninstallPluginModel") {
    mg::PluginModelOperationRequest in;
    in.ParseFromString(request);
    s.operate(in, method).SerializeToString(reply);
  } else if (method == "CancelPluginModelOperation") {
    mg::CancelPluginModelOperationRequest in;
    in.ParseFromString(request);
    s.cancel(in).SerializeToString(reply);
  } else if (method == "ListQuarantinedModelSnapshots") {
    mg::ListQuarantinedModelSnapshotsRequest in;
    in.ParseFromString(request);
    // A plugin's list is filled at its first listing. The entry stays even when emptied, so
    // deleted snapshots do not come back.
    if (!s.quarantined.contains(in.plugin_id()) && options.contains("quarantined")) {
      auto& list = s.quarantined[in.plugin_id()];
      for (const auto& entry : options.at("quarantined")) {
        list.push_back(messageFromJson<mg::QuarantinedModelSnapshot>(entry));
      }
    }
    mg::ListQuarantinedModelSnapshotsResponse out;
    for (const auto& snapshot : s.quarantined[in.plugin_id()]) {
      *out.add_snapshots() = snapshot;
    }
    out.SerializeToString(reply);
  } else if (method == "DeleteQuarantinedModelSnapshot") {
    mg::DeleteQuarantinedModelSnapshotRequest in;
    in.ParseFromString(request);
    mg::DeleteQuarantinedModelSnapshotResponse out;
    // The request is matched by quarantine id alone, so the plugins' lists are searched until one
    // gives up an entry.
    for (auto& [plugin, list] : s.quarantined) {
      out.set_success(out.success() || std::erase_if(list, [&](const mg::QuarantinedModelSnapshot& q) {
                                         return q.quarantine_id() == in.quarantine_id();
                                       }) > 0);
    }
    if (!out.success()) {
      *out.mutable_error() = refusal(cm::ERROR_CODE_NOT_FOUND, "no quarantined snapshot " + in.quarantine_id());
    }
    out.SerializeToString(reply);
  } else {
    return {grpc::UNIMPLEMENTED, "fake node agent: the plugin model service has no " + path};
  }
  return grpc::Status::OK;
}

void LivePluginModels::stream(const std::string& path, const std::string& request, const nlohmann::json& options,
                              std::shared_ptr<LiveStreamSink> sink) {
  const std::string method = modelMethod(path);
  std::lock_guard lock(state_->mutex);
  auto& s = *state_;
  if (method == "SubscribePluginModelStatus") {
    mg::SubscribePluginModelStatusRequest in;
    in.ParseFromString(request);
    auto& worker = s.workers[in.worker_type()];
    // A resume point past this run's numbers is an earlier run's: all that is kept is new to it.
    const long long after = in.after_sequence() > worker.sequence ? 0 : in.after_sequence();
    // With the worker at 10, a client resuming after 7 gets 8, 9 and 10; one resuming after 40
    // gets everything kept. Replay and registration share the lock, so no event falls between them
    // or arrives twice.
    for (const auto& event : worker.events) {
      if (event.sequence() > after) {
        sink->send(event.SerializeAsString());
      }
    }
    worker.watchers.push_back(std::move(sink));
    return;  // open until the client leaves
  }
  if (method != "InstallPluginModel") {
    sink->finish(grpc::Status(grpc::UNIMPLEMENTED, "fake node agent: the plugin model service has no stream " + path));
    return;
  }
  mg::PluginModelOperationRequest in;
  in.ParseFromString(request);
  const int workerType = in.target().worker_type();
  auto* model = s.find(workerType, in.target().model_id());
  const auto status = model == nullptr ? pc::MODEL_RUNTIME_STATUS_UNSPECIFIED : model->runtime().status();
  // A model that is not installed or is in error may be installed; the other refusals depend on
  // its status.
  if (model == nullptr || status == pc::MODEL_RUNTIME_STATUS_DOWNLOADING || installed(model->runtime())) {
    // The refusal goes to this stream alone and is not published. It carries the worker's current
    // number instead of a new one, so subscribers see no gap.
    mg::PluginModelStatusEvent refused;
    *refused.mutable_error() =
        model == nullptr ? refusal(cm::ERROR_CODE_NOT_FOUND, "no model " + in.target().model_id())
        : status == pc::MODEL_RUNTIME_STATUS_DOWNLOADING
            ? refusal(cm::ERROR_CODE_CONFLICT, "the model is being downloaded")
            : refusal(cm::ERROR_CODE_CONFLICT, "the model is already installed");
    *refused.mutable_target() = in.target();
    refused.set_request_id(in.request_id());
    refused.set_sequence(s.workers[workerType].sequence);
    refused.set_terminal(true);
    sink->send(refused.SerializeAsString());
    sink->finish(grpc::Status::OK);
    return;
  }
  const std::string operationId = s.nextOperation(in.target().model_id());
  s.downloads[operationId] = {workerType, in.target().model_id(), in.request_id(), sink};
  auto& runtime = *model->mutable_runtime();
  // Wipes what an earlier attempt left, so progress starts at zero. It must come before the
  // setters below, which it would otherwise undo.
  notInstalled(runtime);
  runtime.set_status(pc::MODEL_RUNTIME_STATUS_DOWNLOADING);
  runtime.set_bytes_total(downloadSize(model->definition()));
  runtime.set_operation_id(operationId);
  // The install stream gets the same bytes, with the same sequence number, as the subscribers.
  sink->send(s.publish(workerType, s.change(workerType, *model, operationId, in.request_id())));
  // At least 1 ms. With the default of 800, four steps make an install last about 3.2 seconds.
  const auto every = std::chrono::milliseconds(std::max(1LL, options.value("stepMs", 800LL)));
  // The callback captures these instead of this, so it does not touch the service object when it
  // runs.
  auto state = state_;
  auto& timers = timers_;
  timers_.schedule(every, [state, &timers, operationId, every] { downloadStep(state, timers, operationId, every); });
}

}  // namespace fake_node_agent
