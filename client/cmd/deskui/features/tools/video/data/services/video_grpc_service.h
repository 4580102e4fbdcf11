#pragma once

// The node agent's video work: frames, information and transcoding of the video facade, and the
// audio, video and GIF conversions of the conversion facade. Each operation sends one unary call
// with a 600 s deadline on the connector's current channel and returns the answer as it came,
// whatever its `success`; a transport failure is logged (the base line, then the operation's own)
// and thrown on as GrpcStatusError. A missing channel throws the state error unlogged.
//
// The per-tool transcodes (compress, crop, speed, ...) fill one TranscodeRequest with only their
// tool's fields and fixed values; they log under their own tag.

#include "core/services/base_grpc_service.h"
#include "vantrel/facade/convert/convert_media.pb.h"
#include "vantrel/facade/video/video_frames.pb.h"
#include "vantrel/facade/video/video_info.pb.h"
#include "vantrel/facade/video/video_transcode.pb.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

namespace core::log {
class TaggedLogger;
}

namespace features::video_tools {

namespace videopb = vantrel::facade::video;
namespace convertpb = vantrel::facade::convert;

struct VideoConvertAudioOptions final {
  std::optional<int> bitrateKbps;
  std::optional<int> sampleRateHz;
  std::optional<int> channels;
  bool normalizeVolume = false;
};

struct VideoConvertVideoOptions final {
  std::optional<int> bitrateKbps;
  std::optional<int> crf;
  bool copyStreams = false;
  bool stripMetadata = false;
};

struct VideoToGifOptions final {
  double startSeconds = 0;
  int colors = 256;
  int loopCount = 0;
  bool optimizePalette = true;
};

class VideoGrpcService final : public core::services::BaseGrpcService {
 public:
  explicit VideoGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static VideoGrpcService& instance();

  static constexpr std::chrono::seconds kVideoDeadline{600};

  QCoro::Task<videopb::ExtractFramesResponse> extractFrames(QString inputFile, QString outputDir, QString format,
                                                            int fps);
  QCoro::Task<videopb::GenerateThumbnailResponse> generateThumbnail(QString inputFile, QString outputFile,
                                                                    double atSeconds, int width, int height);
  QCoro::Task<videopb::GetVideoInfoResponse> getVideoInfo(QString filePath);
  // Each bit rate only when given.
  QCoro::Task<videopb::TranscodeResponse> transcode(QString inputFile, QString outputFile,
                                                    std::optional<int> videoBitrateKbps = std::nullopt,
                                                    std::optional<int> audioBitrateKbps = std::nullopt);
  QCoro::Task<videopb::MergeVideosResponse> mergeVideos(QStringList inputFiles, QString outputFile);
  QCoro::Task<videopb::SplitVideoResponse> splitVideo(QString inputFile, QString outputDir, QString outputExt,
                                                      std::vector<videopb::SplitSegment> segments);
  QCoro::Task<videopb::ClipResponse> clip(QString inputFile, QString outputFile, double startSeconds,
                                          double durationSeconds);

  // normalizeVolume and stripMetadata always travel; the others only when present.
  QCoro::Task<convertpb::ConvertAudioResponse> convertAudio(QString inputFile, QString outputFile, QString targetFormat,
                                                            QString audioCodec, bool stripMetadata,
                                                            VideoConvertAudioOptions options = {});
  // copyStreams and stripMetadata always travel (false too); the codecs, preset and audio bit rate never.
  QCoro::Task<convertpb::ConvertVideoResponse> convertVideo(QString inputFile, QString outputFile, QString targetFormat,
                                                            VideoConvertVideoOptions options = {});
  QCoro::Task<convertpb::GIFToVideoResponse> gifToVideo(QString inputFile, QString outputFile, QString targetFormat);
  // Every field travels; the height is always 0 (kept in proportion by the node agent).
  QCoro::Task<convertpb::VideoToGIFResponse> videoToGIF(QString inputFile, QString outputFile, int fps, int width,
                                                        double durationSeconds, VideoToGifOptions options = {});

  // The per-tool transcodes (video_grpc_service_ops.cpp).
  QCoro::Task<videopb::TranscodeResponse> transcodeCompress(QString inputFile, QString outputFile);
  QCoro::Task<videopb::TranscodeResponse> transcodeResize(QString inputFile, QString outputFile,
                                                          std::optional<int> width = std::nullopt,
                                                          std::optional<int> height = std::nullopt,
                                                          std::optional<int> fps = std::nullopt);
  QCoro::Task<videopb::TranscodeResponse> transcodeColorAdjust(QString inputFile, QString outputFile,
                                                               double brightness, double contrast, double saturation);
  QCoro::Task<videopb::TranscodeResponse> transcodeCrop(QString inputFile, QString outputFile, int x, int y,
                                                        int width, int height);
  QCoro::Task<videopb::TranscodeResponse> transcodeVideoFilter(QString inputFile, QString outputFile,
                                                               videopb::VideoFilterParams::FilterType filterType);
  QCoro::Task<videopb::TranscodeResponse> transcodeRotateFlip(QString inputFile, QString outputFile, int angle,
                                                              bool flipHorizontal, bool flipVertical);
  QCoro::Task<videopb::TranscodeResponse> transcodeSpeed(QString inputFile, QString outputFile, double speed);
  QCoro::Task<videopb::TranscodeResponse> transcodeReverse(QString inputFile, QString outputFile);
  QCoro::Task<videopb::TranscodeResponse> transcodeDenoise(QString inputFile, QString outputFile);
  QCoro::Task<videopb::TranscodeResponse> transcodeAdjustVolume(QString inputFile, QString outputFile, double volume);
  QCoro::Task<videopb::TranscodeResponse> transcodeAddBGM(QString inputFile, QString outputFile, QString musicFile);
  QCoro::Task<videopb::TranscodeResponse> transcodeRemoveAudio(QString inputFile, QString outputFile);
  QCoro::Task<videopb::TranscodeResponse> transcodeReplaceAudio(QString inputFile, QString outputFile,
                                                                QString audioFile);
  QCoro::Task<videopb::TranscodeResponse> transcodeExtractAudio(QString inputFile, QString outputFile);
  QCoro::Task<videopb::TranscodeResponse> transcodeAddSubtitle(QString inputFile, QString outputFile, bool burnIn,
                                                               QString subtitleFile);
  QCoro::Task<videopb::TranscodeResponse> transcodeExtractSubtitle(QString inputFile, QString outputFile);
  QCoro::Task<videopb::TranscodeResponse> transcodePip(QString inputFile, QString outputFile, QString innerVideo,
                                                       int x, int y);
  QCoro::Task<videopb::TranscodeResponse> transcodeImageWatermark(QString inputFile, QString outputFile,
                                                                  QString imageFile, int x, int y);
  QCoro::Task<videopb::TranscodeResponse> transcodeTextWatermark(QString inputFile, QString outputFile, QString text,
                                                                 int x, int y, int fontSize);

 private:
  // Sends one call with the 600 s deadline; a failed status is mapped, logged under `log` with the
  // prefix and thrown on.
  template <class Request, class Response>
  QCoro::Task<Response> send(const char* path, Request request, const core::log::TaggedLogger& log,
                             QString prefix) const;
  QCoro::Task<videopb::TranscodeResponse> sendTranscode(videopb::TranscodeRequest request, QString prefix) const;
};

}  // namespace features::video_tools
