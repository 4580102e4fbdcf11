#pragma once

// The video pages' gateway over VideoGrpcService, and the provider through which pages and other
// features reach it (tests put their own in its place).

#include "core/state/state.h"
#include "features/tools/video/domain/video_gateway.h"

#include <memory>

namespace features::video_tools {

class VideoGrpcService;

class VideoGrpcGateway final : public VideoToolsGateway {
 public:
  explicit VideoGrpcGateway(VideoGrpcService& service) : service_(&service) {}
  QCoro::Task<VideoJobOutcome> run(VideoJob job) override;
  QCoro::Task<VideoInfoOutcome> getVideoInfo(QString filePath) override;

 private:
  VideoGrpcService* service_;
};

// The gateway over the process-wide VideoGrpcService.
[[nodiscard]] std::shared_ptr<VideoToolsGateway> grpcVideoToolsGateway();

extern const core::state::Provider<std::shared_ptr<VideoToolsGateway>> videoToolsGatewayProvider;

}  // namespace features::video_tools
