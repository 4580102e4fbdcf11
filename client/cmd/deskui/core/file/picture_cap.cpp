#include "core/file/picture_cap.h"

#include <QImageReader>

#include <mutex>

namespace core::file {

void allowDecodingUpToPictureCap() {
  static std::mutex guard;
  constexpr int kMegabytes = static_cast<int>(kMaxPicturePixels * 8 / (1024 * 1024)) + 64;
  const std::lock_guard lock(guard);
  const int limit = QImageReader::allocationLimit();
  if (limit != 0 && limit < kMegabytes) {
    QImageReader::setAllocationLimit(kMegabytes);
  }
}

}  // namespace core::file
