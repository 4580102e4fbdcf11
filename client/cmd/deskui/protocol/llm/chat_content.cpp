/*
 * Converts between chat wire messages and the client's own records: it builds chat requests and
 * typed answers, and reads a reference's file into a ReferenceFile. Reading copies route ids
 * without judging them; isRemote later decides whether they are usable, and needs both to pass
 * isCurrent.
 */
#include "protocol/llm/chat_content.h"

namespace protocol::llm {

namespace {

constexpr std::uint32_t kCurrentRouteIdAlgorithmVersion = 1;
constexpr std::uint32_t kCurrentRouteIdKeyEpoch = 1;
constexpr qsizetype kRouteIdDigestBytes = 32;

// The digest is copied by pointer and length, so zero bytes inside it are kept and isCurrent can
// check its true size.
template <typename Message>
RouteId routeIdOf(const Message& id) {
  return RouteId{id.algorithm_version(), id.key_epoch(),
                 QByteArray(id.digest().data(), static_cast<qsizetype>(id.digest().size()))};
}

}  // namespace

llm_pb::ChatRequest chatRequest(const QString& threadId, const QString& userText) {
  llm_pb::ChatRequest request;
  request.set_thread_id(threadId.toStdString());
  request.set_user_message(userText.toStdString());
  return request;
}

llm_pb::WebSearchMode webSearchMode() {
  llm_pb::WebSearchMode mode;
  mode.set_enabled(true);
  return mode;
}

bool RouteId::isCurrent() const {
  return algorithmVersion == kCurrentRouteIdAlgorithmVersion && keyEpoch == kCurrentRouteIdKeyEpoch &&
         digest.size() == kRouteIdDigestBytes;
}

bool ReferenceFile::isRemote() const {
  if (providerPeerIds.isEmpty()) {
    return false;
  }
  return knowledgeBaseRouteId && knowledgeBaseRouteId->isCurrent() && fileContentRouteId &&
         fileContentRouteId->isCurrent();
}

ReferenceFile referenceFileRecord(const llm_pb::ReferenceFile& file) {
  ReferenceFile record;
  record.spaceId = QString::fromStdString(file.space_id());
  // Without a remote identity both route ids stay absent, so isRemote is false even when provider
  // peers are listed.
  if (file.has_remote()) {
    const auto& remote = file.remote();
    if (remote.has_knowledge_base_route_id()) {
      record.knowledgeBaseRouteId = routeIdOf(remote.knowledge_base_route_id());
    }
    if (remote.has_file_content_route_id()) {
      record.fileContentRouteId = routeIdOf(remote.file_content_route_id());
    }
  }
  record.fileName = QString::fromStdString(file.file_name());
  for (const auto& peer : file.provider_peer_ids()) {
    record.providerPeerIds.append(QString::fromStdString(peer));
  }
  return record;
}

std::optional<ReferenceFile> referenceFileOf(const llm_pb::Reference& reference) {
  if (!reference.has_file()) {
    return std::nullopt;
  }
  return referenceFileRecord(reference.file());
}

llm_pb::UserInputValue userInputValue(const UserInputArguments& arguments) {
  llm_pb::UserInputValue value;
  // An argument counts as given by its presence, not its value: an empty text, false or 0 is still
  // set.
  if (arguments.text) {
    value.set_text(arguments.text->toStdString());
  }
  if (arguments.boolean) {
    value.set_boolean(*arguments.boolean);
  }
  if (arguments.integer) {
    value.set_integer(*arguments.integer);
  }
  if (arguments.number) {
    value.set_number(*arguments.number);
  }
  // mutable_selections picks this case even for an empty list, so choosing nothing differs from
  // giving no answer.
  if (arguments.selections) {
    *value.mutable_selections() = userInputStringList(*arguments.selections);
  }
  return value;
}

llm_pb::UserInputStringList userInputStringList(const QStringList& values) {
  llm_pb::UserInputStringList list;
  for (const auto& text : values) {
    list.add_values(text.toStdString());
  }
  return list;
}

}  // namespace protocol::llm
