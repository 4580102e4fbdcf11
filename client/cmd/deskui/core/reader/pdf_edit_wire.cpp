/*
 * Turns the messages of PDF page editing into payload bytes and back, with a write and a read
 * function for each. No call names its field, so both halves of a pair must keep the same order
 * and types. The readers bound counts and kinds before using them and raise ProtocolError on a
 * value out of range; the writers raise nothing themselves, though some clamp, wrap or trim.
 */
#include "core/reader/pdf_edit_wire.h"

#include <algorithm>

namespace core::reader::pdf_edit_wire {

void writeSourceAsk(PayloadWriter& out, const SourceAsk& ask) { out.i64(ask.size).u8(ask.keep ? 1 : 0); }

SourceAsk readSourceAsk(PayloadReader& in) {
  SourceAsk ask;
  ask.size = in.i64();
  const quint8 keep = in.u8();
  // Size 0 passes; a keep byte other than 0 or 1 does not.
  if (ask.size < 0 || keep > 1) throw ProtocolError("a source of no size");
  ask.keep = keep == 1;
  return ask;
}

void writeJudgedPages(PayloadWriter& out, const JudgedPages& judged) {
  out.varint(quint64(judged.leaves)).varint(quint64(judged.damaged.size()));
  for (const DamagedLeaf& leaf : judged.damaged) out.varint(quint64(leaf.position)).u8(quint8(leaf.damage));
}

JudgedPages readJudgedPages(PayloadReader& in) {
  JudgedPages judged;
  judged.leaves = qint64(in.varintAtMost(quint64(kMostLeaves)));
  const qint64 count = qint64(in.varintAtMost(quint64(judged.leaves)));
  // The count is already held to the leaves, at most 1,000,000, so a payload cannot ask for an
  // unbounded reserve.
  judged.damaged.reserve(count);
  for (qint64 i = 0; i < count; ++i) {
    DamagedLeaf leaf;
    leaf.position = qint64(in.varintAtMost(quint64(std::max<qint64>(judged.leaves - 1, 0))));
    const quint8 damage = in.u8();
    // Checked before the cast; a kind added after tooDeep must move this bound.
    if (damage > quint8(LeafDamage::tooDeep)) throw ProtocolError("a leaf's damage of no known kind");
    leaf.damage = LeafDamage(damage);
    // Strictly rising positions rule out repeats too: 2 then 4 passes, 2 then 2 or 4 then 2 does
    // not.
    if (!judged.damaged.isEmpty() && leaf.position <= judged.damaged.last().position) {
      throw ProtocolError("damaged leaves out of order");
    }
    judged.damaged.append(leaf);
  }
  if (judged.leaves == 0 && count > 0) throw ProtocolError("a damaged leaf of no tree");
  return judged;
}

void writeTakes(PayloadWriter& out, const QList<PageTake>& takes) {
  out.varint(quint64(takes.size()));
  // Turns wrap to 0-3 here (5 goes as 1, -1 as 3), while readTakes refuses a byte above 3.
  for (const PageTake& take : takes) out.varint(quint64(take.position)).u8(quint8(take.quarterTurns & 3));
}

QList<PageTake> readTakes(PayloadReader& in) {
  const qint64 count = qint64(in.varintAtMost(quint64(kMostLeaves)));
  QList<PageTake> takes;
  takes.reserve(count);
  for (qint64 i = 0; i < count; ++i) {
    PageTake take;
    take.position = qint64(in.varintAtMost(quint64(kMostLeaves - 1)));
    take.quarterTurns = int(in.u8());
    if (take.quarterTurns > 3) throw ProtocolError("a turn of more than three quarters");
    takes.append(take);
  }
  return takes;
}

void writeTaken(PayloadWriter& out, qint64 pages) { out.varint(quint64(std::max<qint64>(pages, 0))); }

// The built document may hold more pages than one source has leaves: up to 64,000,000.
qint64 readTaken(PayloadReader& in) { return qint64(in.varintAtMost(quint64(kMostLeaves) * 64)); }

void writeWritten(PayloadWriter& out, const Written& written) { out.i64(written.bytes).varint(quint64(written.pages)); }

Written readWritten(PayloadReader& in) {
  Written written;
  written.bytes = in.i64();
  written.pages = qint64(in.varintAtMost(quint64(kMostLeaves) * 64));
  if (written.bytes < 0) throw ProtocolError("a write of no size");
  return written;
}

void writeRefused(PayloadWriter& out, const Refused& refused) {
  // A negative error goes as 0, and the text is cut to its first 4096 bytes.
  out.u8(quint8(refused.refusal)).varint(quint64(std::max(0, refused.systemError))).bytes(refused.text.left(4096));
}

Refused readRefused(PayloadReader& in) {
  Refused refused;
  const quint8 kind = in.u8();
  if (kind > quint8(Refusal::tooBig)) throw ProtocolError("a refusal of no known kind");
  refused.refusal = Refusal(kind);
  refused.systemError = int(in.varintAtMost(4095));
  refused.text = in.bytes().toByteArray();
  return refused;
}

}  // namespace core::reader::pdf_edit_wire
