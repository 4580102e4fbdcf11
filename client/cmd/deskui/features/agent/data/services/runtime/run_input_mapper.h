#pragma once

// A chat turn in the wire form the node agent expects: the chat request and the run input
// context of a typed or spoken turn.

#include "features/agent/domain/models/reasoning_config.h"
#include "features/agent/domain/models/run_stream.h"
#include "vantrel/facade/llm/chat.pb.h"
#include "vantrel/facade/llm/runs.pb.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::agent {

namespace llm_pb = ::vantrel::facade::llm;

// Fails on an invalid binding with the argument error "Run 输入绑定不符合冻结协议" (named "value").
[[nodiscard]] llm_pb::RunInputContext mapRunInputContext(const RunInputBinding& binding);

// The provider, temperature and token overrides and the coordinator mode are never set; web
// search is asked for only when it is switched on (otherwise webSearchMode stays unset).
[[nodiscard]] llm_pb::ChatRequest buildChatRequest(const std::optional<QList<llm_pb::Attachment>>& attachments,
                                                   RunCollaborationMode collaborationMode,
                                                   RunReasoningEffort reasoningEffort,
                                                   const QStringList& selectedSkillIds,
                                                   const QStringList& selectedToolIds, const QString& threadId,
                                                   const QString& userMessage, bool webSearchEnabled);

[[nodiscard]] llm_pb::ReasoningEffort wireReasoningEffort(RunReasoningEffort effort);
[[nodiscard]] llm_pb::CollaborationMode wireCollaborationMode(RunCollaborationMode mode);

}  // namespace features::agent
