#pragma once

// The node agent's voice production services as the demo and the tests meet them: projects,
// chapters, lines and roles kept in memory for as long as the process runs. Text files are split
// into chapters and paragraphs; synthesis writes a short generated WAV tone per line under the
// data folder (so that playback works); export writes a CSV of the lines and copies the audio
// into free names of the chosen folder, never over a file.
//
// Scenario rules name it per method: {"live": "voice_production", "options": {...}}. Options:
//   "seed"   the state to start from, taken from the first request whose rule carries it:
//            {"projects": [<VoiceProject> + "chapters": [<Chapter> + "lines": [<DialogueLine> +
//            "audioSeconds": N]], "roles": [<RoleInfo>]]}. A line with audioSeconds gets a
//            generated file of that length and the completed status.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "generic_service.h"

namespace fake_node_agent {

// A mono 16-bit PCM WAV of a soft tone: seconds long, its pitch picked by `voice`.
[[nodiscard]] std::string voiceProductionTone(double seconds, int voice);

class LiveVoiceProduction final : public LiveMethods {
 public:
  static constexpr const char* kName = "voice_production";

  // Audio goes to <dataDir>/voice_production_audio (a temporary folder when dataDir is empty).
  explicit LiveVoiceProduction(std::filesystem::path dataDir);
  ~LiveVoiceProduction() override;

  grpc::Status unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                     std::string* reply) override;
  void stream(const std::string& path, const std::string& request, const nlohmann::json& options,
              std::shared_ptr<LiveStreamSink> sink) override;

  struct State;

 private:
  std::filesystem::path audioDir_;
  std::mutex mutex_;
  std::unique_ptr<State> state_;
  bool seeded_ = false;
};

}  // namespace fake_node_agent
