// A streaming answer across a node agent that ends under App (as a crash would) and that its
// supervisor starts again, as App wires the chat page: the new node agent keeps the run, reports
// it interrupted, or knows nothing of it. Whatever it says, the composer is never left generating
// without a run it follows, and 停止 ends the state.

#include "app/root_access.h"
#include "app/running_root_test_support.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/update/node_agent_recovery.h"
#include "core/update/node_agent_recovery_providers.h"
#include "core/update/supervised_fake_node_agent.h"
#include "features/agent/data/services/runtime/llm_goal_service.h"
#include "features/agent/data/services/runtime/llm_grpc_service.h"
#include "features/agent/data/services/runtime/llm_run_service.h"
#include "features/agent/data/services/session/chat_session_grpc_gateways.h"
#include "features/agent/domain/session/message_snapshot.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/workbench/presentation/composer/chat_input.h"
#include "features/agent/workbench/presentation/composer/chat_input_state.h"
#include "features/account/auth/domain/auth_notifier.h"
#include "features/agent/domain/session/project_providers.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QToolButton>

namespace app {
namespace {

using core::connection::testing::spinUntil;
using features::agent::ChatMessage;
using features::agent::MessageStatus;

// A run event as the wire has it, and as a stream item.
QString eventBody(int sequence, const QString& fields) {
  return QStringLiteral(R"({"runId": "run-1", "sequence": "%1", %2})").arg(sequence).arg(fields);
}
QString item(const QString& body) { return QStringLiteral(R"({"message": %1})").arg(body); }
QString deltaBody(int sequence, const QString& text) {
  return eventBody(sequence, QStringLiteral(R"("type": "RUN_EVENT_TYPE_MESSAGE_DELTA", "streamPhase": "STREAM_PHASE_LLM_DELTA",
    "textDelta": "%1", "messageId": "answer-1")")
                                 .arg(text));
}
QString delta(int sequence, const QString& text) { return item(deltaBody(sequence, text)); }
QString runEvent(int sequence, const QString& fields) { return item(eventBody(sequence, fields)); }
QString startedBody() {
  return eventBody(1, QStringLiteral(R"("type": "RUN_EVENT_TYPE_RUN_STARTED", "streamPhase": "STREAM_PHASE_INIT")"));
}
QString started() { return item(startedBody()); }
const QString kFirstPart = QStringLiteral("第一段。第二段。");

QString runRecord(const char* status) {
  return QStringLiteral(R"({"runId": "run-1", "threadId": "thread-1", "userMessageId": "question-1",
    "assistantMessageId": "answer-1", "status": "%1", "createdAt": "2026-12-15T08:00:00Z"})")
      .arg(QString::fromLatin1(status));
}

// What the node agent holds of the conversation: the account, the project with its one thread,
// and the run methods given.
QString chatScenario(const QString& runMethods, const QString& messages = QStringLiteral("[]")) {
  return QStringLiteral(R"({"health": {"status": "SERVICE_STATUS_SERVING"}, "methods": {
    "/vantrel.facade.storage.StorageSetupService/GetStorageSetupStatus": [{"response": {"storageRoot": "/data",
      "storageInitialized": true, "runtimeReady": true, "runtimePhase": "STORAGE_RUNTIME_PHASE_READY"}}],
    "/vantrel.facade.auth.AuthFacadeService/GetAuthStatus": [{"response": {"loggedIn": true, "userId": "u1",
      "email": "ann@example.com", "displayName": "Ann", "activeProfileId": "p1",
      "profileRuntimeState": "PROFILE_RUNTIME_STATE_READY", "profileGeneration": "1"}}],
    "/vantrel.facade.identity.ProfileIdentityService/GetActiveSpace": [{"response": {"success": true, "snapshot": {
      "authority": {"profileId": "p1", "generation": "1"}, "spaceId": "public", "revision": "1",
      "updatedAt": "2026-12-15T08:00:00Z"}}}],
    "/vantrel.facade.llm.ProjectService/ListProjects": [{"response": {"success": true, "projects": [
      {"projectId": "project-1", "title": "Reports", "providerId": "provider-1", "messageCount": 0,
       "createdAt": "2026-12-15T08:00:00Z", "updatedAt": "2026-12-15T08:00:00Z"}], "totalCount": 1}}],
    "/vantrel.facade.llm.ThreadService/ListThreads": [{"response": {"success": true, "threads": [
      {"threadId": "thread-1", "projectId": "project-1", "kind": "THREAD_KIND_USER", "title": "Sales",
       "version": "1", "lifecycleState": "THREAD_LIFECYCLE_STATE_ACTIVE", "createdAt": "2026-12-15T08:00:00Z",
       "updatedAt": "2026-12-15T08:00:00Z"}], "totalCount": 1}}],
    "/vantrel.facade.llm.ThreadService/ListThreadMessages": [{"response": {"success": true, "messages": %2}}],
    "/vantrel.facade.llm.RunService/StartRun": [{"response": {"success": true, "run": %3}}],
    %1}})")
      .arg(runMethods, messages, runRecord("RUN_STATUS_RUNNING"));
}

// The first node agent: the run starts and its answer streams two parts, then waits.
QString firstAgent() {
  return chatScenario(QStringLiteral(R"(
    "/vantrel.facade.llm.RunService/ListRuns": [{"response": {"success": true}}],
    "/vantrel.facade.llm.RunService/GetRun": [{"response": {"success": true, "run": %1}}],
    "/vantrel.facade.llm.RunService/WatchRun": [{"stream": [%2, %3, %4], "hold": true}])")
                      .arg(runRecord("RUN_STATUS_RUNNING"), started(), delta(2, QStringLiteral("第一段。")),
                           delta(3, QStringLiteral("第二段。"))));
}

QString storedTurn(const char* answerStatus) {
  return QStringLiteral(R"([{"messageId": "question-1", "threadId": "thread-1", "role": "MESSAGE_ROLE_USER",
    "content": "总结一下", "status": "CHAT_MESSAGE_STATUS_COMPLETED", "createdAt": "2026-12-15T08:00:00Z"},
    {"messageId": "answer-1", "threadId": "thread-1", "role": "MESSAGE_ROLE_ASSISTANT", "content": "第一段。第二段。",
     "status": "%1", "createdAt": "2026-12-15T08:00:01Z"}])")
      .arg(QString::fromLatin1(answerStatus));
}

QString snapshotThrough3() {
  return QStringLiteral(R"({"stream": [{"message": {"header": {"run": %1, "throughSequence": "3"}}},
    {"message": {"event": %2}}, {"message": {"event": %3}}, {"message": {"event": %4}}]})")
      .arg(runRecord("RUN_STATUS_RUNNING"), startedBody(), deltaBody(2, QStringLiteral("第一段。")),
           deltaBody(3, QStringLiteral("第二段。")));
}

// A new node agent that kept the run: the answer goes on after what was shown; `rest` follows it.
QString keepingAgent(const QString& rest) {
  return chatScenario(QStringLiteral(R"(
    "/vantrel.facade.llm.RunService/ListRuns": [{"response": {"success": true, "runs": [%1]}}],
    "/vantrel.facade.llm.RunService/GetRun": [{"response": {"success": true, "run": %1}}],
    "/vantrel.facade.llm.RunService/GetRunSnapshot": [%2],
    "/vantrel.facade.llm.RunService/CancelRun": [{"response": {"success": true}}],
    "/vantrel.facade.llm.RunService/WatchRun": [%3])")
                      .arg(runRecord("RUN_STATUS_RUNNING"), snapshotThrough3(), rest),
                  storedTurn("CHAT_MESSAGE_STATUS_STREAMING"));
}

// The rest of the answer, slow enough that the conversation is read again while it streams.
QString finishing() {
  QString completed = runEvent(5, QStringLiteral(R"("type": "RUN_EVENT_TYPE_RUN_COMPLETED",
    "streamPhase": "STREAM_PHASE_COMPLETED", "messageId": "answer-1")"));
  completed.chop(1);
  return QStringLiteral(R"({"stream": [%1, %2, "delayMs": 2500}]})").arg(delta(4, QStringLiteral("第三段。")), completed);
}

// A new node agent whose run ended with the old one: it reports the run interrupted.
QString interruptingAgent() {
  return chatScenario(QStringLiteral(R"(
    "/vantrel.facade.llm.RunService/ListRuns": [{"response": {"success": true, "runs": [%1]}}],
    "/vantrel.facade.llm.RunService/GetRun": [{"response": {"success": true, "run": %1}}],
    "/vantrel.facade.llm.RunService/WatchRun": [{"stream": [%2, "delayMs": 1500}]}])")
                      .arg(runRecord("RUN_STATUS_INTERRUPTED"),
                           runEvent(4, QStringLiteral(R"("type": "RUN_EVENT_TYPE_RUN_INTERRUPTED",
                             "interruption": {"canRegenerate": true}, "messageId": "answer-1")")).chopped(1)),
                  storedTurn("CHAT_MESSAGE_STATUS_ERROR"));
}

// A new node agent with none of the old one's runs or messages.
QString forgettingAgent() {
  return chatScenario(QStringLiteral(R"(
    "/vantrel.facade.llm.RunService/ListRuns": [{"response": {"success": true}}],
    "/vantrel.facade.llm.RunService/GetRun": [{"error": {"code": "NOT_FOUND"}}],
    "/vantrel.facade.llm.RunService/GetRunSnapshot": [{"error": {"code": "NOT_FOUND"}}],
    "/vantrel.facade.llm.RunService/CancelRun": [{"error": {"code": "NOT_FOUND"}}],
    "/vantrel.facade.llm.RunService/WatchRun": [{"error": {"code": "NOT_FOUND"}}])"));
}

// The account signs out through Logout, after which the node agent answers the status signed out
// (`stays`: it never answered signed in, as a node agent started after the sign-out).
QString signingOut(QString scenario, bool stays = false) {
  scenario.replace(QStringLiteral(R"(GetAuthStatus": [{"response")"),
                   stays ? QStringLiteral(R"(GetAuthStatus": [{"whenState": {"auth": "never"}, "response")")
                         : QStringLiteral(R"(GetAuthStatus": [{"whenState": {"auth": ""}, "response")"));
  scenario.replace(QStringLiteral(R"("profileGeneration": "1"}}],)"),
                   QStringLiteral(R"("profileGeneration": "1"}}, {"response": {"loggedIn": false,
                     "profileRuntimeState": "PROFILE_RUNTIME_STATE_LOGGED_OUT"}}],)"));
  scenario.replace(QStringLiteral(R"("methods": {)"), QStringLiteral(R"("methods": {
    "/vantrel.facade.auth.AuthFacadeService/Logout": [{"setState": {"auth": "out"}, "response": {"success": true}}],
    "/vantrel.facade.knowledge.KnowledgeBaseAdminService/ListKnowledgeBases": [{"response": {"success": true}}],)"));
  return scenario;
}

class ChatRestartWiring : public ::testing::Test {
 protected:
  void TearDown() override {
    running.reset();
    root.reset();
    goals.reset();
    runs.reset();
    gateway.reset();
    recovery.reset();
    agent.reset();
  }

  // The node agent started by its supervisor, App's root view on it, the chat page shown with its
  // conversation loaded.
  void start(const QString& scenarioJson) {
    agent = std::make_unique<core::update::testing::SupervisedFakeNodeAgent>(
        scenarioJson, false, core::update::testing::quickReconnectDelays());
    recovery = core::update::testing::startWithRecovery(*agent);
    auto overrides = rootScopeOverrides();
    overrides.push_back(core::connection::nodeAgentConnectorProvider.overrideWithValue(&agent->connector()));
    overrides.push_back(core::update::nodeAgentRecoveryProvider.overrideWithValue(recovery.get()));
    // The chat's gateways on the supervised node agent's connector, as App has them on its own.
    gateway = std::make_unique<features::agent::LLMGrpcService>(agent->connector());
    runs = std::make_unique<features::agent::LLMRunService>(*gateway);
    goals = std::make_unique<features::agent::LLMGoalService>(*gateway);
    overrides.push_back(features::agent::chatSessionGatewaysProvider.overrideWithValue(
        features::agent::makeGrpcChatSessionGateways(*gateway, *runs, *goals)));
    root = std::make_unique<core::state::ProviderContainer>(std::move(overrides));
    running = std::make_unique<testing::RunningRoot>(*root);
    ASSERT_NE(running->gate(), nullptr);
    ASSERT_TRUE(spinUntil(
        [&] { return running->gate()->currentView() == features::storage_setup::StorageSetupGateView::app; }, 10'000));
    running->app->router().goNamed(QStringLiteral("llm"));
    ASSERT_TRUE(spinUntil([&] { return input() != nullptr && scope()->read(features::agent::currentMessageSnapshotProvider); },
                          15'000))
        << "the chat page never showed its conversation";
  }

  features::agent::ChatInput* input() { return running->window.findChild<features::agent::ChatInput*>(); }
  core::state::ProviderContainer* scope() { return core::state::findScope(input()); }
  [[nodiscard]] bool generating() { return scope()->read(features::agent::isGeneratingProvider); }
  // Idle as the user sees it: no spinner or 停止 in the composer, and a conversation it can send to.
  [[nodiscard]] bool composerIdle() {
    auto* stopButton = input()->findChild<QToolButton*>(QStringLiteral("stop"));
    try {
      return !generating() && !stopButton->isVisible() &&
             scope()->read(features::agent::currentMessageSnapshotProvider).has_value();
    } catch (const std::exception&) {
      return false;
    }
  }
  QList<ChatMessage> messages() {
    const auto list = scope()->read(features::agent::messageListProvider);
    return list.hasValue() ? list.requireValue() : QList<ChatMessage>{};
  }
  std::optional<ChatMessage> answer() {
    for (const ChatMessage& m : messages()) {
      if (m.role == features::agent::MessageRole::assistant) return m;
    }
    return std::nullopt;
  }
  [[nodiscard]] bool answerShows(const QString& text) { return answer() && answer()->content.contains(text); }

  void send(const QString& text) {
    input()->state()->setDraft(text);
    auto* button = input()->findChild<QToolButton*>(QStringLiteral("send"));
    ASSERT_TRUE(spinUntil([&] { return button->isEnabled(); }, 5000)) << "the send button stayed disabled";
    button->click();
  }
  void stop() {
    auto* button = input()->findChild<QToolButton*>(QStringLiteral("stop"));
    ASSERT_TRUE(spinUntil([&] { return button->isVisible() && button->isEnabled(); }, 5000)) << "停止 is not offered";
    button->click();
  }

  [[nodiscard]] int requests(const QString& method, int from = 0) const {
    QFile file(agent->journal());
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const auto lines = file.readAll().split('\n');
    int count = 0;
    for (int i = from; i < lines.size(); ++i) count += lines[i].contains(method.toUtf8()) ? 1 : 0;
    return count;
  }
  [[nodiscard]] int journalLines() const {
    QFile file(agent->journal());
    return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count('\n')) : 0;
  }

  // Sends a turn and waits until its answer streams its first part.
  void sendAndStream() {
    send(QStringLiteral("总结一下"));
    ASSERT_TRUE(spinUntil([&] { return answerShows(kFirstPart); }, 10'000)) << "the answer never streamed";
    ASSERT_TRUE(generating());
  }

  // The reconnect's recovery read the conversation from the new node agent.
  bool conversationReadAgain(int from) {
    return spinUntil([&] { return requests(QStringLiteral("ThreadService/ListThreadMessages"), from) > 0; }, 20'000) &&
           spinUntil([&] { return scope()->read(features::agent::messageListProvider).hasValue() &&
                                  !scope()->read(features::agent::messageListProvider).isLoading(); },
                     10'000);
  }

  // The node agent that starts next serves `next`; the running one is killed and the recovery
  // waits until the new one is connected.
  bool restartTheNodeAgentInto(const QString& next) {
    QFile file(QString::fromLocal8Bit(qgetenv("FAKE_NODE_AGENT_SCENARIO")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    file.write(next.toUtf8());
    file.close();
    const auto first = agent->agent();
    if (!agent->kill()) return false;
    return spinUntil(
        [&] {
          return agent->agent() && agent->agent() != first &&
                 agent->connector().state().status == core::connection::NodeAgentConnectionStatus::connected &&
                 recovery->phase() == core::update::NodeAgentRecoveryPhase::idle;
        },
        30'000);
  }

  std::unique_ptr<core::update::testing::SupervisedFakeNodeAgent> agent;
  std::unique_ptr<core::update::NodeAgentRecovery> recovery;
  std::unique_ptr<features::agent::LLMGrpcService> gateway;
  std::unique_ptr<features::agent::LLMRunService> runs;
  std::unique_ptr<features::agent::LLMGoalService> goals;
  std::unique_ptr<core::state::ProviderContainer> root;
  std::unique_ptr<testing::RunningRoot> running;
};

TEST_F(ChatRestartWiring, ANewNodeAgentThatKeepsTheRunCarriesTheAnswerOn) {
  start(firstAgent());
  sendAndStream();
  const int before = journalLines();
  ASSERT_TRUE(restartTheNodeAgentInto(keepingAgent(finishing())));
  EXPECT_TRUE(conversationReadAgain(before));
  EXPECT_TRUE(spinUntil([&] { return composerIdle(); }, 20'000)) << "the composer was left generating";
  EXPECT_GT(requests(QStringLiteral("RunService/WatchRun"), before), 0) << "the run was not followed on the new agent";
  ASSERT_TRUE(answer().has_value());
  EXPECT_EQ(answer()->content, QStringLiteral("第一段。第二段。第三段。"));
  EXPECT_EQ(answer()->status, MessageStatus::completed);
  EXPECT_FALSE(answer()->isStreaming);
  EXPECT_EQ(messages().size(), 2);
}

TEST_F(ChatRestartWiring, StopEndsAnAnswerFollowedOnTheNewNodeAgent) {
  start(firstAgent());
  sendAndStream();
  const int before = journalLines();
  ASSERT_TRUE(restartTheNodeAgentInto(
      keepingAgent(QStringLiteral(R"({"stream": [%1], "hold": true})").arg(delta(4, QStringLiteral("第三段。"))))));
  ASSERT_TRUE(conversationReadAgain(before));
  ASSERT_TRUE(spinUntil([&] { return answerShows(QStringLiteral("第三段。")); }, 20'000))
      << "the answer did not go on on the new agent";
  ASSERT_TRUE(generating());
  stop();
  EXPECT_TRUE(spinUntil([&] { return composerIdle(); }, 10'000)) << "停止 did not end the answer";
  EXPECT_EQ(requests(QStringLiteral("RunService/CancelRun"), before), 1);
  ASSERT_TRUE(answer().has_value());
  EXPECT_EQ(answer()->status, MessageStatus::cancelled);
}

// The run did not survive the old node agent: the answer ends as interrupted with the part shown,
// also once the conversation was read again from a node agent that holds none of it.
TEST_F(ChatRestartWiring, ANewNodeAgentThatReportsOrForgetsTheRunEndsTheAnswerInterrupted) {
  const struct {
    const char* name;
    QString next;
  } cases[] = {{"reports it interrupted", interruptingAgent()}, {"knows nothing of it", forgettingAgent()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start(firstAgent());
    sendAndStream();
    const int before = journalLines();
    ASSERT_TRUE(restartTheNodeAgentInto(c.next));
    EXPECT_TRUE(conversationReadAgain(before));
    EXPECT_TRUE(spinUntil([&] { return composerIdle(); }, 20'000)) << "the composer was left generating";
    spinUntil([] { return false; }, 500);
    ASSERT_TRUE(answer().has_value()) << "the answer vanished";
    EXPECT_EQ(answer()->content, kFirstPart);
    EXPECT_FALSE(answer()->isStreaming);
    EXPECT_EQ(answer()->status, MessageStatus::error);
    EXPECT_EQ(messages().size(), 2) << "the question and its answer stay";
    EXPECT_TRUE(composerIdle());
    TearDown();
  }
}

// Whether any widget of the window says `text`, shown or not (a page kept in its branch counts).
bool windowSays(QWidget& window, const QString& text) {
  for (auto* widget : window.findChildren<QWidget*>()) {
    const auto* label = qobject_cast<QLabel*>(widget);
    const auto* button = qobject_cast<QAbstractButton*>(widget);
    if ((label && label->text().contains(text)) || (button && button->text().contains(text)) ||
        widget->accessibleName().contains(text) || widget->toolTip().contains(text)) {
      return true;
    }
  }
  return false;
}

// The threads and the conversation belong to the session: a sign-out on the AI workspace takes
// them off the page at once, to the page's sign-in prompt, and after it nothing that needs a
// sign-in is called, also once the node agent is back after a restart.
TEST_F(ChatRestartWiring, ASignOutTakesTheThreadsAwayAtOnceAndNothingIsReadAfterAReturn) {
  start(signingOut(firstAgent()));
  ASSERT_TRUE(spinUntil([&] { return windowSays(running->window, QStringLiteral("Sales")); }, 10'000))
      << "the sidebar never showed the thread";
  auto* root = scope();
  ASSERT_TRUE(features::agent::currentProjectValue(root->read(features::agent::currentProjectProvider)));

  EXPECT_TRUE(core::async::blockingWait(root->read(features::auth::authNotifierProvider.notifier()).logout()));
  EXPECT_TRUE(spinUntil(
      [&] {
        return running->app->router().location().path() == QStringLiteral("/auth/required") &&
               !windowSays(running->window, QStringLiteral("Sales"));
      },
      2000))
      << "the threads stayed on screen after the sign-out";
  EXPECT_FALSE(features::agent::currentProjectValue(root->read(features::agent::currentProjectProvider)));
  EXPECT_TRUE(messages().isEmpty());
  const auto projects = root->read(features::agent::projectListProvider);
  EXPECT_TRUE(projects.hasValue() && projects.requireValue().isEmpty());

  const int before = journalLines();
  ASSERT_TRUE(restartTheNodeAgentInto(signingOut(firstAgent(), true)));
  spinUntil([] { return false; }, 3000);
  for (const char* method : {"ProjectService/ListProjects", "ThreadService/ListThreads", "ThreadService/ListThreadMessages",
                             "RunService/ListRuns", "KnowledgeBaseAdminService/ListKnowledgeBases"}) {
    EXPECT_EQ(requests(QString::fromLatin1(method), before), 0) << method << " called while signed out";
  }
  EXPECT_FALSE(windowSays(running->window, QStringLiteral("Sales")));
}

}  // namespace
}  // namespace app
