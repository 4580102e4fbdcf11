#pragma once

// What one run consumption (a send, a regeneration or a resume) has received so far, as the event
// folding merges it, and the answer that a failed stream leaves behind.

#include "features/agent/domain/models/chat_message.h"
#include "features/agent/domain/utils/incremental_sanitizer.h"

#include <QList>
#include <QString>

#include <optional>

namespace features::agent {

class StreamSessionState final {
 public:
  QString contentBuffer;
  QString reasoningBuffer;
  QList<ToolCallInfo> toolCalls;
  QList<ArtifactInfo> artifacts;
  QList<SubAgentInfo> subAgentTraces;
  QList<AgentStepInfo> agentSteps;

  // Empties the buffers and the lists; the object stays usable.
  void dispose();

  // Text deltas do not sanitise the whole answer per event (that would grow with the square of
  // the answer): the folded message then stands for the visible form of the first n characters
  // of the buffers, and this fills the texts in. Call it on every message before it is
  // published; a message that is already filled in comes back unchanged.
  [[nodiscard]] ChatMessage materialize(ChatMessage message) const;

  // Used by the folding: the message's content (reasoning) is the buffer's first n characters,
  // still to be filled in; none when the message's text is already what it shows.
  std::optional<qsizetype> deferredContentLength;
  std::optional<qsizetype> deferredReasoningLength;

  // The visible form of the content buffer's first n characters (all of it by default). Reads
  // only what the buffer gained since the last call, so folding a replayed run stays linear.
  [[nodiscard]] QString visibleContent(std::optional<qsizetype> length = std::nullopt) const;

 private:
  mutable IncrementalMessageSanitizer sanitizer_;
};

// The answer of a stream that itself failed: not streaming, status error, the given public text.
[[nodiscard]] ChatMessage buildStreamErrorMessage(const ChatMessage& message, const QString& errorText);

}  // namespace features::agent
