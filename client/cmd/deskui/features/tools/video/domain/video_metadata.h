#pragma once

// The facts of one video file that the pages show and compute with. Every fact but the format may
// be absent: the load turns every failure into missing facts and never throws.

#include "features/tools/video/domain/video_format_utils.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>

namespace features::video_tools {

class VideoToolsGateway;
struct VideoInfoOutcome;

struct VideoMetadata final {
  std::optional<VideoDuration> duration;
  std::optional<std::int64_t> fileSize;
  std::optional<int> width;
  std::optional<int> height;
  std::optional<double> frameRate;
  std::optional<QString> codec;  // upper case
  QString format;                // the name's extension without its point, upper case; "" without one

  [[nodiscard]] std::optional<QString> durationLabel() const;
  [[nodiscard]] std::optional<QString> fileSizeLabel() const;
  [[nodiscard]] std::optional<QString> fpsLabel() const;
  // "1920×1080"; absent unless both sides are known.
  [[nodiscard]] std::optional<QString> resolutionLabel() const;

  // The format, the length on disk, then the node agent's answer (its size wins over the disk's).
  static QCoro::Task<VideoMetadata> load(QString path, VideoToolsGateway& gateway);
  // The same facts from an answer already at hand (and the disk size read before it).
  [[nodiscard]] static VideoMetadata fromInfo(const QString& path, std::optional<std::int64_t> diskSize,
                                              const VideoInfoOutcome& answer);
};

// "MP4" for clip.mp4, "MKV" for movie.final.Mkv, "" for a name without a point or with its only
// point first.
[[nodiscard]] QString videoFormatOf(const QString& path);

}  // namespace features::video_tools
