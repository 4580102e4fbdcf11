/*
 * Keeps a transcript as a table of shared, constant chunks plus the start position of each chunk.
 * Reads find the chunk by binary search in the starts; the sequence searches run on top of those
 * reads and rely on rows ordered by sequence. Changes build a new list that copies one chunk and
 * the table of pointers, and leave the old list as it was. Whenever chunk sizes change, the starts
 * and the total must be rebuilt before the list is read.
 */
#include "features/meeting/domain/models/utterance_rows.h"

#include <algorithm>
#include <stdexcept>

namespace features::meeting {

// Both tables exist even when empty, so the other methods can dereference them without a null
// check.
UtteranceRows::UtteranceRows()
    : chunks_(std::make_shared<const std::vector<ChunkPtr>>()), starts_(std::make_shared<const std::vector<int>>()) {}

// 150 items give chunks of 64, 64 and 22; no items give an empty table.
UtteranceRows::UtteranceRows(const std::vector<UtteranceItem>& items) {
  auto chunks = std::make_shared<std::vector<ChunkPtr>>();
  for (std::size_t i = 0; i < items.size(); i += kChunkSize) {
    const auto end = std::min(items.size(), i + kChunkSize);
    chunks->push_back(std::make_shared<const Chunk>(items.begin() + static_cast<std::ptrdiff_t>(i),
                                                    items.begin() + static_cast<std::ptrdiff_t>(end)));
  }
  chunks_ = std::move(chunks);
  reindex();
}

// Builds a fresh vector because copies of the list may share the old one. Chunk sizes 64, 64 and
// 22 give starts 0, 64 and 128 and a size of 150.
void UtteranceRows::reindex() {
  auto starts = std::make_shared<std::vector<int>>();
  starts->reserve(chunks_->size());
  int at = 0;
  for (const auto& chunk : *chunks_) {
    starts->push_back(at);
    at += static_cast<int>(chunk->size());
  }
  starts_ = std::move(starts);
  size_ = at;
}

UtteranceRows::Place UtteranceRows::place(int index) const {
  if (index < 0 || index >= size_) {
    throw std::out_of_range("utterance row out of range");
  }
  const auto& starts = *starts_;
  // Finds the first start beyond the index; the chunk before it holds the row. With starts 0, 64
  // and 128, index 70 stops at 128 and gives chunk 1, offset 6. The first start is 0, so there is
  // a chunk to step back to.
  const auto it = std::upper_bound(starts.begin(), starts.end(), index);
  const auto chunk = static_cast<std::size_t>(std::distance(starts.begin(), it) - 1);
  return {chunk, static_cast<std::size_t>(index - starts[chunk])};
}

const UtteranceItem& UtteranceRows::at(int index) const {
  const auto p = place(index);
  return (*(*chunks_)[p.chunk])[p.offset];
}

std::vector<UtteranceItem> UtteranceRows::toVector() const {
  std::vector<UtteranceItem> out;
  out.reserve(static_cast<std::size_t>(size_));
  for (const auto& chunk : *chunks_) {
    out.insert(out.end(), chunk->begin(), chunk->end());
  }
  return out;
}

// Correct only while sequences do not decrease along the list, which neither insertion nor
// replacement checks. With every sequence below the given one, the result is the size.
int UtteranceRows::lowerBound(qint32 sequence) const {
  int low = 0;
  int high = size_;
  while (low < high) {
    const int middle = (low + high) / 2;
    if (at(middle).sequence < sequence) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

int UtteranceRows::upperBound(qint32 sequence) const {
  int low = 0;
  int high = size_;
  while (low < high) {
    const int middle = (low + high) / 2;
    if (at(middle).sequence > sequence) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

// The position must exist, or place throws. Callers that rely on the sequence searches must pass
// an item that keeps the order.
UtteranceRows UtteranceRows::replaced(int index, UtteranceItem item) const {
  const auto p = place(index);
  auto chunk = std::make_shared<Chunk>(*(*chunks_)[p.chunk]);
  (*chunk)[p.offset] = std::move(item);
  auto chunks = std::make_shared<std::vector<ChunkPtr>>(*chunks_);
  (*chunks)[p.chunk] = std::move(chunk);
  UtteranceRows out = *this;
  out.chunks_ = std::move(chunks);
  return out;  // positions are unchanged
}

UtteranceRows UtteranceRows::inserted(int index, UtteranceItem item) const {
  // Unlike a read, an insert accepts the index equal to the size, which means append.
  if (index < 0 || index > size_) {
    throw std::out_of_range("utterance row out of range");
  }
  auto chunks = std::make_shared<std::vector<ChunkPtr>>(*chunks_);
  if (chunks->empty()) {
    chunks->push_back(std::make_shared<const Chunk>(Chunk{std::move(item)}));
  } else {
    // At the end the item joins the last chunk.
    std::size_t c = 0;
    std::size_t offset = 0;
    // place rejects the index equal to the size, so appending is worked out here.
    if (index == size_) {
      c = chunks->size() - 1;
      offset = (*chunks)[c]->size();
    } else {
      const auto p = place(index);
      c = p.chunk;
      offset = p.offset;
    }
    auto chunk = std::make_shared<Chunk>(*(*chunks)[c]);
    chunk->insert(chunk->begin() + static_cast<std::ptrdiff_t>(offset), std::move(item));
    // A chunk may grow to 128 rows. The 129th splits it into 64 and 65, which bounds the copying
    // of later changes. The tail is copied out before the resize discards those rows.
    if (chunk->size() > 2 * kChunkSize) {
      auto tail = std::make_shared<Chunk>(chunk->begin() + static_cast<std::ptrdiff_t>(kChunkSize), chunk->end());
      chunk->resize(kChunkSize);
      (*chunks)[c] = std::move(chunk);
      chunks->insert(chunks->begin() + static_cast<std::ptrdiff_t>(c + 1), std::move(tail));
    } else {
      (*chunks)[c] = std::move(chunk);
    }
  }
  // Later chunks have shifted, so the starts are computed anew instead of being taken from this
  // list.
  UtteranceRows out;
  out.chunks_ = std::move(chunks);
  out.reindex();
  return out;
}

}  // namespace features::meeting
