#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

#include "vantrel/facade/llm/runs.pb.h"

class QIODevice;

namespace protocol::llm {

namespace llm_pb = ::vantrel::facade::llm;

inline constexpr qsizetype kUploadChunkBytes = 262144;

[[nodiscard]] llm_pb::UploadRunAttachmentMetadata uploadRunAttachmentMetadata(const QString& projectId,
                                                                              const QString& name,
                                                                              llm_pb::AttachmentKind kind,
                                                                              const QString& mimeType,
                                                                              std::int64_t declaredSize);

// Cuts the request stream of one upload: the metadata request first, then the file's
// bytes in order as chunks of at most kUploadChunkBytes, never beyond the declared size.
// Every piece read from the file is cut on its own, so chunk boundaries follow the reads.
class AttachmentUploadStream final {
public:
  explicit AttachmentUploadStream(llm_pb::UploadRunAttachmentMetadata metadata);

  // The request that opens the stream; it carries only the metadata.
  [[nodiscard]] llm_pb::UploadRunAttachmentRequest firstRequest() const;

  // The chunk requests for the next piece of the file. Bytes past the declared size are
  // dropped; after the declared size is reached every piece yields nothing.
  [[nodiscard]] QList<llm_pb::UploadRunAttachmentRequest> chunksOf(const QByteArray& piece);

  [[nodiscard]] std::int64_t sentBytes() const { return sent_; }
  [[nodiscard]] bool complete() const { return sent_ >= declared_; }

private:
  llm_pb::UploadRunAttachmentMetadata metadata_;
  std::int64_t declared_;
  std::int64_t sent_ = 0;
};

// The whole request stream for a file read piece by piece from device (pieceBytes per
// read). An empty file yields the metadata request alone.
[[nodiscard]] QList<llm_pb::UploadRunAttachmentRequest> attachmentUploadRequests(
    const llm_pb::UploadRunAttachmentMetadata& metadata, QIODevice& device, qsizetype pieceBytes = 1 << 20);

}  // namespace protocol::llm
