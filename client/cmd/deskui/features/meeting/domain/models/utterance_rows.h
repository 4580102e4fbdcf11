#pragma once

// The transcript as the store publishes it: an immutable sequence of utterances in chunks that
// published lists share. A change copies the chunk it touches and the chunk table, never the
// whole transcript, so a live line costs the same in a long meeting as in a short one, and a view
// finds what changed by comparing chunks.

#include "features/meeting/domain/models/meeting_models.h"

#include <memory>
#include <vector>

namespace features::meeting {

class UtteranceRows final {
 public:
  using Chunk = std::vector<UtteranceItem>;
  using ChunkPtr = std::shared_ptr<const Chunk>;
  static constexpr std::size_t kChunkSize = 64;

  UtteranceRows();
  explicit UtteranceRows(const std::vector<UtteranceItem>& items);

  [[nodiscard]] int size() const { return size_; }
  [[nodiscard]] bool isEmpty() const { return size_ == 0; }
  [[nodiscard]] const UtteranceItem& at(int index) const;
  [[nodiscard]] std::vector<UtteranceItem> toVector() const;

  // The first position whose sequence is not below the given one.
  [[nodiscard]] int lowerBound(qint32 sequence) const;
  // The position after every item whose sequence is equal or smaller.
  [[nodiscard]] int upperBound(qint32 sequence) const;

  [[nodiscard]] UtteranceRows replaced(int index, UtteranceItem item) const;
  [[nodiscard]] UtteranceRows inserted(int index, UtteranceItem item) const;

  [[nodiscard]] const std::vector<ChunkPtr>& chunks() const { return *chunks_; }
  // The same publication: lists are compared by identity.
  bool operator==(const UtteranceRows& other) const { return chunks_ == other.chunks_; }

 private:
  struct Place {
    std::size_t chunk = 0;
    std::size_t offset = 0;
  };
  [[nodiscard]] Place place(int index) const;
  void reindex();

  std::shared_ptr<const std::vector<ChunkPtr>> chunks_;
  // Start position of each chunk.
  std::shared_ptr<const std::vector<int>> starts_;
  int size_ = 0;
};

}  // namespace features::meeting
