/*
 * Builds a protobuf request from Qt values for each operation and passes it to one coroutine
 * template, which sends it, logs a failure and throws. The operations themselves are plain
 * functions: they finish filling the request before returning, then hand back the template's task.
 * Optional settings are written only when present, so the receiver can tell an absent value from a
 * given one. The RPC is chosen by a path string, which has to agree with the request and response
 * types named beside it.
 */
#include "features/tools/video/data/services/video_grpc_service.h"

#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "protocol/common/wire.h"

namespace features::video_tools {

namespace {

using core::connection::UnaryMethod;

// Built on first use and kept until the program ends. That lifetime matters: send holds only a
// reference to the logger while its call is pending, which can take minutes.
const core::log::TaggedLogger& videoGrpcLog() {
  static const core::log::TaggedLogger logger(QStringLiteral("VideoGrpc"));
  return logger;
}

using protocol::common::toStd;

}  // namespace

VideoGrpcService::VideoGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("VideoGrpcService"), connector) {}

// Allocated once and deliberately not deleted, so no destructor runs at exit and plain pointers to
// it, such as the one in VideoGrpcGateway, stay valid. The first call also obtains the
// process-wide connector.
VideoGrpcService& VideoGrpcService::instance() {
  static auto* service = new VideoGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

// The request and prefix are held by value because the coroutine outlives the function that
// started it. The path and logger are not copied, so callers must pass a string literal and a
// logger that lasts for the whole call. The body is defined here, so other translation units
// cannot instantiate it and need a non-template member such as sendTranscode.
template <class Request, class Response>
QCoro::Task<Response> VideoGrpcService::send(const char* path, Request request, const core::log::TaggedLogger& log,
                                             QString prefix) const {
  // The stub is taken before anything is sent: a missing channel throws here, unlogged.
  const auto stub = client();
  // The deadline constant is in seconds and goes into the options as 600000 ms.
  auto result = co_await stub.unary(
      UnaryMethod<Request, Response>{path}, std::move(request),
      createCallOptions(std::chrono::duration_cast<std::chrono::milliseconds>(kVideoDeadline)));
  // Only the transport status is tested. An answer whose own success flag is false still counts as
  // delivered and is returned to the caller.
  if (!result.ok()) {
    const auto failure = handleGrpcError(result.status);
    // The log gets the mapped failure's fallback message behind the operation's prefix, not the
    // raw status text.
    log.e(prefix + failure.safeFallbackMessage());
    // The original status is thrown, not the mapped failure, so a caller can still inspect it and
    // map it in its own way.
    throw core::services::GrpcStatusError(result.status);
  }
  // The explicit move is needed because a member of a local is not moved implicitly; without it
  // the whole response would be copied.
  co_return std::move(result.response);
}

// Reaches the same RPC as transcode, but logs under a separate tag and lets the caller supply the
// failure prefix.
QCoro::Task<videopb::TranscodeResponse> VideoGrpcService::sendTranscode(videopb::TranscodeRequest request,
                                                                        QString prefix) const {
  static const core::log::TaggedLogger opsLog(QStringLiteral("VideoGrpcOps"));
  return send<videopb::TranscodeRequest, videopb::TranscodeResponse>(
      "/vantrel.facade.video.VideoTranscodeService/Transcode", std::move(request), opsLog, std::move(prefix));
}

// The strings are converted before this returns, and the task handed back is send's own, which
// owns the request. The operations below follow the same shape, so none of their parameters has to
// survive the wait.
QCoro::Task<videopb::ExtractFramesResponse> VideoGrpcService::extractFrames(QString inputFile, QString outputDir,
                                                                            QString format, int fps) {
  videopb::ExtractFramesRequest request;
  request.set_input_file(toStd(inputFile));
  request.set_output_dir(toStd(outputDir));
  request.set_format(toStd(format));
  request.set_fps(fps);
  // The compiler checks the two types against the request but not against the path, so all three
  // must be changed together.
  return send<videopb::ExtractFramesRequest, videopb::ExtractFramesResponse>(
      "/vantrel.facade.video.VideoFramesService/ExtractFrames", std::move(request), videoGrpcLog(),
      QStringLiteral("抽帧失败: "));
}

QCoro::Task<videopb::GenerateThumbnailResponse> VideoGrpcService::generateThumbnail(QString inputFile,
                                                                                    QString outputFile,
                                                                                    double atSeconds, int width,
                                                                                    int height) {
  videopb::GenerateThumbnailRequest request;
  request.set_input_file(toStd(inputFile));
  request.set_output_file(toStd(outputFile));
  // A position in seconds that may be fractional: 12.5 is sent as given, without rounding to a
  // whole second or a frame.
  request.set_at_seconds(atSeconds);
  // Both sizes are set without a test, unlike the optional bit rates in transcode.
  request.set_width(width);
  request.set_height(height);
  return send<videopb::GenerateThumbnailRequest, videopb::GenerateThumbnailResponse>(
      "/vantrel.facade.video.VideoFramesService/GenerateThumbnail", std::move(request), videoGrpcLog(),
      QStringLiteral("生成缩略图失败: "));
}

QCoro::Task<videopb::GetVideoInfoResponse> VideoGrpcService::getVideoInfo(QString filePath) {
  videopb::GetVideoInfoRequest request;
  request.set_file_path(toStd(filePath));
  // The answer is returned unread; VideoGrpcGateway::getVideoInfo sorts out which fields are
  // present.
  return send<videopb::GetVideoInfoRequest, videopb::GetVideoInfoResponse>(
      "/vantrel.facade.video.VideoInfoService/GetVideoInfo", std::move(request), videoGrpcLog(),
      QStringLiteral("获取视频信息失败: "));
}

QCoro::Task<videopb::TranscodeResponse> VideoGrpcService::transcode(QString inputFile, QString outputFile,
                                                                    std::optional<int> videoBitrateKbps,
                                                                    std::optional<int> audioBitrateKbps) {
  videopb::TranscodeRequest request;
  request.set_input_file(toStd(inputFile));
  request.set_output_file(toStd(outputFile));
  // Presence is tested, not value, so a rate of 0 is still sent. With 2500 for video and nothing
  // for audio, only the video field is set.
  if (videoBitrateKbps) request.set_video_bitrate_kbps(*videoBitrateKbps);
  if (audioBitrateKbps) request.set_audio_bitrate_kbps(*audioBitrateKbps);
  // Calls send directly and not through sendTranscode, so failures appear under this file's
  // general tag.
  return send<videopb::TranscodeRequest, videopb::TranscodeResponse>(
      "/vantrel.facade.video.VideoTranscodeService/Transcode", std::move(request), videoGrpcLog(),
      QStringLiteral("视频转码失败: "));
}

QCoro::Task<videopb::MergeVideosResponse> VideoGrpcService::mergeVideos(QStringList inputFiles, QString outputFile) {
  videopb::MergeVideosRequest request;
  // List order becomes request order, and duplicates are kept. An empty list produces a request
  // without inputs.
  for (const auto& file : inputFiles) request.add_input_files(toStd(file));
  request.set_output_file(toStd(outputFile));
  return send<videopb::MergeVideosRequest, videopb::MergeVideosResponse>(
      "/vantrel.facade.video.VideoTranscodeService/MergeVideos", std::move(request), videoGrpcLog(),
      QStringLiteral("合并视频失败: "));
}

QCoro::Task<videopb::SplitVideoResponse> VideoGrpcService::splitVideo(QString inputFile, QString outputDir,
                                                                      QString outputExt,
                                                                      std::vector<videopb::SplitSegment> segments) {
  videopb::SplitVideoRequest request;
  request.set_input_file(toStd(inputFile));
  request.set_output_dir(toStd(outputDir));
  request.set_output_ext(toStd(outputExt));
  // Each add_segments call appends an empty element that takes over the moved segment, so order
  // and count match the vector, which this function owns.
  for (auto& segment : segments) *request.add_segments() = std::move(segment);
  return send<videopb::SplitVideoRequest, videopb::SplitVideoResponse>(
      "/vantrel.facade.video.VideoTranscodeService/SplitVideo", std::move(request), videoGrpcLog(),
      QStringLiteral("分割视频失败: "));
}

// The second number is a length, not an end point: keeping 30 s to 45 s means a start of 30 and a
// duration of 15.
QCoro::Task<videopb::ClipResponse> VideoGrpcService::clip(QString inputFile, QString outputFile, double startSeconds,
                                                          double durationSeconds) {
  videopb::ClipRequest request;
  request.set_input_file(toStd(inputFile));
  request.set_output_file(toStd(outputFile));
  request.set_start_seconds(startSeconds);
  request.set_duration_seconds(durationSeconds);
  return send<videopb::ClipRequest, videopb::ClipResponse>("/vantrel.facade.video.VideoTranscodeService/Clip",
                                                           std::move(request), videoGrpcLog(),
                                                           QStringLiteral("视频裁剪失败: "));
}

// Here stripMetadata is an argument each caller must give, whereas convertVideo takes it from its
// options with false as the default.
QCoro::Task<convertpb::ConvertAudioResponse> VideoGrpcService::convertAudio(QString inputFile, QString outputFile,
                                                                            QString targetFormat, QString audioCodec,
                                                                            bool stripMetadata,
                                                                            VideoConvertAudioOptions options) {
  convertpb::ConvertAudioRequest request;
  request.set_input_file(toStd(inputFile));
  request.set_output_file(toStd(outputFile));
  request.set_target_format(toStd(targetFormat));
  request.set_audio_codec(toStd(audioCodec));
  request.set_normalize_volume(options.normalizeVolume);
  request.set_strip_metadata(stripMetadata);
  // Default options leave these three fields unset; giving only a bit rate of 192 sets that one
  // and leaves sample rate and channels absent.
  if (options.bitrateKbps) request.set_bitrate_kbps(*options.bitrateKbps);
  if (options.sampleRateHz) request.set_sample_rate_hz(*options.sampleRateHz);
  if (options.channels) request.set_channels(*options.channels);
  return send<convertpb::ConvertAudioRequest, convertpb::ConvertAudioResponse>(
      "/vantrel.facade.convert.ConvertAudioService/ConvertAudio", std::move(request), videoGrpcLog(),
      QStringLiteral("音频转换失败: "));
}

QCoro::Task<convertpb::ConvertVideoResponse> VideoGrpcService::convertVideo(QString inputFile, QString outputFile,
                                                                            QString targetFormat,
                                                                            VideoConvertVideoOptions options) {
  convertpb::ConvertVideoRequest request;
  request.set_input_file(toStd(inputFile));
  request.set_output_file(toStd(outputFile));
  // The format comes from its own argument and is not derived from the output file's extension, so
  // callers have to keep the two consistent.
  request.set_target_format(toStd(targetFormat));
  request.set_copy_streams(options.copyStreams);
  request.set_strip_metadata(options.stripMetadata);
  // The bit rate and crf are independent, and copyStreams suppresses neither: options with
  // copyStreams and a crf of 23 send both.
  if (options.bitrateKbps) request.set_bitrate_kbps(*options.bitrateKbps);
  if (options.crf) request.set_crf(*options.crf);
  return send<convertpb::ConvertVideoRequest, convertpb::ConvertVideoResponse>(
      "/vantrel.facade.convert.ConvertVideoService/ConvertVideo", std::move(request), videoGrpcLog(),
      QStringLiteral("视频转换失败: "));
}

QCoro::Task<convertpb::GIFToVideoResponse> VideoGrpcService::gifToVideo(QString inputFile, QString outputFile,
                                                                        QString targetFormat) {
  convertpb::GIFToVideoRequest request;
  request.set_input_file(toStd(inputFile));
  request.set_output_file(toStd(outputFile));
  request.set_target_format(toStd(targetFormat));
  return send<convertpb::GIFToVideoRequest, convertpb::GIFToVideoResponse>(
      "/vantrel.facade.convert.ConvertVideoService/GIFToVideo", std::move(request), videoGrpcLog(),
      QStringLiteral("GIF转视频失败: "));
}

// Uses the conversion facade, so the answer is a convertpb type, not a videopb one.
QCoro::Task<convertpb::VideoToGIFResponse> VideoGrpcService::videoToGIF(QString inputFile, QString outputFile,
                                                                        int fps, int width, double durationSeconds,
                                                                        VideoToGifOptions options) {
  convertpb::VideoToGIFRequest request;
  request.set_input_file(toStd(inputFile));
  request.set_output_file(toStd(outputFile));
  request.set_fps(fps);
  request.set_width(width);
  request.set_height(0);
  // The start comes from the options but the length is an argument: a start of 3 with a duration
  // of 2 covers 3 s to 5 s.
  request.set_start_seconds(options.startSeconds);
  request.set_duration_seconds(durationSeconds);
  request.set_colors(options.colors);
  request.set_loop_count(options.loopCount);
  request.set_optimize_palette(options.optimizePalette);
  return send<convertpb::VideoToGIFRequest, convertpb::VideoToGIFResponse>(
      "/vantrel.facade.convert.ConvertVideoService/VideoToGIF", std::move(request), videoGrpcLog(),
      QStringLiteral("视频转GIF失败: "));
}

}  // namespace features::video_tools
