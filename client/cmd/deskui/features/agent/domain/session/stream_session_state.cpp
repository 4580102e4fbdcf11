/*
 * Fills a message's deferred texts from the first n characters of the run's buffers, and builds
 * the message that a failed stream leaves.
 */
#include "features/agent/domain/session/stream_session_state.h"

#include <algorithm>

namespace features::agent {

void StreamSessionState::dispose() {
  contentBuffer.clear();
  reasoningBuffer.clear();
  toolCalls.clear();
  artifacts.clear();
  subAgentTraces.clear();
  agentSteps.clear();
  deferredContentLength.reset();
  deferredReasoningLength.reset();
  // The sanitizer remembers how far it has read, so it has to start over together with the emptied
  // buffer.
  sanitizer_.reset();
}

QString StreamSessionState::visibleContent(std::optional<qsizetype> length) const {
  // Lengths outside the buffer are cut to it: with 5 characters, 9 becomes 5, and no length means
  // all 5.
  const qsizetype n = std::clamp<qsizetype>(length.value_or(contentBuffer.size()), 0, contentBuffer.size());
  return sanitizer_.visibleContent(QStringView(contentBuffer).left(n));
}

ChatMessage StreamSessionState::materialize(ChatMessage message) const {
  if (deferredContentLength) {
    message.content = visibleContent(*deferredContentLength);
  }
  // Reasoning is cut to length but, unlike the content, does not pass through the sanitizer.
  if (deferredReasoningLength) message.thinkingContent = reasoningBuffer.left(*deferredReasoningLength);
  return message;
}

ChatMessage buildStreamErrorMessage(const ChatMessage& message, const QString& errorText) {
  return message.copyWith({.currentPhase = StreamPhase::error,
                           .currentStep = std::nullopt,
                           .errorMessage = errorText,
                           .isStreaming = false,
                           .status = MessageStatus::error,
                           .subAgentInfo = std::nullopt,
                           .userQuestion = std::nullopt});
}

}  // namespace features::agent
