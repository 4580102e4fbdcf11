/*
 * Turns wire numbers into message roles and statuses, builds the starting forms of user and
 * assistant messages, and copies a message with selected changes. It also reduces a message's
 * role, status, phase and streaming flag to one lifecycle value. fromMessage feeds that value
 * through lifecycleAllowsAssistantActions and then looks at the content, so a change in how a
 * status or phase resolves also changes when actions show. The functions keep no shared state and
 * leave the message they are given unchanged.
 */
#include "features/agent/domain/models/chat_message.h"

#include "core/utils/text_rules.h"

namespace features::agent {

MessageRole messageRoleFromWire(int wireRole) {
  switch (wireRole) {
    case 1: return MessageRole::system;
    case 3: return MessageRole::assistant;
    case 4: return MessageRole::tool;
    // Wire 2, the user role, has no case of its own and arrives here together with 0 and unknown
    // numbers.
    default: return MessageRole::user;
  }
}

MessageStatus messageStatusFromWire(int wireStatus) {
  switch (wireStatus) {
    case 1: return MessageStatus::pending;
    case 2: return MessageStatus::streaming;
    case 3: return MessageStatus::completed;
    case 4: return MessageStatus::error;
    case 5: return MessageStatus::cancelled;
    // No wire number yields awaitingApproval or awaitingUserInput, so a status read through this
    // function is never one of those two.
    default: return MessageStatus::error;
  }
}

QString messageRoleName(MessageRole role) {
  switch (role) {
    case MessageRole::system: return QStringLiteral("system");
    case MessageRole::user: return QStringLiteral("user");
    case MessageRole::assistant: return QStringLiteral("assistant");
    case MessageRole::tool: return QStringLiteral("tool");
  }
  // Reached only by a value outside the enum, as the switch returns for each of its four names.
  return QStringLiteral("user");
}

// Starting from a full copy means a field with no line below still carries over. A new field can
// be changed through copyWith only once it has both an entry in Changes and a line here.
ChatMessage ChatMessage::copyWith(const Changes& c) const {
  ChatMessage next = *this;
  next.id = keepOr(c.id, id);
  next.content = keepOr(c.content, content);
  next.providerId = keepOr(c.providerId, providerId);
  // applyTo serves the Clearable inputs and keepOr the others. With promptTokens at 3, leaving the
  // input out keeps 3, std::nullopt empties the field and 9 replaces it.
  next.promptTokens = c.promptTokens.applyTo(promptTokens);
  next.completionTokens = c.completionTokens.applyTo(completionTokens);
  next.rating = c.rating.applyTo(rating);
  // The flag and the status are copied independently: setting status to completed does not reset
  // isStreaming.
  next.isStreaming = keepOr(c.isStreaming, isStreaming);
  next.status = keepOr(c.status, status);
  next.errorMessage = c.errorMessage.applyTo(errorMessage);
  next.failure = c.failure.applyTo(failure);
  next.currentPhase = c.currentPhase.applyTo(currentPhase);
  next.intentRouteResult = c.intentRouteResult.applyTo(intentRouteResult);
  next.ragResult = c.ragResult.applyTo(ragResult);
  next.toolCalls = keepOr(c.toolCalls, toolCalls);
  next.artifacts = keepOr(c.artifacts, artifacts);
  next.subAgentTraces = keepOr(c.subAgentTraces, subAgentTraces);
  next.agentPlan = c.agentPlan.applyTo(agentPlan);
  next.currentStep = c.currentStep.applyTo(currentStep);
  next.agentSteps = keepOr(c.agentSteps, agentSteps);
  next.webSearchResult = c.webSearchResult.applyTo(webSearchResult);
  next.fileChangeset = c.fileChangeset.applyTo(fileChangeset);
  next.subAgentInfo = c.subAgentInfo.applyTo(subAgentInfo);
  next.userQuestion = c.userQuestion.applyTo(userQuestion);
  next.operationalNotice = c.operationalNotice.applyTo(operationalNotice);
  next.toolSourceReadiness = c.toolSourceReadiness.applyTo(toolSourceReadiness);
  next.cancellation = c.cancellation.applyTo(cancellation);
  next.usage = c.usage.applyTo(usage);
  next.thinkingContent = keepOr(c.thinkingContent, thinkingContent);
  return next;
}

ChatMessage ChatMessage::userTurn(QString id, QString content, QDateTime createdAt,
                                  std::optional<QStringList> attachmentNames) {
  ChatMessage message;
  message.id = std::move(id);
  message.role = MessageRole::user;
  message.content = std::move(content);
  message.createdAt = std::move(createdAt);
  message.attachmentNames = std::move(attachmentNames);
  message.status = MessageStatus::completed;
  return message;
}

ChatMessage ChatMessage::assistantPlaceholder(QString id, QDateTime createdAt) {
  ChatMessage message;
  message.id = std::move(id);
  message.role = MessageRole::assistant;
  message.createdAt = std::move(createdAt);
  message.status = MessageStatus::streaming;
  message.isStreaming = true;
  // The init phase has no case in resolveRunLifecycle, so it is the streaming flag set above that
  // makes a placeholder resolve to assistantStreaming.
  message.currentPhase = StreamPhase::init;
  return message;
}

// Precedence runs role, status, phase, then streaming flag. A completed message whose phase is
// still toolCalling therefore resolves to completed, not toolRunning.
LLMRunLifecycle resolveRunLifecycle(const ChatMessage& message) {
  if (message.role == MessageRole::user) {
    return LLMRunLifecycle::userSubmitted;
  }
  switch (message.status) {
    case MessageStatus::awaitingUserInput: return LLMRunLifecycle::waitingUserInput;
    case MessageStatus::awaitingApproval: return LLMRunLifecycle::waitingUserApproval;
    case MessageStatus::cancelled: return LLMRunLifecycle::cancelled;
    case MessageStatus::error: return LLMRunLifecycle::failed;
    case MessageStatus::completed: return LLMRunLifecycle::completed;
    // Only these two statuses leave the answer to the phase; the others have already returned.
    case MessageStatus::pending:
    case MessageStatus::streaming: break;
  }
  // Used when there is no phase, or one without a case below: such a message counts as completed
  // once its streaming flag is off.
  const auto fallback = message.isStreaming ? LLMRunLifecycle::assistantStreaming : LLMRunLifecycle::completed;
  if (!message.currentPhase) {
    return fallback;
  }
  switch (*message.currentPhase) {
    case StreamPhase::planning:
    case StreamPhase::planReady: return LLMRunLifecycle::agentPlanning;
    case StreamPhase::toolCollecting:
    case StreamPhase::toolCalling:
    case StreamPhase::toolResult: return LLMRunLifecycle::toolRunning;
    case StreamPhase::subAgentDispatching:
    case StreamPhase::subAgentProgress:
    case StreamPhase::subAgentCompleted: return LLMRunLifecycle::subAgentRunning;
    case StreamPhase::subAgentSummarizing: return LLMRunLifecycle::finalizing;
    case StreamPhase::awaitingApproval: return LLMRunLifecycle::waitingUserApproval;
    case StreamPhase::awaitingUserInput: return LLMRunLifecycle::waitingUserInput;
    case StreamPhase::completed: return LLMRunLifecycle::completed;
    case StreamPhase::error: return LLMRunLifecycle::failed;
    // A phase added to StreamPhase without a case above ends up here silently.
    default: return fallback;
  }
}

bool lifecycleAllowsAssistantActions(LLMRunLifecycle lifecycle) {
  switch (lifecycle) {
    case LLMRunLifecycle::assistantStreaming:
    case LLMRunLifecycle::agentPlanning:
    case LLMRunLifecycle::toolRunning:
    case LLMRunLifecycle::subAgentRunning:
    case LLMRunLifecycle::finalizing: return false;
    // Includes userSubmitted, which fromMessage keeps from showing assistant actions by testing
    // the role first. A new lifecycle value also allows actions unless it is listed above.
    default: return true;
  }
}

LLMMessageViewState LLMMessageViewState::fromMessage(const ChatMessage& message) {
  LLMMessageViewState state;
  // Set before the early return, so it is also right for user messages and for runs still at work.
  state.hasVisibleContent = !core::utils::isBlank(message.content);
  if (message.role != MessageRole::assistant || !lifecycleAllowsAssistantActions(resolveRunLifecycle(message))) {
    return state;
  }
  // A blank answer still gets actions if it carries something else to act on. Tool calls, plans
  // and thinking text do not count.
  state.showAssistantActions = state.hasVisibleContent || message.hasReferences() || message.hasWebSearchResults() ||
                               message.hasFileChanges() || message.hasArtifacts() || message.hasError() ||
                               message.cancellation.has_value();
  return state;
}

}  // namespace features::agent
