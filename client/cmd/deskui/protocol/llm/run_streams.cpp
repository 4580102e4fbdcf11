/*
 * Compares each message with the last sequence held and returns a verdict: RunEventSequence moves
 * its mark only on the next event, while RunSnapshotOrder stays broken after its first violation.
 */
#include "protocol/llm/run_streams.h"

namespace protocol::llm {

RunEventSequence::Step RunEventSequence::take(const llm_pb::RunEvent& event) {
  const auto sequence = event.sequence();
  if (sequence <= last_) {
    return Step::Duplicate;
  }
  if (sequence != last_ + 1) {
    return Step::Gap;
  }
  last_ = sequence;
  return Step::Next;
}

RunSnapshotOrder::Step RunSnapshotOrder::take(const llm_pb::RunSnapshotFrame& frame) {
  if (broken_) {
    return Step::Violation;
  }
  // A frame with neither header nor event leaves this false and so breaks the stream.
  bool ok = false;
  if (frame.has_header()) {
    ok = !haveHeader_ && frame.header().through_sequence() >= 0;
    haveHeader_ = true;
    through_ = frame.header().through_sequence();
  } else if (frame.has_event()) {
    const auto sequence = frame.event().sequence();
    ok = haveHeader_ && sequence == last_ + 1 && sequence <= through_;
    last_ = sequence;
  }
  broken_ = !ok;
  return ok ? Step::Accepted : Step::Violation;
}

bool RunSnapshotOrder::completeAtEnd() const { return !broken_ && haveHeader_ && last_ == through_; }

}  // namespace protocol::llm
