#pragma once

#include <cstdint>

#include "vantrel/facade/llm/runs.pb.h"

namespace protocol::llm {

namespace llm_pb = ::vantrel::facade::llm;

// Follows the sequence numbers of one run's events: a watch delivers the events after
// its afterSequence in increasing order without gaps.
class RunEventSequence final {
public:
  enum class Step { Next, Duplicate, Gap };

  explicit RunEventSequence(std::int64_t afterSequence = 0) : last_(afterSequence) {}

  // Next moves the mark; a duplicate (at or below the mark) and a gap leave it. After a
  // gap the caller replays from lastSequence().
  Step take(const llm_pb::RunEvent& event);
  [[nodiscard]] std::int64_t lastSequence() const { return last_; }

private:
  std::int64_t last_;
};

// Checks the frames of one GetRunSnapshot stream: the header first, then one event
// frame for each of the sequences 1 to the header's throughSequence, then the end.
class RunSnapshotOrder final {
public:
  enum class Step { Accepted, Violation };

  Step take(const llm_pb::RunSnapshotFrame& frame);
  // At the end of the stream: was everything that the header announced delivered?
  [[nodiscard]] bool completeAtEnd() const;
  [[nodiscard]] bool broken() const { return broken_; }

private:
  bool haveHeader_ = false;
  bool broken_ = false;
  std::int64_t through_ = 0;
  std::int64_t last_ = 0;
};

}  // namespace protocol::llm
