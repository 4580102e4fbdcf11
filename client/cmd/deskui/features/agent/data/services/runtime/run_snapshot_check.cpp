/*
 * Validates one run snapshot as its frames arrive, keeping only the announced end and the last
 * accepted sequence. Frames go to take() in arrival order; endViolation() is asked once the stream
 * closes, because a snapshot cut short breaks no rule that take() can see. Nothing resets the
 * state, so each snapshot needs its own object.
 */
#include "features/agent/data/services/runtime/run_snapshot_check.h"

namespace features::agent {

bool isTerminalRunEvent(const ::vantrel::facade::llm::RunEvent& event) {
  switch (event.type()) {
    case ::vantrel::facade::llm::RUN_EVENT_TYPE_RUN_COMPLETED:
    case ::vantrel::facade::llm::RUN_EVENT_TYPE_RUN_FAILED:
    case ::vantrel::facade::llm::RUN_EVENT_TYPE_RUN_CANCELLED:
    case ::vantrel::facade::llm::RUN_EVENT_TYPE_RUN_INTERRUPTED:
      return true;
    default:
      return false;
  }
}

RunSnapshotCheck::Step RunSnapshotCheck::take(const ::vantrel::facade::llm::RunSnapshotFrame& frame) {
  if (frame.has_header()) {
    if (headerSeen_) {
      violation_ = QStringLiteral("Run snapshot 包含重复 header");
      return Step::violation;
    }
    headerSeen_ = true;
    through_ = frame.header().through_sequence();
    return Step::header;
  }
  if (frame.has_event() && headerSeen_) {
    const auto sequence = frame.event().sequence();
    // With through 3 and 2 already replayed, 3 is accepted; 2 (a duplicate) and 4 (a gap) are
    // refused.
    if (sequence != replayed_ + 1 || sequence > through_) {
      violation_ = QStringLiteral("Run snapshot 序列不连续: expected=%1, actual=%2, through=%3")
                       .arg(replayed_ + 1)
                       .arg(sequence)
                       .arg(through_);
      return Step::violation;
    }
    replayed_ = sequence;
    // Sticky: an event after the outcome does not clear it.
    terminal_ = terminal_ || isTerminalRunEvent(frame.event());
    return Step::event;
  }
  // Reached by an event ahead of the header and by a frame that holds neither kind.
  violation_ = QStringLiteral("Run snapshot frame 顺序无效");
  return Step::violation;
}

std::optional<QString> RunSnapshotCheck::endViolation() const {
  // The header test matters because both counters start at 0: without it an empty stream would
  // pass as complete. A header that announces 0 is complete with no events.
  if (headerSeen_ && replayed_ == through_) {
    return std::nullopt;
  }
  return QStringLiteral("Run snapshot 不完整: replayed=%1, through=%2").arg(replayed_).arg(through_);
}

}  // namespace features::agent
