/*
 * Copies conversion parameters into protobuf requests and sends each as one call to the node
 * agent. The four operations differ only in their fields, method path and log prefix; sending and
 * failure handling sit in the inherited call template. Parameters are taken by value, so they stay
 * valid in the coroutine's frame until the answer is back.
 */
#include "features/convert_tools/data/services/media_convert_grpc_service.h"

#include "core/connection/node_agent_connector.h"

namespace features::convert_tools {

namespace mediapb = vantrel::facade::convert;

MediaConvertGrpcService::MediaConvertGrpcService(core::connection::NodeAgentConnector& connector)
    : ConvertGrpcServiceBase(QStringLiteral("VideoGrpcService"), QStringLiteral("VideoGrpcService"), connector) {}

MediaConvertGrpcService& MediaConvertGrpcService::instance() {
  // Made on first use over the process-wide connector and never deleted, so references to it hold
  // until the process ends.
  static auto* service = new MediaConvertGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

QCoro::Task<mediapb::ConvertAudioResponse> MediaConvertGrpcService::convertAudio(AudioConvertParams params) {
  mediapb::ConvertAudioRequest request;
  request.set_input_file(params.inputPath.toStdString());
  request.set_output_file(params.outputPath.toStdString());
  request.set_target_format(params.targetFormat.toStdString());
  request.set_audio_codec(params.audioCodec.toStdString());
  request.set_strip_metadata(params.stripMetadata);
  request.set_normalize_volume(params.normalizeVolume);
  // The test is for presence, not for a value other than zero: a given 0 still reaches the setter,
  // while an absent value leaves the field untouched.
  if (params.bitrateKbps) request.set_bitrate_kbps(*params.bitrateKbps);
  if (params.sampleRateHz) request.set_sample_rate_hz(*params.sampleRateHz);
  if (params.channels) request.set_channels(*params.channels);
  // The path must match the service and method names of the proto definition exactly, as gRPC
  // finds the method by this string. The request is moved because it is not needed again.
  co_return co_await call<mediapb::ConvertAudioRequest, mediapb::ConvertAudioResponse>(
      "/vantrel.facade.convert.ConvertAudioService/ConvertAudio", std::move(request), QStringLiteral("音频转换失败: "));
}

QCoro::Task<mediapb::ConvertVideoResponse> MediaConvertGrpcService::convertVideo(VideoConvertParams params) {
  mediapb::ConvertVideoRequest request;
  request.set_input_file(params.inputPath.toStdString());
  request.set_output_file(params.outputPath.toStdString());
  request.set_target_format(params.targetFormat.toStdString());
  request.set_copy_streams(params.copyStreams);
  request.set_strip_metadata(params.stripMetadata);
  // Bit rate and crf are independent here: both, one or neither may be sent, also together with
  // copyStreams, and no combination is checked before the call.
  if (params.bitrateKbps) request.set_bitrate_kbps(*params.bitrateKbps);
  if (params.crf) request.set_crf(*params.crf);
  co_return co_await call<mediapb::ConvertVideoRequest, mediapb::ConvertVideoResponse>(
      "/vantrel.facade.convert.ConvertVideoService/ConvertVideo", std::move(request), QStringLiteral("视频转换失败: "));
}

// Has no options beyond the paths and the format, hence plain arguments instead of a parameter
// struct.
QCoro::Task<mediapb::GIFToVideoResponse> MediaConvertGrpcService::gifToVideo(QString inputPath, QString outputPath,
                                                                            QString targetFormat) {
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
  // All values are sent each time, defaults included: 15 frames a second over 5 seconds from
  // second 0 ask for about 75 frames, 480 wide with up to 256 colours.
  request.set_fps(params.fps);
  request.set_width(params.width);
  request.set_height(0);
  request.set_start_seconds(params.startSeconds);
  request.set_duration_seconds(params.durationSeconds);
  request.set_colors(params.colors);
  request.set_loop_count(params.loopCount);
  request.set_optimize_palette(params.optimizePalette);
  co_return co_await call<mediapb::VideoToGIFRequest, mediapb::VideoToGIFResponse>(
      "/vantrel.facade.convert.ConvertVideoService/VideoToGIF", std::move(request), QStringLiteral("视频转GIF失败: "));
}

}  // namespace features::convert_tools
