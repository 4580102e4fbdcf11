// The composer's node-agent services over the connector and the agent runtime wrappers.

#include "features/agent/workbench/presentation/composer/composer_services.h"

#include "core/connection/node_agent_connector.h"
#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "features/agent/data/services/runtime/llm_grpc_service.h"
#include "features/agent/data/services/runtime/llm_rpc_support.h"
#include "features/agent/data/services/runtime/llm_run_service.h"
#include "features/agent/data/services/runtime/project_gateway.h"
#include "vantrel/facade/llm/chat.pb.h"

namespace features::agent {
namespace {

using core::services::CommonPublicFailure;
using core::services::CommonPublicFailureKind;

// File is also the answer for a value outside the enumerators. There is no default label, so a
// compiler that checks switches can point out a new kind.
llm_pb::AttachmentKind wireKind(ComposerAttachmentKind kind) {
  switch (kind) {
    case ComposerAttachmentKind::image:
      return llm_pb::ATTACHMENT_KIND_IMAGE;
    case ComposerAttachmentKind::folder:
      return llm_pb::ATTACHMENT_KIND_FOLDER;
    case ComposerAttachmentKind::file:
      break;
  }
  return llm_pb::ATTACHMENT_KIND_FILE;
}

// Keeps the whole wire message as bytes, with the name copied out beside it. The length is passed
// along because serialized data can contain zero bytes.
ChatAttachment chatAttachmentOf(const llm_pb::Attachment& wire) {
  std::string bytes;
  wire.SerializeToString(&bytes);
  return ChatAttachment{.name = QString::fromStdString(wire.name()),
                        .encoded = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))};
}

// Rethrowing is the way to get at the type inside an exception_ptr, which must not be null. Other
// exception types give an empty result.
std::optional<CommonPublicFailureKind> commonKind(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const CommonPublicFailure& failure) {
    return failure.kind();
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace

ComposerServices processComposerServices() {
  ComposerServices services;
  services.isSameMachine = []() -> QCoro::Task<bool> { co_return co_await core::connection::isSameMachine(); };
  // Sends no content: the path itself goes into the url field.
  services.localAttachment = [](const PendingChatAttachment& attachment, ComposerAttachmentKind kind) {
    llm_pb::Attachment wire;
    wire.set_kind(wireKind(kind));
    wire.set_name(attachment.name.toStdString());
    wire.set_mime_type(attachment.mimeType.toStdString());
    wire.set_size(attachment.size);
    wire.set_url(attachment.path.toStdString());
    return chatAttachmentOf(wire);
  };
  // The arguments are taken by value so that they live in the coroutine while the upload is
  // waiting.
  services.upload = [](PendingChatAttachment attachment, ComposerAttachmentKind kind,
                       QString projectId) -> QCoro::Task<ChatAttachment> {
    const llm_pb::Attachment wire = co_await LLMRunService::instance().uploadRunAttachment(
        wireKind(kind), attachment.mimeType, attachment.name, attachment.path, projectId, attachment.size);
    co_return chatAttachmentOf(wire);
  };
  services.isInvalidRequest = [](const std::exception_ptr& error) {
    return commonKind(error) == CommonPublicFailureKind::invalidRequest;
  };
  // True only for these three kinds. A std::runtime_error has no kind, matches none of them and
  // gives false, so an unknown failure counts as one that may have changed data.
  services.leftDataUnchanged = [](const std::exception_ptr& error) {
    const auto kind = commonKind(error);
    return kind == CommonPublicFailureKind::invalidRequest || kind == CommonPublicFailureKind::authorization ||
           kind == CommonPublicFailureKind::authentication;
  };
  return services;
}

}  // namespace features::agent
