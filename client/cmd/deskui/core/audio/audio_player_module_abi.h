#pragma once

// What App and the audio player module share. The module (libcorvane_audio_player.so beside App)
// holds the player over Qt Multimedia. Both are built from the same sources in one build: the
// table hands over C++ objects, and its version only keeps a module of another build out.

#include "core/audio/audio_file_player.h"

#include <memory>

namespace core::audio {

inline constexpr unsigned kAudioPlayerModuleAbiVersion = 1;
inline constexpr char kAudioPlayerModuleFileName[] = "libcorvane_audio_player.so";
inline constexpr char kAudioPlayerModuleEntryName[] = "corvane_audio_player_module";

struct AudioPlayerModuleTable {
  unsigned abiVersion = 0;
  // A Qt Multimedia player, made on the Qt thread.
  std::unique_ptr<AudioFilePlayer> (*makePlayer)() = nullptr;

  [[nodiscard]] bool complete() const { return makePlayer != nullptr; }
};

}  // namespace core::audio
