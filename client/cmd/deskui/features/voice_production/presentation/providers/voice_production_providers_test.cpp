/*
 * Checks the list state and the chapter playback without a node agent or a sound device. The list
 * tests read the notifiers from a container whose gateway is an in-memory fake; the fake's
 * switches refuse, fail or hold single operations, so that loads and deletions can be interleaved
 * at will. The playback tests replace the player and the check whether a file can be opened, and
 * compare a log of the calls that reached the player. Tasks are run to their end with
 * blockingWait, or left pending and moved along with drainEvents.
 */
#include "core/async/frame.h"
#include "features/voice_production/presentation/providers/chapter_audio_player_provider.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "features/voice_production/testing/fake_voice_production_gateway.h"

#include <gtest/gtest.h>

#include <memory>

namespace features::voice_production {
namespace {

using testing::FakeVoiceProductionGateway;

// The id doubles as the name, so a test needs to tell projects apart by id alone.
VoiceProductionProject vpProject(const char* id) {
  VoiceProductionProject p;
  p.id = QString::fromLatin1(id);
  p.name = p.id;
  return p;
}

// Borrows the gateway: a test declares the gateway before the scope, so that the container is gone
// before the gateway it points to. The worker flag and the connection are fixed values, which
// keeps them from triggering further reads.
struct VpScope {
  explicit VpScope(FakeVoiceProductionGateway* gateway)
      : container({voiceProductionGatewayProvider.overrideWithValue(static_cast<VoiceProductionGateway*>(gateway)),
                   ttsWorkerRunningProvider.overrideWithValue(false),
                   core::connection::isConnectedProvider.overrideWithValue(true)}) {}
  core::state::ProviderContainer container;
};

// Goes through the three ends of a deletion on the same project: refused, failed, done. The list
// is loaded first because the later checks compare its size and total with the 2 read here.
TEST(VoiceProductionState, ARefusedDeletionKeepsTheProjectAndSaysSo) {
  FakeVoiceProductionGateway gateway;
  gateway.projects = {vpProject("a"), vpProject("b")};
  VpScope scope(&gateway);
  auto& list = scope.container.read(projectListProvider.notifier());
  core::async::blockingWait(list.load());
  ASSERT_EQ(list.state().projects.size(), 2);

  // The gateway call returns normally here but says no; nothing is thrown, so this is a different
  // path from the failure below.
  gateway.deleteAnswer = false;
  const auto refused = core::async::blockingWait(list.deleteProject(QStringLiteral("a")));
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(list.state().projects.size(), 2);
  EXPECT_EQ(list.state().total, 2);
  // The text handed to the caller and the one kept in the state must be the same, since a page may
  // show either.
  EXPECT_EQ(list.state().error, refused);

  // A count of 1 fails one call: the deletion after this one gets through without the entry being
  // taken out.
  gateway.failing[QStringLiteral("deleteProject")] = 1;
  EXPECT_TRUE(core::async::blockingWait(list.deleteProject(QStringLiteral("a"))).has_value());
  EXPECT_EQ(list.state().projects.size(), 2);
  // The exception itself is kept beside the text; without it a page could not tell an access
  // problem from another failure.
  EXPECT_TRUE(list.state().failure);

  gateway.deleteAnswer = true;
  EXPECT_FALSE(core::async::blockingWait(list.deleteProject(QStringLiteral("a"))).has_value());
  ASSERT_EQ(list.state().projects.size(), 1);
  EXPECT_EQ(list.state().projects[0].id, QStringLiteral("b"));
  // The total follows the list, from 2 to 1, without another load, and the error of the failed
  // attempt is gone.
  EXPECT_EQ(list.state().total, 1);
  EXPECT_FALSE(list.state().error);
}

// Covers the loads of both notifiers: what stays on show during and after a failed load, and which
// answer wins when two loads overlap.
TEST(VoiceProductionState, LoadsKeepTheirListClearTheErrorAndDropStaleAnswers) {
  FakeVoiceProductionGateway gateway;
  gateway.projects = {vpProject("a")};
  gateway.lines[QStringLiteral("c1")] = {DialogueLine{.id = QStringLiteral("l1")}};
  gateway.lines[QStringLiteral("c2")] = {DialogueLine{.id = QStringLiteral("l2")}};
  VpScope scope(&gateway);
  auto& list = scope.container.read(projectListProvider.notifier());
  core::async::blockingWait(list.load());
  gateway.failing[QStringLiteral("listProjects")] = 1;
  core::async::blockingWait(list.load());
  EXPECT_TRUE(list.state().error);
  // The project read by the first load is still listed after the second one failed.
  EXPECT_EQ(list.state().projects.size(), 1);

  // A load clears the error as soon as it starts.
  core::async::Completer<void> hold;
  // The state the hook needs is passed as arguments rather than captured: a coroutine copies its
  // parameters into its frame, while the captures of a lambda live in the lambda object.
  gateway.before = core::async::bindFrame(
      [](auto* hold, QString op) -> QCoro::Task<void> {
        if (op == QStringLiteral("listProjects") || op == QStringLiteral("getChapterLines")) co_await hold->future();
      },
      &hold);
  auto pending = list.load();
  // Lets the load run as far as the held gateway call, so that the state in the middle of a load
  // can be looked at.
  core::async::drainEvents();
  EXPECT_TRUE(list.state().isLoading);
  EXPECT_FALSE(list.state().error);
  hold.complete();
  core::async::blockingWait(pending);
  EXPECT_FALSE(list.state().isLoading);

  // The lines of a chapter opened before never replace those of the chapter opened after.
  auto& lines = scope.container.read(lineListProvider.notifier());
  // No chapter has been loaded yet, so there is none to read again and the gateway must not be
  // asked.
  core::async::blockingWait(lines.reload());
  EXPECT_EQ(gateway.count(QStringLiteral("getChapterLines")), 0);
  core::async::Completer<void> first;
  gateway.before = core::async::bindFrame(
      [](auto* first, auto* gateway, QString op) -> QCoro::Task<void> {
        // The call is already counted when the hook runs: the load of c1 sees 1 and waits, the
        // load of c2 sees 2 and passes.
        if (op == QStringLiteral("getChapterLines") && gateway->count(QStringLiteral("getChapterLines")) == 1) {
          co_await first->future();
        }
      },
      &first, &gateway);
  auto slow = lines.load(QStringLiteral("c1"));
  core::async::drainEvents();
  // The later load starts and ends while the answer for c1 is still held.
  core::async::blockingWait(lines.load(QStringLiteral("c2")));
  first.complete();
  // Waits until the late answer has been dealt with; checking earlier would pass even if that
  // answer replaced the lines afterwards.
  core::async::blockingWait(slow);
  ASSERT_EQ(lines.state().lines.size(), 1);
  EXPECT_EQ(lines.state().lines[0].id, QStringLiteral("l2"));
  EXPECT_EQ(lines.chapterId(), QStringLiteral("c2"));
}

// A player that plays nothing; finish() ends the current file as the real one would.
class FakeAudioPlayer final : public ChapterAudioPlayer {
 public:
  // The log belongs to the caller and must outlive the player.
  explicit FakeAudioPlayer(QStringList* log) : log_(log) {}
  void play(const QString& path) override { log_->append(QStringLiteral("play ") + path); }
  void stop() override { log_->append(QStringLiteral("stop")); }

 private:
  QStringList* log_;
};

// Holds what a playback test needs. The order of the members matters: log, refused and current
// come before the container, so they still exist while the container and the player made for it
// are taken down, and the subscription, declared last, goes first.
struct PlaybackScope {
  PlaybackScope()
      : container({chapterAudioPlayerFactoryProvider.overrideWithValue(
                       std::function<std::unique_ptr<ChapterAudioPlayer>()>([this] {
                         auto player = std::make_unique<FakeAudioPlayer>(&log);
                         // Noted before the return hands the player over; finish() needs it to
                         // report the end of a file.
                         current = player.get();
                         return player;
                       })),
                   audioFileAccessProvider.overrideWithValue(AudioFileAccess(core::async::bindFrame(
                       [](auto* self, QString path) -> QCoro::Task<bool> { co_return !self->refused.contains(path); },
                       this)))}),
        subscription(container.listen(chapterAudioProvider, [](const ChapterAudioState&) {})) {}
  // Gives the notifier for calls, while state() gives a copy of what it shows at that moment.
  ChapterAudioNotifier& audio() { return container.read(chapterAudioProvider.notifier()); }
  [[nodiscard]] ChapterAudioState state() { return container.read(chapterAudioProvider); }
  // Moving on to the next line involves an asynchronous check of its file, so the events are
  // drained before a test looks at the state.
  void finish() {
    current->finished();
    core::async::drainEvents();
  }
  QStringList log;
  // Paths that the access check answers false for; a test can change them between two calls, as
  // the check reads the list anew.
  QStringList refused;
  FakeAudioPlayer* current = nullptr;
  core::state::ProviderContainer container;
  core::state::ProviderSubscription subscription;
};

// The path is given apart from the status, so that a completed line without audio and a pending
// line with a path can both be made.
DialogueLine vpLine(const char* id, LineStatus status, const char* path) {
  DialogueLine l;
  l.id = QString::fromLatin1(id);
  l.status = status;
  l.audioFilePath = QString::fromLatin1(path);
  return l;
}

TEST(ChapterPlayback, PlaysTheCompletedLinesInOrderAndSkipsWhatCannotBeOpened) {
  PlaybackScope s;
  // Nothing playable: nothing changes.
  core::async::blockingWait(s.audio().playChapter({vpLine("p", LineStatus::pending, "/a/p.wav"),
                                                   vpLine("n", LineStatus::completed, "")}));
  // Neither line qualifies: the first has a path but is pending, the second is completed but has
  // no path. The state must still equal a fresh one.
  EXPECT_EQ(s.state(), ChapterAudioState{});

  s.refused = {QStringLiteral("/a/2.wav")};
  core::async::blockingWait(s.audio().playChapter({vpLine("1", LineStatus::completed, "/a/1.wav"),
                                                   vpLine("x", LineStatus::failed, "/a/x.wav"),
                                                   vpLine("2", LineStatus::completed, "/a/2.wav"),
                                                   vpLine("3", LineStatus::completed, "/a/3.wav")}));
  EXPECT_EQ(s.state().playingLineId, QStringLiteral("1"));
  EXPECT_TRUE(s.state().isChapterMode);
  EXPECT_EQ(s.state().playlist, (QStringList{"1", "2", "3"}));
  s.finish();
  EXPECT_EQ(s.state().playingLineId, QStringLiteral("3"));
  s.finish();
  EXPECT_FALSE(s.state().isPlaying);
  EXPECT_FALSE(s.state().isChapterMode);
  EXPECT_FALSE(s.state().playingLineId);
  // The end of the chapter clears the playing line and the chapter mode but keeps the playlist.
  EXPECT_EQ(s.state().playlist, (QStringList{"1", "2", "3"}));
  // The refused file never reached the player, and the stop comes once, after the last file.
  EXPECT_EQ(s.log, (QStringList{"play /a/1.wav", "play /a/3.wav", "stop"}));
}

TEST(ChapterPlayback, SingleLinesToggleAndEndAChapter) {
  PlaybackScope s;
  core::async::blockingWait(s.audio().playChapter({vpLine("1", LineStatus::completed, "/a/1.wav"),
                                                   vpLine("2", LineStatus::completed, "/a/2.wav")}));
  core::async::blockingWait(s.audio().playLine(QStringLiteral("2"), QStringLiteral("/a/2.wav")));
  EXPECT_EQ(s.state().playingLineId, QStringLiteral("2"));
  EXPECT_FALSE(s.state().isChapterMode);
  EXPECT_TRUE(s.state().playlist.isEmpty());
  // With the playlist empty there is nothing to go on to, so the end of this file is the end of
  // playback.
  s.finish();
  EXPECT_FALSE(s.state().isPlaying);
  EXPECT_FALSE(s.state().playingLineId);

  core::async::blockingWait(s.audio().playLine(QStringLiteral("1"), QStringLiteral("/a/1.wav")));
  // The same line asked for while it plays means stop.
  core::async::blockingWait(s.audio().playLine(QStringLiteral("1"), QStringLiteral("/a/1.wav")));
  EXPECT_FALSE(s.state().isPlaying);

  // A refused file leaves a stopped player described as stopped.
  core::async::blockingWait(s.audio().playLine(QStringLiteral("1"), QStringLiteral("/a/1.wav")));
  s.refused = {QStringLiteral("/a/2.wav")};
  core::async::blockingWait(s.audio().playLine(QStringLiteral("2"), QStringLiteral("/a/2.wav")));
  EXPECT_FALSE(s.state().isPlaying);
  EXPECT_FALSE(s.state().playingLineId);

  core::async::blockingWait(s.audio().playChapter({vpLine("1", LineStatus::completed, "/a/1.wav")}));
  s.audio().stop();
  EXPECT_FALSE(s.state().isChapterMode);
  EXPECT_FALSE(s.state().playingLineId);
}

}  // namespace
}  // namespace features::voice_production
