#pragma once

// What the composer asks of the node agent beyond the chat session: whether it runs on this
// machine, the upload of one attachment, the wire form of a local attachment, and how a send
// failure is classed. The composer data library binds them to the gRPC services; tests override.

#include "core/state/state.h"
#include "features/agent/domain/session/chat_session_gateways.h"
#include "features/agent/workbench/presentation/composer/chat_attachments.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>

namespace features::agent {

enum class ComposerAttachmentKind { file, image, folder };

struct ComposerServices final {
  std::function<QCoro::Task<bool>()> isSameMachine;
  // The node agent reads the local path itself: nothing is uploaded.
  std::function<ChatAttachment(const PendingChatAttachment&, ComposerAttachmentKind)> localAttachment;
  std::function<QCoro::Task<ChatAttachment>(PendingChatAttachment, ComposerAttachmentKind, QString projectId)> upload;
  // A common public failure of kind invalid request.
  std::function<bool(const std::exception_ptr&)> isInvalidRequest;
  // Authorization, authentication or invalid request: nothing changed on the node agent.
  std::function<bool(const std::exception_ptr&)> leftDataUnchanged;
};

[[nodiscard]] ComposerServices processComposerServices();

extern const core::state::Provider<ComposerServices> composerServicesProvider;

}  // namespace features::agent
