#include "features/voice_production/presentation/providers/chapter_audio_player_provider.h"

#include "core/audio/audio_file_player.h"
#include "core/feedback/app_feedback.h"
#include "core/file/bookmark_service.h"
#include "core/i18n/i18n_providers.h"

#include <QDebug>
#include <QFileInfo>

namespace features::voice_production {

namespace {

class MediaChapterAudioPlayer final : public ChapterAudioPlayer {
 public:
  MediaChapterAudioPlayer() : player_(core::audio::makeAudioFilePlayer()) {
    player_->finished = [this] {
      if (finished) finished();
    };
    // A file the player cannot play is reported as finished as well; the module's reason is logged.
    player_->failed = [this](core::audio::AudioFailure failure, const QString&) {
      if (failure == core::audio::AudioFailure::unavailable && unavailable) unavailable();
    };
  }
  void play(const QString& path) override { player_->play(path); }
  void stop() override { player_->stop(); }

 private:
  std::unique_ptr<core::audio::AudioFilePlayer> player_;
};

}  // namespace

std::unique_ptr<ChapterAudioPlayer> makeMediaChapterAudioPlayer() { return std::make_unique<MediaChapterAudioPlayer>(); }

AudioFileAccess bookmarkAudioFileAccess() {
  return [](QString path) -> QCoro::Task<bool> {
    const bool granted = co_await core::file::MacosBookmarkService::instance().ensureAccess(path);
    co_return granted && QFileInfo(path).isFile();
  };
}

ChapterAudioState ChapterAudioNotifier::build() {
  player_ = ref().read(chapterAudioPlayerFactoryProvider)();
  player_->finished = [this] { onComplete(); };
  player_->unavailable = [this] { onUnavailable(); };
  ref().onDispose([this] {
    if (player_) {
      player_->finished = nullptr;
      player_->unavailable = nullptr;
      player_->stop();
    }
    player_.reset();
  });
  return {};
}

QCoro::Task<void> ChapterAudioNotifier::playChapter(QList<DialogueLine> lines) {
  // Keeps this notifier, which may go meanwhile, until the method ends.
  const auto kept = token();
  std::map<QString, QString> paths;
  QStringList playlist;
  for (const auto& line : lines) {
    if (!line.hasAudio()) continue;
    paths[line.id] = line.audioFilePath;
    playlist.append(line.id);
  }
  if (playlist.isEmpty()) co_return;
  paths_ = std::move(paths);
  auto next = state();
  next.playlist = playlist;
  next.isChapterMode = true;
  setState(next);
  co_await playAt(0);
}

QCoro::Task<void> ChapterAudioNotifier::playAt(int index) {
  auto alive = token();
  const int generation = ++generation_;
  const auto playlist = state().playlist;
  auto access = ref().read(audioFileAccessProvider);
  for (int i = index; i < playlist.size(); ++i) {
    const auto found = paths_.find(playlist.at(i));
    if (found == paths_.end() || found->second.isEmpty()) continue;
    const QString path = found->second;
    const bool granted = co_await access(path);
    if (!alive.isAlive() || generation != generation_) co_return;
    if (!granted) {
      // visible-text-ok: a debug print
    qDebug().noquote() << QStringLiteral("[AudioPlayer] 无法访问文件，跳过: ") + path;
      continue;
    }
    player_->play(path);
    auto next = state();
    next.playingLineId = playlist.at(i);
    next.isPlaying = true;
    setState(next);
    co_return;
  }
  player_->stop();
  auto done = state();
  done.isPlaying = false;
  done.isChapterMode = false;
  done.playingLineId.reset();
  setState(done);
}

void ChapterAudioNotifier::onComplete() {
  const auto current = state();
  if (current.isChapterMode && !current.playlist.isEmpty()) {
    const int position = current.playlist.indexOf(current.playingLineId.value_or(QString()));
    (void)playAt(position + 1);
    return;
  }
  auto next = current;
  next.isPlaying = false;
  next.playingLineId.reset();
  setState(next);
}

// Nothing more of the chapter is tried: each line would fail the same way.
void ChapterAudioNotifier::onUnavailable() {
  ++generation_;
  auto next = state();
  next.isPlaying = false;
  next.isChapterMode = false;
  next.playingLineId.reset();
  setState(next);
  auto* container = &ref().container();
  container->read(core::feedback::appFeedbackProvider.notifier())
      .error(core::i18n::tr(container, QStringLiteral("core.audio_unavailable"),
                            QStringLiteral("无法播放音频：音频播放模块缺失或无法加载。")));
}

QCoro::Task<void> ChapterAudioNotifier::playLine(QString lineId, QString audioFilePath) {
  auto alive = token();
  const auto current = state();
  const int generation = ++generation_;
  player_->stop();
  if (current.isPlaying && current.playingLineId == lineId) {
    auto next = current;
    next.isPlaying = false;
    next.isChapterMode = false;
    next.playingLineId.reset();
    setState(next);
    co_return;
  }
  const bool granted = co_await ref().read(audioFileAccessProvider)(audioFilePath);
  if (!alive.isAlive() || generation != generation_) co_return;
  if (!granted) {
    // visible-text-ok: a debug print
    qDebug().noquote() << QStringLiteral("[AudioPlayer] 无法访问文件，跳过播放: ") + audioFilePath;
    // The player was stopped above: the state says so rather than naming what played before.
    auto next = state();
    next.isPlaying = false;
    next.isChapterMode = false;
    next.playingLineId.reset();
    setState(next);
    co_return;
  }
  player_->play(audioFilePath);
  auto next = state();
  next.playingLineId = lineId;
  next.isPlaying = true;
  next.isChapterMode = false;
  next.playlist.clear();
  setState(next);
}

void ChapterAudioNotifier::stop() {
  ++generation_;
  player_->stop();
  auto next = state();
  next.isPlaying = false;
  next.isChapterMode = false;
  next.playingLineId.reset();
  setState(next);
}

}  // namespace features::voice_production

namespace features::voice_production {

const core::state::Provider<std::function<std::unique_ptr<ChapterAudioPlayer>()>> chapterAudioPlayerFactoryProvider(
    [](core::state::Ref&) -> std::function<std::unique_ptr<ChapterAudioPlayer>()> {
      return makeMediaChapterAudioPlayer;
    },
    {.name = "chapterAudioPlayerFactoryProvider"});

const core::state::Provider<AudioFileAccess> audioFileAccessProvider(
    [](core::state::Ref&) { return bookmarkAudioFileAccess(); }, {.name = "audioFileAccessProvider"});

const core::state::NotifierProvider<ChapterAudioNotifier> chapterAudioProvider({.name = "chapterAudioProvider",
                                                                                .autoDispose = true});

}  // namespace features::voice_production
