#pragma once

// What the conversion pages reach the node agent through: the two conversion gateways, the video
// length and the connector whose channel decides "available". Each absent member is the
// process-wide one (the length: the information call of the media gateway in use); tests hand in
// gateways over a connector of their own.

#include "features/tools/convert/domain/video_length_source.h"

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
  [[nodiscard]] std::shared_ptr<VideoLengthSource> lengthSource() const;
  // The connector has made its channel (whether or not the node agent answers now).
  [[nodiscard]] bool channelAvailable() const;
};

}  // namespace features::convert_tools
