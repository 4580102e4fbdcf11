#pragma once

// The node agent's audio and video conversions (container changes, GIF to video, video to GIF),
// the operations the video gateway offers beside its own video work. Same call shape as every
// conversion wrapper (convert_grpc_call.h).

#include "features/tools/convert/data/services/convert_grpc_call.h"
#include "features/tools/convert/domain/media_convert_params.h"
#include "features/tools/convert/domain/video_length_source.h"
#include "vantrel/facade/convert/convert_media.pb.h"
#include "vantrel/facade/video/video_info.pb.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace features::convert_tools {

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
  // What the node agent reads of a video: the pages take its length from here.
  QCoro::Task<vantrel::facade::video::GetVideoInfoResponse> getVideoInfo(QString filePath);
};

// The length of a video as the node agent's information call tells it.
class VideoInfoLengthSource final : public VideoLengthSource {
 public:
  explicit VideoInfoLengthSource(MediaConvertGrpcService& gateway) : gateway_(&gateway) {}
  QCoro::Task<std::optional<double>> durationSeconds(QString path) override;

 private:
  MediaConvertGrpcService* gateway_;
};

}  // namespace features::convert_tools
