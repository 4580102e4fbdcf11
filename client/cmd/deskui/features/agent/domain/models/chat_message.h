#pragma once

// One entry of the chat timeline. Values are immutable by use: a change is a new value made with
// copyWith. The chat session state builds them from stored messages and folds run events into the
// assistant message; the conversation view reads them.

#include "features/agent/domain/models/clearable.h"
#include "features/agent/domain/models/stream_event.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::agent {

enum class MessageRole { system, user, assistant, tool };
enum class MessageStatus { pending, streaming, completed, error, cancelled, awaitingApproval, awaitingUserInput };

// Stored wire roles map one to one (1 system .. 4 tool); unspecified or unknown reads as user.
[[nodiscard]] MessageRole messageRoleFromWire(int wireRole);
// The five wire statuses (1 pending .. 5 cancelled) map by name; anything else reads as error.
[[nodiscard]] MessageStatus messageStatusFromWire(int wireStatus);
[[nodiscard]] QString messageRoleName(MessageRole role);

struct ChatMessage final {
  QString id;
  MessageRole role = MessageRole::user;
  QString content;
  QDateTime createdAt;
  QString providerId;
  std::optional<int> promptTokens;
  std::optional<int> completionTokens;
  std::optional<int> rating;
  std::optional<QString> feedback;
  std::optional<QStringList> attachmentNames;
  bool isStreaming = false;
  MessageStatus status = MessageStatus::completed;
  std::optional<QString> errorMessage;
  std::optional<AgentFailureInfo> failure;
  std::optional<StreamPhase> currentPhase;
  std::optional<IntentRouteResult> intentRouteResult;
  std::optional<RAGResultInfo> ragResult;
  QList<ToolCallInfo> toolCalls;
  QList<ArtifactInfo> artifacts;
  QList<SubAgentInfo> subAgentTraces;
  std::optional<AgentPlan> agentPlan;
  std::optional<AgentStepInfo> currentStep;
  QList<AgentStepInfo> agentSteps;
  std::optional<WebSearchResult> webSearchResult;
  std::optional<FileChangeset> fileChangeset;
  std::optional<SubAgentInfo> subAgentInfo;
  std::optional<UserQuestion> userQuestion;
  std::optional<OperationalNotice> operationalNotice;
  std::optional<ToolSourceReadiness> toolSourceReadiness;
  std::optional<RunCancellation> cancellation;
  std::optional<UsageInfo> usage;
  QString thinkingContent;

  bool operator==(const ChatMessage&) const = default;

  // The inputs of copyWith, in alphabetical order (designated initialisers follow it). Clearable
  // inputs clear their field when given std::nullopt; the others keep the old value when left out.
  // role, createdAt, feedback and attachmentNames never change.
  struct Changes final {
    Clearable<AgentPlan> agentPlan;
    std::optional<QList<AgentStepInfo>> agentSteps;
    std::optional<QList<ArtifactInfo>> artifacts;
    Clearable<RunCancellation> cancellation;
    Clearable<int> completionTokens;
    std::optional<QString> content;
    Clearable<StreamPhase> currentPhase;
    Clearable<AgentStepInfo> currentStep;
    Clearable<QString> errorMessage;
    Clearable<AgentFailureInfo> failure;
    Clearable<FileChangeset> fileChangeset;
    std::optional<QString> id;
    Clearable<IntentRouteResult> intentRouteResult;
    std::optional<bool> isStreaming;
    Clearable<OperationalNotice> operationalNotice;
    Clearable<int> promptTokens;
    std::optional<QString> providerId;
    Clearable<RAGResultInfo> ragResult;
    Clearable<int> rating;
    std::optional<MessageStatus> status;
    Clearable<SubAgentInfo> subAgentInfo;
    std::optional<QList<SubAgentInfo>> subAgentTraces;
    std::optional<QString> thinkingContent;
    std::optional<QList<ToolCallInfo>> toolCalls;
    Clearable<ToolSourceReadiness> toolSourceReadiness;
    Clearable<UsageInfo> usage;
    Clearable<UserQuestion> userQuestion;
    Clearable<WebSearchResult> webSearchResult;
  };
  [[nodiscard]] ChatMessage copyWith(const Changes& changes) const;
  [[nodiscard]] ChatMessage copyWith() const { return copyWith(Changes{}); }

  // The user's message of a new turn.
  [[nodiscard]] static ChatMessage userTurn(QString id, QString content, QDateTime createdAt,
                                            std::optional<QStringList> attachmentNames = std::nullopt);
  // The assistant message of a new or resumed run, before its first event.
  [[nodiscard]] static ChatMessage assistantPlaceholder(QString id, QDateTime createdAt);

  [[nodiscard]] bool hasError() const { return status == MessageStatus::error; }
  [[nodiscard]] bool hasArtifacts() const { return !artifacts.isEmpty(); }
  [[nodiscard]] bool hasFileChanges() const { return fileChangeset && !fileChangeset->changes.isEmpty(); }
  [[nodiscard]] bool hasWebSearchResults() const { return webSearchResult && !webSearchResult->results.isEmpty(); }
  [[nodiscard]] bool hasReferences() const { return ragResult && !ragResult->references.isEmpty(); }
};

enum class LLMRunLifecycle {
  userSubmitted,
  assistantStreaming,
  agentPlanning,
  toolRunning,
  subAgentRunning,
  finalizing,
  waitingUserApproval,
  waitingUserInput,
  completed,
  failed,
  cancelled,
};

[[nodiscard]] LLMRunLifecycle resolveRunLifecycle(const ChatMessage& message);
// Actions show while waiting for the user and once the run has ended, not while it works.
[[nodiscard]] bool lifecycleAllowsAssistantActions(LLMRunLifecycle lifecycle);

// The view flags of one timeline entry.
struct LLMMessageViewState final {
  bool showAssistantActions = false;
  bool hasVisibleContent = false;

  bool operator==(const LLMMessageViewState&) const = default;

  // Given the message whose content is already reduced to its visible part.
  [[nodiscard]] static LLMMessageViewState fromMessage(const ChatMessage& message);
};

}  // namespace features::agent
