/*
 * Turns the picture requests and their answers into payload fields and back, a write function and
 * a read function for each structure. The fields carry no names or tags, so the two functions of a
 * pair must take them in the same order and encoding, and a change to one needs the same change in
 * the other. Larger structures nest the smaller ones: a decode's facts hold a check, which holds a
 * size and a memory need. Readers bound an enum's number before casting it and raise ProtocolError
 * past the bound. The facts of a decoded picture or of its rows are also checked against each
 * other before they are handed on.
 */
#include "core/file/picture_wire.h"

#include <algorithm>
#include <limits>

namespace core::file::picture_wire {

namespace {

using core::reader::PayloadReader;
using core::reader::PayloadWriter;
using core::reader::ProtocolError;

// A side as a header may name it: any int (a header's word is no promise of a picture).
constexpr quint64 kMostSide = quint64(std::numeric_limits<int>::max()) + 1;

// Undoes the shift of writeSize: 0 reads as -1, 1 as 0, 641 as 640. The subtraction is done in 64
// bits, so the largest word, 2147483648, becomes the largest int before the cast.
int side(PayloadReader& in) { return static_cast<int>(qint64(in.varintAtMost(kMostSide)) - 1); }

// The bound keeps the cast within int, so a count is never negative; zero passes, and callers that
// need at least one test for it.
int count(PayloadReader& in) { return static_cast<int>(in.varintAtMost(quint64(std::numeric_limits<int>::max()))); }

}  // namespace

// A side below -1 goes as -1, since a negative number cast to unsigned would become a huge varint.
// The sum is made in 64 bits, so the largest int can be shifted too.
void writeSize(PayloadWriter& out, QSize size) {
  // Shifted by one: an invalid size is -1 by -1.
  out.varint(static_cast<quint64>(std::max<qint64>(size.width(), -1) + 1))
      .varint(static_cast<quint64>(std::max<qint64>(size.height(), -1) + 1));
}

QSize readSize(PayloadReader& in) {
  // Read in a statement of its own, to keep the width ahead of the height as writeSize puts them.
  const int width = side(in);
  return {width, side(in)};
}

void writeLimits(PayloadWriter& out, const PictureLimits& limits) {
  // The number of formats goes before the formats, as the reader has no other sign of where the
  // list ends. readLimits takes at most 64.
  out.i64(limits.maxPixels).varint(static_cast<quint64>(std::max(limits.maxSide, 0))).varint(static_cast<quint64>(limits.formats.size()));
  for (const QByteArray& format : limits.formats) out.bytes(format);
}

PictureLimits readLimits(PayloadReader& in) {
  PictureLimits limits;
  // Clamped, not refused: a negative number becomes 0 and one past the cap becomes the cap, so a
  // request can narrow the cap but not raise it.
  limits.maxPixels = std::clamp<qint64>(in.i64(), 0, kMaxPicturePixels);
  limits.maxSide = count(in);
  const quint64 formats = in.varintAtMost(64);
  for (quint64 i = 0; i < formats; ++i) limits.formats.append(in.bytes().toByteArray());
  return limits;
}

void writeHeader(PayloadWriter& out, const std::optional<PictureHeader>& header) {
  // An absent header is this single 0 byte; the reader stops there as well.
  out.u8(header ? 1 : 0);
  if (!header) return;
  writeSize(out, header->canvas);
  out.varint(static_cast<quint64>(std::max(header->frames, 0)))
      .u8(static_cast<quint8>(header->orientation))
      .u8(static_cast<quint8>(header->bitsPerChannel))
      .u8(static_cast<quint8>(header->channels))
      .u8(header->alpha ? 1 : 0);
}

std::optional<PictureHeader> readHeader(PayloadReader& in) {
  if (in.u8() == 0) return std::nullopt;
  PictureHeader header;
  header.canvas = readSize(in);
  header.frames = count(in);
  header.orientation = in.u8();
  header.bitsPerChannel = in.u8();
  header.channels = in.u8();
  header.alpha = in.u8() != 0;
  // Orientations are numbered 1 to 8, so 0 and 9 both raise.
  if (header.orientation < 1 || header.orientation > 8) throw ProtocolError("an orientation out of range");
  return header;
}

namespace {

// A decode refused for its memory: what it would have held, against the bound.
void writeMemory(PayloadWriter& out, const PictureMemoryNeed& memory) {
  // Negative amounts go as 0, because the varint is unsigned.
  out.varint(static_cast<quint64>(std::max<qint64>(memory.needed, 0)))
      .varint(static_cast<quint64>(std::max<qint64>(memory.bound, 0)));
}

PictureMemoryNeed readMemory(PayloadReader& in) {
  // 2 to the power 62 fits a signed 64-bit number, so neither cast below can turn negative.
  constexpr quint64 most = quint64(1) << 62;
  PictureMemoryNeed memory;
  memory.needed = static_cast<qint64>(in.varintAtMost(most));
  memory.bound = static_cast<qint64>(in.varintAtMost(most));
  return memory;
}

}  // namespace

void writeCheck(PayloadWriter& out, const PictureCheck& check) {
  out.bytes(check.format);
  writeSize(out, check.canvas);
  // Shifted by one to leave 0 for no refusal: the kind numbered 0 goes as 1, and readCheck takes
  // the one off again.
  out.u8(check.refusal ? static_cast<quint8>(*check.refusal) + 1 : 0);
  writeMemory(out, check.memory);
}

PictureCheck readCheck(PayloadReader& in) {
  PictureCheck check;
  check.format = in.bytes().toByteArray();
  check.canvas = readSize(in);
  const quint8 refusal = in.u8();
  // The bound is the kind undecodable, shifted as in writeCheck. A kind numbered after it would
  // raise here until the bound is moved.
  if (refusal > quint8(PictureRefusal::undecodable) + 1) throw ProtocolError("a refusal of no known kind");
  if (refusal > 0) check.refusal = static_cast<PictureRefusal>(refusal - 1);
  check.memory = readMemory(in);
  return check;
}

void writeDecodeAsk(PayloadWriter& out, const DecodeAsk& ask) {
  // Every field goes in both modes, so the layout of the payload does not depend on the mode.
  out.u8(static_cast<quint8>(ask.mode));
  writeLimits(out, ask.limits);
  out.bytes(ask.format).u8(ask.askAdmit ? 1 : 0);
  writeSize(out, ask.fitInside);
  out.u8(static_cast<quint8>(ask.fit)).u8(ask.keepGrey ? 1 : 0).u8(ask.luma ? 1 : 0).u8(ask.autoTransform ? 1 : 0);
}

DecodeAsk readDecodeAsk(PayloadReader& in) {
  DecodeAsk ask;
  const quint8 mode = in.u8();
  if (mode > quint8(DecodeMode::read)) throw ProtocolError("a decode of no known kind");
  ask.mode = static_cast<DecodeMode>(mode);
  ask.limits = readLimits(in);
  ask.format = in.bytes().toByteArray();
  ask.askAdmit = in.u8() != 0;
  ask.fitInside = readSize(in);
  const quint8 fit = in.u8();
  // Qt numbers its aspect modes 0 to 2 and this is the last, so 3 and above raise.
  if (fit > quint8(Qt::KeepAspectRatioByExpanding)) throw ProtocolError("an aspect mode of no known kind");
  ask.fit = static_cast<Qt::AspectRatioMode>(fit);
  ask.keepGrey = in.u8() != 0;
  ask.luma = in.u8() != 0;
  ask.autoTransform = in.u8() != 0;
  return ask;
}

void writeDecodeFacts(PayloadWriter& out, const DecodeFacts& facts) {
  writeCheck(out, facts.check);
  writeSize(out, facts.canvas);
  writeMemory(out, facts.memory);
  out.u8(facts.admitted ? 1 : 0).u8(facts.picture ? 1 : 0);
  if (!facts.picture) return;
  const SharedPicture& p = *facts.picture;
  // The picture's numbers go without the clamps used elsewhere; readDecodeFacts does the checking.
  out.u32(static_cast<quint32>(p.format))
      .varint(static_cast<quint64>(p.width))
      .varint(static_cast<quint64>(p.height))
      .i64(p.bytesPerLine)
      .i64(p.offset)
      .i64(p.length);
}

DecodeFacts readDecodeFacts(PayloadReader& in) {
  DecodeFacts facts;
  facts.check = readCheck(in);
  facts.canvas = readSize(in);
  facts.memory = readMemory(in);
  facts.admitted = in.u8() != 0;
  if (in.u8() == 0) return facts;
  SharedPicture p;
  const quint32 format = in.u32();
  // Checked before the cast, so that the enum holds a number Qt knows when isHandedFormat sees it.
  if (format >= quint32(QImage::NImageFormats)) throw ProtocolError("a picture in a format of no known kind");
  p.format = static_cast<QImage::Format>(format);
  p.width = count(in);
  p.height = count(in);
  p.bytesPerLine = in.i64();
  p.offset = in.i64();
  p.length = in.i64();
  if (!isHandedFormat(p.format)) throw ProtocolError("a picture in a format no decode hands back");
  const int bits = QImage::toPixelFormat(p.format).bitsPerPixel();
  // Rounded up to whole bytes: 5 pixels of 24 bits are 120 bits, so 15 bytes. With the alignment
  // below, such a row needs a stride of at least 16.
  const qint64 rowBytes = (qint64(p.width) * bits + 7) / 8;
  const qint64 align = bits == 64 ? 8 : 4;
  qint64 extent = 0;
  // The order matters: offset and length are known not to be negative before one is taken from the
  // other, and extent is set by the multiplication before it is compared. For 50 rows of 400 bytes
  // the extent is 20000, so at offset 64 the mapping must be at least 20064 bytes long.
  if (p.width < 1 || p.height < 1 || qint64(p.width) * p.height > kMaxPicturePixels || p.bytesPerLine < rowBytes ||
      p.offset < 0 || p.length <= 0 || __builtin_mul_overflow(p.bytesPerLine, qint64(p.height), &extent) ||
      extent > p.length - p.offset) {
    throw ProtocolError("a picture that does not fit its shared memory");
  }
  if (p.bytesPerLine % align != 0 || p.offset % align != 0) throw ProtocolError("a picture whose rows are not aligned");
  // Set only after all the checks, so a picture in the facts has passed them.
  facts.picture = p;
  return facts;
}

// Also the gate for readDecodeFacts: a format a decode starts to hand back must be added here, or
// its answers raise ProtocolError.
bool isHandedFormat(QImage::Format format) {
  switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGB888:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBX64:
      return true;
    default:
      return false;
  }
}

void writeRowsAsk(PayloadWriter& out, const RowsAsk& ask) {
  out.bytes(ask.format).u8(static_cast<quint8>(ask.layout)).u8(ask.keepGrey ? 1 : 0).u8(ask.askAdmit ? 1 : 0);
  out.u8(ask.autoTransform ? 1 : 0).u8(ask.probe ? 1 : 0);
}

RowsAsk readRowsAsk(PayloadReader& in) {
  RowsAsk ask;
  ask.format = in.bytes().toByteArray();
  const quint8 layout = in.u8();
  // The layout luma is the highest number taken; a layout numbered after it needs this bound
  // moved.
  if (layout > static_cast<quint8>(PngRowLayout::luma)) throw core::reader::ProtocolError("rows of no known layout");
  ask.layout = static_cast<PngRowLayout>(layout);
  ask.keepGrey = in.u8() != 0;
  ask.askAdmit = in.u8() != 0;
  ask.autoTransform = in.u8() != 0;
  ask.probe = in.u8() != 0;
  return ask;
}

void writeRowsFacts(PayloadWriter& out, const PictureRowsFacts& facts) {
  writeSize(out, facts.size);
  out.u8(facts.grey ? 1 : 0).u8(facts.alpha ? 1 : 0).i64(facts.rowBytes).i64(facts.heldBytes);
}

// The ask must be the one this answer belongs to, since its format, layout and keepGrey decide
// which facts are accepted.
PictureRowsFacts readRowsFacts(PayloadReader& in, const RowsAsk& ask) {
  PictureRowsFacts facts;
  facts.size = readSize(in);
  facts.grey = in.u8() != 0;
  facts.alpha = in.u8() != 0;
  facts.rowBytes = in.i64();
  facts.heldBytes = in.i64();
  // The cap bounds the pixels; what a decode holds is bounded far below this.
  if (facts.size.isEmpty() || qint64(facts.size.width()) * facts.size.height() > kMaxPicturePixels || facts.heldBytes < 0 ||
      facts.heldBytes > (qint64(1) << 40)) {
    throw core::reader::ProtocolError("rows of no picture within the cap");
  }
  // A JPEG's rows are QRgb, opaque; a PNG's as its layout makes them (png_rows.h).
  int channels = 4;
  bool shape = true;
  // Tested before the layout, which has no say for a JPEG: its rows stay at 4 bytes a pixel.
  if (ask.format == "jpeg") {
    shape = !facts.grey && !facts.alpha;
  } else if (ask.layout == PngRowLayout::luma) {
    shape = facts.grey && !facts.alpha;
    channels = 1;
  } else if (facts.grey) {
    // Outside luma, grey rows come only where the ask keeps grey, and then without alpha, at one
    // byte a pixel.
    shape = ask.keepGrey && !facts.alpha;
    channels = 1;
  } else if (ask.layout == PngRowLayout::rgb && !facts.alpha) {
    // Only opaque rows drop to 3 bytes; with alpha the rgb layout stays at 4.
    channels = 3;
  }
  // The length must match exactly: a row of 100 pixels is 100 bytes in luma, 300 in opaque rgb and
  // 400 with alpha.
  if (!shape || facts.rowBytes != qint64(facts.size.width()) * channels) {
    throw core::reader::ProtocolError("rows whose bytes are not their layout's");
  }
  return facts;
}

void writeRowsRefusal(PayloadWriter& out, PictureRowsRefusal refusal, QSize canvas, const PictureMemoryNeed& memory) {
  out.u8(static_cast<quint8>(refusal));
  writeSize(out, canvas);
  out.i64(memory.needed).i64(memory.bound);
}

void readRowsRefusal(PayloadReader& in, PictureRowsRefusal& refusal, QSize& canvas, PictureMemoryNeed& memory) {
  const quint8 value = in.u8();
  if (value > static_cast<quint8>(PictureRowsRefusal::undecodable)) throw core::reader::ProtocolError("a refusal of no known kind");
  // The caller's variables are filled as the fields are read, so after a raise some of them may
  // already have changed.
  refusal = static_cast<PictureRowsRefusal>(value);
  canvas = readSize(in);
  memory.needed = in.i64();
  memory.bound = in.i64();
  // These amounts travel as signed numbers, unlike those of writeMemory, so the sign has to be
  // checked here.
  if (memory.needed < 0 || memory.bound < 0) throw core::reader::ProtocolError("a refusal of a negative memory");
}

void readRowsRefusal(PayloadReader& in, PictureRowsRefusal& refusal, QSize& canvas) {
  // The memory is read and dropped, so the payload is consumed and checked just as in the longer
  // form.
  PictureMemoryNeed memory;
  readRowsRefusal(in, refusal, canvas, memory);
}

void writeJpegFrame(PayloadWriter& out, const std::optional<JpegFrame>& frame) {
  out.u8(frame ? 1 : 0);
  if (!frame) return;
  writeSize(out, frame->size);
  // Clamped to what a byte holds: 300 goes as 255, where a bare cast would make it 44.
  out.u8(static_cast<quint8>(std::clamp(frame->components, 0, 255)))
      .u8(static_cast<quint8>(std::clamp(frame->precision, 0, 255)))
      .u8(static_cast<quint8>(std::clamp(frame->orientation, 0, 255)));
}

std::optional<JpegFrame> readJpegFrame(PayloadReader& in) {
  if (in.u8() == 0) return std::nullopt;
  JpegFrame frame;
  frame.size = readSize(in);
  frame.components = in.u8();
  frame.precision = in.u8();
  frame.orientation = in.u8();
  return frame;
}

}  // namespace core::file::picture_wire
