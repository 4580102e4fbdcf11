#pragma once

// The node agent's video work as the video pages (and other features that read video facts) see
// it, without protocol types: one job per tool, answered with its outcome. A job the node agent
// refuses is answered (success false, the public text of its error when it gave one); a transport
// failure or a missing channel is thrown.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace features::video_tools {

struct VideoJobOutcome final {
  bool success = false;
  QString outputFile;       // the answer's output path (empty when it names none)
  QStringList outputFiles;  // the parts of a split, the frames of an extraction
  std::optional<QString> errorMessage;  // public and safe to show
};

enum class VideoFilterKind { grayscale = 1, sepia = 2, negative = 3, vignette = 4 };

struct VideoSplitSegment final {
  double startSeconds = 0;
  double durationSeconds = 0;
  bool operator==(const VideoSplitSegment&) const = default;
};

namespace jobs {
struct Transcode final {
  QString inputFile, outputFile;
  std::optional<int> videoBitrateKbps, audioBitrateKbps;
};
struct Compress final { QString inputFile, outputFile; };
struct Resize final {
  QString inputFile, outputFile;
  std::optional<int> width, height, fps;
};
struct ColorAdjust final {
  QString inputFile, outputFile;
  double brightness = 0, contrast = 1, saturation = 1;
};
struct Crop final {
  QString inputFile, outputFile;
  int x = 0, y = 0, width = 0, height = 0;
};
struct Filter final {
  QString inputFile, outputFile;
  VideoFilterKind filter = VideoFilterKind::grayscale;
};
struct RotateFlip final {
  QString inputFile, outputFile;
  int angle = 0;
  bool flipHorizontal = false, flipVertical = false;
};
struct Speed final {
  QString inputFile, outputFile;
  double speed = 1;
};
struct Reverse final { QString inputFile, outputFile; };
struct Denoise final { QString inputFile, outputFile; };
struct AdjustVolume final {
  QString inputFile, outputFile;
  double volume = 1;
};
struct AddBgm final { QString inputFile, outputFile, musicFile; };
struct RemoveAudio final { QString inputFile, outputFile; };
struct ReplaceAudio final { QString inputFile, outputFile, audioFile; };
struct ExtractAudio final { QString inputFile, outputFile; };
struct AddSubtitle final {
  QString inputFile, outputFile, subtitleFile;
  bool burnIn = false;
};
struct ExtractSubtitle final { QString inputFile, outputFile; };
struct Pip final {
  QString inputFile, outputFile, innerVideo;
  int x = 0, y = 0;
};
struct ImageWatermark final {
  QString inputFile, outputFile, imageFile;
  int x = 0, y = 0;
};
struct TextWatermark final {
  QString inputFile, outputFile, text;
  int x = 0, y = 0, fontSize = 24;
};
struct Clip final {
  QString inputFile, outputFile;
  double startSeconds = 0, durationSeconds = 0;
};
struct Merge final {
  QStringList inputFiles;
  QString outputFile;
};
struct Split final {
  QString inputFile, outputDir, outputExt;
  std::vector<VideoSplitSegment> segments;
};
struct ExtractFrames final {
  QString inputFile, outputDir, format;
  int fps = 1;
};
struct Thumbnail final {
  QString inputFile, outputFile;
  double atSeconds = 0;
  int width = 0, height = 0;
};
struct VideoToGif final {
  QString inputFile, outputFile;
  int fps = 10, width = 480;
  double durationSeconds = 5;
};
}  // namespace jobs

using VideoJob = std::variant<jobs::Transcode, jobs::Compress, jobs::Resize, jobs::ColorAdjust, jobs::Crop,
                              jobs::Filter, jobs::RotateFlip, jobs::Speed, jobs::Reverse, jobs::Denoise,
                              jobs::AdjustVolume, jobs::AddBgm, jobs::RemoveAudio, jobs::ReplaceAudio,
                              jobs::ExtractAudio, jobs::AddSubtitle, jobs::ExtractSubtitle, jobs::Pip,
                              jobs::ImageWatermark, jobs::TextWatermark, jobs::Clip, jobs::Merge, jobs::Split,
                              jobs::ExtractFrames, jobs::Thumbnail, jobs::VideoToGif>;

// What the node agent read of a file; a value it did not send is absent.
struct VideoStreamFacts final {
  std::optional<QString> codec;
  std::optional<int> width, height;
  std::optional<float> fps;  // single precision, as the node agent sends it
  std::optional<std::int64_t> bitrate;  // bits per second
};
struct AudioStreamFacts final {
  std::optional<QString> codec;
  std::optional<int> channels, sampleRate;
  std::optional<std::int64_t> bitrate;
};
struct VideoDurationParts final {
  std::int64_t seconds = 0;
  std::int32_t nanos = 0;
};
struct VideoInfoFacts final {
  std::optional<QString> filePath;
  std::optional<VideoDurationParts> duration;
  std::optional<std::int64_t> fileSize;
  std::optional<VideoStreamFacts> video;  // absent: no video stream
  std::optional<AudioStreamFacts> audio;  // absent: no audio stream
};
struct VideoInfoOutcome final {
  bool success = false;
  std::optional<VideoInfoFacts> info;
  std::optional<QString> errorMessage;
};

class VideoToolsGateway {
 public:
  virtual ~VideoToolsGateway() = default;
  virtual QCoro::Task<VideoJobOutcome> run(VideoJob job) = 0;
  virtual QCoro::Task<VideoInfoOutcome> getVideoInfo(QString filePath) = 0;
};

}  // namespace features::video_tools
