/*
 * Turns the buffered text of a streamed answer into message fields, empties the stream's buffers
 * at the end, and builds the message shown when a stream fails.
 */
#include "features/llm/domain/session/stream_session_state.h"

#include "features/llm/domain/utils/message_sanitizer.h"

namespace features::llm {

void StreamSessionState::dispose() {
  contentBuffer.clear();
  reasoningBuffer.clear();
  toolCalls.clear();
  artifacts.clear();
  subAgentTraces.clear();
  agentSteps.clear();
  deferredContentLength.reset();
  deferredReasoningLength.reset();
}

// Fills the given copy up to the deferred lengths; text buffered beyond them stays out. A length
// that is not set leaves its field as passed in, which is also the case after dispose. Content
// goes through the sanitizer, reasoning text does not.
ChatMessage StreamSessionState::materialize(ChatMessage message) const {
  if (deferredContentLength) {
    message.content = MessageSanitizer::visibleContent(contentBuffer.left(*deferredContentLength));
  }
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

}  // namespace features::llm
