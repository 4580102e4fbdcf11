#pragma once

// The node agent's video work. So far only the plain transcode that the single-file tool page
// falls back on; the answer comes back as it arrived, transport failures are logged and thrown on
// as GrpcStatusError.

#include "core/services/base_grpc_service.h"
#include "vantrel/facade/video/video_transcode.pb.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

namespace features::video_tools {

class VideoGrpcService final : public core::services::BaseGrpcService {
 public:
  explicit VideoGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static VideoGrpcService& instance();

  // Each bit rate is sent only when given.
  QCoro::Task<vantrel::facade::video::TranscodeResponse> transcode(QString inputPath, QString outputPath,
                                                                   std::optional<int> videoBitrateKbps = std::nullopt,
                                                                   std::optional<int> audioBitrateKbps = std::nullopt);

  static constexpr std::chrono::seconds kTranscodeDeadline{600};
};

}  // namespace features::video_tools
