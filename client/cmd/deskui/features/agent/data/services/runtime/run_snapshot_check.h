#pragma once

// The order rules of one run snapshot: a single header first, then the events 1 to its
// through-sequence without gaps, then the end.

#include "vantrel/facade/llm/runs.pb.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace features::agent {

// The run's outcome: completed, failed, cancelled or interrupted.
[[nodiscard]] bool isTerminalRunEvent(const ::vantrel::facade::llm::RunEvent& event);

class RunSnapshotCheck final {
 public:
  enum class Step { header, event, violation };

  // header and event frames are accepted in order; violation() then says what broke.
  Step take(const ::vantrel::facade::llm::RunSnapshotFrame& frame);
  // At the end of the stream: none when everything the header announced arrived.
  [[nodiscard]] std::optional<QString> endViolation() const;

  [[nodiscard]] const QString& violation() const { return violation_; }
  [[nodiscard]] std::int64_t throughSequence() const { return through_; }
  // The run's outcome was among the events replayed.
  [[nodiscard]] bool terminal() const { return terminal_; }

 private:
  bool headerSeen_ = false;
  std::int64_t through_ = 0;
  std::int64_t replayed_ = 0;
  bool terminal_ = false;
  QString violation_;
};

}  // namespace features::agent
