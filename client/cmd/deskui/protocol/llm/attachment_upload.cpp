/*
 * Turns a file into the ordered requests of one upload. attachmentUploadRequests reads the device
 * piece by piece and hands each piece to an AttachmentUploadStream, which cuts it into chunks and
 * counts the bytes against the declared size. That count decides both how much of a piece is still
 * used and when reading stops.
 */
#include "protocol/llm/attachment_upload.h"

#include <QIODevice>

#include <algorithm>

namespace protocol::llm {

llm_pb::UploadRunAttachmentMetadata uploadRunAttachmentMetadata(const QString& projectId, const QString& name,
                                                                llm_pb::AttachmentKind kind, const QString& mimeType,
                                                                std::int64_t declaredSize) {
  llm_pb::UploadRunAttachmentMetadata metadata;
  metadata.set_project_id(projectId.toStdString());
  metadata.set_name(name.toStdString());
  metadata.set_kind(kind);
  metadata.set_mime_type(mimeType.toStdString());
  metadata.set_declared_size(declaredSize);
  return metadata;
}

// A negative declared size counts as zero, so complete() is true at once. The initializer reads
// metadata_, which must therefore stay declared before declared_.
AttachmentUploadStream::AttachmentUploadStream(llm_pb::UploadRunAttachmentMetadata metadata)
    : metadata_(std::move(metadata)), declared_(std::max<std::int64_t>(0, metadata_.declared_size())) {}

llm_pb::UploadRunAttachmentRequest AttachmentUploadStream::firstRequest() const {
  llm_pb::UploadRunAttachmentRequest request;
  *request.mutable_metadata() = metadata_;
  return request;
}

QList<llm_pb::UploadRunAttachmentRequest> AttachmentUploadStream::chunksOf(const QByteArray& piece) {
  QList<llm_pb::UploadRunAttachmentRequest> requests;
  const auto usable = static_cast<qsizetype>(std::min<std::int64_t>(piece.size(), declared_ - sent_));
  // A piece of 600000 bytes gives chunks of 262144, 262144 and 75712 bytes.
  for (qsizetype offset = 0; offset < usable; offset += kUploadChunkBytes) {
    const auto length = std::min(kUploadChunkBytes, usable - offset);
    llm_pb::UploadRunAttachmentRequest request;
    request.set_chunk(piece.constData() + offset, static_cast<size_t>(length));
    requests.append(std::move(request));
  }
  sent_ += std::max<qsizetype>(0, usable);
  return requests;
}

QList<llm_pb::UploadRunAttachmentRequest> attachmentUploadRequests(const llm_pb::UploadRunAttachmentMetadata& metadata,
                                                                   QIODevice& device, qsizetype pieceBytes) {
  AttachmentUploadStream stream(metadata);
  QList<llm_pb::UploadRunAttachmentRequest> requests{stream.firstRequest()};
  // At least one byte is asked for, because an empty read ends the loop below.
  const auto readSize = std::max<qsizetype>(1, pieceBytes);
  while (!stream.complete()) {
    const QByteArray piece = device.read(readSize);
    // A device that runs dry early ends the stream below the declared size.
    if (piece.isEmpty()) {
      break;
    }
    requests.append(stream.chunksOf(piece));
  }
  return requests;
}

}  // namespace protocol::llm
