#pragma once

// The PDF page operations of the reader's protocol (reader_protocol.h): App's document tools
// (features/tools/document/services/pdf_edit.h) and the PDF reader
// (client/cmd/reader/pdf_edit_serve.cpp) write and read them here. Every source and every output
// goes as a descriptor App opened; what the reader says of a document is checked against what was
// asked before App uses it.

#include "core/reader/reader_protocol.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace core::reader::pdf_edit_wire {

// No page tree is taken with more leaves.
inline constexpr qint64 kMostLeaves = 1'000'000;

// A source: its size as App judged it, and whether later takes read from it (else it is judged
// and closed, as a written file is read back).
struct SourceAsk final {
  qint64 size = 0;
  bool keep = true;
};
void writeSourceAsk(PayloadWriter& out, const SourceAsk& ask);
[[nodiscard]] SourceAsk readSourceAsk(PayloadReader& in);

// Why a leaf of the page tree is no page.
enum class LeafDamage : quint8 { unreadable = 0, notAPage = 1, loop = 2, tooDeep = 3 };
struct DamagedLeaf final {
  qint64 position = 0;  // 0-based among all the leaves
  LeafDamage damage = LeafDamage::unreadable;
  bool operator==(const DamagedLeaf&) const = default;
};
// A source's page tree as the reader judged it: its leaves, and those that are no page.
struct JudgedPages final {
  qint64 leaves = 0;
  QList<DamagedLeaf> damaged;
  [[nodiscard]] qint64 readable() const { return leaves - damaged.size(); }
};
void writeJudgedPages(PayloadWriter& out, const JudgedPages& judged);
// Raises ProtocolError unless every damaged leaf lies inside the tree, each once, in order.
[[nodiscard]] JudgedPages readJudgedPages(PayloadReader& in);

// A leaf of the source last kept, and its quarter turns clockwise (0-3).
struct PageTake final {
  qint64 position = 0;
  int quarterTurns = 0;
};
void writeTakes(PayloadWriter& out, const QList<PageTake>& takes);
[[nodiscard]] QList<PageTake> readTakes(PayloadReader& in);

// The pages the document being built holds after a take.
void writeTaken(PayloadWriter& out, qint64 pages);
[[nodiscard]] qint64 readTaken(PayloadReader& in);

struct Written final {
  qint64 bytes = 0;
  qint64 pages = 0;
};
void writeWritten(PayloadWriter& out, const Written& written);
[[nodiscard]] Written readWritten(PayloadReader& in);

// Why a step was refused; the text is the reader's, for the log.
enum class Refusal : quint8 {
  damaged = 0,         // the document does not read as a PDF
  encrypted = 1,       // locked by a password
  shrank = 2,          // the file ended before the size App judged
  writeFailed = 3,     // the output did not take the bytes (systemError says why)
  unreadablePage = 4,  // a take named a leaf that is no page
  tooBig = 5,          // past the memory the reader may have (final: the reader ends)
};
struct Refused final {
  Refusal refusal = Refusal::damaged;
  int systemError = 0;
  QByteArray text;
};
void writeRefused(PayloadWriter& out, const Refused& refused);
[[nodiscard]] Refused readRefused(PayloadReader& in);

}  // namespace core::reader::pdf_edit_wire
