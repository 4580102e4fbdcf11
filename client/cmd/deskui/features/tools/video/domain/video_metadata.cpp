/*
 * Gathers the facts of a video from its name, the disk and the gateway, and formats them as labels
 * that are absent when their fact is. The load reads the disk size first, then awaits the gateway,
 * and hands both to the same merge that callers with a ready answer use.
 */
#include "features/tools/video/domain/video_metadata.h"

#include "features/tools/video/domain/video_gateway.h"

#include <QFileInfo>

namespace features::video_tools {

QString videoFormatOf(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // This covers both no point (-1) and a leading point (0), so ".mp4" has no format.
  if (dot <= 0) return {};
  return name.sliced(dot + 1).toUpper();
}

std::optional<QString> VideoMetadata::durationLabel() const {
  if (!duration) return std::nullopt;
  return formatDuration(*duration);
}

std::optional<QString> VideoMetadata::fileSizeLabel() const {
  if (!fileSize) return std::nullopt;
  return formatFileSize(*fileSize);
}

std::optional<QString> VideoMetadata::fpsLabel() const {
  if (!frameRate) return std::nullopt;
  return QString::number(*frameRate, 'f', 1) + QStringLiteral(" fps");
}

std::optional<QString> VideoMetadata::resolutionLabel() const {
  if (!width || !height) return std::nullopt;
  return QString::number(*width) + QChar(0x00D7) + QString::number(*height);
}

VideoMetadata VideoMetadata::fromInfo(const QString& path, std::optional<std::int64_t> diskSize,
                                      const VideoInfoOutcome& answer) {
  VideoMetadata meta;
  meta.format = videoFormatOf(path);
  meta.fileSize = diskSize;
  // Without a successful answer the result holds just the format and the disk size.
  if (!answer.success || !answer.info) return meta;
  const auto& info = *answer.info;
  if (info.duration) {
    // Nanoseconds are cut to whole microseconds: 90 s and 500,000,000 ns give 90,500,000.
    meta.duration = VideoDuration(info.duration->seconds * 1'000'000 + info.duration->nanos / 1000);
  }
  if (info.fileSize) meta.fileSize = info.fileSize;
  if (info.video) {
    meta.width = info.video->width;
    meta.height = info.video->height;
    if (info.video->fps) meta.frameRate = static_cast<double>(*info.video->fps);
    if (info.video->codec) meta.codec = info.video->codec->toUpper();
  }
  return meta;
}

QCoro::Task<VideoMetadata> VideoMetadata::load(QString path, VideoToolsGateway& gateway) {
  std::optional<std::int64_t> diskSize;
  if (const QFileInfo file(path); file.exists() && file.isFile()) diskSize = file.size();
  VideoInfoOutcome answer;
  try {
    answer = co_await gateway.getVideoInfo(path);
  } catch (...) {
    // An answer reset to its defaults has success false, so a throwing gateway ends like a refused
    // request.
    answer = {};
  }
  co_return fromInfo(path, diskSize, answer);
}

}  // namespace features::video_tools
