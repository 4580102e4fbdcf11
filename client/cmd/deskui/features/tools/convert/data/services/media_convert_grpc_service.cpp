/*
 * Turns the pages' media parameters into protobuf requests and sends them through the base class's
 * shared call, which sets the deadline, logs and throws. Each operation fills its request, then
 * moves it into that call together with the method path and its log prefix. Paths and formats are
 * set even when empty, while other values are left out when they say nothing. The length source
 * sits on top of the information call and turns every failure into "not known", so its callers
 * need no error handling.
 */
#include "features/tools/convert/data/services/media_convert_grpc_service.h"

#include "core/connection/node_agent_connector.h"

namespace features::convert_tools {

namespace mediapb = vantrel::facade::convert;

namespace {

// The shared messages keep presence on every field; these pages send a plain field only when it
// differs from its default, so that a zero or false still reads as "not given" on the wire.
template <class Request, class Setter, class Value>
void setWhenGiven(Request& request, Setter setter, const Value& value) {
  // Value{} is 0 or false for the types used here: a loop count of 0 is skipped, 256 colours are
  // sent. An explicit zero therefore cannot be told from a value nobody set; a field that needs
  // that difference has to be an optional instead.
  if (value != Value{}) (request.*setter)(value);
}

}  // namespace

// The first name goes to the gRPC base, the second tags the log lines.
MediaConvertGrpcService::MediaConvertGrpcService(core::connection::NodeAgentConnector& connector)
    : ConvertGrpcServiceBase(QStringLiteral("VideoGrpcService"), QStringLiteral("VideoGrpcService"), connector) {}

MediaConvertGrpcService& MediaConvertGrpcService::instance() {
  // Made on first use and never deleted, so calls made late in the process's shutdown do not meet
  // a destroyed gateway.
  static auto* service = new MediaConvertGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

// The params are taken by value, so the coroutine owns them and the caller's copy may go away
// while the call is pending.
QCoro::Task<mediapb::ConvertAudioResponse> MediaConvertGrpcService::convertAudio(AudioConvertParams params) {
  mediapb::ConvertAudioRequest request;
  request.set_input_file(params.inputPath.toStdString());
  request.set_output_file(params.outputPath.toStdString());
  request.set_target_format(params.targetFormat.toStdString());
  // An empty codec is left out, so the field stays unset on the wire instead of being present and
  // empty.
  if (!params.audioCodec.isEmpty()) request.set_audio_codec(params.audioCodec.toStdString());
  setWhenGiven(request, &mediapb::ConvertAudioRequest::set_strip_metadata, params.stripMetadata);
  setWhenGiven(request, &mediapb::ConvertAudioRequest::set_normalize_volume, params.normalizeVolume);
  // These go by presence, not by value: an optional holding 0 is sent as 0, unlike the flags
  // above.
  if (params.bitrateKbps) request.set_bitrate_kbps(*params.bitrateKbps);
  if (params.sampleRateHz) request.set_sample_rate_hz(*params.sampleRateHz);
  if (params.channels) request.set_channels(*params.channels);
  co_return co_await call<mediapb::ConvertAudioRequest, mediapb::ConvertAudioResponse>(
      "/vantrel.facade.convert.ConvertAudioService/ConvertAudio", std::move(request), QStringLiteral("音频转换失败: "));
}

QCoro::Task<mediapb::ConvertVideoResponse> MediaConvertGrpcService::convertVideo(VideoConvertParams params) {
  mediapb::ConvertVideoRequest request;
  request.set_input_file(params.inputPath.toStdString());
  request.set_output_file(params.outputPath.toStdString());
  request.set_target_format(params.targetFormat.toStdString());
  // A flag reaches the wire only as true; false is expressed by its absence.
  setWhenGiven(request, &mediapb::ConvertVideoRequest::set_copy_streams, params.copyStreams);
  setWhenGiven(request, &mediapb::ConvertVideoRequest::set_strip_metadata, params.stripMetadata);
  // Bit rate and crf are independent here: if the caller gives both, both are sent.
  if (params.bitrateKbps) request.set_bitrate_kbps(*params.bitrateKbps);
  if (params.crf) request.set_crf(*params.crf);
  co_return co_await call<mediapb::ConvertVideoRequest, mediapb::ConvertVideoResponse>(
      "/vantrel.facade.convert.ConvertVideoService/ConvertVideo", std::move(request), QStringLiteral("视频转换失败: "));
}

QCoro::Task<mediapb::GIFToVideoResponse> MediaConvertGrpcService::gifToVideo(QString inputPath, QString outputPath,
                                                                            QString targetFormat) {
  // All three fields are required by the signature, so there is nothing to leave out.
  mediapb::GIFToVideoRequest request;
  request.set_input_file(inputPath.toStdString());
  request.set_output_file(outputPath.toStdString());
  request.set_target_format(targetFormat.toStdString());
  co_return co_await call<mediapb::GIFToVideoRequest, mediapb::GIFToVideoResponse>(
      "/vantrel.facade.convert.ConvertVideoService/GIFToVideo", std::move(request), QStringLiteral("GIF转视频失败: "));
}

QCoro::Task<mediapb::VideoToGIFResponse> MediaConvertGrpcService::videoToGIF(VideoToGifParams params) {
  mediapb::VideoToGIFRequest request;
  request.set_input_file(params.inputPath.toStdString());
  request.set_output_file(params.outputPath.toStdString());
  using Gif = mediapb::VideoToGIFRequest;
  // With 15 fps, width 480, start 0 and 5 seconds, the request carries fps, width and duration but
  // no start. Height has no line here, so it stays unset.
  setWhenGiven(request, &Gif::set_fps, params.fps);
  setWhenGiven(request, &Gif::set_width, params.width);
  setWhenGiven(request, &Gif::set_start_seconds, params.startSeconds);
  setWhenGiven(request, &Gif::set_duration_seconds, params.durationSeconds);
  setWhenGiven(request, &Gif::set_colors, params.colors);
  setWhenGiven(request, &Gif::set_loop_count, params.loopCount);
  setWhenGiven(request, &Gif::set_optimize_palette, params.optimizePalette);
  co_return co_await call<mediapb::VideoToGIFRequest, mediapb::VideoToGIFResponse>(
      "/vantrel.facade.convert.ConvertVideoService/VideoToGIF", std::move(request), QStringLiteral("视频转GIF失败: "));
}

// Uses the video service's path, not a conversion one, yet runs under the same 600 s deadline.
QCoro::Task<vantrel::facade::video::GetVideoInfoResponse> MediaConvertGrpcService::getVideoInfo(QString filePath) {
  vantrel::facade::video::GetVideoInfoRequest request;
  request.set_file_path(filePath.toStdString());
  co_return co_await call<vantrel::facade::video::GetVideoInfoRequest, vantrel::facade::video::GetVideoInfoResponse>(
      "/vantrel.facade.video.VideoInfoService/GetVideoInfo", std::move(request), QStringLiteral("获取视频信息失败: "));
}

// A transport failure has been logged by the time it is caught here; a missing channel has not.
QCoro::Task<std::optional<double>> VideoInfoLengthSource::durationSeconds(QString path) {
  try {
    const auto response = co_await gateway_->getVideoInfo(path);
    // Presence is checked at each level because an unset message reads as its defaults, which
    // would turn an unknown length into 0 seconds.
    if (!response.success() || !response.has_info() || !response.info().has_duration()) co_return std::nullopt;
    const auto& duration = response.info().duration();
    // Joins the whole and fractional parts: 12 seconds and 500000000 nanos give 12.5.
    co_return static_cast<double>(duration.seconds()) + duration.nanos() / 1e9;
  } catch (...) {
    // No channel, a transport failure: the length is not known.
  }
  co_return std::nullopt;
}

}  // namespace features::convert_tools
