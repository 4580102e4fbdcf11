/*
 * Drives the speech input controller, its settings store and the speech output waiter through
 * fakes, with no real node, audio or network. A test sets up what the fake service or session will
 * answer, starts a controller task, feeds events or session states by hand, then waits on the task
 * or drains the event loop and checks mode, error and the calls the fakes recorded. Draining
 * matters, since several effects (wake callbacks, stops after an error, command dispatch) land in
 * a later turn and not within the call that causes them. Dictation carries the transcription
 * cases; tables of cases cover the wake events and the model downloads.
 */
#include "features/voice/domain/speech_input_controller.h"
#include "core/connection/watch_reopener.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/persistence/preferences_store.h"
#include "core/services/state_error.h"
#include "features/voice/domain/speech_test_fakes.h"

#include <gtest/gtest.h>

namespace features::voice {
namespace {

using core::services::StateError;
using testing::ControllerRig;
using testing::readySession;

// Runs the task to its end and gives back the text of what it threw, or an empty string when it
// finished normally. The download tables rely on that: an empty expected failure means success.
// The task comes by reference, so callers keep it in a named variable.
std::string messageOf(QCoro::Task<void>& task) {
  try {
    // The typed handlers come before std::exception, so that the message compared is the one from
    // message() and not from what().
    core::async::blockingWait(task);
  } catch (const StateError& e) {
    return e.message().toStdString();
  } catch (const SpeechArgumentError& e) {
    return e.message().toStdString();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

// The app-wide listener's reopener, as far as a session needs it: each session's watch follows
// through it once the session started.
struct Listener {
  // The read hook does nothing; a session here needs just the following of its watch.
  Listener() { reopens.setHooks({.read = [] {}}); }
  // The returned function captures this, so the Listener has to stay alive as long as a controller
  // may still call it.
  SpeechInputController::WakeFollow follow() {
    return [this](const std::function<void(const core::connection::StreamKey&)>& open) {
      // Restarted before each follow, so one Listener can serve several starts, as in the refusal
      // test where two controllers share it.
      reopens.restart();
      return reopens.follow(open);
    };
  }
  core::connection::WatchReopener reopens{QStringLiteral("wakeWordSession"), {}};
};

// The default id is the one the fake service grants, so an event built without a third argument
// belongs to the running wake session; "wake-9" does not.
WakeWordSessionEvent wake(quint64 sequence, WakeWordSessionState state, const char* session = "wake-1") {
  WakeWordSessionEvent e;
  e.sequence = sequence;
  e.wakeSessionId = QString::fromLatin1(session);
  e.state = state;
  return e;
}

// Sequences must run 1, 2, 3 without a hole or a repeat, and the id must match the granted one.
// With 1 then 1 the first detection counts and the second ends listening, giving one wake; a first
// event numbered 2 ends it with none.
TEST(SpeechInputController, WakeEventsDetectInOrderAndStopOtherwise) {
  struct Case {
    const char* name;
    std::vector<WakeWordSessionEvent> events;
    int wakes;
    // True where listening has to end by itself: mode idle and one stop sent to the service.
    bool stopped;
    // Closes the event stream after the listed events, as when the watch breaks off; the events
    // already queued still count.
    bool watchEnds = false;
  };
  using S = WakeWordSessionState;
  for (const auto& c : {
           Case{"detections keep listening", {wake(1, S::detected), wake(2, S::listening), wake(3, S::detected)}, 2,
                false},
           Case{"stopped changes nothing", {wake(1, S::stopped)}, 0, false},
           Case{"a repeated sequence", {wake(1, S::detected), wake(1, S::detected)}, 1, true},
           Case{"a gap", {wake(2, S::detected)}, 0, true},
           Case{"another wake session", {wake(1, S::detected, "wake-9")}, 0, true},
           Case{"failed", {wake(1, S::failed)}, 0, true},
           Case{"the watch ends after a detection", {wake(1, S::detected)}, 1, true, true},
           Case{"the watch ends at once", {}, 0, true, true},
       }) {
    // A fresh rig for each case, because stops, starts and the event stream are recorded on the
    // fake service and would carry over.
    ControllerRig rig;
    Listener listener;
    int wakes = 0;
    auto starting = rig.controller->startWakeWordListening(listener.follow(), [&] { ++wakes; });
    core::async::blockingWait(starting);
    // An assert and not an expect: starts[0] is read below, and without a running session the rest
    // of the case means nothing.
    ASSERT_EQ(rig.controller->mode(), SpeechInputMode::listeningWakeWord) << c.name;
    ASSERT_EQ(rig.service.starts.size(), 1U);
    EXPECT_EQ(rig.service.starts[0].keywords[0].keywordId, QStringLiteral("user-primary-wake-word"));
    EXPECT_EQ(rig.service.starts[0].keywords[0].phrase, QStringLiteral("你好Corvane"));
    // The wake session must name the media session whose audio it listens to, here the "s1" of the
    // ready fake session.
    EXPECT_EQ(rig.service.starts[0].mediaSessionId, QStringLiteral("s1"));
    EXPECT_EQ(rig.lastPurpose, VoiceRealtimePurpose::kws);
    for (const auto& e : c.events) {
      rig.service.wakeEvents->add(e);
    }
    if (c.watchEnds) rig.service.wakeEvents->close();
    EXPECT_EQ(wakes, 0) << c.name << ": detections run in a later turn";
    // Lets the queued events and the stop they may cause run; before this neither the count nor
    // the mode has settled.
    core::async::drainEvents();
    EXPECT_EQ(wakes, c.wakes) << c.name;
    EXPECT_EQ(rig.controller->mode() == SpeechInputMode::idle, c.stopped) << c.name;
    // One stop and no more where listening ended, and none where it goes on: a "stopped" event for
    // sequence 1 leaves the mode as it was and sends nothing.
    EXPECT_EQ(rig.service.stops.size(), c.stopped ? 1U : 0U) << c.name;
  }
}

// Three points at which a start can fail: the model check, the node's reply and the media session.
// Each must surface as its own message.
TEST(SpeechInputController, WakeWordStartRefusals) {
  ControllerRig rig;
  // The configured model is listed but not installed: it is used all the same, and refused.
  rig.store->stored.kwsModelId = QStringLiteral("kws-2");
  rig.service.kws.models.push_back(KWSModelInfo{QStringLiteral("kws-2"), {}, {}, {}, 16000, false});
  Listener listener;
  auto notInstalled = rig.controller->startWakeWordListening(listener.follow(), [] {});
  EXPECT_EQ(messageOf(notInstalled), "KWS model is not installed");

  ControllerRig refused;
  // Two blanks and not an empty string: an id that is blank after trimming counts as no id at all.
  refused.service.startReply.wakeSessionId = QStringLiteral("  ");
  auto blank = refused.controller->startWakeWordTest([] {});
  EXPECT_EQ(messageOf(blank), "Node did not start KWS control session");
  EXPECT_EQ(refused.controller->mode(), SpeechInputMode::idle);
  // The media session was opened before the node's reply came, so the refusal must close it again.
  EXPECT_GE(refused.sessionCloses, 1);

  ControllerRig notReady;
  // A default state is what the session start now returns: the start itself does not fail, but its
  // result is not ready for use.
  notReady.session = VoiceSessionState{};
  auto waiting = notReady.controller->startWakeWordListening(listener.follow(), [] {});
  EXPECT_EQ(messageOf(waiting), "WebRTC KWS media session is not ready");
}

// The stop arrives while the service's start is still pending. The late reply then grants a wake
// session that nobody wants, so the start itself has to stop it and close the media session, and
// it must end quietly instead of reporting an error.
TEST(SpeechInputController, AStopDuringTheStartCleansUpWhatTheNodeGranted) {
  ControllerRig rig;
  Listener listener;
  // Holds the service's start reply until complete() is called, which fixes the order: start sent,
  // stop done, reply received.
  rig.service.holdStart = std::make_shared<core::async::Completer<void>>();
  auto starting = rig.controller->startWakeWordListening(listener.follow(), [] {});
  // Brings the start as far as the held service call; a stop before that point would test another
  // path.
  core::async::drainEvents();
  ASSERT_EQ(rig.service.starts.size(), 1U);
  auto stopping = rig.controller->stop();
  core::async::blockingWait(stopping);
  // Taken after stop(), which may close the session on its own account, so that the check below
  // sees just the close made by the late start.
  const int closesBefore = rig.sessionCloses;
  rig.service.holdStart->complete();
  core::async::blockingWait(starting);  // returns without error
  ASSERT_EQ(rig.service.stops.size(), 1U);
  EXPECT_EQ(rig.service.stops[0].wakeSessionId, QStringLiteral("wake-1"));
  EXPECT_EQ(rig.sessionCloses, closesBefore + 1);
  EXPECT_EQ(rig.controller->mode(), SpeechInputMode::idle);
}

// Refusals and one success on the same controller, in a row: a refused start must leave it idle
// and able to start again. The target and the profile are checked first; the binding can be
// compared only once the node has answered.
TEST(SpeechInputController, TranscriptionTargetsAndProfiles) {
  ControllerRig rig;
  // One empty id, here the thread, makes the whole target incomplete, even with a valid profile.
  auto incomplete = rig.controller->startTranscription([](QString) {}, rig.profile,
                                                       SpeechSessionTarget{"space-1", "project-1", ""});
  EXPECT_EQ(messageOf(incomplete), "语音工作区目标不完整");
  auto noProfile = rig.controller->startTranscription([](QString) {}, std::nullopt,
                                                      SpeechSessionTarget{"space-1", "project-1", "thread-1"});
  EXPECT_EQ(messageOf(noProfile), "语音工作区会话缺少 Profile authority");
  // No target here: a profile scope that differs from the current one is refused for plain
  // dictation too.
  auto changed = rig.controller->startTranscription([](QString) {},
                                                    core::services::ProfileIdentityScope{"profile-1", 5});
  EXPECT_EQ(messageOf(changed), "当前账户 authority 已变化");
  // A binding of another space than the target's is refused and stopped.
  auto mismatch = rig.controller->startTranscription([](QString) {}, rig.profile,
                                                     SpeechSessionTarget{"space-2", "project-1", "thread-1"});
  EXPECT_EQ(messageOf(mismatch), "Node 返回的语音工作区绑定与请求目标不一致");
  EXPECT_EQ(rig.controller->mode(), SpeechInputMode::idle);
  // The matching target is confirmed, under the voice assistant purpose.
  auto matching = rig.controller->startTranscription([](QString) {}, rig.profile,
                                                     SpeechSessionTarget{"space-1", "project-1", "thread-1"});
  core::async::blockingWait(matching);
  // A start with a workspace target asks for the voice assistant purpose.
  EXPECT_EQ(rig.lastPurpose, VoiceRealtimePurpose::voiceAssistant);
  ASSERT_TRUE(rig.controller->authority());
  EXPECT_EQ(rig.controller->authority()->userId, QStringLiteral("user-1"));
}

// A running dictation without a target, plus a way to feed finals as the session reports them. The
// transcript callback captures this, so the object must stay where it was built.
struct Dictation {
  Dictation() {
    rig.session = readySession(VoiceRealtimePurpose::asr);
    auto starting = rig.controller->startTranscription([this](QString text) { finals << text; });
    core::async::blockingWait(starting);
  }
  void final(const char* turn, const char* text, const char* session = "s1") {
    auto state = readySession(VoiceRealtimePurpose::asr);
    // States are cumulative: each one repeats the earlier finals and adds one at the end. The
    // controller must hand on the new entry and not the old ones again.
    state.finalTranscripts = previous;
    // The text goes through fromUtf8 because it is Chinese; fromLatin1 would turn each byte into a
    // character of its own. The ids are plain ASCII.
    state.finalTranscripts.push_back({QString::fromLatin1(session), "g1", QString::fromLatin1(turn), QString::fromUtf8(text)});
    previous = state.finalTranscripts;
    // Goes up by one for each final, so a state is never older than the one before it.
    state.lastEventSequence = ++sequence;
    rig.controller->acceptSessionState(state);
  }
  ControllerRig rig;
  QStringList finals;
  QList<VoiceFinalTranscript> previous;
  qint64 sequence = 0;
};

// Five finals, two handed on. The repeated "turn-1", the one without a turn id and the blank text
// are dropped without ending the dictation, and the text of the first is trimmed.
TEST(SpeechInputController, FinalTranscriptsOfTheSessionAreHandedOn) {
  Dictation d;
  d.final("turn-1", " 打开日历 ");
  d.final("turn-1", "打开日历");  // the same turn again
  d.final("", "无关");
  d.final("turn-2", "   ");
  d.final("turn-3", "关闭日历");
  EXPECT_EQ(d.finals, (QStringList{"打开日历", "关闭日历"}));
  EXPECT_EQ(d.rig.controller->transcript(), QStringLiteral("关闭日历"));
  EXPECT_EQ(d.rig.controller->mode(), SpeechInputMode::transcribing);

  // A final of another session ends the transcription.
  d.final("turn-4", "别的会话", "s9");
  // The error is set within the call, while the stop it causes runs in a later turn; hence the
  // drain before the mode is checked.
  EXPECT_EQ(d.rig.controller->error(), QStringLiteral("Node final transcript 会话身份不一致"));
  core::async::drainEvents();
  EXPECT_EQ(d.rig.controller->mode(), SpeechInputMode::idle);
  EXPECT_TRUE(d.rig.controller->transcript().isEmpty());
}

// Activity counts changes, not states: the new interim text makes 1, its repeat adds nothing, the
// move to processing makes 2, and staying there adds nothing.
TEST(SpeechInputController, RecognitionActivityAndListeners) {
  Dictation d;
  auto state = readySession(VoiceRealtimePurpose::asr);
  state.interimInputTurnId = QStringLiteral("turn-1");
  state.interimTranscript = QStringLiteral("打开");
  d.rig.controller->acceptSessionState(state);
  d.rig.controller->acceptSessionState(state);  // unchanged
  state.phase = VoiceSessionPhase::processing;
  d.rig.controller->acceptSessionState(state);
  d.rig.controller->acceptSessionState(state);  // still processing
  EXPECT_EQ(d.rig.controller->recognitionActivity(), 2);

  d.final("turn-1", "打开日历");
  auto stopping = d.rig.controller->stop();
  core::async::blockingWait(stopping);
  QStringList received;
  // Listeners are held by shared pointer, and detaching goes by identity: handing in another
  // listener must leave this one attached.
  auto listener = std::make_shared<const std::function<void(QString)>>([&](QString t) { received << t; });
  d.rig.controller->attachTranscriptListener(listener);
  EXPECT_EQ(received, QStringList{"打开日历"});  // the last dictation at once
  auto other = std::make_shared<const std::function<void(QString)>>([](QString) {});
  d.rig.controller->detachTranscriptListener(other);  // not the attached one
  d.rig.controller->deliverTranscript(QStringLiteral("下一句"));
  // The replay of the last dictation on attaching, then the text delivered after the detach that
  // matched nothing.
  EXPECT_EQ(received.size(), 2);
}

// The controller has nothing running, yet a failed session must still show its error and be
// closed, exactly once and after the current turn.
TEST(SpeechInputController, ARealtimeErrorWhileIdleStillStops) {
  ControllerRig rig;
  VoiceSessionState failed;
  failed.phase = VoiceSessionPhase::failed;
  failed.error = std::make_exception_ptr(StateError(QStringLiteral("x")));
  rig.controller->acceptSessionState(failed);
  EXPECT_TRUE(rig.controller->error());
  core::async::drainEvents();
  EXPECT_EQ(rig.sessionCloses, 1);
}

TEST(SpeechInputController, CapabilitiesAreReadOnceUntilRefreshed) {
  ControllerRig rig;
  rig.service.capabilitiesFailure = std::make_exception_ptr(StateError(QStringLiteral("down")));
  auto first = rig.controller->initialize();
  core::async::blockingWait(first);
  EXPECT_TRUE(rig.controller->error());
  // A failed read counts as initialized as well, so later initialize() calls do not ask the node
  // again.
  EXPECT_TRUE(rig.controller->isInitialized());
  rig.service.capabilitiesFailure = nullptr;
  auto again = rig.controller->initialize();
  core::async::blockingWait(again);
  // Still 1 although the failure is gone by now; a new attempt needs refreshCapabilities(), which
  // also clears the error.
  EXPECT_EQ(rig.service.capabilityCalls, 1);
  auto refresh = rig.controller->refreshCapabilities();
  core::async::blockingWait(refresh);
  EXPECT_EQ(rig.service.capabilityCalls, 2);
  EXPECT_FALSE(rig.controller->error());
  EXPECT_TRUE(rig.controller->kwsReady());
  EXPECT_TRUE(rig.controller->streamingASRReady());

  ControllerRig empty;
  // No models and an error from the node: the controller reports its own text for this.
  empty.service.asr.models.clear();
  empty.service.asr.error = nodeError(5000);
  auto init = empty.controller->initialize();
  core::async::blockingWait(init);
  EXPECT_EQ(empty.controller->error(), QStringLiteral("ASR unavailable"));
}

// A phrase that was never stored loads as the default, while one stored as empty stays empty, so
// the store must tell a missing key from an empty value. The second half saves through the
// controller, which validates first.
TEST(SpeechInputSettings, WakePhraseStorage) {
  core::persistence::PreferencesStore prefs;
  SharedPreferencesSpeechInputSettingsStore store(&prefs);
  auto loadDefault = store.load();
  EXPECT_EQ(core::async::blockingWait(loadDefault).wakePhrase, QStringLiteral("你好Corvane"));
  prefs.setString(QString::fromLatin1(kWakePhraseKey), QString());
  auto loadEmpty = store.load();
  EXPECT_TRUE(core::async::blockingWait(loadEmpty).wakePhrase.isEmpty());  // stored empty stays empty
  auto saving = store.save({QStringLiteral("嗨小科"), QStringLiteral("kws-1"), QStringLiteral("asr-1")});
  core::async::blockingWait(saving);
  EXPECT_EQ(prefs.getString(QString::fromLatin1(kWakePhraseKey)), QStringLiteral("嗨小科"));
  EXPECT_EQ(prefs.getString(QString::fromLatin1(kAsrModelIdKey)), QStringLiteral("asr-1"));

  ControllerRig rig;
  // The node answers with a spacing of its own; this form, and not the text typed, must end up in
  // the settings.
  rig.service.validation = {std::nullopt, WakeWordValidationStatus::supported, QStringLiteral("你好 小科")};
  auto saved = rig.controller->saveWakeWord(QStringLiteral("  你好小科 "));
  EXPECT_EQ(core::async::blockingWait(saved).status, WakeWordValidationStatus::supported);
  // The outer blanks are gone before the phrase reaches validation.
  EXPECT_EQ(rig.service.validations.back().keyword.phrase, QStringLiteral("你好小科"));
  EXPECT_EQ(rig.controller->settings().wakePhrase, QStringLiteral("你好 小科"));  // the node's form
  EXPECT_EQ(rig.store->stored.kwsModelId, QStringLiteral("kws-1"));
  rig.service.validation = {std::nullopt, WakeWordValidationStatus::invalidText, {}};
  auto refused = rig.controller->saveWakeWord(QStringLiteral("x"));
  EXPECT_EQ(core::async::blockingWait(refused).status, WakeWordValidationStatus::invalidText);
  // The refused phrase was not written: the count still comes from the first save.
  EXPECT_EQ(rig.store->saves, 1);
}

// Builds a message that is valid by default; the cases then spoil one thing at a time. A failed
// stage carries an error and the others do not, since an error on "completed" is itself invalid.
KWSModelDownloadProgress kwsProgress(KWSModelDownloadStage stage, const char* operation = "op-1",
                                     qint64 downloaded = 0, qint64 total = 0) {
  KWSModelDownloadProgress p;
  p.operationId = QString::fromLatin1(operation);
  p.modelId = QStringLiteral("kws-2");
  p.stage = stage;
  p.source = KWSModelDownloadSource::officialGithubRelease;
  p.downloadedBytes = downloaded;
  p.totalBytes = total;
  if (stage == KWSModelDownloadStage::failed) {
    p.error = nodeError(5000);
  }
  return p;
}

// The stream decides the outcome, and reading ends at the completion: the "op-9" failure after it
// has no effect. A total of 0 sets no limit, so 5 of 0 bytes passes while 11 of 10 is refused. The
// first message fixes the operation id, compared without outer blanks, so " op-1 " fits and "op-2"
// does not.
TEST(SpeechInputModels, KwsDownloadValidation) {
  using St = KWSModelDownloadStage;
  struct Case {
    const char* name;
    std::vector<KWSModelDownloadProgress> messages;
    std::string failure;  // empty: installed and chosen
  };
  auto foreignSource = kwsProgress(St::downloading);
  foreignSource.source = KWSModelDownloadSource::unspecified;
  auto completedWithError = kwsProgress(St::completed);
  completedWithError.error = nodeError(5000);
  for (const auto& c : {
           Case{"completed, then more", {kwsProgress(St::downloading, "op-1", 5, 0), kwsProgress(St::completed),
                                         kwsProgress(St::installing)}, ""},
           Case{"completed, then failed", {kwsProgress(St::completed), kwsProgress(St::failed, "op-9")}, ""},
           Case{"blanks around the operation id", {kwsProgress(St::downloading), kwsProgress(St::completed, " op-1 ")}, ""},
           Case{"ends after installing", {kwsProgress(St::installing)}, "KWS model download ended before completion"},
           Case{"more bytes than the total", {kwsProgress(St::downloading, "op-1", 11, 10)},
                "Node returned an invalid KWS download progress"},
           Case{"a foreign source", {foreignSource}, "Node returned an invalid KWS download progress"},
           Case{"completed with an error", {completedWithError}, "Node returned an invalid KWS download terminal"},
           Case{"another operation", {kwsProgress(St::downloading), kwsProgress(St::completed, "op-2")},
                "Node returned an invalid KWS download identity"},
           Case{"cancelled", {kwsProgress(St::cancelled)}, "KWS model download was cancelled"},
       }) {
    ControllerRig rig;
    rig.service.kws.models.push_back(KWSModelInfo{QStringLiteral("kws-2"), {}, {}, {}, 16000, false});
    auto init = rig.controller->initialize();
    core::async::blockingWait(init);
    // Changed after initialize(), so the controller still knows the model as not installed and
    // must read the capabilities again after the completion to see it there.
    rig.service.kws.models.back().installed = true;  // what the next capability answer says
    auto downloading = rig.controller->downloadKWSModel(QStringLiteral("kws-2"));
    for (const auto& m : c.messages) {
      rig.service.kwsDownload->add(m);
    }
    // Closed in every case: for "ends after installing" this close is what fails the download.
    rig.service.kwsDownload->close();
    EXPECT_EQ(messageOf(downloading), c.failure) << c.name;
    if (c.failure.empty()) {
      EXPECT_EQ(rig.controller->settings().kwsModelId, QStringLiteral("kws-2")) << c.name;
    }
  }
  // With no download running, cancelling finishes normally and sends nothing to the service.
  ControllerRig idle;
  auto nothing = idle.controller->cancelKWSModelDownload();
  core::async::blockingWait(nothing);
  EXPECT_TRUE(idle.service.cancels.empty());
}

// Only a completion selects the downloaded model; a failure or an end before it (at once or
// midway) fails, and what follows the completion is not read. The progress goes in every case.
TEST(SpeechInputModels, AnAsrDownloadSelectsOnlyAfterItsCompletion) {
  using St = SpeechModelDownloadStage;
  const auto at = [](St stage) {
    ASRModelDownloadProgress p;
    p.stage = stage;
    return p;
  };
  struct Case {
    const char* name;
    std::vector<ASRModelDownloadProgress> messages;
    std::string failure;  // empty: selected
  };
  for (const auto& c : {
           Case{"completed", {at(St::downloading), at(St::completed)}, ""},
           Case{"completed, then failed", {at(St::completed), at(St::failed)}, ""},
           Case{"failed", {at(St::downloading), at(St::failed)}, "ASR model download failed"},
           Case{"ends at once", {}, "ASR model download ended before completion"},
           Case{"ends midway", {at(St::downloading)}, "ASR model download ended before completion"},
       }) {
    ControllerRig rig;
    // What the next capability answer says: the model is there, so only the stream decides.
    rig.service.asr.models.push_back(ASRModelInfo{QStringLiteral("asr-2"), {}, {}, {}, {}, true, true});
    auto downloading = rig.controller->downloadASRModel(QStringLiteral("asr-2"));
    for (const auto& m : c.messages) {
      rig.service.asrDownload->add(m);
    }
    rig.service.asrDownload->close();
    EXPECT_EQ(messageOf(downloading), c.failure) << c.name;
    // Compared both ways: a success must select "asr-2", and a failure must leave the selection
    // alone even though the model is listed as installed.
    EXPECT_EQ(rig.controller->settings().asrModelId == QStringLiteral("asr-2"), c.failure.empty()) << c.name;
    // The downloading flag and the progress are reset on failure as on success; otherwise a failed
    // download would still look busy.
    EXPECT_FALSE(rig.controller->modelDownloading()) << c.name;
    EXPECT_FALSE(rig.controller->asrDownloadProgress()) << c.name;
  }
}

// A command is accepted only if its text matches a final received from the node, ignoring outer
// blanks. It then waits until a composer is attached; there is one waiting place, so a second
// delivery fails the first.
TEST(SpeechWorkbenchCommands, DeliveryWaitsForTheComposer) {
  Dictation d;
  d.rig.session = readySession(VoiceRealtimePurpose::voiceAssistant);
  const SpeechSessionTarget target{"space-1", "project-1", "thread-1"};
  auto starting = d.rig.controller->startTranscription([](QString) {}, d.rig.profile, target);
  core::async::blockingWait(starting);
  d.previous.clear();
  d.final("turn-1", "打开日历");

  auto unverified = d.rig.controller->deliverWorkbenchCommand(QStringLiteral("别的话"), target);
  EXPECT_EQ(messageOf(unverified), "语音命令尚未收到可验证的 Node final");
  auto first = d.rig.controller->deliverWorkbenchCommand(QStringLiteral(" 打开日历 "), target);
  auto second = d.rig.controller->deliverWorkbenchCommand(QStringLiteral("打开日历"), target);
  EXPECT_EQ(messageOf(first), "新的语音命令替换了尚未交付的旧命令");
  std::vector<SpeechWorkbenchCommand> handled;
  // The vector is passed as an argument and not captured: a coroutine's parameters live in its
  // frame, while a lambda's captures live in the lambda object, which may be gone when the
  // coroutine resumes.
  auto composer =
      std::make_shared<const std::function<QCoro::Task<void>(SpeechWorkbenchCommand)>>(core::async::bindFrame(
          [](auto* handled, SpeechWorkbenchCommand command) -> QCoro::Task<void> {
            handled->push_back(command);
            co_return;
          },
          &handled));
  d.rig.controller->attachWorkbenchCommandListener(composer);
  EXPECT_TRUE(handled.empty());  // dispatched in a later turn
  core::async::blockingWait(second);
  ASSERT_EQ(handled.size(), 1U);
  EXPECT_EQ(handled[0].text, QStringLiteral("打开日历"));
  // The command carries the identity of the final it was matched with (session, "g1", turn), not
  // just its text.
  EXPECT_EQ(handled[0].runInput, (VoiceRunInput{"s1", "g1", "turn-1"}));
  EXPECT_EQ(handled[0].target, target);
}

// The waiter starts from the sequence of the final and takes up the first output turn started
// after it. With begin(10), the event at 9 is ignored, "out-1" at 11 is followed, the completion
// of "out-2" at 13 changes nothing, and the one of "out-1" at 14 ends the wait.
TEST(SpeechOutputWaiter, FollowsTheOutputTurnAfterTheFinal) {
  const auto output = [](const char* turn, VoiceRealtimeOutputState state) {
    return std::optional(VoiceRealtimeOutputEvent{QString::fromLatin1(turn), "p", "u", 0, state});
  };
  using O = VoiceRealtimeOutputState;
  {
    SpeechOutputWaiter waiter;
    waiter.begin(10);
    waiter.accept(nullptr, output("out-0", O::started), 9);  // before the final: ignored
    waiter.accept(nullptr, output("out-1", O::started), 11);
    waiter.accept(nullptr, output("out-1", O::progress), 12);
    waiter.accept(nullptr, output("out-2", O::completed), 13);  // another turn
    waiter.accept(nullptr, output("out-1", O::completed), 14);
    auto waiting = waiter.wait();
    core::async::blockingWait(waiting);  // ended already: returns at once
  }
  {
    SpeechOutputWaiter waiter;
    waiter.begin(1);
    auto waiting = waiter.wait();
    waiter.accept(nullptr, output("out-1", O::started), 2);
    waiter.accept(nullptr, output("out-1", O::cancelled), 3);
    // A cancelled output is a failure for the one waiting, not a normal end.
    EXPECT_THROW(core::async::blockingWait(waiting), SpeechOutputFailure);
  }
  {
    core::async::FakeClock clock;
    // Set before the wait begins, so that its timeout runs on the fake clock and five seconds pass
    // without real waiting.
    core::async::ScopedClockOverride use(clock);
    SpeechOutputWaiter waiter;
    waiter.begin(1);
    auto waiting = waiter.wait();
    clock.advance(std::chrono::seconds(5));
    EXPECT_THROW(core::async::blockingWait(waiting), core::async::TimeoutError);
  }
  {
    SpeechOutputWaiter waiter;
    waiter.begin(1);
    auto waiting = waiter.wait();
    waiter.begin(5);  // a new final replaces the wait
    // The earlier wait fails at once instead of hanging on or taking the output of the new final
    // for its own.
    EXPECT_THROW(core::async::blockingWait(waiting), StateError);
  }
}

}  // namespace
}  // namespace features::voice
