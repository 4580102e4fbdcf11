/*
 * Resolves each service to the one set in the struct or else to a shared default.
 */
#include "features/convert_tools/data/services/convert_services.h"

#include "core/connection/node_agent_connector.h"
#include "features/convert_tools/data/services/convert_advanced_grpc_service.h"
#include "features/convert_tools/data/services/media_convert_grpc_service.h"

namespace features::convert_tools {

namespace {

class UnknownVideoLength final : public VideoLengthSource {
 public:
  QCoro::Task<std::optional<double>> durationSeconds(QString) override { co_return std::nullopt; }
};

}  // namespace

// The pointer is not owned and must outlive its use; the process-wide gateway is created only if
// none was given.
ConvertAdvancedGrpcService& ConvertServices::advancedGateway() const {
  return advanced != nullptr ? *advanced : ConvertAdvancedGrpcService::instance();
}

MediaConvertGrpcService& ConvertServices::mediaGateway() const {
  return media != nullptr ? *media : MediaConvertGrpcService::instance();
}

VideoLengthSource& ConvertServices::lengthSource() const {
  // Static because a reference to it is returned; all ConvertServices without a source share it.
  static const auto fallback = videoGatewayLengthSource();
  return videoLength ? *videoLength : *fallback;
}

// Asks this struct's connector, not the gateways' own, so the members should be set to match.
bool ConvertServices::channelAvailable() const {
  return (connector != nullptr ? *connector : core::connection::NodeAgentConnector::instance()).hasChannel();
}

std::shared_ptr<VideoLengthSource> videoGatewayLengthSource() { return std::make_shared<UnknownVideoLength>(); }

}  // namespace features::convert_tools
