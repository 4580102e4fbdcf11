/*
 * Holds the fixed choices and sums behind the batch pages: which files and formats a batch takes,
 * how one quality figure becomes encoder settings, and how sizes add up. The functions keep no
 * state between calls apart from constant tables built on first use.
 */
#include "features/tools/convert/domain/batch_convert_models.h"

#include "features/tools/convert/domain/convert_naming.h"

#include <algorithm>
#include <cmath>

namespace features::convert_tools {

bool BatchFile::isImage() const {
  static const QStringList images{"jpg", "jpeg", "png", "gif", "webp", "bmp", "heic", "heif", "tiff", "tif"};
  return images.contains(lowerExtension(name));
}

const BatchConvertConfig& batchConvertConfig(BatchConvertKind kind) {
  // The rows must stay in the enum's order, because the kind's number is used as the index below.
  static const BatchConvertConfig configs[] = {
      {BatchConvertKind::video, "convert_tools.batch.video_title", "批量视频转换", "convert_tools.batch.video_desc",
       "一次性转换多个视频", {"mp4", "avi", "mkv", "mov", "flv", "wmv"}, {"MP4", "AVI", "MKV", "MOV", "WEBM"}, "MP4"},
      {BatchConvertKind::audio, "convert_tools.batch.audio_title", "批量音频转换", "convert_tools.batch.audio_desc",
       "一次性转换多个音频文件", {"mp3", "wav", "aac", "flac", "ogg", "m4a"}, {"MP3", "WAV", "FLAC", "OGG", "OPUS"}, "MP3"},
      {BatchConvertKind::document, "convert_tools.batch.document_title", "批量文档转换",
       "convert_tools.batch.document_desc", "一次性转换多个文档", {"docx", "pdf", "md", "txt", "rtf"},
       {"PDF", "DOCX", "TXT"}, "PDF"},
  };
  return configs[static_cast<int>(kind)];
}

int qualityToCrf(int quality) {
  const int q = std::clamp(quality, 10, 100);
  // Higher quality gives a lower crf: 85 gives 14.45, rounded to 14. The ends 10 and 100 give 47
  // and 8, the same limits as the outer clamp.
  return std::clamp(static_cast<int>(std::round(51.0 - 0.43 * q)), 8, 47);
}

int qualityToVideoBitrate(int quality) {
  const int q = std::clamp(quality, 10, 100);
  // Lower bounds are inclusive and tested from the top: 75 gives 5000, 74 gives 3000.
  if (q >= 90) return 8000;
  if (q >= 75) return 5000;
  if (q >= 55) return 3000;
  if (q >= 35) return 1800;
  return 1000;
}

int qualityToAudioBitrate(int quality) {
  const int q = std::clamp(quality, 10, 100);
  if (q >= 90) return 320;
  if (q >= 75) return 256;
  if (q >= 55) return 192;
  if (q >= 35) return 128;
  return 96;
}

BatchTotals batchTotals(const QList<BatchFile>& files) {
  BatchTotals totals;
  for (const auto& file : files) {
    if (file.status == BatchFileStatus::completed) ++totals.completed;
    if (file.status == BatchFileStatus::failed) ++totals.failed;
    totals.inputTotal += file.size;
    // A file without a result counts at its input size, so it adds no apparent saving.
    totals.outputTotal += file.resultSize.value_or(file.size);
  }
  return totals;
}

std::optional<SizeChange> sizeChange(qint64 sourceSize, qint64 convertedSize) {
  if (sourceSize <= 0) return std::nullopt;
  const double ratio = static_cast<double>(convertedSize) / static_cast<double>(sourceSize);
  if (convertedSize < sourceSize) {
    // The sign follows the sizes, not the rounded number: 1000 to 999 bytes reads "-0%" and still
    // counts as smaller. Equal sizes read "+0%".
    return SizeChange{QStringLiteral("-%1%").arg(std::llround((1 - ratio) * 100)), true};
  }
  return SizeChange{QStringLiteral("+%1%").arg(std::llround((ratio - 1) * 100)), false};
}

}  // namespace features::convert_tools
