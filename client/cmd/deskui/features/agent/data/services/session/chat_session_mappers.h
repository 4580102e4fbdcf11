#pragma once

// The wire messages of projects, threads and stored chat messages in the chat session's own
// types.

#include "features/agent/domain/models/chat_message.h"
#include "features/agent/domain/models/chat_project.h"
#include "features/agent/domain/session/chat_session_gateways.h"
#include "vantrel/facade/llm/chat.pb.h"
#include "vantrel/facade/llm/projects.pb.h"
#include "vantrel/facade/llm/threads.pb.h"

#include <QList>
#include <QString>

#include <optional>

namespace features::agent {

namespace llm_pb = ::vantrel::facade::llm;

// threadId may be empty; the counters are the project's own.
[[nodiscard]] ChatProject mapProtoProject(const llm_pb::Project& project, const QString& threadId = {});
[[nodiscard]] ChatThread mapProtoThread(const llm_pb::Thread& thread);

// Zero or one timeline entries: tool messages and assistant messages with nothing to show are
// hidden.
[[nodiscard]] QList<ChatMessage> mapProjectMessage(const llm_pb::Message& message);
[[nodiscard]] bool hasVisibleAssistantHistoryPayload(bool hasArtifacts, bool isError, bool hasReferences,
                                                     const QString& content);

}  // namespace features::agent
