// The demo as a newcomer meets it, served by the fake node agent as a process.
#include "fake_node_agent_fixture.h"

#include "vantrel/facade/llm/runs.grpc.pb.h"
#include "vantrel/facade/llm/threads.grpc.pb.h"

#include <set>

namespace {

namespace fs = std::filesystem;
namespace llm = vantrel::facade::llm;
using namespace fake_node_agent_testing;

class DemoScenario : public FakeNodeAgent {
 protected:
  void startDemo() { startFile(fs::path(FAKE_NODE_AGENT_SCENARIO_DIR) / "demo.json"); }
  void restartDemo() {
    stop();
    fs::remove(portFile());
    startDemo();
  }

  llm::Run send(const std::string& question) {
    llm::StartRunRequest request;
    request.mutable_chat_request()->set_thread_id("thread-demo-1");
    request.mutable_chat_request()->set_user_message(question);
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
    auto call = context(std::chrono::seconds(30));
    auto reader = llm::RunService::NewStub(channel_)->WatchRun(call.get(), request);
    std::vector<llm::RunEvent> events;
    llm::RunEvent event;
    while (reader->Read(&event)) {
      events.push_back(event);
    }
    EXPECT_TRUE(reader->Finish().ok());
    return events;
  }

  std::vector<llm::Message> history() {
    llm::ListThreadMessagesRequest request;
    request.set_thread_id("thread-demo-1");
    llm::ListThreadMessagesResponse answer;
    EXPECT_TRUE(llm::ThreadService::NewStub(channel_)->ListThreadMessages(context().get(), request, &answer).ok());
    EXPECT_EQ(answer.total_count(), answer.messages_size());
    return {answer.messages().begin(), answer.messages().end()};
  }

  std::set<std::string> runsOfThread() {
    llm::ListRunsRequest request;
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
  const auto seeded = history().size();
  const std::vector<std::string> questions = {"第一个问题", "第二个问题", "第三个问题"};
  std::vector<llm::Run> runs;
  for (const auto& question : questions) runs.push_back(send(question));

  std::set<std::string> ids;
  for (const auto& run : runs) {
    ids.insert(run.run_id());
    ids.insert(run.user_message_id());
    ids.insert(run.assistant_message_id());
  }
  ASSERT_EQ(ids.size(), 3 * runs.size()) << "a send reused a run or message id";

  const auto events = watch(runs[1].run_id());
  ASSERT_FALSE(events.empty());
  for (const auto& event : events) EXPECT_EQ(event.run_id(), runs[1].run_id()) << event.event_id();
  EXPECT_EQ(events.back().final_message().message_id(), runs[1].assistant_message_id());
  EXPECT_EQ(events.front().event_id().rfind(runs[1].run_id() + "-", 0), 0u) << events.front().event_id();

  const auto expectEveryTurn = [&](const char* when) {
    const auto messages = history();
    ASSERT_EQ(messages.size(), seeded + 2 * questions.size()) << when;
    for (std::size_t i = 0; i < questions.size(); ++i) {
      const auto& user = messages[seeded + 2 * i];
      const auto& assistant = messages[seeded + 2 * i + 1];
      EXPECT_EQ(user.message_id(), runs[i].user_message_id()) << when;
      EXPECT_EQ(user.content(), questions[i]) << when;
      EXPECT_EQ(user.role(), llm::MESSAGE_ROLE_USER) << when;
      EXPECT_EQ(assistant.message_id(), runs[i].assistant_message_id()) << when;
      EXPECT_EQ(assistant.role(), llm::MESSAGE_ROLE_ASSISTANT) << when;
      EXPECT_EQ(assistant.content(), events.back().final_message().content()) << when;
    }
    const auto listed = runsOfThread();
    for (const auto& run : runs) EXPECT_EQ(listed.count(run.run_id()), 1u) << when << ": " << run.run_id();
  };
  expectEveryTurn("while running");
  restartDemo();
  expectEveryTurn("after a restart");
  // Ids handed out before the restart are never handed out again.
  EXPECT_EQ(ids.count(send("第四个问题").run_id()), 0u);
}

}  // namespace
