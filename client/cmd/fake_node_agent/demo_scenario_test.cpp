// The demo as a newcomer meets it, served by the fake node agent as a process.
#include "fake_node_agent_fixture.h"
#include "scenario.h"

#include "vantrel/facade/llm/runs.grpc.pb.h"
#include "vantrel/facade/llm/threads.grpc.pb.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/util/time_util.h>
#include <grpcpp/generic/generic_stub.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;
namespace llm = vantrel::facade::llm;
namespace pb = google::protobuf;
using namespace fake_node_agent_testing;

// The replies of a method called by its path with JSON requests (several for a client stream), as
// JSON: one for a unary method, the first `most` of a stream.
std::vector<nlohmann::json> callJsonMessages(const std::shared_ptr<grpc::Channel>& channel, const std::string& path,
                                             const std::vector<nlohmann::json>& requests, int most = 1) {
  // The generic stub moves raw bytes, so the method's descriptor is what tells which message types
  // to build for the request and the reply. An unknown path records a failure and returns no
  // replies; a caller that then asks for at(0) ends its test with an exception.
  const auto* method = fake_node_agent::findMethod(path);
  EXPECT_NE(method, nullptr) << path;
  if (method == nullptr) return {};
  auto* factory = pb::MessageFactory::generated_factory();
  grpc::GenericStub stub(channel);
  grpc::CompletionQueue queue;
  grpc::ClientContext context;
  // One deadline covers the whole exchange, reads included. A stream that stays open but quiet
  // therefore costs at most ten seconds, after which the pending read fails and the replies
  // gathered so far are returned.
  context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
  // Waits for the operation just started. Every operation uses a null tag, so this works only
  // while a single one is in flight: each call below must be followed by its own await before the
  // next, or the results would be mixed up.
  const auto await = [&queue] {
    void* tag = nullptr;
    bool ok = false;
    queue.Next(&tag, &ok);
    return ok;
  };
  auto call = stub.PrepareCall(&context, path, &queue);
  call->StartCall(nullptr);
  await();
  for (const auto& request : requests) {
    std::unique_ptr<pb::Message> in(factory->GetPrototype(method->input_type())->New());
    // An argument written as `{}` arrives here as JSON null, which would dump as `null` and not as
    // an object, so it is sent as an empty message instead.
    EXPECT_TRUE(pb::util::JsonStringToMessage(request.is_null() ? "{}" : request.dump(), in.get()).ok()) << path;
    const std::string bytes = in->SerializeAsString();
    grpc::Slice slice(bytes);
    call->Write(grpc::ByteBuffer(&slice, 1), nullptr);
    await();
  }
  // Half-closes the call for unary methods too: the server learns that no further request follows
  // and can answer.
  call->WritesDone(nullptr);
  await();
  std::vector<nlohmann::json> replies;
  grpc::ByteBuffer buffer;
  // Ends at `most` replies or at the first failed read, which is how the end of a stream shows.
  // The result may be shorter than asked, or empty, and callers check its size where that matters.
  while (static_cast<int>(replies.size()) < most) {
    call->Read(&buffer, nullptr);
    if (!await()) break;
    std::vector<grpc::Slice> slices;
    (void)buffer.Dump(&slices);
    // One message may arrive in several slices, so they are joined before parsing.
    std::string received;
    for (const auto& part : slices) received.append(reinterpret_cast<const char*>(part.begin()), part.size());
    std::unique_ptr<pb::Message> out(factory->GetPrototype(method->output_type())->New());
    out->ParseFromString(received);
    // The printer uses its defaults: names in lowerCamelCase, 64-bit integers as strings, and
    // plain fields that hold zero, false or nothing left out. That is why the tests read members
    // through value() with a default and use number() for figures.
    std::string json;
    (void)pb::util::MessageToJsonString(*out, &json);
    replies.push_back(nlohmann::json::parse(json));
  }
  // A watch may still be open after the last wanted reply, and Finish would then wait for the
  // server to end it. Cancelling ends the call at once. The status is not examined, since a
  // cancelled call reports an error even when its replies were good.
  context.TryCancel();
  grpc::Status status;
  call->Finish(&status, nullptr);
  await();
  // gRPC wants a completion queue shut down and drained before it is destroyed; Next returns false
  // once nothing is left in it.
  queue.Shutdown();
  void* tag = nullptr;
  bool ok = false;
  while (queue.Next(&tag, &ok)) {
  }
  return replies;
}

std::vector<nlohmann::json> callJson(const std::shared_ptr<grpc::Channel>& channel, const std::string& path,
                                     const nlohmann::json& request, int most = 1) {
  // A single request in the list fits both unary and server-streaming methods; only `most` differs
  // between them.
  return callJsonMessages(channel, path, {request}, most);
}

double number(const nlohmann::json& value, const char* key) {
  // Reads a figure in either form proto JSON gives it: a 64-bit `"17179869184"` is a string and
  // goes through stod, a double or 32-bit integer is a number already. A member left out because
  // it is zero comes back as 0.0.
  const auto& member = value.value(key, nlohmann::json());
  if (member.is_string()) return std::stod(member.get<std::string>());
  return member.is_number() ? member.get<double>() : 0.0;
}

// Typed helpers over the generated stubs for chats, runs and threads. They check the call's status
// where it is made and hand back the payload, so a failed call is reported there and the test goes
// on with an empty message or list.
class DemoScenario : public FakeNodeAgent {
 protected:
  void startDemo() { startFile(fs::path(FAKE_NODE_AGENT_SCENARIO_DIR) / "demo.json"); }
  void restartDemo() {
    stop();
    // Removed once the old process has stopped, so a port file found after this point was written
    // since the restart and does not lead back to the old port.
    fs::remove(portFile());
    startDemo();
  }

  llm::Run send(const std::string& question, const std::string& threadId = "thread-demo-1") {
    llm::StartRunRequest request;
    request.mutable_chat_request()->set_thread_id(threadId);
    request.mutable_chat_request()->set_user_message(question);
    // The request id follows from the text, so different questions are different requests. A test
    // that sent the same question twice would also send the same id twice.
    request.set_request_id("request-" + question);
    llm::StartRunResponse answer;
    const auto status = llm::RunService::NewStub(channel_)->StartRun(context().get(), request, &answer);
    EXPECT_TRUE(status.ok()) << status.error_message();
    return answer.run();
  }

  // The first event and the completion of a run's watch.
  std::vector<llm::RunEvent> watch(const std::string& runId) {
    llm::WatchRunRequest request;
    request.set_run_id(runId);
    // Held in a variable because the context has to outlive the reader. The unary helpers can use
    // a temporary, which lasts until their blocking call returns.
    auto call = context(std::chrono::seconds(30));
    auto reader = llm::RunService::NewStub(channel_)->WatchRun(call.get(), request);
    std::vector<llm::RunEvent> events;
    llm::RunEvent event;
    // Collects every event until the server ends the stream, so front() is the run's first event
    // and back() its last. A run that never finished would keep this loop going until the context
    // expires.
    while (reader->Read(&event)) {
      events.push_back(event);
    }
    EXPECT_TRUE(reader->Finish().ok());
    return events;
  }

  std::vector<llm::Message> history(const std::string& threadId = "thread-demo-1") {
    llm::ListThreadMessagesRequest request;
    request.set_thread_id(threadId);
    llm::ListThreadMessagesResponse answer;
    EXPECT_TRUE(llm::ThreadService::NewStub(channel_)->ListThreadMessages(context().get(), request, &answer).ok());
    // Equal counts mean the answer is the whole history and not one page of it. The tests below
    // depend on that when they find a message by its position.
    EXPECT_EQ(answer.total_count(), answer.messages_size());
    return {answer.messages().begin(), answer.messages().end()};
  }

  llm::Thread create(const std::string& title) {
    llm::CreateThreadRequest request;
    // Built from the title, so two creates with different titles are two requests and not a repeat
    // of one.
    request.set_request_id("create-" + title);
    request.set_project_id("proj-demo");
    request.set_kind(llm::THREAD_KIND_USER);
    request.set_title(title);
    llm::ThreadResponse answer;
    EXPECT_TRUE(llm::ThreadService::NewStub(channel_)->CreateThread(context().get(), request, &answer).ok());
    return answer.thread();
  }

  // The project's threads as the sidebar (a lifecycle filter) and the chat page (the tree) list them.
  std::map<std::string, std::string> listed(llm::ThreadLifecycleFilter filter = llm::THREAD_LIFECYCLE_FILTER_ACTIVE) {
    llm::ListThreadsRequest request;
    request.set_project_id("proj-demo");
    request.set_lifecycle_filter(filter);
    llm::ListThreadsResponse answer;
    EXPECT_TRUE(llm::ThreadService::NewStub(channel_)->ListThreads(context().get(), request, &answer).ok());
    // Compared before the threads go into the map, where two entries with the same id would
    // collapse into one and make the size checks of the callers misleading.
    EXPECT_EQ(answer.total_count(), answer.threads_size());
    std::map<std::string, std::string> titles;
    for (const auto& thread : answer.threads()) titles[thread.thread_id()] = thread.title();
    return titles;
  }
  std::set<std::string> tree() {
    llm::ListThreadTreeRequest request;
    request.set_project_id("proj-demo");
    llm::ListThreadTreeResponse answer;
    EXPECT_TRUE(llm::ThreadService::NewStub(channel_)->ListThreadTree(context().get(), request, &answer).ok());
    // Only ids are kept: the tests ask whether a thread appears in the tree, not where it hangs.
    std::set<std::string> ids;
    for (const auto& thread : answer.threads()) ids.insert(thread.thread_id());
    return ids;
  }
  llm::Thread get(const std::string& threadId) {
    llm::GetThreadRequest request;
    request.set_thread_id(threadId);
    llm::ThreadResponse answer;
    EXPECT_TRUE(llm::ThreadService::NewStub(channel_)->GetThread(context().get(), request, &answer).ok());
    return answer.thread();
  }

  std::set<std::string> runsOfThread() {
    llm::ListRunsRequest request;
    // The same thread that send() and history() use by default, so the three helpers speak of one
    // conversation.
    request.set_thread_id("thread-demo-1");
    llm::ListRunsResponse answer;
    EXPECT_TRUE(llm::RunService::NewStub(channel_)->ListRuns(context().get(), request, &answer).ok());
    std::set<std::string> ids;
    for (const auto& run : answer.runs()) ids.insert(run.run_id());
    return ids;
  }
};

// Three questions in a row: each send is its own run with its own message ids, its watch speaks of
// that run, and the thread's history holds every question and answer, also after a restart.
TEST_F(DemoScenario, EverySendIsItsOwnTurnAndTheThreadKeepsThemAll) {
  startDemo();
  // Counted before anything is sent, since the scenario may bring messages of its own. The new
  // turns are found from this offset on.
  const auto seeded = history().size();
  const std::vector<std::string> questions = {"第一个问题", "第二个问题", "第三个问题"};
  std::vector<llm::Run> runs;
  // The questions go out back to back, without waiting for any run to finish, so ids must be
  // distinct even while earlier answers may still be under way.
  for (const auto& question : questions) runs.push_back(send(question));

  std::set<std::string> ids;
  for (const auto& run : runs) {
    ids.insert(run.run_id());
    ids.insert(run.user_message_id());
    ids.insert(run.assistant_message_id());
  }
  // Each run adds three ids: its own, the question's and the answer's. Three runs give nine, and a
  // smaller set means that some id was used twice, also across kinds. It stops the test because
  // the comparisons below identify turns by these ids.
  ASSERT_EQ(ids.size(), 3 * runs.size()) << "a send reused a run or message id";

  // The middle run is watched on purpose: a server that replays the first run, or the latest one,
  // would pass with runs[0] or runs[2] but not here.
  const auto events = watch(runs[1].run_id());
  ASSERT_FALSE(events.empty());
  for (const auto& event : events) EXPECT_EQ(event.run_id(), runs[1].run_id()) << event.event_id();
  EXPECT_EQ(events.back().final_message().message_id(), runs[1].assistant_message_id());
  // rfind with position 0 only matches at the start, so this checks that the event id begins with
  // the run id and a dash.
  EXPECT_EQ(events.front().event_id().rfind(runs[1].run_id() + "-", 0), 0u) << events.front().event_id();

  // Run before and after the restart against the same expectations. The ASSERT inside leaves only
  // this lambda, so the test continues with its next step even when a history has the wrong
  // length.
  const auto expectEveryTurn = [&](const char* when) {
    const auto messages = history();
    ASSERT_EQ(messages.size(), seeded + 2 * questions.size()) << when;
    for (std::size_t i = 0; i < questions.size(); ++i) {
      // Each turn takes two places, question then answer: with i = 2 they are seeded + 4 and
      // seeded + 5. The length checked above keeps these indexes within the list.
      const auto& user = messages[seeded + 2 * i];
      const auto& assistant = messages[seeded + 2 * i + 1];
      EXPECT_EQ(user.message_id(), runs[i].user_message_id()) << when;
      EXPECT_EQ(user.content(), questions[i]) << when;
      EXPECT_EQ(user.role(), llm::MESSAGE_ROLE_USER) << when;
      EXPECT_EQ(assistant.message_id(), runs[i].assistant_message_id()) << when;
      EXPECT_EQ(assistant.role(), llm::MESSAGE_ROLE_ASSISTANT) << when;
      // Only one run was watched, yet its final text is expected for every turn, because the demo
      // gives the same answer to each of these questions.
      EXPECT_EQ(assistant.content(), events.back().final_message().content()) << when;
    }
    // The thread may list seeded runs as well, so each sent run is looked up by id instead of
    // comparing the number of runs.
    const auto listed = runsOfThread();
    for (const auto& run : runs) EXPECT_EQ(listed.count(run.run_id()), 1u) << when << ": " << run.run_id();
  };
  expectEveryTurn("while running");
  restartDemo();
  expectEveryTurn("after a restart");
  // Ids handed out before the restart are never handed out again.
  EXPECT_EQ(ids.count(send("第四个问题").run_id()), 0u);
}

// A new task is listed beside the seeded ones, opens as itself and keeps its turns, also after a restart,
// and a second one is another task.
TEST_F(DemoScenario, ANewTaskIsListedAndKeptAcrossARestart) {
  startDemo();
  // The listing before the new task, used below as the set of ids that must neither be reused nor
  // lost.
  const auto seeded = listed();
  ASSERT_FALSE(seeded.empty());
  const auto task = create("新的任务");
  ASSERT_FALSE(task.thread_id().empty());
  EXPECT_EQ(task.title(), "新的任务");
  EXPECT_EQ(seeded.count(task.thread_id()), 0u) << "a new task took a listed id";
  // One turn in the new thread, so its history can be told from the default thread's and can be
  // looked for again after the restart.
  const auto run = send("新任务的问题", task.thread_id());

  const auto expectKept = [&](const char* when) {
    const auto now = listed();
    // One more than before, together with each seeded id still present further down, means the
    // task was added and did not replace another.
    EXPECT_EQ(now.size(), seeded.size() + 1) << when;
    // Must stop here when the id is missing, since at() below would throw. The text after it,
    // which gathers the listed ids, is built only on failure.
    ASSERT_EQ(now.count(task.thread_id()), 1u) << when << ": " << task.thread_id() << " among " << [&] { std::string all; for (const auto& [id, title] : now) all += id + " "; return all; }();
    EXPECT_EQ(now.at(task.thread_id()), "新的任务") << when;
    for (const auto& [id, title] : seeded) EXPECT_EQ(now.count(id), 1u) << when << ": " << id;
    // The tree comes from a separate call, so a task added to the flat list alone would be caught
    // here.
    EXPECT_EQ(tree().count(task.thread_id()), 1u) << when;
    const auto opened = get(task.thread_id());
    EXPECT_EQ(opened.thread_id(), task.thread_id()) << when;
    EXPECT_EQ(opened.title(), "新的任务") << when;
    EXPECT_EQ(opened.project_id(), "proj-demo") << when;
    const auto messages = history(task.thread_id());
    // Exactly the question and its answer: a new task that started from a copy of the seeded
    // conversation would hold more.
    ASSERT_EQ(messages.size(), 2u) << when << ": the new task holds its own turn only";
    EXPECT_EQ(messages[0].message_id(), run.user_message_id()) << when;
    EXPECT_EQ(messages[0].thread_id(), task.thread_id()) << when;
    // An active task must be absent from the archived list, which also shows that the filter has
    // an effect on what is listed.
    EXPECT_EQ(listed(llm::THREAD_LIFECYCLE_FILTER_ARCHIVED).count(task.thread_id()), 0u) << when;
  };
  expectKept("while running");
  restartDemo();
  expectKept("after a restart");

  // Created after the restart on purpose: an id counter that began again from its start could hand
  // out the first task's id a second time.
  const auto second = create("另一个任务");
  EXPECT_NE(second.thread_id(), task.thread_id());
  // The seeded threads, the first task and this one, so the second create left the first in place.
  EXPECT_EQ(listed().size(), seeded.size() + 2);
  EXPECT_TRUE(history(second.thread_id()).empty());
}

// What one page shows of a figure, beside what another page (or the same answer) shows of it.
struct Figure {
  std::string what;
  double shown;
  double agreed;
  // Zero asks for equality; otherwise it is the largest accepted distance, in the unit of the two
  // figures. Yes-or-no findings use the same form, with a shown value that must equal an agreed 0.
  double tolerance = 0;
};

// The figures the demo shows on several pages come from one source and agree wherever they appear.
TEST_F(DemoScenario, AFigureReadsTheSameOnEveryPage) {
  startDemo();
  // Figures are gathered from all pages first and compared in one loop at the end, so a single run
  // reports every disagreement together.
  std::vector<Figure> figures;
  // Scales byte counts so that a failure prints readable numbers. Dividing a double by a power of
  // two only changes its exponent here, so the exact comparison of two totals is not disturbed.
  const double gib = 1024.0 * 1024 * 1024;

  // Memory: the status bar (live), the home page's environment check and the hardware monitor.
  const auto status = callJson(channel_, "/vantrel.facade.system_info.SystemInfoService/GetSystemInfo", {});
  // Asks for up to three ticks, because the live values may move from one to the next and each
  // must agree with its own used and total.
  const auto live = callJson(channel_, "/vantrel.facade.system_info.SystemInfoService/WatchSystemInfo", {}, 3);
  const auto environment =
      callJson(channel_, "/vantrel.facade.environment.MemoryEnvironmentService/GetMemoryEnvironment", {});
  const auto hardware =
      callJson(channel_, "/vantrel.client.plugins.common.HardwareMonitoringService/WatchHardwareMetrics", {}, 1);
  ASSERT_FALSE(status.empty());
  ASSERT_FALSE(environment.empty());
  const double total = number(status[0], "memoryTotalBytes");
  figures.push_back({"memory total: status bar vs home (GB)", total / gib, number(environment[0], "totalBytes") / gib});
  // Half a point leaves room for rounding to a whole percent: 10 of 16 GiB is 62.5, and a page may
  // show 62 or 63.
  figures.push_back({"memory %: status bar vs its used/total", number(status[0], "memoryPercent"),
                     100 * number(status[0], "memoryUsedBytes") / total, 0.5});
  for (const auto& tick : live) {
    // Takes the nested object when a tick wraps its figures in `info`, and the tick itself
    // otherwise.
    const auto& info = tick.contains("info") ? tick["info"] : tick;
    // A tick without a total has nothing to compare, and dividing by its missing total, read as
    // zero, would give no usable percentage.
    if (!info.contains("memoryTotalBytes")) continue;
    figures.push_back({"memory %: status bar (live) vs its used/total", number(info, "memoryPercent"),
                       100 * number(info, "memoryUsedBytes") / number(info, "memoryTotalBytes"), 0.5});
  }
  figures.push_back({"memory %: environment vs its used/total", number(environment[0], "usagePercent"),
                     100 * number(environment[0], "usedBytes") / number(environment[0], "totalBytes"), 0.5});
  // Searches the whole reply for memory figures at whatever depth they stand, knowing them by the
  // two keys they carry together. It is a std::function because a lambda cannot call itself by
  // name when declared with auto.
  std::function<void(const nlohmann::json&)> memoryOf = [&](const nlohmann::json& value) {
    if (value.is_object() && value.contains("systemUsagePercent") && value.contains("totalBytes")) {
      figures.push_back({"memory total: hardware monitor vs home (GB)", number(value, "totalBytes") / gib,
                         number(environment[0], "totalBytes") / gib});
      figures.push_back({"memory %: hardware monitor vs its used/total", number(value, "systemUsagePercent"),
                         100 * number(value, "usedBytes") / number(value, "totalBytes"), 0.5});
    }
    // Going on into the members after a match as well finds several such objects in one reply;
    // strings and numbers end the descent.
    if (value.is_structured()) for (const auto& member : value) memoryOf(member);
  };
  for (const auto& tick : hardware) memoryOf(tick);

  // Peers: the peer list, the network status and the peer-to-peer panel.
  const auto peers = callJson(channel_, "/vantrel.facade.lan_share.LANNodesService/ListPeers", {{"includeOffline", true}});
  const auto network = callJson(channel_, "/vantrel.facade.lan_share.NetworkStatusService/GetNetworkStatus", {});
  const auto p2p = callJson(channel_, "/vantrel.facade.lan_share.P2PMonitorService/WatchP2PStatus", {}, 2);
  ASSERT_FALSE(peers.empty());
  ASSERT_FALSE(network.empty());
  // Counted from the peers themselves, so the totals that the other two panels report are held
  // against the list and not against each other.
  double online = 0;
  const auto now = pb::util::TimeUtil::TimestampToSeconds(pb::util::TimeUtil::GetCurrentTime());
  for (const auto& peer : peers[0].value("peers", nlohmann::json::array())) {
    // An offline peer normally has no `online` member at all, since false is left out, so the
    // default decides here.
    if (!peer.value("online", false)) continue;
    ++online;
    pb::Timestamp seen;
    if (pb::util::TimeUtil::FromString(peer.value("lastSeenAt", std::string()), &seen)) {
      // The age in hours is held against 0 with one hour's tolerance: seen 30 minutes ago gives
      // 0.5 and passes, two hours ago gives 2 and fails. A time over an hour ahead fails too, and
      // one that does not parse adds no figure.
      figures.push_back({"an online peer last seen (hours ago)",
                         static_cast<double>(now - pb::util::TimeUtil::TimestampToSeconds(seen)) / 3600, 0, 1});
    }
  }
  const double listed = static_cast<double>(peers[0].value("peers", nlohmann::json::array()).size());
  // The reply may carry its fields under `status` or at the top; both forms are read the same way.
  const auto& net = network[0].contains("status") ? network[0]["status"] : network[0];
  figures.push_back({"online peers: list vs network status", online, number(net, "p2pPeerCount")});
  figures.push_back({"peers: list vs network status", listed, number(net, "lanPeerCount")});
  for (const auto& tick : p2p) figures.push_back({"online peers: list vs peer-to-peer panel", online, number(tick, "connectedPeers")});

  // Accelerators: a runtime is not "not installed" for one plugin while another runs on it.
  std::set<std::string> running;
  std::vector<std::pair<std::string, std::string>> missing;  // plugin, its runtime
  for (const char* worker : {"WORKER_TYPE_TEXT_EMBEDDING", "WORKER_TYPE_RERANK", "WORKER_TYPE_ASR", "WORKER_TYPE_IMAGE_OCR",
                             "WORKER_TYPE_TRANSLATION", "WORKER_TYPE_TTS", "WORKER_TYPE_DIARIZATION",
                             "WORKER_TYPE_IMAGE_EMBEDDING"}) {
    const auto answer = callJson(channel_, "/vantrel.client.plugins.management.PluginManagementStatusService/GetPluginStatus",
                                 {{"workerType", worker}});
    if (answer.empty()) continue;
    const auto& s = answer[0].value("status", nlohmann::json::object());
    // Collects the devices in use other than the CPU. A status without a device adds an empty
    // string, because its default also differs from the CPU's name.
    if (s.value("executionDevice", std::string()) != "PLUGIN_EXECUTION_DEVICE_CPU") running.insert(s.value("executionDevice", std::string()));
    if (s.value("runtimeSelectionReason", std::string()) == "PLUGIN_RUNTIME_SELECTION_REASON_ACCELERATOR_RUNTIME_NOT_INSTALLED") {
      missing.emplace_back(worker, s.value("runtimeId", std::string()));
    }
  }
  // Drops the entry left by plugins that named no device; otherwise they would count as running on
  // an accelerator.
  running.erase("");
  for (const auto& [worker, runtime] : missing) {
    // The shown value is the number of accelerator devices in use and must be 0 whenever some
    // plugin reports its runtime as not installed. With none in use the report is consistent and
    // passes as 0 against 0.
    figures.push_back({worker + ": accelerator runtime missing while another plugin runs on it",
                       static_cast<double>(running.size()), 0});
  }

  // Voice production: the card's chapter count and progress text, the synthesis tab's counters and the
  // percentage beside their bars (each the status's fraction of those counters) read what the chapter
  // list shows; a chapter's line counts (its "合成 N%") are its lines; a project's synthesized chapters
  // are those whose lines are all synthesized, and a chapter half synthesized means the project is
  // synthesizing.
  const auto progressOf = [](const std::string& status, double total, double annotated, double synthesized) {
    // A project without chapters gets a share of 0 instead of a division by zero.
    const auto ratio = [total](double part) { return total < 1 ? 0.0 : part / total; };
    if (status == "PROJECT_STATUS_SPLITTING") return 0.05;
    if (status == "PROJECT_STATUS_SPLIT_DONE") return 0.10;
    // Annotation covers the stretch from 10 to 50 percent: with 4 of 10 chapters annotated it is
    // 0.10 + 0.40 * 0.4 = 0.26. Synthesis below covers the rest, so 4 of 10 synthesized gives 0.50
    // + 0.50 * 0.4 = 0.70.
    if (status == "PROJECT_STATUS_PROCESSING") return 0.10 + 0.40 * ratio(annotated);
    if (status == "PROJECT_STATUS_READY") return 0.50;
    if (status == "PROJECT_STATUS_SYNTHESIZING") return 0.50 + 0.50 * ratio(synthesized);
    if (status == "PROJECT_STATUS_COMPLETED") return 1.0;
    return 0.0;
  };
  const auto projects =
      callJson(channel_, "/vantrel.facade.voice_production.VoiceProductionProjectService/ListProjects", {});
  ASSERT_FALSE(projects.empty());
  for (const auto& project : projects[0].value("projects", nlohmann::json::array())) {
    const std::string id = project.value("projectId", std::string());
    const auto chapters = callJson(channel_, "/vantrel.facade.voice_production.VoiceProductionProjectService/ListChapters",
                                   {{"projectId", id}});
    if (chapters.empty()) continue;
    // These three are recomputed from the chapters and later compared with the counters that the
    // project reports about itself.
    double whole = 0;
    double partial = 0;
    double annotated = 0;
    const auto listed = chapters[0].value("chapters", nlohmann::json::array());
    for (const auto& chapter : listed) {
      const double lines = number(chapter, "totalLines");
      const double done = number(chapter, "synthesizedLines");
      // 12 of 12 lines is a whole chapter, 5 of 12 a partial one, and 0 of 12 neither. The test
      // for lines above zero keeps an empty chapter, where 0 equals 0, from counting as
      // synthesized.
      if (lines > 0 && done == lines) ++whole;
      if (done > 0 && done < lines) ++partial;
      const std::string status = chapter.value("status", std::string());
      // Annotation is judged by status and not by lines: a chapter being synthesized or already
      // completed has been through it, so it still counts.
      if (status == "CHAPTER_STATUS_READY" || status == "CHAPTER_STATUS_SYNTHESIZING" || status == "CHAPTER_STATUS_COMPLETED") {
        ++annotated;
      }
      // Without lines there is nothing to hold against the editor, and the percentage below would
      // divide by zero. The chapter has already been counted for `annotated` at this point.
      if (lines == 0) continue;
      const auto read = callJson(channel_, "/vantrel.facade.voice_production.VoiceProductionEditorService/GetChapterLines",
                                 {{"projectId", id}, {"chapterId", chapter.value("chapterId", std::string())}});
      if (read.empty()) continue;
      const auto shown = read[0].value("lines", nlohmann::json::array());
      double completed = 0;
      // Counts finished lines as the editor shows them, a source apart from the synthesizedLines
      // counter in the chapter list.
      for (const auto& line : shown) completed += line.value("synthStatus", std::string()) == "LINE_STATUS_COMPLETED" ? 1 : 0;
      const std::string where = id + " " + chapter.value("chapterId", std::string());
      figures.push_back({where + ": 行 (chapter list) vs the editor's lines", lines, static_cast<double>(shown.size())});
      // With 3 of 8 lines done both sides give 37.5. The tolerance allows for rounding, while a
      // single line too many or too few in a chapter of that size moves the figure by 12.5 and
      // fails.
      figures.push_back({where + ": 合成 % (chapter list) vs the editor's lines", 100 * done / lines,
                         shown.empty() ? 0.0 : 100 * completed / static_cast<double>(shown.size()), 0.5});
    }
    const double total = number(project, "totalChapters");
    const std::string status = project.value("status", std::string());
    // Skipped only when the card says zero and the list is empty too; if just one of them is
    // empty, the mismatch is recorded.
    if (total > 0 || !listed.empty()) {
      figures.push_back({id + ": 章 (card) and 总章节 (synthesis tab) vs its chapters", total, static_cast<double>(listed.size())});
      figures.push_back({id + ": 已标注 vs its chapters", number(project, "processedChapters"), annotated});
      // Both sides use the project's own status, so any difference comes from the counters. In a
      // synthesizing project of ten chapters, one chapter off moves the result by 5 points, far
      // beyond the 0.05 allowed.
      figures.push_back({id + ": progress % beside the bars vs its chapters",
                         100 * progressOf(status, total, number(project, "processedChapters"), number(project, "synthesizedChapters")),
                         100 * progressOf(status, static_cast<double>(listed.size()), annotated, whole), 0.05});
    }
    if (whole + partial == 0) continue;  // chapters without lines keep the counters they were given
    figures.push_back({id + ": 已合成 vs its chapters", number(project, "synthesizedChapters"), whole});
    if (partial > 0) {
      // A yes-or-no finding: 0 when the project says it is synthesizing, 1 otherwise, held against
      // 0.
      figures.push_back({id + ": a chapter half synthesized in a project not synthesizing",
                         project.value("status", std::string()) == "PROJECT_STATUS_SYNTHESIZING" ? 0.0 : 1.0, 0});
    }
  }

  // Many of the reads above are skipped when a reply is empty or lacks its fields, so a minimum
  // number of figures is required; without it a demo that answered almost nothing would pass.
  ASSERT_GT(figures.size(), 10u);
  for (const auto& figure : figures) {
    EXPECT_LE(std::abs(figure.shown - figure.agreed), figure.tolerance)
        << figure.what << ": " << figure.shown << " vs " << figure.agreed;
  }
}

// The demo keeps what it is sent for knowledge bases: a base created is listed with its name under
// an id of its own, an edit is what is listed afterwards (one record), files imported are listed,
// counted by the import, its batch's watch and the base's own figures.
TEST_F(DemoScenario, AKnowledgeBaseKeepsWhatItIsSentAndCountsWhatItTook) {
  startDemo();
  const std::string admin = "/vantrel.facade.knowledge.KnowledgeBaseAdminService/";
  const std::string ingest = "/vantrel.facade.knowledge.KnowledgeIngestService/";
  // Asks the server again at each use, so every check sees the list as it stands after the step
  // before it.
  const auto bases = [&] { return callJson(channel_, admin + "ListKnowledgeBases", {}).at(0).value("knowledgeBases", nlohmann::json::array()); };
  // Goes through the whole list instead of stopping at the first match, because an edit stored as
  // a second record under the same id must fail here.
  const auto baseNamed = [&](const std::string& id) {
    nlohmann::json found;
    int seen = 0;
    for (const auto& kb : bases()) {
      if (kb.value("knowledgeBaseId", "") == id) {
        found = kb;
        ++seen;
      }
    }
    EXPECT_EQ(seen, 1) << id;
    return found;
  };
  // Counted first, since the scenario has knowledge bases of its own.
  const std::size_t before = bases().size();
  const nlohmann::json chunks = {{"mode", "CHUNK_SPLIT_MODE_PARAGRAPH"}, {"chunkSize", 500}, {"chunkOverlap", 100}};
  const auto first = callJson(channel_, admin + "CreateKnowledgeBase",
                              {{"name", "巡检资料库二"}, {"labels", {"巡检", "设备"}}, {"enableNetworkSharing", true},
                               {"chunkConfig", chunks}})
                         .at(0)["knowledgeBase"];
  const auto second = callJson(channel_, admin + "CreateKnowledgeBase", {{"name", "巡检资料库三"}, {"chunkConfig", chunks}})
                          .at(0)["knowledgeBase"];
  const std::string id = first.value("knowledgeBaseId", "");
  EXPECT_EQ(first.value("name", ""), "巡检资料库二");
  EXPECT_FALSE(id.empty());
  // Two bases created in a row must not share an id, or the second would overwrite the first or
  // appear as its duplicate.
  EXPECT_NE(id, second.value("knowledgeBaseId", ""));
  EXPECT_EQ(bases().size(), before + 2);
  EXPECT_EQ(baseNamed(id).value("name", ""), "巡检资料库二");

  // An edit that renames, clears the labels and turns sharing off.
  const auto edited = callJson(channel_, admin + "UpdateKnowledgeBase",
                               {{"knowledgeBaseId", id}, {"name", "巡检资料库二（修订）"}, {"chunkConfig", chunks}})
                          .at(0)["knowledgeBase"];
  EXPECT_EQ(edited.value("name", ""), "巡检资料库二（修订）");
  const auto listed = baseNamed(id);
  EXPECT_EQ(listed.value("name", ""), "巡检资料库二（修订）");
  // An empty list is left out of proto JSON, so a missing `labels` is how cleared labels read.
  EXPECT_FALSE(listed.contains("labels"));
  EXPECT_FALSE(listed.value("enableNetworkSharing", false));
  // The creation time of the first answer must survive, which tells an edited record from one
  // deleted and made anew.
  EXPECT_EQ(listed.value("createdAt", ""), first.value("createdAt", ""));

  // One PDF in each of two messages of the import's stream, as App sends its paths.
  const fs::path folder = root_ / "import";
  // The two texts differ in length, 12 and 20 bytes, so their sum of 32 cannot come from counting
  // one file twice, which would give 24 or 40.
  writeFile(folder / "巡检记录一.pdf", "%PDF-1.4 one");
  writeFile(folder / "巡检记录二.pdf", "%PDF-1.4 second file");
  const auto entry = [&](const char* name) {
    return nlohmann::json{{"filePath", (folder / name).string()}, {"fileName", name}, {"mimeType", "application/pdf"}};
  };
  // The first message names the operation and the base but carries no file; each of the next two
  // brings one. The reply must therefore count over the whole stream and not just its last
  // message.
  const auto imported =
      callJsonMessages(channel_, ingest + "ImportLocalPaths",
                       {{{"operationId", "op-1"}, {"knowledgeBaseId", id}},
                        {{"knowledgeBaseId", id}, {"files", {entry("巡检记录一.pdf")}}},
                        {{"knowledgeBaseId", id}, {"files", {entry("巡检记录二.pdf")}}}})
          .at(0);
  EXPECT_EQ(imported.value("acceptedCount", 0), 2);
  EXPECT_EQ(imported.value("rejectedCount", 0), 0);
  const std::string batch = imported.value("batchTaskId", "");
  // The watch below asks for this batch by id, so there is no point in going on without one.
  ASSERT_FALSE(batch.empty());

  const auto files = callJson(channel_, admin + "ListKnowledgeBaseFiles", {{"knowledgeBaseId", id}}).at(0);
  // Stops the test on a wrong size, because the lines below index into the list directly.
  ASSERT_EQ(files.value("files", nlohmann::json::array()).size(), 2u);
  // The first file sent is listed first, so the listing keeps the order of the import.
  EXPECT_EQ(files["files"][0].value("fileName", ""), "巡检记录一.pdf");
  EXPECT_EQ(files.value("totalCount", 0), 2);
  EXPECT_EQ(files.value("completedCount", 0), 2);
  EXPECT_FALSE(files["files"][0].contains("indexState"));  // the record's bookkeeping stays in the store

  // Asks for two messages and expects one: the batch is already complete, so a single report with
  // the final counts is all that may arrive within the call's time.
  const auto progress = callJson(channel_, ingest + "WatchIngestProgress", {{"knowledgeBaseId", id}, {"batchId", batch}}, 2);
  ASSERT_EQ(progress.size(), 1u);
  EXPECT_EQ(progress[0].value("totalFiles", 0), 2);
  EXPECT_EQ(progress[0].value("completedCount", 0), 2);
  EXPECT_FALSE(progress[0].value("hasActiveTasks", false));  // false reads as absent in proto JSON

  // Read from the list of bases and not from the import's reply, so it shows that the import also
  // updated the base's own figures.
  const auto counted = baseNamed(id);
  EXPECT_EQ(counted.value("documentCount", 0), 2);
  // The total is a 64-bit field and arrives as a string, hence number(); the expected value is
  // taken from the files on disk.
  EXPECT_EQ(number(counted, "totalSizeBytes"), static_cast<double>(fs::file_size(folder / "巡检记录一.pdf") +
                                                                     fs::file_size(folder / "巡检记录二.pdf")));
  // The other bases keep their own files.
  EXPECT_EQ(callJson(channel_, admin + "ListKnowledgeBaseFiles", {{"knowledgeBaseId", "kb-demo"}}).at(0).value("totalCount", 0), 6);
  // The second new base was given no file, so a count above zero would mean that the import
  // reached beyond the base it named.
  EXPECT_EQ(callJson(channel_, admin + "ListKnowledgeBaseFiles", {{"knowledgeBaseId", second.value("knowledgeBaseId", "")}})
                .at(0)
                .value("totalCount", 0),
            0);
}

// One field of a record written as a page writes it, then read as the page reads the record: the
// read answers what was written and keeps the record's other fields, also after the demo restarts
// (a chat's system prompt saved in its settings was gone after a restart).
TEST_F(DemoScenario, AFieldWrittenIsWhatItsRecordReadsAfter) {
  startDemo();
  using Json = nlohmann::json;
  // The record of a list whose member at `key` reads `id`.
  const auto member = [](const Json& list, const char* key, const std::string& id) {
    for (const auto& record : list) {
      if (record.value(key, "") == id) return record;
    }
    // A missing record is reported here, and the empty object returned after it lets the caller's
    // value() fall back to its default instead of throwing.
    ADD_FAILURE() << key << " " << id << " is not listed";
    return Json::object();
  };
  const std::string plugins = "/vantrel.client.plugins.management.";
  const std::string projects = "/vantrel.facade.llm.ProjectService/";
  // One write and the read that must show it. `field` picks the written value out of the read's
  // reply and `kept` a neighbour that must not change. The cases below fill the members by
  // position, so a new member belongs at the end with a default, as `stored` is.
  struct Case {
    const char* what;
    std::string write;
    Json request;
    std::string read;
    Json readRequest;
    std::function<Json(const Json&)> field;  // of the read's answer
    Json written;
    std::function<Json(const Json&)> kept;  // another field, the same before and after
    // Kept in the store, across a restart too (not by a live handler of its own, which keeps it for
    // its run).
    bool stored = true;
  };
  // All cases run in order on one demo, so cases on the same record must write different fields:
  // proj-notes gets its title first and its system prompt later, and the title is read again after
  // the restart. Switches are read with a default of false because a false one is left out of the
  // reply.
  const std::vector<Case> cases = {
      {"a plugin's device preference", plugins + "PluginManagementControlService/SetPluginDevicePreference",
       {{"workerType", "WORKER_TYPE_TEXT_EMBEDDING"}, {"preference", "PLUGIN_DEVICE_PREFERENCE_CPU_PREFERRED"}},
       plugins + "PluginManagementStatusService/GetPluginStatus", {{"workerType", "WORKER_TYPE_TEXT_EMBEDDING"}},
       [](const Json& a) { return a.at("status").value("devicePreference", Json()); },
       "PLUGIN_DEVICE_PREFERENCE_CPU_PREFERRED", [](const Json& a) { return a.at("status").value("pid", Json()); }},
      {"a dictionary's switch", "/vantrel.facade.analysis.AnalysisDictionaryFacadeService/UpdateDictionaryEnabled",
       {{"spaceId", "public"}, {"dictionaryId", "dict-brand"}, {"enabled", true}},
       "/vantrel.facade.analysis.AnalysisDictionaryFacadeService/ListDictionaries", {{"spaceId", "public"}, {"language", "zh"}},
       [&](const Json& a) { return member(a.at("dictionaries"), "id", "dict-brand").value("enabled", false); }, true,
       [&](const Json& a) { return member(a.at("dictionaries"), "id", "dict-brand").value("name", Json()); }, false},
      {"a chat project's title", projects + "UpdateProject", {{"projectId", "proj-notes"}, {"title", "读书笔记（二）"}},
       projects + "ListProjects", Json::object(),
       [&](const Json& a) { return member(a.at("projects"), "projectId", "proj-notes").value("title", Json()); },
       "读书笔记（二）",
       [&](const Json& a) { return member(a.at("projects"), "projectId", "proj-notes").value("providerId", Json()); }},
      {"a chat project's provider", projects + "UpdateProject", {{"projectId", "proj-demo"}, {"providerId", "prov-openai"}},
       projects + "GetProject", {{"projectId", "proj-demo"}},
       [](const Json& a) { return a.at("project").value("providerId", Json()); }, "prov-openai",
       [](const Json& a) { return a.at("project").value("title", Json()); }},
      // As the chat's settings dialog saves it: with its reviewer, its agent and its settings.
      {"a chat's system prompt", projects + "UpdateProject",
       {{"projectId", "proj-notes"},
        {"systemPrompt", "只用中文回答。"},
        {"settings", {{"temperature", 0.3}, {"maxTokens", 2048}}},
        {"agentMode", "AGENT_MODE_CHAT"},
        {"agentConfig", {{"maxSteps", 8}}},
        {"approvalReviewer", {{"mode", "APPROVAL_REVIEWER_MODE_DISABLED"}}}},
       projects + "GetProject", {{"projectId", "proj-notes"}},
       [](const Json& a) { return a.at("project").value("systemPrompt", Json()); }, "只用中文回答。",
       [](const Json& a) { return a.at("project").value("providerId", Json()); }},
      {"a provider's switch", "/vantrel.facade.llm.ProviderModelService/UpdateProvider",
       {{"providerId", "prov-openai"}, {"isActive", false}}, "/vantrel.facade.llm.ProviderModelService/ListProviders",
       Json::object(),
       [&](const Json& a) { return member(a.at("providers"), "providerId", "prov-openai").value("isActive", false); },
       false, [&](const Json& a) { return member(a.at("providers"), "providerId", "prov-openai").value("modelName", Json()); }},
      {"a user setting", "/vantrel.facade.settings.UserSettingsService/SetSetting",
       {{"key", "developer_mode_enabled"}, {"value", "true"}}, "/vantrel.facade.settings.UserSettingsService/GetSetting",
       {{"key", "developer_mode_enabled"}}, [](const Json& a) { return a.value("value", Json()); }, "true",
       [](const Json& a) { return a.value("found", Json()); }},
      {"the language", "/vantrel.facade.settings.UserSettingsService/SetSetting", {{"key", "language"}, {"value", "en_US"}},
       "/vantrel.facade.settings.UserSettingsService/GetSetting", {{"key", "language"}},
       [](const Json& a) { return a.value("value", Json()); }, "en_US",
       [](const Json& a) { return a.value("key", Json()); }},
      {"a role's voice", "/vantrel.facade.voice_production.VoiceProductionEditorService/UpsertRole",
       {{"projectId", "vp-demo-hlm"}, {"roleName", "林黛玉"}, {"voiceId", "zh-male-news"}},
       "/vantrel.facade.voice_production.VoiceProductionEditorService/ListRoles", {{"projectId", "vp-demo-hlm"}},
       [&](const Json& a) { return member(a.at("roles"), "role", "林黛玉").value("voiceId", Json()); }, "zh-male-news",
       [&](const Json& a) { return member(a.at("roles"), "role", "林黛玉").value("description", Json()); }, false},
  };
  // The voice production page lists its projects first.
  (void)callJson(channel_, "/vantrel.facade.voice_production.VoiceProductionProjectService/ListProjects", {});
  for (const auto& c : cases) {
    // Names the case in each failure below, since all of them share these lines.
    SCOPED_TRACE(c.what);
    // Read before the write, to have the neighbouring field's value for the comparison at the end
    // of the loop.
    const auto before = callJson(channel_, c.read, c.readRequest);
    ASSERT_EQ(before.size(), 1u);
    const auto answer = callJson(channel_, c.write, c.request);
    ASSERT_EQ(answer.size(), 1u);
    // A method can complete normally and still carry an `error` in its reply, so the number of
    // replies alone does not show that the write was taken.
    EXPECT_FALSE(answer[0].contains("error")) << answer[0].dump();
    const auto after = callJson(channel_, c.read, c.readRequest);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(c.field(after[0]), c.written);
    // Catches a write that replaces the whole record with the few fields of its request: the
    // written value would then be right, but its neighbour would be gone or changed.
    EXPECT_EQ(c.kept(after[0]), c.kept(before[0]));
  }
  // Restarted once, after all the writes, so the second loop also shows that later writes left the
  // earlier ones in place.
  restartDemo();
  for (const auto& c : cases) {
    if (!c.stored) continue;
    SCOPED_TRACE(std::string(c.what) + ", after a restart");
    const auto again = callJson(channel_, c.read, c.readRequest);
    ASSERT_EQ(again.size(), 1u);
    // Only the written field is checked here; the neighbour's earlier value was local to the first
    // loop.
    EXPECT_EQ(c.field(again[0]), c.written);
  }
}

}  // namespace
