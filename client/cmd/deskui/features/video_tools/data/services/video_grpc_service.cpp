#include "features/video_tools/data/services/video_grpc_service.h"

#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"

namespace features::video_tools {

namespace {

namespace videopb = vantrel::facade::video;

constexpr core::connection::UnaryMethod<videopb::TranscodeRequest, videopb::TranscodeResponse> kVideoTranscode{
    "/vantrel.facade.video.VideoTranscodeService/Transcode"};

const core::log::TaggedLogger& videoGrpcLog() {
  static const core::log::TaggedLogger logger(QStringLiteral("VideoGrpcService"));
  return logger;
}

}  // namespace

VideoGrpcService::VideoGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("VideoGrpcService"), connector) {}

VideoGrpcService& VideoGrpcService::instance() {
  static auto* service = new VideoGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

QCoro::Task<videopb::TranscodeResponse> VideoGrpcService::transcode(QString inputPath, QString outputPath,
                                                                    std::optional<int> videoBitrateKbps,
                                                                    std::optional<int> audioBitrateKbps) {
  videopb::TranscodeRequest request;
  request.set_input_file(inputPath.toStdString());
  request.set_output_file(outputPath.toStdString());
  if (videoBitrateKbps) request.set_video_bitrate_kbps(*videoBitrateKbps);
  if (audioBitrateKbps) request.set_audio_bitrate_kbps(*audioBitrateKbps);
  const auto stub = client();
  auto result = co_await stub.unary(
      kVideoTranscode, std::move(request),
      createCallOptions(std::chrono::duration_cast<std::chrono::milliseconds>(kTranscodeDeadline)));
  if (!result.ok()) {
    const auto failure = handleGrpcError(result.status);
    videoGrpcLog().e(QStringLiteral("视频转码失败: ") + failure.safeFallbackMessage());
    throw core::services::GrpcStatusError(result.status);
  }
  co_return std::move(result.response);
}

}  // namespace features::video_tools
