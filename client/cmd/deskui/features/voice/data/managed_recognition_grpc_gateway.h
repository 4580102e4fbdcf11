#pragma once

#include "features/voice/domain/managed_recognition_controller.h"

namespace core::connection {
class NodeAgentConnector;
}

namespace features::voice {

// The media asset and managed recognition services over the given connection.
[[nodiscard]] std::shared_ptr<ManagedRecognitionGateway> makeManagedRecognitionGrpcGateway(
    core::connection::NodeAgentConnector& connector);

}  // namespace features::voice
