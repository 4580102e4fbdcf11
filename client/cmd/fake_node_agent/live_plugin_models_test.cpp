/*
 * Drives the live plugin models at two levels: a fixture hands serialized requests straight to the
 * models object, and the last test goes through a running agent server over gRPC. In the fixture,
 * a list call carries the seeds, writes and installs follow, and the results are read back from
 * later lists and from sinks that record the status events. Because the seeds are taken once, a
 * test calls list before it relies on any model. Sequence numbers tie the tests together: the
 * seeded download's event is number 1, so a subscription after 1 sees only what the test itself
 * caused.
 */
#include "live_plugin_models.h"

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "server.h"
#include "vantrel/client/plugins/management/services.grpc.pb.h"

namespace fake_node_agent {
namespace {

namespace mg = vantrel::client::plugins::management;
namespace pc = vantrel::client::plugins::common;
namespace cm = vantrel::client::common;

// Method names are appended to this, giving the "/package.Service/Method" form that gRPC uses for
// a call's path.
const std::string kModelService = "/vantrel.client.plugins.management.PluginModelManagementService/";

// Stands in for a client's open stream and records what it is sent. Install steps arrive from the
// timer queue while the test reads, so every member is used under the mutex, and both waits sleep
// on the condition variable that send and finish signal.
class ModelEvents final : public LiveStreamSink {
 public:
  void send(std::string message) override {
    std::lock_guard lock(mutex_);
    mg::PluginModelStatusEvent event;
    event.ParseFromString(message);
    events_.push_back(std::move(event));
    changed_.notify_all();
  }
  void finish(grpc::Status) override {
    std::lock_guard lock(mutex_);
    finished_ = true;
    changed_.notify_all();
  }
  // A sink counts as open until finish has been called. No test closes one from the client's side,
  // so a subscription's sink stays open unless the models end it.
  [[nodiscard]] bool open() const override {
    std::lock_guard lock(mutex_);
    return !finished_;
  }
  // Gives up after ten seconds and answers false, so a stream that never ends fails the assertion
  // instead of hanging the run.
  bool waitUntilFinished() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return finished_; });
  }
  // Waits for at least this many events; more may already have arrived, so exact counts are
  // checked separately.
  bool waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return events_.size() >= count; });
  }
  // Returns a copy made under the lock, so the caller can index and iterate while further events
  // come in.
  [[nodiscard]] std::vector<mg::PluginModelStatusEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<mg::PluginModelStatusEvent> events_;
  bool finished_ = false;
};

// Builds one ModelSnapshot in proto JSON. The size is a string because proto JSON writes 64-bit
// integers that way; its 1000 is the byte count a finished install is expected to report.
nlohmann::json seededModel(const std::string& id, const std::string& status, bool active = false,
                     const std::string& operationId = {}) {
  nlohmann::json runtime = {{"modelId", id}, {"status", status}, {"isActive", active}};
  // Only a model that is downloading gets an operation id, and with it a progress already past
  // zero.
  if (!operationId.empty()) {
    runtime["operationId"] = operationId;
    runtime["downloadProgress"] = 0.4;
  }
  return {{"definition", {{"modelId", id}, {"artifactSizeBytes", "1000"}}}, {"runtime", runtime}};
}

// One model for each state the tests need: active, installed but inactive, not installed,
// downloading and failed. Several tests depend on there being exactly five, on their order and on
// the id "op-seeded", so a change here reaches their expectations.
const nlohmann::json kModelSeeds = {
    {"models",
     {seededModel("small", "MODEL_RUNTIME_STATUS_ACTIVE", true), seededModel("base", "MODEL_RUNTIME_STATUS_INSTALLED"),
      seededModel("large", "MODEL_RUNTIME_STATUS_NOT_INSTALLED"),
      seededModel("pulling", "MODEL_RUNTIME_STATUS_DOWNLOADING", false, "op-seeded"),
      seededModel("broken", "MODEL_RUNTIME_STATUS_ERROR")}},
    {"quarantined",
     {{{"quarantineId", "q-1"}, {"pluginId", "asr"}, {"originalName", "a.onnx"}},
      {{"quarantineId", "q-2"}, {"pluginId", "asr"}, {"originalName", "b.onnx"}}}}};
// Five milliseconds between steps keeps a full install far inside the sinks' ten-second wait.
const nlohmann::json kFastSteps = {{"stepMs", 5}};
constexpr auto kModelWorker = cm::WORKER_TYPE_ASR;

class LivePluginModelsTest : public ::testing::Test {
 protected:
  // Expects an OK gRPC status even for a write that is refused: the refusal travels inside the
  // response as success false with an error, and the caller checks it there.
  template <class Response, class Request>
  Response call(const std::string& method, const Request& request, const nlohmann::json& options = {}) {
    std::string reply;
    const auto status = models.unary(kModelService + method, request.SerializeAsString(), options, &reply);
    EXPECT_TRUE(status.ok()) << status.error_message();
    Response response;
    EXPECT_TRUE(response.ParseFromString(reply));
    return response;
  }

  // Passes the seeds on every call. Only the first call for the worker takes them, so later lists
  // show what the writes left and not the seeds again.
  mg::ListPluginModelsResponse list(bool installedOnly = false) {
    mg::ListPluginModelsRequest request;
    request.set_worker_type(kModelWorker);
    request.set_installed_only(installedOnly);
    return call<mg::ListPluginModelsResponse>("ListPluginModels", request, kModelSeeds);
  }

  // Reads the state through a new list, so it checks what a client would see. An unknown id
  // records a failure and returns an empty state, which lets the rest of the test run.
  pc::ModelRuntimeState runtimeOf(const std::string& id) {
    const auto listed = list();
    for (const auto& snapshot : listed.models()) {
      if (snapshot.definition().model_id() == id) {
        return snapshot.runtime();
      }
    }
    ADD_FAILURE() << "no model " << id;
    return {};
  }

  // Serves enable, disable and uninstall, which share one request type. The request id is derived
  // from the model, for example "40-base", so a test can recognise it in the resulting event.
  mg::PluginModelOperationResponse operate(const std::string& method, const std::string& id) {
    mg::PluginModelOperationRequest request;
    request.mutable_target()->set_worker_type(kModelWorker);
    request.mutable_target()->set_model_id(id);
    request.set_request_id("40-" + id);
    return call<mg::PluginModelOperationResponse>(method, request);
  }

  mg::PluginModelOperationResponse cancel(const std::string& operationId) {
    mg::CancelPluginModelOperationRequest request;
    request.set_worker_type(kModelWorker);
    request.set_operation_id(operationId);
    return call<mg::PluginModelOperationResponse>("CancelPluginModelOperation", request);
  }

  // The callers read the events straight after this returns, so the kept events after
  // afterSequence have to be delivered during the stream call itself. Later ones are added to the
  // same sink.
  std::shared_ptr<ModelEvents> subscribe(long long afterSequence) {
    auto sink = std::make_shared<ModelEvents>();
    mg::SubscribePluginModelStatusRequest request;
    request.set_worker_type(kModelWorker);
    request.set_after_sequence(afterSequence);
    models.stream(kModelService + "SubscribePluginModelStatus", request.SerializeAsString(), {}, sink);
    return sink;
  }

  // Returns while the download is still running; callers wait on the sink for its end.
  std::shared_ptr<ModelEvents> install(const std::string& id) {
    auto sink = std::make_shared<ModelEvents>();
    mg::PluginModelOperationRequest request;
    request.mutable_target()->set_worker_type(kModelWorker);
    request.mutable_target()->set_model_id(id);
    request.set_request_id("40-install-" + id);
    models.stream(kModelService + "InstallPluginModel", request.SerializeAsString(), kFastSteps, sink);
    return sink;
  }

  // The queue must be declared before the models: members are built in order and destroyed in
  // reverse, so the reference the models receive is valid for their whole life.
  TimerQueue timers;
  LivePluginModels models{timers};
};

TEST_F(LivePluginModelsTest, AnInstallDownloadsInStepsToInstalledAndEveryWatcherSeesItOnce) {
  const auto watcher = subscribe(0);  // before the first list: the seeds reach it too
  ASSERT_EQ(list().models_size(), 5);
  const auto stream = install("large");
  ASSERT_TRUE(stream->waitUntilFinished());

  const auto steps = stream->events();
  // Three is the least that shows a start, a step in between and the end.
  ASSERT_GE(steps.size(), 3u);
  const std::string operationId = steps.front().operation_id();
  EXPECT_FALSE(operationId.empty());
  // Stops one short of the end, because the last event is the terminal one with its own checks
  // below, and because each round compares an event with its successor.
  for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(steps[i].runtime().status(), pc::MODEL_RUNTIME_STATUS_DOWNLOADING);
    EXPECT_EQ(steps[i].runtime().operation_id(), operationId);
    EXPECT_FALSE(steps[i].terminal());
    EXPECT_GT(steps[i + 1].sequence(), steps[i].sequence());
    // Progress may stand still between two events but must not fall, whereas the sequence has to
    // grow strictly.
    EXPECT_LE(steps[i].runtime().download_progress(), steps[i + 1].runtime().download_progress());
    EXPECT_EQ(steps[i].request_id(), "40-install-large");
  }
  const auto& last = steps.back();
  EXPECT_TRUE(last.terminal());
  EXPECT_FALSE(last.cancelled());
  EXPECT_EQ(last.runtime().status(), pc::MODEL_RUNTIME_STATUS_INSTALLED);
  EXPECT_EQ(last.runtime().bytes_downloaded(), 1000);
  // An event carries the worker's whole list, so all five models appear although only one changed.
  EXPECT_EQ(last.snapshot_size(), 5);
  EXPECT_EQ(runtimeOf("large").status(), pc::MODEL_RUNTIME_STATUS_INSTALLED);
  // A finished install leaves no operation id behind on the model, so nothing is left to cancel.
  EXPECT_TRUE(runtimeOf("large").operation_id().empty());

  // The seeded download's event, then the install's, in the worker's order.
  ASSERT_TRUE(watcher->waitFor(steps.size() + 1));
  const auto seen = watcher->events();
  EXPECT_EQ(seen.front().target().model_id(), "pulling");
  EXPECT_EQ(seen.front().operation_id(), "op-seeded");
  EXPECT_EQ(seen.back().sequence(), last.sequence());
  EXPECT_TRUE(seen.back().terminal());

  // Resuming from the last sequence repeats nothing; from the middle, only what came after; from
  // past the last (an earlier run of the agent), everything.
  EXPECT_TRUE(subscribe(last.sequence())->events().empty());
  // Resuming after the install's first event leaves out that event and the seeded one before it,
  // so with n install events n - 1 remain.
  EXPECT_EQ(subscribe(steps.front().sequence())->events().size(), steps.size() - 1);
  EXPECT_EQ(subscribe(last.sequence() + 100)->events().size(), seen.size());
}

TEST_F(LivePluginModelsTest, EnableDisableAndUninstallChangeWhatTheListAnswers) {
  (void)list();
  const auto watcher = subscribe(1);  // past the seeded download's event
  const auto enabled = operate("EnablePluginModel", "base");
  EXPECT_TRUE(enabled.success());
  EXPECT_FALSE(enabled.operation_id().empty());
  EXPECT_TRUE(enabled.runtime().is_active());
  auto listed = list();
  // The active ids follow the order of the models in the list, not the order in which they were
  // enabled.
  EXPECT_EQ(std::vector<std::string>(listed.active_model_ids().begin(), listed.active_model_ids().end()),
            (std::vector<std::string>{"small", "base"}));

  EXPECT_TRUE(operate("DisablePluginModel", "small").success());
  EXPECT_EQ(runtimeOf("small").status(), pc::MODEL_RUNTIME_STATUS_INSTALLED);
  EXPECT_FALSE(runtimeOf("small").is_active());
  EXPECT_TRUE(operate("UninstallPluginModel", "small").success());
  // A model in the error state can be uninstalled too, although it was never active.
  EXPECT_TRUE(operate("UninstallPluginModel", "broken").success());
  EXPECT_EQ(runtimeOf("small").status(), pc::MODEL_RUNTIME_STATUS_NOT_INSTALLED);
  EXPECT_EQ(runtimeOf("broken").status(), pc::MODEL_RUNTIME_STATUS_NOT_INSTALLED);
  // With only installed models asked for, "base" is left: "large", "small" and "broken" are not
  // installed by now, and "pulling" is still downloading.
  listed = list(true);
  ASSERT_EQ(listed.models_size(), 1);
  EXPECT_EQ(listed.models(0).definition().model_id(), "base");

  // Each write is one terminal event whose list shows the change.
  const auto seen = watcher->events();
  // Four writes, so four events: enable base, disable small, uninstall small, uninstall broken.
  // The lists in between add none.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].target().model_id(), "base");
  EXPECT_EQ(seen[0].request_id(), "40-base");
  EXPECT_TRUE(seen[0].terminal());
  EXPECT_EQ(seen[0].operation_id(), enabled.operation_id());
  // The fourth event belongs to the uninstall of "broken", so its own snapshot must already show
  // the new state.
  for (const auto& snapshot : seen[3].snapshot()) {
    if (snapshot.definition().model_id() == "broken") {
      EXPECT_EQ(snapshot.runtime().status(), pc::MODEL_RUNTIME_STATUS_NOT_INSTALLED);
    }
  }
}

TEST_F(LivePluginModelsTest, AWriteTheModelsStateDoesNotAllowIsAnsweredAsAnErrorAndChangesNothing) {
  (void)list();
  // Each row pairs a write with a state that forbids it: enabling what is absent or still
  // downloading, disabling what is inactive, uninstalling what is absent or still downloading. The
  // last row names an unknown model, which is told apart by NOT_FOUND.
  const struct {
    const char* method;
    const char* model;
    cm::ErrorCode code;
  } cases[] = {
      {"EnablePluginModel", "large", cm::ERROR_CODE_CONFLICT},
      {"EnablePluginModel", "pulling", cm::ERROR_CODE_CONFLICT},
      {"DisablePluginModel", "base", cm::ERROR_CODE_CONFLICT},
      {"UninstallPluginModel", "large", cm::ERROR_CODE_CONFLICT},
      {"UninstallPluginModel", "pulling", cm::ERROR_CODE_CONFLICT},
      {"EnablePluginModel", "missing", cm::ERROR_CODE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.model);
    const auto answer = operate(c.method, c.model);
    EXPECT_FALSE(answer.success());
    EXPECT_EQ(answer.error().code(), c.code);
  }
  // A refused install still opens a stream; it holds a single terminal event with the error and
  // then ends. The three ids cover an installed model, one already downloading and an unknown one.
  for (const char* id : {"base", "pulling", "missing"}) {
    SCOPED_TRACE(id);
    const auto stream = install(id);
    ASSERT_TRUE(stream->waitUntilFinished());
    const auto events = stream->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].has_error());
    EXPECT_TRUE(events[0].terminal());
  }
  EXPECT_EQ(runtimeOf("base").status(), pc::MODEL_RUNTIME_STATUS_INSTALLED);
  EXPECT_EQ(runtimeOf("pulling").status(), pc::MODEL_RUNTIME_STATUS_DOWNLOADING);
  EXPECT_EQ(runtimeOf("large").status(), pc::MODEL_RUNTIME_STATUS_NOT_INSTALLED);
  // Nothing follows the seeded download's event, so neither the refused writes nor the refused
  // installs' error events reach a subscription.
  EXPECT_TRUE(subscribe(1)->events().empty());
}

TEST_F(LivePluginModelsTest, ACancelEndsTheDownloadNotInstalledAndItsInstallStreamSaysCancelled) {
  (void)list();
  // A slow install, so that the cancel comes before its first step.
  auto stream = std::make_shared<ModelEvents>();
  // "broken" starts in the error state, so this also shows that a failed model can be installed
  // again.
  mg::PluginModelOperationRequest request;
  request.mutable_target()->set_worker_type(kModelWorker);
  request.mutable_target()->set_model_id("broken");
  models.stream(kModelService + "InstallPluginModel", request.SerializeAsString(), {{"stepMs", 60000}}, stream);
  // The first event must come when the install begins, not after a step: the step time is a minute
  // and the wait only ten seconds. It carries the operation id the cancel needs.
  ASSERT_TRUE(stream->waitFor(1));
  const std::string operationId = stream->events().front().operation_id();

  const auto cancelled = cancel(operationId);
  EXPECT_TRUE(cancelled.success());
  EXPECT_EQ(cancelled.runtime().status(), pc::MODEL_RUNTIME_STATUS_NOT_INSTALLED);
  ASSERT_TRUE(stream->waitUntilFinished());
  const auto last = stream->events().back();
  EXPECT_TRUE(last.cancelled());
  EXPECT_TRUE(last.terminal());
  EXPECT_EQ(runtimeOf("broken").status(), pc::MODEL_RUNTIME_STATUS_NOT_INSTALLED);

  // The download the seeds began stops the same way; an operation that is over cannot be cancelled.
  EXPECT_TRUE(cancel("op-seeded").success());
  EXPECT_EQ(runtimeOf("pulling").status(), pc::MODEL_RUNTIME_STATUS_NOT_INSTALLED);
  EXPECT_TRUE(runtimeOf("pulling").operation_id().empty());
  // The empty id matters because a model with no download under way has an empty operation id; a
  // cancel must not match those.
  for (const std::string& over : {operationId, std::string("op-seeded"), std::string()}) {
    const auto again = cancel(over);
    EXPECT_FALSE(again.success());
    EXPECT_EQ(again.error().code(), cm::ERROR_CODE_NOT_FOUND);
  }
}

TEST_F(LivePluginModelsTest, ADeletedQuarantinedSnapshotLeavesItsPluginsList) {
  mg::ListQuarantinedModelSnapshotsRequest listing;
  listing.set_plugin_id("asr");
  // Sends the seeds with each list, so the second listing also proves that a deleted snapshot is
  // not seeded back.
  const auto quarantined = [&] {
    std::vector<std::string> ids;
    const auto answer =
        call<mg::ListQuarantinedModelSnapshotsResponse>("ListQuarantinedModelSnapshots", listing, kModelSeeds);
    for (const auto& q : answer.snapshots()) {
      ids.push_back(q.quarantine_id());
    }
    return ids;
  };
  EXPECT_EQ(quarantined(), (std::vector<std::string>{"q-1", "q-2"}));
  mg::DeleteQuarantinedModelSnapshotRequest removal;
  removal.set_quarantine_id("q-1");
  EXPECT_TRUE(call<mg::DeleteQuarantinedModelSnapshotResponse>("DeleteQuarantinedModelSnapshot", removal).success());
  EXPECT_EQ(quarantined(), (std::vector<std::string>{"q-2"}));
  // Deleting the same id again is answered in the response with an error; the gRPC call itself
  // still succeeds.
  const auto again = call<mg::DeleteQuarantinedModelSnapshotResponse>("DeleteQuarantinedModelSnapshot", removal);
  EXPECT_FALSE(again.success());
  EXPECT_TRUE(again.has_error());
}

// The demo run's rules, as the whole demo scenario serves them: a write on a Model tab changes what
// its next list and its status stream say.
TEST(LivePluginModelsDemo, TheDemosModelWritesChangeItsListsAndStream) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test processes running at the same time out of each other's
  // data, and the removal below clears what an earlier process with that id left.
  const fs::path data = fs::temp_directory_path() / ("plugin_models_demo_" + std::to_string(::getpid()));
  fs::remove_all(data);
  ServeOptions options;
  options.dataDir = data;
  options.scenarioPath = (fs::path(FAKE_NODE_AGENT_SCENARIO_DIR) / "demo.json").string();
  AgentServer server(options);
  server.start();
  int port = 0;
  // The port is read from the file in the data directory once start has returned, so nothing here
  // fixes a port number.
  std::ifstream(data / "node_agent" / "port") >> port;
  const auto stub = mg::PluginModelManagementService::NewStub(
      grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials()));
  // A ClientContext serves one call only, so each call gets a new one. The temporary in
  // context().get() lives to the end of the full expression, which covers a blocking call.
  const auto context = [] {
    auto c = std::make_unique<grpc::ClientContext>();
    c->set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
    return c;
  };
  const auto runtimes = [&] {
    mg::ListPluginModelsRequest request;
    request.set_worker_type(cm::WORKER_TYPE_TEXT_EMBEDDING);
    mg::ListPluginModelsResponse response;
    EXPECT_TRUE(stub->ListPluginModels(context().get(), request, &response).ok());
    std::map<std::string, pc::ModelRuntimeState> out;
    for (const auto& model : response.models()) {
      out[model.definition().model_id()] = model.runtime();
    }
    return out;
  };

  // This first list also seeds the worker, and it confirms that the enable below will make a
  // visible difference.
  ASSERT_FALSE(runtimes().at("bge-m3").is_active());
  // Held in a variable because the context must outlive the stream. Its ten-second deadline also
  // bounds the blocking reads below.
  const auto watch = context();
  mg::SubscribePluginModelStatusRequest subscription;
  subscription.set_worker_type(cm::WORKER_TYPE_TEXT_EMBEDDING);
  const auto events = stub->SubscribePluginModelStatus(watch.get(), subscription);
  // The download the demo shows under way comes first, with the operation a cancel needs.
  mg::PluginModelStatusEvent event;
  ASSERT_TRUE(events->Read(&event));
  ASSERT_FALSE(event.operation_id().empty());
  // Copied out now, because the same event object is reused by the next read.
  const std::string download = event.target().model_id();
  const std::string downloadOperation = event.operation_id();

  mg::PluginModelOperationRequest enable;
  enable.mutable_target()->set_worker_type(cm::WORKER_TYPE_TEXT_EMBEDDING);
  enable.mutable_target()->set_model_id("bge-m3");
  mg::PluginModelOperationResponse enabled;
  ASSERT_TRUE(stub->EnablePluginModel(context().get(), enable, &enabled).ok());
  EXPECT_TRUE(enabled.success());
  EXPECT_TRUE(runtimes().at("bge-m3").is_active());
  // Blocks until the enable's event arrives on the subscription opened before it.
  ASSERT_TRUE(events->Read(&event));
  EXPECT_EQ(event.target().model_id(), "bge-m3");

  mg::CancelPluginModelOperationRequest cancel;
  cancel.set_worker_type(cm::WORKER_TYPE_TEXT_EMBEDDING);
  cancel.set_operation_id(downloadOperation);
  mg::PluginModelOperationResponse cancelled;
  ASSERT_TRUE(stub->CancelPluginModelOperation(context().get(), cancel, &cancelled).ok());
  EXPECT_TRUE(cancelled.success());
  EXPECT_EQ(runtimes().at(download).status(), pc::MODEL_RUNTIME_STATUS_NOT_INSTALLED);

  mg::ListQuarantinedModelSnapshotsRequest quarantine;
  quarantine.set_plugin_id("text_embedding");
  mg::ListQuarantinedModelSnapshotsResponse listed;
  ASSERT_TRUE(stub->ListQuarantinedModelSnapshots(context().get(), quarantine, &listed).ok());
  // Has to be an assertion that stops the test, since the first snapshot is indexed right after.
  ASSERT_FALSE(listed.snapshots().empty());
  mg::DeleteQuarantinedModelSnapshotRequest removal;
  removal.set_quarantine_id(listed.snapshots(0).quarantine_id());
  mg::DeleteQuarantinedModelSnapshotResponse removed;
  ASSERT_TRUE(stub->DeleteQuarantinedModelSnapshot(context().get(), removal, &removed).ok());
  EXPECT_TRUE(removed.success());
  mg::ListQuarantinedModelSnapshotsResponse after;
  ASSERT_TRUE(stub->ListQuarantinedModelSnapshots(context().get(), quarantine, &after).ok());
  EXPECT_EQ(after.snapshots_size(), listed.snapshots_size() - 1);

  // Ends the subscription, which is still open, before the server is stopped.
  watch->TryCancel();
  server.stop();
  fs::remove_all(data);
}

}  // namespace
}  // namespace fake_node_agent
