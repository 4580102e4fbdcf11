/*
 * Runs the system TTS providers against a scripted gateway and a container whose space, project,
 * thread and voice session are fixed by the test. Tests change the fake's state or push events
 * into its streams, let queued work run, then compare the provider's value and the calls the fake
 * recorded. Where polling or retry times matter, a fake clock replaces the real one, so the tests
 * count reads and watches per simulated second. The cases cover the playback watch, the state
 * poll, the enabled switch and model downloads.
 */
#include "features/voice/domain/system_tts.h"

#include "core/connection/connection_providers.h"
#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/paging/stream_ended.h"
#include "core/services/active_space_providers.h"
#include "core/services/state_error.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/voice/domain/current_project_provider.h"
#include "features/voice/domain/speech_test_fakes.h"
#include "features/voice/domain/voice_session_controller.h"
#include "features/voice/domain/voice_test_fakes.h"

#include <gtest/gtest.h>

namespace features::voice {
namespace {

using core::services::StateError;

// Records each configuration and watch target it is given and answers from the public state, which
// a test may change at any moment to play a node agent whose settings moved on.
class FakeSystemTTS final : public SystemTTSGateway {
 public:
  SystemTTSState state = [] {
    SystemTTSState s;
    s.available = true;
    s.configuration.enabled = true;
    s.models = {SystemTTSModel{QStringLiteral("voice-zh"), QStringLiteral("中文"), {}, 0, false}};
    return s;
  }();
  std::vector<SystemTTSConfiguration> configured;
  std::vector<SystemTTSPlaybackTarget> watched;
  // Null until the first watch, then replaced by each new one, so a test speaks on the newest
  // watch only.
  std::shared_ptr<core::async::BroadcastStream<SystemTTSPlaybackEvent>> events;
  std::shared_ptr<core::async::BroadcastStream<SystemTTSModelDownloadProgress>> download =
      std::make_shared<core::async::BroadcastStream<SystemTTSModelDownloadProgress>>(core::async::Delivery::Sync);

  QCoro::Task<SystemTTSState> inspect() override {
    ++inspects;
    // Copied before the wait, so a held read answers with the state from when it was asked,
    // however much changes meanwhile. That is how a stale answer is produced.
    auto s = state;
    if (const auto hold = holdInspect) {
      co_await hold->wait();
    }
    if (failInspect) throw StateError(QStringLiteral("unavailable"));
    co_return s;
  }
  int inspects = 0;
  bool failInspect = false;
  // Set: a read answers the state as it was asked, once the test completes it.
  std::shared_ptr<core::async::Completer<void>> holdInspect;
  QCoro::Task<SystemTTSState> configure(SystemTTSConfiguration c) override {
    // Recorded before any hold or refusal, so the list shows what was sent, not what was accepted.
    configured.push_back(c);
    if (!holdConfigure.empty()) {
      auto hold = holdConfigure.front();
      holdConfigure.erase(holdConfigure.begin());
      co_await hold->wait();
    }
    // Thrown before the state is touched: a refused configuration leaves the fake's stored one as
    // it was.
    if (failConfigure) throw StateError(QStringLiteral("refused"));
    state.configuration = c;
    auto s = state;
    co_return s;
  }
  // Held configurations answer in order once the test completes them.
  std::vector<std::shared_ptr<core::async::Completer<void>>> holdConfigure;
  bool failConfigure = false;
  QCoro::Task<SystemTTSState> control(SystemTTSControlAction) override {
    auto s = state;
    co_return s;
  }
  core::async::Stream<SystemTTSModelDownloadProgress> downloadModel(QString) override { return download->stream(); }
  core::async::Stream<SystemTTSPlaybackEvent> watchPlayback(const core::connection::StreamKey&, QString,
                                                            SystemTTSPlaybackTarget target) override {
    watched.push_back(target);
    // Delivery is synchronous, so a test can read the provider right after adding an event,
    // without settling first.
    events = std::make_shared<core::async::BroadcastStream<SystemTTSPlaybackEvent>>(core::async::Delivery::Sync);
    return events->stream();
  }
};

struct Fixture {
  Fixture()
      : container({systemTTSGatewayProvider.overrideWithValue(tts),
                   features::identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("space-1")),
                   voiceSessionGatewayProvider.overrideWithValue(std::make_shared<testing::FakeVoiceSessionGateway>()),
                   voiceAudioEndpointProvider.overrideWithValue(std::make_shared<testing::FakeAudioEndpoint>()),
                   voiceDeviceGatewayProvider.overrideWithValue(std::make_shared<testing::FakeVoiceDeviceGateway>())}) {
    container.read(features::voice::voiceCurrentProjectProvider.notifier())
        .setState(features::voice::CurrentProject{QStringLiteral("project-1"), QStringLiteral("thread-1")});
  }
  // Puts a ready voice session in place. A different generation makes a different playback target;
  // the same one gives the same target again, though the session state is set anew.
  void session(const char* generation) {
    auto state = testing::readySession(VoiceRealtimePurpose::voiceAssistant);
    state.snapshot->sessionGeneration = QString::fromLatin1(generation);
    state.snapshot->encoded = QByteArray("snapshot-") + generation;
    container.read(voiceSessionProvider.notifier()).setState(state);
    settle();
  }
  void settle() {
    // Several rounds, so that work queued while one round is drained runs in the next.
    for (int i = 0; i < 3; ++i) {
      core::async::drainEvents();
    }
  }
  core::state::AsyncValue<SystemTTSState> value() { return container.read(systemTTSProvider); }
  SystemTTSNotifier& notifier() { return container.read(systemTTSProvider.notifier()); }
  // Needs an open watch, so session() has to come first: the fake has no event stream before that.
  void event(quint64 sequence, SystemTTSPlaybackEvent::Payload payload) const {
    tts->events->add(SystemTTSPlaybackEvent{sequence, std::move(payload)});
  }

  // Declared before the container because members are initialised in this order and the
  // container's overrides take this pointer.
  std::shared_ptr<FakeSystemTTS> tts = std::make_shared<FakeSystemTTS>();
  core::state::ProviderContainer container;
};

// Turns an error into comparable text. A stream end tells whether values came before it, and an
// unexpected error type becomes "other", so it can't pass for no error.
QString errorOf(const core::state::AsyncValue<SystemTTSState>& value) {
  if (!value.hasError()) {
    return {};
  }
  if (const auto* ended = value.error()->as<core::paging::StreamEnded>()) {
    return ended->afterValues() ? QStringLiteral("ended") : QStringLiteral("ended empty");
  }
  const auto* e = value.error()->as<StateError>();
  return e != nullptr ? e->message() : QStringLiteral("other");
}

TEST(SystemTTS, ThePlaybackWatchFollowsTheTarget) {
  Fixture f;
  (void)f.value();
  f.settle();
  EXPECT_TRUE(f.tts->watched.empty());  // no ready voice session yet
  f.session("g1");
  ASSERT_EQ(f.tts->watched.size(), 1U);
  EXPECT_EQ(f.tts->watched[0], (SystemTTSPlaybackTarget{"space-1", "thread-1", "s1", "g1"}));
  f.session("g1");  // the same four fields
  EXPECT_EQ(f.tts->watched.size(), 1U);
  // A new generation alone changes the target, so a second watch opens and the events below go to
  // that one.
  f.session("g2");
  EXPECT_EQ(f.tts->watched.size(), 2U);

  // Every (re)start counts from 1.
  f.event(1, SystemTTSUtteranceTerminal{1, SystemTTSUtteranceStatus::completed, {}});
  // The boundary takes sequence 2 but no utterance number, so the next event has sequence 3 and
  // utterance 2.
  f.event(2, SystemTTSPlaybackBoundary{SystemTTSPlaybackBoundaryReason::superseded});
  f.event(3, SystemTTSUtteranceTerminal{2, SystemTTSUtteranceStatus::started, {}});
  EXPECT_FALSE(f.value().hasError());
}

// Whatever ended the playback watch (its end, a broken sequence), it waits: the node agent's return
// opens it again for the same target.
TEST(SystemTTS, AnEndedPlaybackWatchOpensAgainWhenTheNodeAgentReturns) {
  for (const bool broken : {false, true}) {
    Fixture f;
    (void)f.value();
    f.session("g1");
    ASSERT_EQ(f.tts->watched.size(), 1U);
    if (broken) {
      // A watch has to begin at sequence 1, so a first event numbered 2 puts the provider in error
      // while the stream itself is still open.
      f.event(2, SystemTTSUtteranceTerminal{1, SystemTTSUtteranceStatus::completed, {}});
    } else {
      f.tts->events->close();
    }
    f.settle();
    ASSERT_TRUE(f.value().hasError());
    // The target is still g1 here, so the second watch can only come from this change.
    f.container.read(core::connection::nodeAgentReturnsProvider.notifier()).setState(1);
    f.settle();
    EXPECT_EQ(f.tts->watched.size(), 2U) << broken;
  }
}

// Past its end, the last step of its row, the playback watch opens again every 30 s while the
// playback is shown; with nothing showing it, nothing is tried behind it.
TEST(SystemTTS, AnEndedPlaybackWatchIsTriedAgainEvery30SecondsWhileShown) {
  core::async::FakeClock clock;
  // Installed before the fixture, so timers started by the providers run on the fake clock, and
  // removed only after the fixture is gone.
  core::async::ScopedClockOverride use(clock);
  for (const bool shown : {true, false}) {
    Fixture f;
    core::state::ProviderSubscription page;
    // The subscription is what makes the playback count as shown. Without it the first watch still
    // opens on the plain read, but nothing retries it.
    if (shown) page = f.container.listen(systemTTSProvider, [](const core::state::AsyncValue<SystemTTSState>&) {});
    (void)f.value();
    f.session("g1");
    ASSERT_EQ(f.tts->watched.size(), 1U) << shown;
    // Shown, the count goes 2, 3, 4 over the three ends. Unshown, it stays at 1, and later passes
    // close the same stream again.
    for (std::size_t end = 1; end <= 3; ++end) {
      f.tts->events->close();
      f.settle();
      clock.advance(std::chrono::seconds(30));
      f.settle();
      EXPECT_EQ(f.tts->watched.size(), shown ? 1U + end : 1U) << shown << end;
    }
  }
}

// Each row plays its events into a fresh watch and names the error expected. Sequence and
// utterance are checked apart: the utterance gap row has the right sequence 1 but utterance 2
// where 1 is due, and gets the utterance message. An event without a payload fails as an event
// even with the right sequence.
TEST(SystemTTS, PlaybackEventRules) {
  struct Case {
    const char* name;
    std::vector<SystemTTSPlaybackEvent> events;
    QString error;
    bool ends = false;  // the node agent closes the watch after the events
  };
  using T = SystemTTSUtteranceTerminal;
  using B = SystemTTSPlaybackBoundary;
  const auto terminal = [](quint64 u) { return T{u, SystemTTSUtteranceStatus::completed, {}}; };
  for (const auto& c : {
           Case{"first sequence 2", {{2, terminal(1)}}, QStringLiteral("System TTS playback event is out of order")},
           Case{"identity only", {{1, {}}}, QStringLiteral("System TTS playback event is out of order")},
           Case{"utterance gap", {{1, terminal(2)}}, QStringLiteral("System TTS utterance terminal is out of order")},
           Case{"unspecified status", {{1, T{1, SystemTTSUtteranceStatus::unspecified, {}}}},
                QStringLiteral("System TTS utterance terminal is out of order")},
           Case{"boundary without a reason", {{1, B{}}}, QStringLiteral("System TTS boundary reason is unspecified")},
           Case{"ends at once", {}, QStringLiteral("ended empty"), true},
           Case{"ends after an utterance", {{1, terminal(1)}}, QStringLiteral("ended"), true},
       }) {
    Fixture f;
    (void)f.value();
    f.session("g1");
    for (const auto& e : c.events) {
      f.tts->events->add(e);
    }
    // Closing tells the last two rows apart: with no event before it the error is "ended empty",
    // after one good event it is "ended".
    if (c.ends) {
      f.tts->events->close();
    }
    EXPECT_EQ(errorOf(f.value()), c.error) << c.name;
  }
}

// A node agent slow to answer the poll: the ticks do not pile up reads, and a read asked before
// the user's switch does not put the old setting back when it answers after it.
TEST(SystemTTS, ThePollKeepsOneReadOutAndAnOlderReadLosesToTheSwitch) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock(clock);
  Fixture f;
  const auto page = f.container.listen(systemTTSProvider, [](const core::state::AsyncValue<SystemTTSState>&) {});
  (void)f.value();
  f.settle();
  ASSERT_TRUE(f.value().hasValue());
  const int first = f.tts->inspects;
  // Reads stay unanswered from here on, so ten ticks of the poll must add one read, not ten.
  f.tts->holdInspect = std::make_shared<core::async::Completer<void>>();
  for (int i = 0; i < 10; ++i) clock.advance(std::chrono::seconds(1));
  EXPECT_EQ(f.tts->inspects - first, 1);
  const auto held = f.tts->holdInspect;
  // Later reads answer at once again; the held one keeps its own completer and still carries
  // enabled = true from before the switch.
  f.tts->holdInspect.reset();
  core::async::blockingWait(f.notifier().setEnabled(false));
  EXPECT_FALSE(f.value().requireValue().configuration.enabled);
  held->complete();
  f.settle();
  EXPECT_FALSE(f.value().requireValue().configuration.enabled) << "the read from before the switch is dropped";
  clock.advance(std::chrono::seconds(1));
  f.settle();
  // The two reads are the held one and the one from this tick, so the switch itself asked for
  // none.
  EXPECT_EQ(f.tts->inspects - first, 2) << "the poll goes on once the read is answered";
  EXPECT_FALSE(f.value().requireValue().configuration.enabled);
}

// The state is polled every second while a page shows it, and not at all behind a hidden one; shown
// again, or with the node agent back, it is read at once. A node agent that fails the read is asked
// on the reconnect policy's waits (1 s doubling to 30 s), and every second again once it answers.
TEST(SystemTTS, ThePollAsksWhileItsPageShowsAndWaitsLongerAfterFailures) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock(clock);
  Fixture f;
  auto page = f.container.listen(systemTTSProvider, [](const core::state::AsyncValue<SystemTTSState>&) {});
  f.settle();
  ASSERT_TRUE(f.value().hasValue());
  // Moves one second at a time and settles after each, so an answer is taken in before the next
  // tick is due. Returns the reads made in that span.
  const auto readsOver = [&](std::chrono::seconds span) {
    const int from = f.tts->inspects;
    for (auto t = std::chrono::seconds(0); t < span; t += std::chrono::seconds(1)) {
      clock.advance(std::chrono::seconds(1));
      f.settle();
    }
    return f.tts->inspects - from;
  };
  EXPECT_EQ(readsOver(std::chrono::seconds(10)), 10) << "shown";
  page.close();
  f.settle();
  EXPECT_EQ(readsOver(std::chrono::seconds(60)), 0) << "hidden";
  int from = f.tts->inspects;
  page = f.container.listen(systemTTSProvider, [](const core::state::AsyncValue<SystemTTSState>&) {});
  f.settle();
  // Time stands still here; the zero step only lets a timer that is already due fire.
  clock.advance(std::chrono::milliseconds(0));
  f.settle();
  EXPECT_EQ(f.tts->inspects - from, 1) << "shown again, read at once";
  (void)readsOver(std::chrono::seconds(1));

  f.tts->failInspect = true;
  // Failed reads at 0, 1, 3, 7, 15, 31, 61 and 91 s of the next 120.
  EXPECT_EQ(readsOver(std::chrono::seconds(120)), 8) << "failing";
  from = f.tts->inspects;
  // The poll is in one of its 30 s waits now; the return has to cut it short although the read
  // will fail once more.
  f.container.read(core::connection::nodeAgentReturnsProvider.notifier()).setState(1);
  f.settle();
  clock.advance(std::chrono::milliseconds(0));
  f.settle();
  EXPECT_EQ(f.tts->inspects - from, 1) << "the node agent back, read at once";
  // The ten reads in ten seconds below also need the return to have restarted the waits at 1 s:
  // with a 30 s wait still running, most of them would be absent.
  f.tts->failInspect = false;
  (void)readsOver(std::chrono::seconds(1));
  EXPECT_EQ(readsOver(std::chrono::seconds(10)), 10) << "answering again";
}

// The node agent changed its voice since the first read: a switch sends the configuration last
// read with only enabled changed; a second switch while the first is written goes after it, built
// on it; a refused one throws and the stored configuration stays.
TEST(SystemTTS, ASwitchIsBuiltOnTheLastReadAndGoesAfterTheOneBeforeIt) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock(clock);
  Fixture f;
  const auto page = f.container.listen(systemTTSProvider, [](const core::state::AsyncValue<SystemTTSState>&) {});
  (void)f.value();
  f.settle();
  f.tts->state.configuration.voiceIdentifier = QStringLiteral("voice-2");
  f.tts->state.configuration.rate = 1.5;
  // One tick of the poll brings the changed voice and rate into the provider; the switch below has
  // to build on them.
  clock.advance(std::chrono::seconds(1));
  f.settle();
  const auto first = std::make_shared<core::async::Completer<void>>();
  // Only the first configuration is held. The second finds the list empty and answers as soon as
  // it is sent.
  f.tts->holdConfigure = {first};
  auto off = f.notifier().setEnabled(false);
  auto on = f.notifier().setEnabled(true);
  // The second switch has been asked for but must not reach the gateway while the first is
  // unanswered.
  ASSERT_EQ(f.tts->configured.size(), 1U);
  EXPECT_EQ(f.tts->configured[0], (SystemTTSConfiguration{false, QStringLiteral("voice-2"), 1.5, 0}));
  first->complete();
  core::async::blockingWait(off);
  core::async::blockingWait(on);
  ASSERT_EQ(f.tts->configured.size(), 2U);
  EXPECT_EQ(f.tts->configured[1], (SystemTTSConfiguration{true, QStringLiteral("voice-2"), 1.5, 0}));
  EXPECT_TRUE(f.value().requireValue().configuration.enabled);

  f.tts->failConfigure = true;
  auto refused = f.notifier().setEnabled(false);
  EXPECT_THROW(core::async::blockingWait(refused), StateError);
  // Checked in both places, the stored configuration and the state shown, since a refused switch
  // must not leave either one turned off.
  EXPECT_TRUE(f.container.read(systemTTSConfigurationProvider).stored->enabled);
  EXPECT_TRUE(f.value().requireValue().configuration.enabled);
}

TEST(SystemTTS, SwitchingAndDownloads) {
  Fixture f;
  // Set before the first read, so the provider knows the gateway as unavailable. The switch then
  // ends without an error and without a call.
  f.tts->state.available = false;
  (void)f.value();
  f.settle();
  auto off = f.notifier().setEnabled(false);
  core::async::blockingWait(off);
  EXPECT_TRUE(f.tts->configured.empty());  // unavailable: nothing is sent

  Fixture g;
  (void)g.value();
  g.settle();
  // A QCoro task runs at once up to its first suspension, so the download is already being
  // listened to when the message below is added.
  auto downloading = g.notifier().downloadModel(QStringLiteral("voice-zh"));
  g.tts->download->add({QStringLiteral("voice-zh"), SystemTTSModelDownloadStage::downloading, 1, 10, {}});
  EXPECT_TRUE(g.notifier().modelDownloading());
  // The second request is refused while the first runs on undisturbed, even for the same model.
  auto second = g.notifier().downloadModel(QStringLiteral("voice-zh"));
  EXPECT_THROW(core::async::blockingWait(second), StateError);
  g.notifier().clearModelDownloadProgress();  // nothing while a download runs
  EXPECT_TRUE(g.notifier().downloadProgress());
  g.tts->download->add({QStringLiteral("voice-zh"), SystemTTSModelDownloadStage::completed, 10, 10, {}});
  g.tts->download->close();
  core::async::blockingWait(downloading);
  ASSERT_TRUE(g.notifier().downloadProgress());  // a completed download stays visible
  // With the download over, the same call that did nothing above now removes the progress.
  g.notifier().clearModelDownloadProgress();
  EXPECT_FALSE(g.notifier().downloadProgress());
}

// An end without a completion (at once or midway) fails unless the state read again lists the model
// installed; the progress goes either way. After a completion a failed record changes nothing.
TEST(SystemTTS, ADownloadEndingWithoutCompletionFailsUnlessTheModelIsThere) {
  using St = SystemTTSModelDownloadStage;
  struct Case {
    const char* name;
    std::vector<SystemTTSModelDownloadProgress> messages;
    bool installedAfter;
    bool fails;
  };
  const SystemTTSModelDownloadProgress downloading{QStringLiteral("voice-zh"), St::downloading, 1, 10, {}};
  const SystemTTSModelDownloadProgress completed{QStringLiteral("voice-zh"), St::completed, 10, 10, {}};
  const SystemTTSModelDownloadProgress failed{QStringLiteral("voice-zh"), St::failed, 10, 10, {}};
  for (const auto& c : {
           Case{"ends at once", {}, false, true},
           Case{"ends midway", {downloading}, false, true},
           Case{"ends midway, the model there", {downloading}, true, false},
           Case{"completed, then failed", {downloading, completed, failed}, false, false},
       }) {
    Fixture f;
    (void)f.value();
    f.settle();
    auto partial = f.notifier().downloadModel(QStringLiteral("voice-zh"));
    // Changed after the provider's first read, which listed the model as not installed. Only a
    // read made after the stream ended can turn the third row into a success.
    f.tts->state.models.front().installed = c.installedAfter;
    for (const auto& m : c.messages) {
      f.tts->download->add(m);
    }
    f.tts->download->close();
    if (c.fails) {
      EXPECT_THROW(core::async::blockingWait(partial), StateError) << c.name;
      EXPECT_FALSE(f.notifier().downloadProgress()) << c.name;
    } else {
      EXPECT_NO_THROW(core::async::blockingWait(partial)) << c.name;
    }
    // Holds for every row: a failed download must not leave the notifier busy, or no later one
    // could start.
    EXPECT_FALSE(f.notifier().modelDownloading()) << c.name;
  }
}

}  // namespace
}  // namespace features::voice
