#pragma once

// The node agent's voice production services as the demo and the tests meet them: projects,
// chapters, lines and roles kept in memory for as long as the process runs. Text files are split
// into chapters and paragraphs; synthesis writes a short generated WAV tone per line into the
// project's output folder, under a free name (a project without one gets a folder under the data
// folder, and shows it as its output folder); export writes a CSV of the lines and copies the
// audio into free names of the chosen folder, never over a file.
//
// Scenario rules name it per method: {"live": "voice_production", "options": {...}}. Options:
//   "seed"   the state to start from, taken from the first request whose rule carries it:
//            {"projects": [<VoiceProject> + "chapters": [<Chapter> + "lines": [<DialogueLine> +
//            "audioSeconds": N]], "roles": [<RoleInfo>]]}. A line with audioSeconds gets a
//            generated file of that length and the completed status.
//   "synthesisLineMs"  on SynthesizeAll: with a timer queue, one line is synthesised every N ms
//            while the project reads as synthesising (its counters move as lines finish);
//            without it, or 0, every line is synthesised before the answer.

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "generic_service.h"
#include "timer_queue.h"

namespace fake_node_agent {

// A mono 16-bit PCM WAV of a soft tone: seconds long, its pitch picked by `voice`.
[[nodiscard]] std::string voiceProductionTone(double seconds, int voice);

class LiveVoiceProduction final : public LiveMethods {
 public:
  static constexpr const char* kName = "voice_production";

  // Projects without an output folder get one in <dataDir>/voice_production_audio (a temporary
  // folder when dataDir is empty). Without timers every synthesis finishes before its answer.
  explicit LiveVoiceProduction(std::filesystem::path dataDir, TimerQueue* timers = nullptr);
  ~LiveVoiceProduction() override;

  grpc::Status unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                     std::string* reply) override;
  void stream(const std::string& path, const std::string& request, const nlohmann::json& options,
              std::shared_ptr<LiveStreamSink> sink) override;

  struct State;

 private:
  void synthesisStep(const std::string& projectId, int run, std::vector<std::string> queue, size_t next,
                     std::chrono::milliseconds every);

  std::filesystem::path audioDir_;
  TimerQueue* timers_ = nullptr;
  std::mutex mutex_;
  std::unique_ptr<State> state_;
  bool seeded_ = false;
};

}  // namespace fake_node_agent
