#pragma once

// The picture requests of the reader's protocol (core/reader/reader_protocol.h) and their answers,
// as App (picture_remote.cpp) and the reader (client/cmd/reader/picture_serve.cpp) write and read
// them. A source goes as its bytes, or as a descriptor of the file (or of a sealed memory file for
// large bytes) that App opened; a decoded picture comes back in shared memory sized by the picture.

#include "core/file/picture_cap.h"
#include "core/file/picture_reader.h"
#include "core/file/picture_row_reader.h"
#include "core/reader/reader_protocol.h"

#include <QImage>

#include <optional>

namespace core::file::picture_wire {

// Bytes up to this go inside the request; more go in a sealed memory file beside it.
inline constexpr qint64 kInlineBytes = 4 << 20;

enum class SourceKind : quint8 { bytes = 0, descriptor = 1 };
enum class DecodeMode : quint8 { checked = 0, read = 1 };

void writeLimits(core::reader::PayloadWriter& out, const PictureLimits& limits);
[[nodiscard]] PictureLimits readLimits(core::reader::PayloadReader& in);

void writeHeader(core::reader::PayloadWriter& out, const std::optional<PictureHeader>& header);
[[nodiscard]] std::optional<PictureHeader> readHeader(core::reader::PayloadReader& in);

void writeCheck(core::reader::PayloadWriter& out, const PictureCheck& check);
[[nodiscard]] PictureCheck readCheck(core::reader::PayloadReader& in);

void writeSize(core::reader::PayloadWriter& out, QSize size);
[[nodiscard]] QSize readSize(core::reader::PayloadReader& in);

// What a decode asks besides its source.
struct DecodeAsk final {
  DecodeMode mode = DecodeMode::checked;
  PictureLimits limits;     // checked: the decode's limits
  QByteArray format;        // read: the format the caller named
  bool askAdmit = false;    // read: App's own rule sees the canvas
  QSize fitInside;
  Qt::AspectRatioMode fit = Qt::KeepAspectRatio;
  bool keepGrey = false;
  bool luma = false;
  bool autoTransform = false;
};
void writeDecodeAsk(core::reader::PayloadWriter& out, const DecodeAsk& ask);
[[nodiscard]] DecodeAsk readDecodeAsk(core::reader::PayloadReader& in);

// Where a decoded picture lies in the shared memory beside the answer. As read, its rows lie
// within the mapping, aligned for their pixels' loads (a row and its start at a multiple of 4
// bytes, 8 for 64-bit pixels).
struct SharedPicture final {
  QImage::Format format = QImage::Format_Invalid;
  int width = 0;
  int height = 0;
  qint64 bytesPerLine = 0;
  qint64 offset = 0;
  qint64 length = 0;  // of the mapping
  // The bytes from the mapping's start to the last row's end: what App maps.
  [[nodiscard]] qint64 extent() const { return offset + bytesPerLine * height; }
};
// What the decode found, and the picture when there is one.
struct DecodeFacts final {
  PictureCheck check;  // checked
  QSize canvas;
  bool admitted = false;
  PictureMemoryNeed memory;  // read: refused for what its library would need
  std::optional<SharedPicture> picture;
};
void writeDecodeFacts(core::reader::PayloadWriter& out, const DecodeFacts& facts);
[[nodiscard]] DecodeFacts readDecodeFacts(core::reader::PayloadReader& in);

// A row stream's request besides its source: the format, the layout, whether a grey PNG stays grey,
// whether the header's orientation is applied and whether App's own rule sees the size.
struct RowsAsk final {
  QByteArray format;
  PngRowLayout layout = PngRowLayout::qrgb;
  bool keepGrey = false;
  bool askAdmit = false;
  bool autoTransform = false;
  bool probe = false;
};
void writeRowsAsk(core::reader::PayloadWriter& out, const RowsAsk& ask);
[[nodiscard]] RowsAsk readRowsAsk(core::reader::PayloadReader& in);

void writeRowsFacts(core::reader::PayloadWriter& out, const PictureRowsFacts& facts);
// Raises ProtocolError for facts no row stream of ask has: a size past the cap, a row's bytes that
// are not what its layout makes of its pixels (App's buffers are sized by the layout), a grey or
// alpha the layout does not give.
[[nodiscard]] PictureRowsFacts readRowsFacts(core::reader::PayloadReader& in, const RowsAsk& ask);

// memory: what an overMemory refusal's decode would hold.
void writeRowsRefusal(core::reader::PayloadWriter& out, PictureRowsRefusal refusal, QSize canvas,
                      const PictureMemoryNeed& memory = {});
void readRowsRefusal(core::reader::PayloadReader& in, PictureRowsRefusal& refusal, QSize& canvas);
void readRowsRefusal(core::reader::PayloadReader& in, PictureRowsRefusal& refusal, QSize& canvas, PictureMemoryNeed& memory);

void writeJpegFrame(core::reader::PayloadWriter& out, const std::optional<JpegFrame>& frame);
[[nodiscard]] std::optional<JpegFrame> readJpegFrame(core::reader::PayloadReader& in);

// The formats a decode hands back (picture_cap.h, picture_reader.h).
[[nodiscard]] bool isHandedFormat(QImage::Format format);

}  // namespace core::file::picture_wire
