/*
 * Writes and reads the messages for opening a PDF and rendering one of its pages. The readers
 * check ranges and kinds and raise ProtocolError on a bad value. Reading a page's pixels also
 * needs the ask that led to them, since their width, pixel count and rows are judged against it.
 */
#include "core/reader/pdf_wire.h"

#include <algorithm>

namespace core::reader::pdf_wire {

void writeRefusal(PayloadWriter& out, const PdfRefusal& refusal) {
  out.u8(quint8(refusal.cause)).varint(quint64(std::max(0, refusal.rendererError)));
}

PdfRefusal readRefusal(PayloadReader& in) {
  const quint8 cause = in.u8();
  if (cause > quint8(PdfRefusalCause::tooManyPages)) throw ProtocolError("a refusal of no known kind");
  return {.cause = PdfRefusalCause(cause), .rendererError = int(in.varintAtMost(255))};
}

void writeOpened(PayloadWriter& out, int pageCount) { out.varint(quint64(std::max(0, pageCount))); }

int readOpened(PayloadReader& in) { return int(in.varintAtMost(kMostPages)); }

void writePageAsk(PayloadWriter& out, const PageAsk& ask) {
  // A negative mostRows goes as 0, the whole page. Index and width are not clamped: a negative one
  // becomes a huge unsigned value, which readPageAsk refuses.
  out.varint(quint64(ask.index)).varint(quint64(ask.width)).i64(ask.maxPixels).varint(quint64(std::max(0, ask.mostRows)));
}

PageAsk readPageAsk(PayloadReader& in) {
  PageAsk ask;
  ask.index = int(in.varintAtMost(kMostPages));
  ask.width = int(in.varintAtMost(1 << 20));
  ask.maxPixels = in.i64();
  ask.mostRows = int(in.varintAtMost(kMostPages));
  if (ask.width < 1 || ask.maxPixels < 1) throw ProtocolError("a page asked at no size");
  return ask;
}

void writePageFailure(PayloadWriter& out, PageFailure failure) { out.u8(quint8(failure)); }

PageFailure readPageFailure(PayloadReader& in) {
  const quint8 value = in.u8();
  if (value > quint8(PageFailure::notAPage)) throw ProtocolError("a page failure of no known kind");
  return PageFailure(value);
}

void writePagePixels(PayloadWriter& out, const PagePixels& pixels) {
  out.varint(quint64(pixels.width)).varint(quint64(pixels.height)).i64(pixels.bytesPerLine).i64(pixels.offset).i64(pixels.length);
}

PagePixels readPagePixels(PayloadReader& in, const PageAsk& asked) {
  PagePixels pixels;
  pixels.width = int(in.varintAtMost(1 << 20));
  pixels.height = int(in.varintAtMost(quint64(asked.maxPixels)));
  pixels.bytesPerLine = in.i64();
  pixels.offset = in.i64();
  pixels.length = in.i64();
  // Widened before multiplying. A width of 150 gives 600, so a row may take 600 to 664 bytes. The
  // order of the tests below matters: bytesPerLine and offset are bounded before they enter the
  // sums with height. For 212 rows of 600 bytes at offset 0, the length must be from 127,200 to
  // 192,736; at offset 64 a length of 127,200 is too short.
  const qint64 rowBytes = qint64(pixels.width) * 4;
  // Every product below is of numbers bounded above, so none overflows.
  if (pixels.width != asked.width || pixels.height < 1 || qint64(pixels.height) * pixels.width > asked.maxPixels ||
      (asked.mostRows > 0 && pixels.height > asked.mostRows) || pixels.bytesPerLine < rowBytes ||
      pixels.bytesPerLine > rowBytes + 64 || pixels.offset < 0 || pixels.offset > (qint64(1) << 16) || pixels.length < 1 ||
      pixels.offset + pixels.bytesPerLine * pixels.height > pixels.length ||
      pixels.length > pixels.offset + pixels.bytesPerLine * pixels.height + (qint64(1) << 16)) {
    // A row of 602 bytes for width 150 gets past these tests and is caught by the alignment check
    // that follows.
    throw ProtocolError("a page that is not the picture asked for");
  }
  // As any picture handed over: rows a mapped QImage loads 32 bits at a time.
  if (pixels.bytesPerLine % 4 != 0 || pixels.offset % 4 != 0) throw ProtocolError("a picture whose rows are not aligned");
  return pixels;
}

}  // namespace core::reader::pdf_wire
