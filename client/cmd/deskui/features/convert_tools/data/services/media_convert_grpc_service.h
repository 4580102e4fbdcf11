#pragma once

// The node agent's audio and video conversions (container changes, GIF to video, video to GIF),
// the operations the video gateway offers beside its own video work. Same call shape as every
// conversion wrapper (convert_grpc_call.h).

#include "features/convert_tools/data/services/convert_grpc_call.h"
#include "vantrel/facade/convert/convert_media.pb.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace features::convert_tools {

struct AudioConvertParams final {
  QString inputPath;
  QString outputPath;
  QString targetFormat;
  QString audioCodec;
  bool stripMetadata = false;
  std::optional<int> bitrateKbps;
  std::optional<int> sampleRateHz;
  std::optional<int> channels;
  bool normalizeVolume = false;
};

struct VideoConvertParams final {
  QString inputPath;
  QString outputPath;
  QString targetFormat;
  std::optional<int> bitrateKbps;
  std::optional<int> crf;
  bool copyStreams = false;
  bool stripMetadata = false;
};

struct VideoToGifParams final {
  QString inputPath;
  QString outputPath;
  int fps = 15;
  int width = 480;
  double durationSeconds = 5;
  int colors = 256;
  int loopCount = 0;
  bool optimizePalette = true;
  double startSeconds = 0;
};

class MediaConvertGrpcService final : public ConvertGrpcServiceBase {
 public:
  explicit MediaConvertGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static MediaConvertGrpcService& instance();

  // The optional values are sent only when given.
  QCoro::Task<vantrel::facade::convert::ConvertAudioResponse> convertAudio(AudioConvertParams params);
  // Codecs, preset and audio bit rate are never sent.
  QCoro::Task<vantrel::facade::convert::ConvertVideoResponse> convertVideo(VideoConvertParams params);
  QCoro::Task<vantrel::facade::convert::GIFToVideoResponse> gifToVideo(QString inputPath, QString outputPath,
                                                                      QString targetFormat);
  // The height is always 0.
  QCoro::Task<vantrel::facade::convert::VideoToGIFResponse> videoToGIF(VideoToGifParams params);
};

}  // namespace features::convert_tools
