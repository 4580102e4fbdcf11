/*
 * Splits one process-wide bound between a decode's output, a reserve and the format library, and
 * reports a refusal when the library needs more than is left.
 */
#include "core/file/picture_memory.h"

#include <algorithm>
#include <atomic>

namespace core::file {

namespace {

std::atomic<qint64> boundInForce{kPictureMemoryBound};

qint64 reserveOf(qint64 bound) { return std::min(kPictureToolReserve, bound / 8); }

}  // namespace

qint64 pictureMemoryBound() { return boundInForce.load(std::memory_order_relaxed); }

qint64 pictureLibraryMemory(qint64 outputBytes) {
  const qint64 bound = pictureMemoryBound();
  // With a bound of 80 MiB and 30 MiB of output, the reserve is 10 and the library gets 40.
  return std::max<qint64>(0, bound - reserveOf(bound) - std::max<qint64>(0, outputBytes));
}

PictureMemoryNeed pictureMemoryNeed(qint64 outputBytes, qint64 libraryBytes) {
  if (libraryBytes <= pictureLibraryMemory(outputBytes)) return {};
  const qint64 bound = pictureMemoryBound();
  return {.needed = std::max<qint64>(0, outputBytes) + libraryBytes + reserveOf(bound), .bound = bound};
}

// Nested scopes must end in reverse order, as each puts back the value it found.
ScopedPictureMemoryBound::ScopedPictureMemoryBound(qint64 bound)
    : previous_(boundInForce.exchange(bound, std::memory_order_relaxed)) {}

ScopedPictureMemoryBound::~ScopedPictureMemoryBound() { boundInForce.store(previous_, std::memory_order_relaxed); }

}  // namespace core::file
