#pragma once

// What the conversion pages reach the node agent through: the two conversion gateways, the video
// length and the connector whose channel decides "available". Each absent member is the
// process-wide one; tests hand in gateways over a connector of their own.

#include "features/convert_tools/domain/video_length_source.h"

#include <memory>

namespace core::connection {
class NodeAgentConnector;
}

namespace features::convert_tools {

class ConvertAdvancedGrpcService;
class MediaConvertGrpcService;

struct ConvertServices final {
  ConvertAdvancedGrpcService* advanced = nullptr;
  MediaConvertGrpcService* media = nullptr;
  std::shared_ptr<VideoLengthSource> videoLength;
  core::connection::NodeAgentConnector* connector = nullptr;

  [[nodiscard]] ConvertAdvancedGrpcService& advancedGateway() const;
  [[nodiscard]] MediaConvertGrpcService& mediaGateway() const;
  [[nodiscard]] VideoLengthSource& lengthSource() const;
  // The connector has made its channel (whether or not the node agent answers now).
  [[nodiscard]] bool channelAvailable() const;
};

// The length as the video gateway now on the main line can tell it: it has no information call
// yet, so every length is unknown and the pages use their default.
[[nodiscard]] std::shared_ptr<VideoLengthSource> videoGatewayLengthSource();

}  // namespace features::convert_tools
