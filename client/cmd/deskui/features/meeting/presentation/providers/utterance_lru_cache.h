#pragma once

// The transcripts of the last 20 meetings seen in the session: what brings back a line that was
// still being recognised when the user looked at another meeting during a recording.

#include "features/meeting/domain/models/utterance_rows.h"

#include <QString>

#include <list>
#include <utility>

namespace features::meeting {

class UtteranceLruCache final {
 public:
  static constexpr std::size_t kCapacity = 20;

  // Marks the entry most recently used; an empty list when there is none.
  [[nodiscard]] UtteranceRows get(const QString& meetingId);
  void set(const QString& meetingId, UtteranceRows rows);
  [[nodiscard]] bool contains(const QString& meetingId) const;
  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  // At the end of the session that read them.
  void clear() { entries_.clear(); }
  void clearForTesting() { clear(); }

 private:
  // Least recently used first.
  std::list<std::pair<QString, UtteranceRows>> entries_;
};

// The one cache of the process.
[[nodiscard]] UtteranceLruCache& utteranceLruCache();

}  // namespace features::meeting
