#include "features/voice_production/presentation/providers/chapter_audio_player_provider.h"

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"

#include <gtest/gtest.h>

namespace features::voice_production {
namespace {

// A player with no module behind it: every play is answered as unavailable on a later turn, once
// the module's load has failed.
class UnavailablePlayer final : public ChapterAudioPlayer {
 public:
  explicit UnavailablePlayer(QStringList* log) : log_(log) {}
  void play(const QString& path) override {
    log_->append(QStringLiteral("play ") + path);
    core::async::post([this] { unavailable(); });
  }
  void stop() override { log_->append(QStringLiteral("stop")); }

 private:
  QStringList* log_;
};

DialogueLine completedLine(const char* id, const char* path) {
  DialogueLine l;
  l.id = QString::fromLatin1(id);
  l.status = LineStatus::completed;
  l.audioFilePath = QString::fromLatin1(path);
  return l;
}

// Without the audio player module a chapter stops at its first line, instead of trying (and
// failing) every line after it, and the user is told why once.
TEST(ChapterPlayback, WithoutAPlayerTheChapterStopsAndSaysSo) {
  QStringList log;
  core::state::ProviderContainer container({
      chapterAudioPlayerFactoryProvider.overrideWithValue(std::function<std::unique_ptr<ChapterAudioPlayer>()>(
          [&log] { return std::make_unique<UnavailablePlayer>(&log); })),
      audioFileAccessProvider.overrideWithValue(AudioFileAccess([](QString) -> QCoro::Task<bool> { co_return true; })),
  });
  std::vector<core::feedback::AppFeedbackEvent> notices;
  auto feedback = container.listen(core::feedback::appFeedbackProvider,
                                   [&notices](const std::optional<core::feedback::AppFeedbackEvent>& e) {
                                     if (e) notices.push_back(*e);
                                   });
  auto audio = container.listen(chapterAudioProvider, [](const ChapterAudioState&) {});
  auto& notifier = container.read(chapterAudioProvider.notifier());

  core::async::blockingWait(notifier.playChapter({completedLine("1", "/a/1.wav"), completedLine("2", "/a/2.wav")}));
  core::async::drainEvents();

  const ChapterAudioState state = container.read(chapterAudioProvider);
  EXPECT_FALSE(state.isPlaying);
  EXPECT_FALSE(state.isChapterMode);
  EXPECT_FALSE(state.playingLineId);
  EXPECT_EQ(log, QStringList{QStringLiteral("play /a/1.wav")});
  ASSERT_EQ(notices.size(), 1U);
  EXPECT_EQ(notices.front().severity, core::feedback::AppFeedbackSeverity::error);
  EXPECT_FALSE(notices.front().message.isEmpty());
}

}  // namespace
}  // namespace features::voice_production
