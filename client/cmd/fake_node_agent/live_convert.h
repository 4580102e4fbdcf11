#pragma once

// The node agent's conversion services as the demo and the tests meet them: every conversion
// writes a small valid file of the target type (images, audio and video in their containers, PDF,
// DOCX, text, SRT) and answers the path it wrote; audio and video are a second of a test tone and
// picture, encoded once per kind with GStreamer. An output path that already exists is refused, as
// the real node agent would refuse to replace a file.
//
// Scenario rules name it per method: {"live": "convert", "options": {...}}. Options:
//   "failWhen"  an input path containing this fails with the protocol's error

#include <string>

#include "generic_service.h"

namespace fake_node_agent {

class LiveConvert final : public LiveMethods {
 public:
  static constexpr const char* kName = "convert";

  grpc::Status unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                     std::string* reply) override;
  void stream(const std::string& path, const std::string& request, const nlohmann::json& options,
              std::shared_ptr<LiveStreamSink> sink) override;
};

// The bytes the fake writes for a target extension ("png", "wav", "mkv", "srt", ...): a small file
// of that kind, made by the fake itself; the input's bytes only for a kind it cannot make.
[[nodiscard]] std::string fakeConvertedBytes(const std::string& extension, const std::string& input);
// Whether the fake makes files of this kind itself (else it copies the input).
[[nodiscard]] bool fakeMakesKind(const std::string& extension);

}  // namespace fake_node_agent
