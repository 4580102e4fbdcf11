#pragma once

// Playback of one local audio file at a time. Qt Multimedia lives in the audio player module
// (libcorvane_audio_player.so beside App), so that App's start maps none of it: the first play()
// loads the module off the Qt thread and starts once it is in, unless stop() came first. A module
// that cannot be had is reported through failed() as unavailable, never a crash.

#include <QString>

#include <functional>
#include <memory>

namespace core::audio {

enum class AudioFailure {
  playback,     // the player's own error (a file it cannot play)
  unavailable,  // the audio player module cannot be had
};

class AudioFilePlayer {
 public:
  virtual ~AudioFilePlayer() = default;
  AudioFilePlayer() = default;
  AudioFilePlayer(const AudioFilePlayer&) = delete;
  AudioFilePlayer& operator=(const AudioFilePlayer&) = delete;

  virtual void play(const QString& path) = 0;
  // Nothing is reported as finished after it, until the next play().
  virtual void stop() = 0;

  // Set by the owner; all run on the Qt thread.
  std::function<void(bool playing)> playingChanged;
  // The file played to its end, or the player could not play it.
  std::function<void()> finished;
  // A failure of the player or of its module; the detail is for the log (it may name paths).
  std::function<void(AudioFailure failure, const QString& detail)> failed;
};

// A player whose module comes in with its first play().
[[nodiscard]] std::unique_ptr<AudioFilePlayer> makeAudioFilePlayer();

// True once the module is loaded.
[[nodiscard]] bool audioPlayerModuleLoaded();

}  // namespace core::audio
