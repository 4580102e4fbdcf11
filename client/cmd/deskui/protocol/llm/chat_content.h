#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "vantrel/facade/llm/chat.pb.h"

namespace protocol::llm {

namespace llm_pb = ::vantrel::facade::llm;

// The chat request of a run with only the thread and the user's text; the caller adds
// attachments, selections, the effort, the collaboration mode and, when web search is
// on, webSearchMode.
[[nodiscard]] llm_pb::ChatRequest chatRequest(const QString& threadId, const QString& userText);

// Web search as the client requests it: always enabled when it is sent at all.
[[nodiscard]] llm_pb::WebSearchMode webSearchMode();

// A route id of a remote reference file, as the chat model keeps it (copied whole).
struct RouteId final {
  std::uint32_t algorithmVersion = 0;
  std::uint32_t keyEpoch = 0;
  QByteArray digest;

  // The only generation of route ids that the client can fetch files by: version 1,
  // epoch 1 and a 32-byte digest.
  [[nodiscard]] bool isCurrent() const;
  friend bool operator==(const RouteId&, const RouteId&) = default;
};

// The chat model's record of the file behind a knowledge reference.
struct ReferenceFile final {
  QString spaceId;
  std::optional<RouteId> knowledgeBaseRouteId;  // absent for a local identity
  std::optional<RouteId> fileContentRouteId;    // absent for a local identity
  QString fileName;
  QStringList providerPeerIds;

  // A file held by peers that the client can ask for: some provider peer and both route
  // ids current.
  [[nodiscard]] bool isRemote() const;
};

// The record of a reference's file, or none when the reference has no file.
[[nodiscard]] std::optional<ReferenceFile> referenceFileOf(const llm_pb::Reference& reference);
[[nodiscard]] ReferenceFile referenceFileRecord(const llm_pb::ReferenceFile& file);

// A typed answer. Every given argument is set in the order text, boolean, integer,
// number, selections; they share one oneof, so the last one given stays.
struct UserInputArguments final {
  std::optional<QString> text;
  std::optional<bool> boolean;
  std::optional<std::int64_t> integer;
  std::optional<double> number;
  std::optional<QStringList> selections;
};
[[nodiscard]] llm_pb::UserInputValue userInputValue(const UserInputArguments& arguments);
[[nodiscard]] llm_pb::UserInputStringList userInputStringList(const QStringList& values);

}  // namespace protocol::llm
