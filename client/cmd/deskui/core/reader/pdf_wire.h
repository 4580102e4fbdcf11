#pragma once

// The PDF requests of the reader's protocol (reader_protocol.h) and their answers, as App (the
// document tools' page rendering) and the PDF reader (client/cmd/reader/pdf_serve.cpp) write and
// read them. A document goes as the descriptor App opened and its size; a page comes back as
// 32-bit rows on white in a sealed memory file beside the answer. What App reads is checked against
// what it asked before any of it is used.

#include "core/reader/reader_protocol.h"

#include <QtGlobal>

namespace core::reader::pdf_wire {

// Why a document did not open.
enum class PdfRefusalCause : quint8 {
  renderer = 0,      // the renderer's own error number (QPdfDocument::Error) says why
  pastMemory = 1,    // the reader ran out of the memory it may have (it ends)
  cutShort = 2,      // the file ended before the size App named: it changed while it was read
  damaged = 3,       // its structure does not read (no page tree to count)
  tooManyPages = 4,  // its page tree has more leaves than any document is taken with
};
struct PdfRefusal final {
  PdfRefusalCause cause = PdfRefusalCause::renderer;
  int rendererError = 0;
};
void writeRefusal(PayloadWriter& out, const PdfRefusal& refusal);
[[nodiscard]] PdfRefusal readRefusal(PayloadReader& in);

// At most this many pages are taken from any document (a page tree of more is malformed). The
// count is the page tree's leaves as the reader walked them, never the count the file claims.
inline constexpr int kMostPages = 1'000'000;
void writeOpened(PayloadWriter& out, int pageCount);
[[nodiscard]] int readOpened(PayloadReader& in);

struct PageAsk final {
  int index = 0;  // 0-based
  int width = 0;
  // The most pixels the rendered page may have; one past it is refused as too large.
  qint64 maxPixels = 0;
  // Rows past this many are left out (the page's top is drawn); 0: the whole page.
  int mostRows = 0;
};
void writePageAsk(PayloadWriter& out, const PageAsk& ask);
[[nodiscard]] PageAsk readPageAsk(PayloadReader& in);

enum class PageFailure : quint8 {
  outOfRange = 0,  // no such page
  invalidSize = 1, // the page's size gives no picture
  tooLarge = 2,    // the picture at that width passes the most pixels asked
  nothing = 3,     // the renderer gave no picture
  cutShort = 4,    // the file ended before its size while the page was read
  notAPage = 5,    // the page tree's leaf there is no page (missing, of another kind, a loop)
};
void writePageFailure(PayloadWriter& out, PageFailure failure);
[[nodiscard]] PageFailure readPageFailure(PayloadReader& in);

// Where the page's rows lie in the memory file beside the answer (Format_RGB32).
struct PagePixels final {
  int width = 0;
  int height = 0;
  qint64 bytesPerLine = 0;
  qint64 offset = 0;
  qint64 length = 0;  // of the mapping
};
void writePagePixels(PayloadWriter& out, const PagePixels& pixels);
// Raises ProtocolError unless the rows are of the width asked, within its most pixels and rows,
// aligned for their pixels' loads (a row and its start at a multiple of 4 bytes), and lie within
// their mapping.
[[nodiscard]] PagePixels readPagePixels(PayloadReader& in, const PageAsk& asked);

}  // namespace core::reader::pdf_wire
