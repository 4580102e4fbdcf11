// The audio player module: Qt Multimedia's player behind its table, the only symbol App looks up
// in it.

#include "core/audio/audio_player_module_abi.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace core::audio {

namespace {

class MediaAudioFilePlayer final : public AudioFilePlayer {
 public:
  MediaAudioFilePlayer() {
    player_.setAudioOutput(&output_);
    QObject::connect(&player_, &QMediaPlayer::playbackStateChanged, &player_, [this](QMediaPlayer::PlaybackState state) {
      if (playingChanged) playingChanged(state == QMediaPlayer::PlayingState);
    });
    QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, &player_, [this](QMediaPlayer::MediaStatus status) {
      if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) notifyFinished();
    });
    QObject::connect(&player_, &QMediaPlayer::errorOccurred, &player_, [this](QMediaPlayer::Error error, const QString& text) {
      if (error == QMediaPlayer::NoError) return;
      if (failed) failed(AudioFailure::playback, text);
      notifyFinished();
    });
  }
  ~MediaAudioFilePlayer() override { QObject::disconnect(&player_, nullptr, nullptr, nullptr); }

  void play(const QString& path) override {
    stopping_ = false;
    player_.setSource(QUrl::fromLocalFile(path));
    player_.play();
  }
  void stop() override {
    stopping_ = true;
    player_.stop();
  }

 private:
  void notifyFinished() {
    if (!stopping_ && finished) finished();
  }

  // The output before the player: the player goes first and no longer plays into it.
  QAudioOutput output_;
  QMediaPlayer player_;
  bool stopping_ = false;
};

}  // namespace

}  // namespace core::audio

// Typed as the loader calls it: a call through another function type is undefined.
extern "C" __attribute__((visibility("default"))) const void* corvane_audio_player_module() {
  static const core::audio::AudioPlayerModuleTable table{
      .abiVersion = core::audio::kAudioPlayerModuleAbiVersion,
      .makePlayer = []() -> std::unique_ptr<core::audio::AudioFilePlayer> {
        return std::make_unique<core::audio::MediaAudioFilePlayer>();
      },
  };
  return &table;
}
