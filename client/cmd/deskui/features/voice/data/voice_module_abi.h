#pragma once

// What App and the voice module share. The module (libcorvane_voice.so beside App) holds the
// GStreamer platform with webrtcbin, libnice and Opus, so that App's start loads none of them; App
// loads it on the first use of voice. Both are built from the same sources in one build: the table
// hands over C++ objects, and its version only keeps a module of another build out.

#include <chrono>

namespace features::voice {

class WebRtcPlatform;

inline constexpr unsigned kVoiceModuleAbiVersion = 1;
inline constexpr char kVoiceModuleFileName[] = "libcorvane_voice.so";
inline constexpr char kVoiceModuleEntryName[] = "corvane_voice_module";

struct VoiceModuleTable {
  unsigned abiVersion = 0;
  // The module's platform, for the whole process.
  WebRtcPlatform* (*platform)() = nullptr;
  // Waits (at most limit) for the pipelines being stopped; true when all have stopped.
  bool (*waitForPipelineTeardowns)(std::chrono::milliseconds limit) = nullptr;
};

}  // namespace features::voice
