/*
 * Pins the behaviour of the chat models: copying with changes, decoding wire numbers, resolving a
 * message's lifecycle and view flags, and the derived values of projects and reasoning
 * capabilities. The message tests mostly build their input with the assistant helper, which allows
 * combinations of status, phase and flag that a normal run need not produce. Several cases set
 * fields directly because copyWith has no input for them.
 */
#include "features/agent/domain/models/chat_message.h"
#include "features/agent/domain/models/chat_project.h"
#include "features/agent/domain/models/reasoning_config.h"

#include <gtest/gtest.h>

namespace features::agent {
namespace {

// The fixed id and creation time make two messages built from the same arguments compare equal.
// The streaming flag is not derived from the status, so a streaming status comes with the flag off
// unless the caller passes true.
ChatMessage assistant(MessageStatus status, std::optional<StreamPhase> phase, QString content = {},
                      bool streaming = false) {
  ChatMessage m;
  m.id = QStringLiteral("a1");
  m.role = MessageRole::assistant;
  m.content = std::move(content);
  m.createdAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
  m.status = status;
  m.currentPhase = phase;
  m.isStreaming = streaming;
  return m;
}

TEST(ChatMessage, CopyWithTellsAnOmittedInputFromAnExplicitNull) {
  auto failed = assistant(MessageStatus::error, StreamPhase::error, QStringLiteral("partial"));
  failed.errorMessage = QStringLiteral("boom");
  failed.failure = AgentFailureInfo{4001, AgentFailureOrigin::network, AgentRecoveryAction::retryRun, true};
  failed.promptTokens = 3;

  // The defaulted operator== compares every field, so this fails if an empty Changes alters
  // anything.
  EXPECT_EQ(failed.copyWith(), failed);

  // std::nullopt must reach the Clearable input as an explicit clear. The two checks on
  // promptTokens and content show that inputs left out beside it keep their values.
  const auto cleared = failed.copyWith({.errorMessage = std::nullopt, .failure = std::nullopt});
  EXPECT_FALSE(cleared.errorMessage.has_value());
  EXPECT_FALSE(cleared.failure.has_value());
  EXPECT_EQ(cleared.promptTokens, 3);
  EXPECT_EQ(cleared.content, QStringLiteral("partial"));

  // A required input given as null keeps its value; a value replaces.
  const auto kept = failed.copyWith({.content = std::nullopt, .status = MessageStatus::completed});
  EXPECT_EQ(kept.content, QStringLiteral("partial"));
  EXPECT_EQ(kept.status, MessageStatus::completed);
  EXPECT_EQ(failed.copyWith({.promptTokens = 9}).promptTokens, 9);
}

TEST(ChatMessage, CopyWithNeverChangesRoleTimeFeedbackOrAttachments) {
  auto user = ChatMessage::userTurn(QStringLiteral("u1"), QStringLiteral("hi"),
                                    QDateTime::fromMSecsSinceEpoch(5, Qt::UTC), QStringList{QStringLiteral("a.txt")});
  // userTurn takes no feedback. Setting it here makes the later comparison one of real values
  // instead of two empty optionals.
  user.feedback = QStringLiteral("ok");
  // Designated initialisers must follow the declaration order of Changes, so content comes before
  // id.
  const auto next = user.copyWith({.content = QStringLiteral("changed"), .id = QStringLiteral("u2")});
  EXPECT_EQ(next.role, MessageRole::user);
  EXPECT_EQ(next.createdAt, user.createdAt);
  EXPECT_EQ(next.feedback, user.feedback);
  EXPECT_EQ(next.attachmentNames, user.attachmentNames);
  EXPECT_EQ(next.id, QStringLiteral("u2"));
}

TEST(ChatMessage, TheThreeFormsInUse) {
  const auto user = ChatMessage::userTurn(QStringLiteral("u"), QStringLiteral("q"), QDateTime::currentDateTimeUtc());
  EXPECT_EQ(user.status, MessageStatus::completed);
  EXPECT_FALSE(user.isStreaming);
  const auto placeholder = ChatMessage::assistantPlaceholder(QStringLiteral("a"), QDateTime::currentDateTimeUtc());
  EXPECT_EQ(placeholder.status, MessageStatus::streaming);
  EXPECT_TRUE(placeholder.isStreaming);
  EXPECT_EQ(placeholder.currentPhase, StreamPhase::init);
  EXPECT_TRUE(placeholder.content.isEmpty());
  // This result depends on the flag: init has no lifecycle of its own, and with isStreaming off
  // the same message would resolve to completed.
  EXPECT_EQ(resolveRunLifecycle(placeholder), LLMRunLifecycle::assistantStreaming);
}

TEST(ChatMessage, WireRolesAndStatuses) {
  EXPECT_EQ(messageRoleFromWire(0), MessageRole::user);
  EXPECT_EQ(messageRoleFromWire(3), MessageRole::assistant);
  EXPECT_EQ(messageRoleFromWire(4), MessageRole::tool);
  // Zero is read differently by the two decoders: user for a role, but error for a status.
  EXPECT_EQ(messageStatusFromWire(0), MessageStatus::error);
  EXPECT_EQ(messageStatusFromWire(5), MessageStatus::cancelled);
  EXPECT_EQ(messageStatusFromWire(77), MessageStatus::error);
}

TEST(LLMRunLifecycle, StatusThenPhaseThenStreamingFlag) {
  struct Case {
    MessageStatus status;
    std::optional<StreamPhase> phase;
    bool streaming;
    LLMRunLifecycle expected;
  };
  // The rows follow the order in which resolveRunLifecycle decides. In the first five the status
  // settles the result, even against a phase or flag that says otherwise; the rest use streaming
  // or pending, where the phase is consulted. The two llmDelta rows differ only in the flag and so
  // show the fallback giving assistantStreaming or completed.
  for (const auto& c : {
           Case{MessageStatus::awaitingUserInput, StreamPhase::toolCalling, true, LLMRunLifecycle::waitingUserInput},
           Case{MessageStatus::awaitingApproval, std::nullopt, false, LLMRunLifecycle::waitingUserApproval},
           Case{MessageStatus::cancelled, StreamPhase::planning, true, LLMRunLifecycle::cancelled},
           Case{MessageStatus::error, std::nullopt, false, LLMRunLifecycle::failed},
           Case{MessageStatus::completed, StreamPhase::toolCalling, true, LLMRunLifecycle::completed},
           Case{MessageStatus::streaming, StreamPhase::planReady, true, LLMRunLifecycle::agentPlanning},
           Case{MessageStatus::streaming, StreamPhase::toolResult, true, LLMRunLifecycle::toolRunning},
           Case{MessageStatus::pending, StreamPhase::subAgentCompleted, true, LLMRunLifecycle::subAgentRunning},
           Case{MessageStatus::streaming, StreamPhase::subAgentSummarizing, true, LLMRunLifecycle::finalizing},
           Case{MessageStatus::streaming, StreamPhase::awaitingApproval, true, LLMRunLifecycle::waitingUserApproval},
           Case{MessageStatus::streaming, StreamPhase::error, true, LLMRunLifecycle::failed},
           Case{MessageStatus::streaming, StreamPhase::llmDelta, true, LLMRunLifecycle::assistantStreaming},
           Case{MessageStatus::streaming, StreamPhase::llmDelta, false, LLMRunLifecycle::completed},
           Case{MessageStatus::streaming, std::nullopt, true, LLMRunLifecycle::assistantStreaming},
       }) {
    // On failure the message prints the status and phase as numbers, with -1 for no phase.
    EXPECT_EQ(resolveRunLifecycle(assistant(c.status, c.phase, {}, c.streaming)), c.expected)
        << static_cast<int>(c.status) << " " << (c.phase ? static_cast<int>(*c.phase) : -1);
  }
  // The role is tested before the status, so even an error status and error phase leave a user
  // message at userSubmitted.
  auto user = assistant(MessageStatus::error, StreamPhase::error);
  user.role = MessageRole::user;
  EXPECT_EQ(resolveRunLifecycle(user), LLMRunLifecycle::userSubmitted);
}

TEST(LLMMessageViewState, ActionsFollowLifecycleAndContent) {
  // This message and the next differ only in phase. Both have content and a streaming status, so
  // the lifecycle alone decides whether actions show.
  const auto waiting = assistant(MessageStatus::streaming, StreamPhase::awaitingApproval, QStringLiteral("x"), true);
  EXPECT_TRUE(LLMMessageViewState::fromMessage(waiting).showAssistantActions);
  const auto calling = assistant(MessageStatus::streaming, StreamPhase::toolCalling, QStringLiteral("x"), true);
  EXPECT_FALSE(LLMMessageViewState::fromMessage(calling).showAssistantActions);

  // Whitespace counts as blank. The completed lifecycle would allow actions, but there is nothing
  // to act on, so both flags stay false; each check that follows adds one thing to this base.
  const auto blank = assistant(MessageStatus::completed, std::nullopt, QStringLiteral(" \n\t"));
  EXPECT_EQ(LLMMessageViewState::fromMessage(blank), (LLMMessageViewState{false, false}));
  EXPECT_TRUE(LLMMessageViewState::fromMessage(blank.copyWith({.status = MessageStatus::error})).showAssistantActions);
  // A default-constructed cancellation is enough, because only its presence is tested.
  EXPECT_TRUE(LLMMessageViewState::fromMessage(blank.copyWith({.cancellation = RunCancellation{}})).showAssistantActions);
  // An empty changeset or result list is not something to act on.
  EXPECT_FALSE(LLMMessageViewState::fromMessage(blank.copyWith({.fileChangeset = FileChangeset{}})).showAssistantActions);
  // One artifact is enough even with default values, as the test is whether the list is empty.
  auto withArtifact = blank;
  withArtifact.artifacts.append(ArtifactInfo{});
  EXPECT_TRUE(LLMMessageViewState::fromMessage(withArtifact).showAssistantActions);

  auto user = blank.copyWith({.content = QStringLiteral("hello")});
  // The role is assigned directly because copyWith cannot change it. Content then counts as
  // visible, while assistant actions stay off.
  user.role = MessageRole::user;
  EXPECT_EQ(LLMMessageViewState::fromMessage(user), (LLMMessageViewState{false, true}));
}

TEST(ChatProject, DerivedValuesAndCopy) {
  ChatProject project;
  // Two of the three ids begin with "kb/", which gives the count of 2.
  project.selectedToolIds = {QStringLiteral("kb/a"), QStringLiteral("web"), QStringLiteral("kb/b")};
  EXPECT_EQ(project.selectedKBToolCount(), 2);
  EXPECT_FALSE(project.isAgent());
  EXPECT_EQ(project.title, QStringLiteral("新对话"));
  // Positional values follow the field order of ProjectSettings: temperature, maxTokens, topP,
  // frequencyPenalty, candidateMemoryTtlDays. Reordering those fields changes what this line
  // checks.
  EXPECT_EQ(project.settings, (ProjectSettings{0.7, 262144, 1.0, 0.0, 30}));

  WorkspaceInfo ws;
  // Seven characters are below the limit of 8 and come back whole; the 40-character commit below
  // is cut to its first 7.
  ws.headCommit = QStringLiteral("abcdef1");
  EXPECT_EQ(ws.shortHead(), QStringLiteral("abcdef1"));
  ws.headCommit = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
  EXPECT_EQ(ws.shortHead(), QStringLiteral("0123456"));

  // Assigned directly, as Changes has no workspace input; the copy must still carry it over.
  project.workspace = ws;
  const auto next = project.copyWith({.agentMode = AgentMode::agent, .threadId = QStringLiteral("t1")});
  EXPECT_TRUE(next.isAgent());
  EXPECT_EQ(next.threadId, QStringLiteral("t1"));
  EXPECT_EQ(next.workspace, ws);
  EXPECT_EQ(project.copyWith({}), project);
  // A null QString is also empty, so it counts as a default title.
  EXPECT_TRUE(ChatProject::titleIsDefault(QString()));
  EXPECT_TRUE(ChatProject::titleIsDefault(QStringLiteral("新对话")));
  EXPECT_FALSE(ChatProject::titleIsDefault(QStringLiteral("Plan")));
  EXPECT_EQ(projectKindFromWire(1), ProjectKind::voiceInteraction);
  EXPECT_EQ(agentModeFromWire(1), AgentMode::agent);
  // 9 lies outside the known wire values 1 to 4.
  EXPECT_EQ(workspaceGitStateFromWire(9), WorkspaceGitState::unknown);
}

TEST(ModelReasoningCapabilities, FallbackAndEffectiveEffort) {
  using E = RunReasoningEffort;
  // The fallback is expected both for an empty effort list and, on the next line, for a list that
  // lacks the effort given as second argument.
  EXPECT_EQ(ModelReasoningCapabilities::of({}, E::low, 5), ModelReasoningCapabilities::fallback());
  EXPECT_EQ(ModelReasoningCapabilities::of({E::low, E::high}, E::medium, 5), ModelReasoningCapabilities::fallback());
  // automatic and the repeated low are dropped from the list, leaving low and high, yet supports
  // still answers true for automatic.
  const auto caps = ModelReasoningCapabilities::of({E::automatic, E::low, E::low, E::high}, E::high, 512);
  EXPECT_EQ(caps.supportedEfforts, (QList<E>{E::low, E::high}));
  EXPECT_TRUE(caps.supports(E::automatic));
  // An unsupported effort becomes automatic, not the high passed to of.
  EXPECT_EQ(caps.effectiveEffort(E::medium), E::automatic);
  EXPECT_EQ(caps.effectiveEffort(E::low), E::low);
  EXPECT_EQ(reasoningEffortFromWire(0), E::automatic);
  EXPECT_EQ(reasoningEffortFromWire(9), E::automatic);
  EXPECT_EQ(reasoningEffortFromWire(3), E::medium);
}

}  // namespace
}  // namespace features::agent
