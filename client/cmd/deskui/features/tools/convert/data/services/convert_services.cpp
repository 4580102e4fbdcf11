/*
 * Resolves each dependency when it is asked for, so a member set later takes effect on the next
 * call, and the process-wide objects are touched only where a member is absent.
 */
#include "features/tools/convert/data/services/convert_services.h"

#include "core/connection/node_agent_connector.h"
#include "features/tools/convert/data/services/convert_advanced_grpc_service.h"
#include "features/tools/convert/data/services/media_convert_grpc_service.h"

namespace features::convert_tools {

ConvertAdvancedGrpcService& ConvertServices::advancedGateway() const {
  return advanced != nullptr ? *advanced : ConvertAdvancedGrpcService::instance();
}

MediaConvertGrpcService& ConvertServices::mediaGateway() const {
  return media != nullptr ? *media : MediaConvertGrpcService::instance();
}

// Without a given source each call makes a new one, which holds a plain pointer to the media
// gateway; that gateway must outlive it.
std::shared_ptr<VideoLengthSource> ConvertServices::lengthSource() const {
  return videoLength ? videoLength : std::make_shared<VideoInfoLengthSource>(mediaGateway());
}

bool ConvertServices::channelAvailable() const {
  return (connector != nullptr ? *connector : core::connection::NodeAgentConnector::instance()).hasChannel();
}

}  // namespace features::convert_tools
