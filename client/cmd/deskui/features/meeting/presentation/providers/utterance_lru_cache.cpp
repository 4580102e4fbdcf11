/*
 * Holds meeting transcripts in one list ordered by use: reading or writing an entry moves it to
 * the back, and eviction takes from the front.
 */
#include "features/meeting/presentation/providers/utterance_lru_cache.h"

#include <algorithm>

namespace features::meeting {

UtteranceRows UtteranceLruCache::get(const QString& meetingId) {
  const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == meetingId; });
  if (it == entries_.end()) {
    return {};
  }
  // Relinks the node without copying its rows, so back() below is the entry just found.
  entries_.splice(entries_.end(), entries_, it);
  return entries_.back().second;
}

void UtteranceLruCache::set(const QString& meetingId, UtteranceRows rows) {
  // Dropping the old entry first keeps one per id and lets a replacement evict nothing.
  entries_.remove_if([&](const auto& e) { return e.first == meetingId; });
  entries_.emplace_back(meetingId, std::move(rows));
  while (entries_.size() > kCapacity) {
    entries_.pop_front();
  }
}

bool UtteranceLruCache::contains(const QString& meetingId) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == meetingId; });
}

UtteranceLruCache& utteranceLruCache() {
  static UtteranceLruCache cache;
  return cache;
}

}  // namespace features::meeting
