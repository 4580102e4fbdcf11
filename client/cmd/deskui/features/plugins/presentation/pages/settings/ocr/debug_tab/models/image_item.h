#pragma once

// One image collected on the OCR debug tab: its identity never changes; its status and outcome are
// changed in place by the batch state and by a recognition run, which share it. It holds the file's
// size, not its bytes: a run reads each file when it sends it, one at a time (a folder of large
// pictures held whole took App to gigabytes).

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "features/plugins/domain/image_ocr/ocr_records.h"

namespace features::plugin_manager {

enum class ImageItemStatus { pending, processing, completed, error };

struct ImageItem final {
  QString id;    // creation time in ms since the epoch, "_" and the position in its collection
  QString name;  // the file name without folders
  QString path;  // the full path; the key for duplicates
  std::int64_t size = 0;  // the file's bytes when it was added
  ImageItemStatus status = ImageItemStatus::pending;
  std::optional<ocr_debug::OcrResult> result;
  std::optional<QString> errorMessage;
  std::optional<std::int64_t> processingTimeMs;
};

using ImageItemPtr = std::shared_ptr<ImageItem>;

}  // namespace features::plugin_manager
