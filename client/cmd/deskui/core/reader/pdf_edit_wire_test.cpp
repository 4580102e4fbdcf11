/*
 * Checks that edit messages survive a write and a read, and that payloads breaking the readers'
 * rules raise ProtocolError. Valid values go through the write functions; the broken payloads are
 * put together field by field on a PayloadWriter, so their layout here must follow the readers'
 * field order.
 */
#include "core/reader/pdf_edit_wire.h"

#include <gtest/gtest.h>

#include <functional>

namespace core::reader::pdf_edit_wire {
namespace {

// Sends the tree through both halves of the pair, so a field order that differs between them shows
// up as a changed value or a throw.
JudgedPages judgedRoundTrip(const JudgedPages& sent) {
  PayloadWriter out;
  writeJudgedPages(out, sent);
  PayloadReader in(out.data());
  return readJudgedPages(in);
}

// App takes a page tree's judgement only as one tree can have it: every damaged leaf inside the
// tree, each once and in order, never more of them than leaves.
TEST(PdfEditWire, AJudgedTreeIsTakenOnlyAsATreeCanBe) {
  // Five leaves with positions 2 and 4 damaged leave three readable; 4 is also the last position
  // such a tree has.
  const JudgedPages good{.leaves = 5, .damaged = {{.position = 2, .damage = LeafDamage::unreadable},
                                                  {.position = 4, .damage = LeafDamage::loop}}};
  const JudgedPages back = judgedRoundTrip(good);
  EXPECT_EQ(back.leaves, 5);
  EXPECT_EQ(back.damaged, good.damaged);
  EXPECT_EQ(back.readable(), 3);
  // Each payload is the leaf count, the damaged count, then a position and a damage byte per
  // damaged leaf. The first names position 3 in a tree whose positions are 0-2; the last promises
  // one damaged leaf and ends.
  const struct {
    const char* what;
    std::function<void(PayloadWriter&)> write;
  } refused[] = {
      {"a leaf past the tree", [](PayloadWriter& out) { out.varint(3).varint(1).varint(3).u8(0); }},
      {"a leaf twice", [](PayloadWriter& out) { out.varint(3).varint(2).varint(1).u8(0).varint(1).u8(0); }},
      {"leaves out of order", [](PayloadWriter& out) { out.varint(3).varint(2).varint(2).u8(0).varint(1).u8(0); }},
      {"more damaged than leaves", [](PayloadWriter& out) { out.varint(1).varint(2).varint(0).u8(0).varint(1).u8(0); }},
      {"a damage of no kind", [](PayloadWriter& out) { out.varint(3).varint(1).varint(0).u8(9); }},
      {"more leaves than any tree", [](PayloadWriter& out) { out.varint(quint64(kMostLeaves) + 1).varint(0); }},
      {"cut short", [](PayloadWriter& out) { out.varint(3).varint(1); }},
  };
  for (const auto& c : refused) {
    PayloadWriter out;
    c.write(out);
    PayloadReader in(out.data());
    EXPECT_THROW((void)readJudgedPages(in), ProtocolError) << c.what;
  }
}

TEST(PdfEditWire, TakesTurnsAndRefusalsReadAsWritten) {
  PayloadWriter takes;
  writeTakes(takes, {{.position = 0, .quarterTurns = 1}, {.position = 7, .quarterTurns = 3}});
  PayloadReader takesIn(takes.data());
  const QList<PageTake> read = readTakes(takesIn);
  ASSERT_EQ(read.size(), 2);
  EXPECT_EQ(read[1].position, 7);
  EXPECT_EQ(read[1].quarterTurns, 3);
  PayloadWriter turned;
  // Built by hand because writeTakes would mask 4 turns to 0 and the reader's check would not be
  // reached.
  turned.varint(1).varint(0).u8(4);
  PayloadReader turnedIn(turned.data());
  EXPECT_THROW((void)readTakes(turnedIn), ProtocolError) << "four quarter turns";

  PayloadWriter refusal;
  writeRefused(refusal, {.refusal = Refusal::writeFailed, .systemError = 28, .text = "no space"});
  PayloadReader refusalIn(refusal.data());
  const Refused back = readRefused(refusalIn);
  EXPECT_EQ(back.refusal, Refusal::writeFailed);
  EXPECT_EQ(back.systemError, 28);
  PayloadWriter unknown;
  // The kind is read and refused first, so the fields after it play no part.
  unknown.u8(42).varint(0).bytes({});
  PayloadReader unknownIn(unknown.data());
  EXPECT_THROW((void)readRefused(unknownIn), ProtocolError);

  PayloadWriter source;
  // The keep byte is valid, which leaves the size as the sole reason to refuse.
  source.i64(-1).u8(1);
  PayloadReader sourceIn(source.data());
  EXPECT_THROW((void)readSourceAsk(sourceIn), ProtocolError) << "a source of negative size";
}

}  // namespace
}  // namespace core::reader::pdf_edit_wire
