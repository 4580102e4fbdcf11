#pragma once

// Playback of a chapter's synthesised lines, one after another, and of single lines. The player
// and the file access check sit behind providers so that tests can stand in for them.

#include "core/state/state.h"
#include "features/voice_production/domain/models/voice_production_models.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace features::voice_production {

struct ChapterAudioState final {
  std::optional<QString> playingLineId;
  bool isPlaying = false;
  bool isChapterMode = false;
  QStringList playlist;
  bool operator==(const ChapterAudioState&) const = default;
};

// One audio player. finished runs when a file played to its end or could not be played;
// unavailable when there is no player to play it with.
class ChapterAudioPlayer {
 public:
  virtual ~ChapterAudioPlayer() = default;
  virtual void play(const QString& path) = 0;
  virtual void stop() = 0;
  std::function<void()> finished;
  std::function<void()> unavailable;
};

// Qt Multimedia's player, from the audio player module that its first play loads off the Qt thread.
[[nodiscard]] std::unique_ptr<ChapterAudioPlayer> makeMediaChapterAudioPlayer();

extern const core::state::Provider<std::function<std::unique_ptr<ChapterAudioPlayer>()>>
    chapterAudioPlayerFactoryProvider;

// Whether a file may be played in this run: the bookmark service's access, and the file exists.
using AudioFileAccess = std::function<QCoro::Task<bool>(QString path)>;
[[nodiscard]] AudioFileAccess bookmarkAudioFileAccess();
extern const core::state::Provider<AudioFileAccess> audioFileAccessProvider;

class ChapterAudioNotifier final : public core::state::Notifier<ChapterAudioState> {
 public:
  ChapterAudioState build() override;

  // The completed lines with audio, in order; none: nothing changes.
  QCoro::Task<void> playChapter(QList<DialogueLine> lines);
  // Stops the line when it is the one playing; otherwise plays only it (a chapter stops).
  QCoro::Task<void> playLine(QString lineId, QString audioFilePath);
  void stop();

 private:
  QCoro::Task<void> playAt(int index);
  void onComplete();
  void onUnavailable();

  std::unique_ptr<ChapterAudioPlayer> player_;
  std::map<QString, QString> paths_;
  // Bumped by every start and stop, so that a line whose access check was still running when the
  // user stopped (or started something else) never starts.
  int generation_ = 0;
};

// Disposed once no screen watches it; the player goes with it.
extern const core::state::NotifierProvider<ChapterAudioNotifier> chapterAudioProvider;

}  // namespace features::voice_production
