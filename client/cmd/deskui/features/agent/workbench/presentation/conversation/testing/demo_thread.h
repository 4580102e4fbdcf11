#pragma once

// A conversation that shows every block of the timeline: a question, an answer with knowledge
// references, web results and Markdown, an answer with file changes and an artifact, a failed run
// that can be retried, a stopped one and a streaming answer. Used by the render test and the
// benchmark.

#include "features/agent/domain/models/chat_message.h"

#include <QList>

namespace features::agent::conversation::testing {

[[nodiscard]] QList<ChatMessage> demoThread(bool english);

}  // namespace features::agent::conversation::testing
