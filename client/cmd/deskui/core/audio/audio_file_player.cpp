/*
 * Stands in for the module's audio player until the module is loaded, then forwards play and stop
 * calls to it and passes its reports back. The first play() stores its path and starts load();
 * when that coroutine resumes, it makes the inner player, connects the callbacks and plays the
 * path if one is still pending.
 */
#include "core/audio/audio_file_player.h"

#include "core/async/lifetime.h"
#include "core/audio/audio_player_module_abi.h"
#include "core/modules/module_loader.h"

#include <QLoggingCategory>

#include <optional>

namespace core::audio {

namespace {

Q_LOGGING_CATEGORY(audioPlayerModuleLog, "corvane.audio_player.module")

core::modules::LazyModule<AudioPlayerModuleTable>& audioPlayerModule() {
  static core::modules::LazyModule<AudioPlayerModuleTable> module({.fileName = kAudioPlayerModuleFileName,
                                                                   .entryName = kAudioPlayerModuleEntryName,
                                                                   .title = "audio player module",
                                                                   .abiVersion = kAudioPlayerModuleAbiVersion});
  return module;
}

// Makes the module's player once the module is in, and hands every call and report through.
class LoadingAudioFilePlayer final : public AudioFilePlayer {
 public:
  void play(const QString& path) override {
    if (player_) {
      player_->play(path);
      return;
    }
    // Only the newest path waits: play(a) then play(b) during the load starts b alone.
    pending_ = path;
    if (!loading_) {
      loading_ = true;
      (void)load();
    }
  }

  void stop() override {
    // Clearing the path is what withdraws a play during the load; the load itself runs on and
    // leaves the player ready for the next play().
    pending_.reset();
    if (player_) {
      player_->stop();
    }
  }

 private:
  QCoro::Task<> load() {
    const auto alive = lifetime_.token();
    QString failure;
    const AudioPlayerModuleTable* table = nullptr;
    try {
      table = co_await audioPlayerModule().loadOffThread();
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
    }
    // The coroutine resumes even if this object was destroyed meanwhile, so no member may be
    // touched between the await and this check.
    if (!alive) {
      co_return;
    }
    // Cleared on failure too, so that a later play() tries the load again.
    loading_ = false;
    if (table == nullptr) {
      qCWarning(audioPlayerModuleLog).noquote() << failure;
      // A play withdrawn by stop() gets no failure report, only the log line above.
      const bool wanted = pending_.has_value();
      pending_.reset();
      if (wanted) {
        if (failed) failed(AudioFailure::unavailable, failure);
      }
      co_return;
    }
    player_ = table->makePlayer();
    // The owner's callback is looked up at each report, so one set or replaced after loading is
    // still the one called.
    player_->playingChanged = [this](bool playing) {
      if (playingChanged) playingChanged(playing);
    };
    player_->finished = [this] {
      if (finished) finished();
    };
    player_->failed = [this](AudioFailure failure, const QString& detail) {
      if (failed) failed(failure, detail);
    };
    if (pending_) {
      const QString path = *pending_;
      pending_.reset();
      player_->play(path);
    }
  }

  std::unique_ptr<AudioFilePlayer> player_;
  std::optional<QString> pending_;
  bool loading_ = false;
  core::async::Lifetime lifetime_;
};

}  // namespace

std::unique_ptr<AudioFilePlayer> makeAudioFilePlayer() { return std::make_unique<LoadingAudioFilePlayer>(); }

bool audioPlayerModuleLoaded() { return audioPlayerModule().isLoaded(); }

}  // namespace core::audio
