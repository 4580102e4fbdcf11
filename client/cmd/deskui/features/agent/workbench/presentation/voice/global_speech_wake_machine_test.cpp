#include "features/agent/workbench/presentation/voice/global_speech_wake_machine.h"

#include "core/async/frame.h"
#include "core/connection/connection_providers.h"
#include "core/async/combinators.h"
#include "core/feedback/app_feedback.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/testing/chat_session_fixture.h"
#include "features/voice/domain/voice_assistant_activation.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace features::agent {
namespace {

using testing::ChatSession;

class FakeAssistantSettings final : public voice::VoiceAssistantSettingsGateway {
 public:
  bool enabled = true;
  bool wakeEnabled = true;
  QCoro::Task<voice::VoiceAssistantSettingsResponse> get(core::services::ProfileIdentityScope scope) override {
    voice::VoiceAssistantSettings settings{.authority = voice::ProfileAuthority{scope.profileId,
                                                                                 static_cast<quint64>(scope.generation)},
                                           .enabled = enabled,
                                           .wakeEnabled = wakeEnabled,
                                           .revision = 1};
    co_return voice::VoiceAssistantSettingsResponse{.success = true, .settings = settings};
  }
  QCoro::Task<voice::VoiceAssistantSettingsResponse> updateVoiceAssistantSettings(bool, quint64, QString, core::services::ProfileIdentityScope,
                                                            bool) override {
    co_return voice::VoiceAssistantSettingsResponse{};
  }
};

// The speech input as the listener sees it; each step of a cycle can be held.
class FakeWakeSpeech final : public WakeSpeechPort {
 public:
  enum class Mode { idle, wake, transcribing };
  Mode mode = Mode::idle;
  int activity = 0;
  QString userId = "user-1";
  int wakeStarts = 0;
  int wakeAttempts = 0;
  std::function<void()> startFailure;  // throws when set
  QList<bool> stops;  // clearTranscript of each stop
  std::function<void()> onWake;
  std::function<void(QString)> onFinal;
  std::optional<voice::SpeechSessionTarget> transcriptionTarget;
  QList<QPair<QString, voice::SpeechSessionTarget>> delivered;
  std::shared_ptr<core::async::Completer<>> output = std::make_shared<core::async::Completer<>>();
  std::function<void()> changed;

  QCoro::Task<void> loadSettings() override { co_return; }
  QCoro::Task<void> initialize() override { co_return; }
  QCoro::Task<void> startWakeWordListening(WakeFollow follow, std::function<void()> wake) override {
    ++wakeAttempts;
    if (startFailure) startFailure();
    ++wakeStarts;
    mode = Mode::wake;
    onWake = std::move(wake);
    // The session started: its watch follows through the listener's reopener.
    (void)follow([](const core::connection::StreamKey&) {});
    co_return;
  }
  QCoro::Task<void> stop(bool clearTranscript) override {
    stops.append(clearTranscript);
    mode = Mode::idle;
    co_return;
  }
  [[nodiscard]] bool isIdle() const override { return mode == Mode::idle; }
  [[nodiscard]] bool isTranscribing() const override { return mode == Mode::transcribing; }
  [[nodiscard]] int recognitionActivity() const override { return activity; }
  QCoro::Task<void> startTranscription(std::function<void(QString)> final, core::services::ProfileIdentityScope,
                                       voice::SpeechSessionTarget target) override {
    mode = Mode::transcribing;
    onFinal = std::move(final);
    transcriptionTarget = target;
    co_return;
  }
  [[nodiscard]] QString transcriptionUserId() const override { return userId; }
  QCoro::Task<void> deliverWorkbenchCommand(QString text, voice::SpeechSessionTarget target) override {
    delivered.append({text, target});
    co_return;
  }
  QCoro::Task<void> waitForAssistantOutput() override {
    const auto done = output;
    co_await done->wait();
  }
  void onChanged(QObject*, std::function<void()> callback) override { changed = std::move(callback); }

  void notify() {
    if (changed) changed();
  }
};

class WakeCycle : public ::testing::Test {
 protected:
  WakeCycle()
      : session({voice::voiceAssistantSettingsGatewayProvider.overrideWithValue(
                     std::shared_ptr<voice::VoiceAssistantSettingsGateway>(settings)),
                 features::auth::authStatusProvider.overrideWithValue(
                     features::auth::AuthStatus{.loggedIn = true, .userId = " user-1 "}),
                 voiceInteractionProjectResolverProvider.overrideWithValue(
                     VoiceInteractionProjectResolver(core::async::bindFrame(
                         [](auto* self, QString providerId, QString spaceId) -> QCoro::Task<ChatProject> {
                           self->resolved.append({providerId, spaceId});
                           ChatProject voice;
                           voice.id = "voice-project";
                           voice.threadId = "voice-thread";
                           voice.kind = ProjectKind::voiceInteraction;
                           co_return voice;
                         },
                         this)))}) {
    ChatProject project;
    project.id = "p1";
    project.threadId = "t1";
    project.providerId = "openai";
    session.container.read(currentProjectProvider.notifier()).setProject(project);
    (void)session.container.read(features::auth::authStatusProvider);
    session.settle();
    machine = std::make_unique<GlobalSpeechWakeMachine>(
        session.container, speech, [this](const QString& location) { navigations.append(location); },
        GlobalSpeechWakeMachine::Timeouts{});
    machine->setEnabled(true);
    machine->start();
    session.settle();
  }

  void wake() {
    ASSERT_TRUE(speech->onWake);
    speech->onWake();
    session.settle();
  }

  std::shared_ptr<FakeAssistantSettings> settings = std::make_shared<FakeAssistantSettings>();
  std::shared_ptr<FakeWakeSpeech> speech = std::make_shared<FakeWakeSpeech>();
  QList<QPair<QString, QString>> resolved;
  QStringList navigations;
  ChatSession session;
  std::unique_ptr<GlobalSpeechWakeMachine> machine;
};

TEST_F(WakeCycle, ListensWhileAllowedAndHidesOtherwise) {
  EXPECT_EQ(machine->phase(), GlobalSpeechPhase::listening);
  EXPECT_EQ(speech->wakeStarts, 1);
  machine->setLifecycle(AppLifecycle::inactive);
  session.settle();
  EXPECT_EQ(machine->phase(), GlobalSpeechPhase::listening);
  machine->setLifecycle(AppLifecycle::paused);
  session.settle();
  EXPECT_EQ(machine->phase(), GlobalSpeechPhase::hidden);
  EXPECT_TRUE(speech->isIdle());
  machine->setLifecycle(AppLifecycle::resumed);
  session.settle();
  EXPECT_EQ(machine->phase(), GlobalSpeechPhase::listening);
  machine->setEnabled(false);
  session.settle();
  EXPECT_EQ(machine->phase(), GlobalSpeechPhase::hidden);
  machine->stopByUser();
  machine->setEnabled(true);
  session.settle();
  EXPECT_EQ(machine->phase(), GlobalSpeechPhase::stopped);
}

// A wake session the node agent ends at once, again and again, is started again only after a
// growing pause and at most five times in a row; then the card says it gave up until the user
// acts. A minute of listening starts a new row.
TEST_F(WakeCycle, AWakeSessionThatKeepsEndingIsRestartedPacedThenGivenUpPlainly) {
  const auto endsOnItsOwn = [&] {
    speech->mode = FakeWakeSpeech::Mode::idle;
    speech->notify();
    session.settle();
  };
  ASSERT_EQ(speech->wakeStarts, 1);
  endsOnItsOwn();
  EXPECT_EQ(speech->wakeStarts, 1);
  EXPECT_EQ(machine->phase(), GlobalSpeechPhase::restoring);
  session.advance(400ms);
  EXPECT_EQ(speech->wakeStarts, 1);
  session.advance(100ms);
  EXPECT_EQ(speech->wakeStarts, 2);
  EXPECT_EQ(machine->phase(), GlobalSpeechPhase::listening);

  // A clean minute: the next end waits the first pause again.
  session.advance(61s);
  endsOnItsOwn();
  session.advance(500ms);
  EXPECT_EQ(speech->wakeStarts, 3);

  for (int reopen = 2; reopen <= 5; ++reopen) {
    endsOnItsOwn();
    session.advance(10s);
    EXPECT_EQ(speech->wakeStarts, 2 + reopen);
  }
  // The row's end is the card's error; the session is still started again, at the longest wait
  // only, since nothing but its own ends may tell that anything is wrong.
  endsOnItsOwn();
  EXPECT_EQ(machine->phase(), GlobalSpeechPhase::error);
  EXPECT_TRUE(machine->errorHeld());
  EXPECT_TRUE(machine->message().contains(QStringLiteral("5 次"))) << machine->message().toStdString();
  session.advance(4900ms);
  EXPECT_EQ(speech->wakeStarts, 7);
  session.advance(100ms);
  EXPECT_EQ(speech->wakeStarts, 8);
  // Listening a clean minute: the end no longer holds, and the card listens again.
  session.advance(61s);
  EXPECT_FALSE(machine->errorHeld());
  EXPECT_EQ(machine->phase(), GlobalSpeechPhase::listening);
  EXPECT_EQ(speech->wakeStarts, 8);
}

// The node agent back (after an outage, or a new one after a restart): a wake session waiting to
// start again starts now, and one given up starts in a new row with the card's error gone; one the
// user stopped stays stopped.
TEST_F(WakeCycle, AWaitingOrGivenUpWakeSessionStartsAgainWhenTheNodeAgentReturns) {
  auto& returns = session.container.read(core::connection::nodeAgentReturnsProvider.notifier());
  const auto endsOnItsOwn = [&] {
    speech->mode = FakeWakeSpeech::Mode::idle;
    speech->notify();
    session.settle();
  };
  endsOnItsOwn();
  ASSERT_EQ(machine->phase(), GlobalSpeechPhase::restoring);
  returns.setState(1);
  session.settle();
  EXPECT_EQ(speech->wakeStarts, 2);
  EXPECT_EQ(machine->phase(), GlobalSpeechPhase::listening);

  for (int reopen = 1; reopen <= 5; ++reopen) {
    endsOnItsOwn();
    session.advance(10s);
  }
  endsOnItsOwn();
  ASSERT_TRUE(machine->errorHeld());
  const int ended = speech->wakeStarts;
  returns.setState(2);
  session.settle();
  EXPECT_EQ(speech->wakeStarts, ended + 1);
  EXPECT_FALSE(machine->errorHeld());
  EXPECT_EQ(machine->phase(), GlobalSpeechPhase::listening);

  machine->stopByUser();
  session.settle();
  returns.setState(3);
  session.settle();
  EXPECT_EQ(speech->wakeStarts, ended + 1);
}

// A node agent that refuses every start of the wake-word session: it is tried again every 10 s,
// six times, and then the card says it gave up, with the cause, until the user resumes.
TEST_F(WakeCycle, AStartThatKeepsFailingIsRetriedEveryTenSecondsThenGivenUpOnTheCard) {
  machine->setLifecycle(AppLifecycle::paused);
  session.settle();
  speech->startFailure = [] { throw testing::FakeFailure("refused"); };
  machine->setLifecycle(AppLifecycle::resumed);
  session.settle();
  ASSERT_EQ(speech->wakeAttempts, 2);
  EXPECT_EQ(machine->phase(), GlobalSpeechPhase::error);
  for (int attempt = 3; attempt <= 8; ++attempt) {
    session.advance(9900ms);
    EXPECT_EQ(speech->wakeAttempts, attempt - 1);
    session.advance(100ms);
    EXPECT_EQ(speech->wakeAttempts, attempt);
  }
  session.advance(5min);
  EXPECT_EQ(speech->wakeAttempts, 8);
  EXPECT_EQ(machine->phase(), GlobalSpeechPhase::error);
  EXPECT_TRUE(machine->errorHeld());
  EXPECT_TRUE(machine->message().contains(QStringLiteral("7 次未能启动"))) << machine->message().toStdString();
  EXPECT_TRUE(machine->message().contains(QStringLiteral("public failure"))) << machine->message().toStdString();

  // 恢复唤醒 on the card: a new row, and the start that works now listens.
  speech->startFailure = nullptr;
  machine->resumeByUser();
  session.settle();
  EXPECT_EQ(speech->wakeAttempts, 9);
  EXPECT_EQ(machine->phase(), GlobalSpeechPhase::listening);
}

TEST_F(WakeCycle, ACommandRunsInTheVoiceProjectAndListensAgain) {
  wake();
  EXPECT_EQ(machine->phase(), GlobalSpeechPhase::transcribing);
  EXPECT_EQ(resolved, (QList<QPair<QString, QString>>{{"openai", "space-1"}}));
  ASSERT_TRUE(speech->transcriptionTarget.has_value());
  EXPECT_EQ(speech->transcriptionTarget->threadId, "voice-thread");
  // A wake phrase during the cycle is ignored.
  speech->onWake();
  session.settle();
  EXPECT_EQ(resolved.size(), 1);

  speech->activity = 1;
  speech->notify();
  speech->onFinal("  open the report  ");
  session.settle();
  EXPECT_EQ(navigations, QStringList{"/llm"});
  EXPECT_EQ(currentProjectValue(session.container.read(currentProjectProvider))->id, "voice-project");
  ASSERT_EQ(speech->delivered.size(), 1);
  EXPECT_EQ(speech->delivered[0].first, "open the report");
  EXPECT_EQ(machine->phase(), GlobalSpeechPhase::speaking);
  speech->output->complete();
  session.settle();
  EXPECT_FALSE(machine->isHandlingWake());
  EXPECT_EQ(machine->phase(), GlobalSpeechPhase::listening);
  EXPECT_EQ(speech->wakeStarts, 2);
}

TEST_F(WakeCycle, NothingHeardInFiveSecondsRestoresListening) {
  wake();
  session.advance(4900ms);
  EXPECT_EQ(machine->phase(), GlobalSpeechPhase::transcribing);
  session.advance(200ms);
  EXPECT_TRUE(speech->delivered.isEmpty());
  EXPECT_FALSE(machine->isHandlingWake());
  EXPECT_EQ(machine->phase(), GlobalSpeechPhase::listening);
  ASSERT_TRUE(session.container.read(core::feedback::appFeedbackProvider).has_value());
  EXPECT_EQ(session.container.read(core::feedback::appFeedbackProvider)->message, "未识别到完整语音，正在恢复唤醒");
}

TEST_F(WakeCycle, AWaitEndsWhenTheTranscriptionStopsWithoutAFinalText) {
  wake();
  // Something was recognised: the window no longer ends the cycle.
  speech->activity = 3;
  speech->notify();
  session.advance(10s);
  EXPECT_TRUE(machine->isHandlingWake());
  speech->mode = FakeWakeSpeech::Mode::idle;
  speech->notify();
  session.settle();
  EXPECT_FALSE(machine->isHandlingWake());
  EXPECT_TRUE(speech->delivered.isEmpty());
  EXPECT_EQ(machine->phase(), GlobalSpeechPhase::listening);
}

TEST_F(WakeCycle, ASpaceSwitchEndsTheCycleAtOnce) {
  wake();
  session.container.read(testing::testSpaceProvider.notifier()).setState(ChatActiveSpace{"space-2", 4});
  session.settle();
  EXPECT_FALSE(machine->isHandlingWake());
  EXPECT_TRUE(speech->stops.contains(true));
  EXPECT_EQ(machine->phase(), GlobalSpeechPhase::error);
  EXPECT_TRUE(machine->errorHeld());
  // Listening resumed under the held error.
  EXPECT_EQ(speech->mode, FakeWakeSpeech::Mode::wake);
  EXPECT_TRUE(speech->delivered.isEmpty());
}

TEST_F(WakeCycle, ProblemsBeforeAndAfterTheAnswerReadAsTheirOwnTexts) {
  // No provider on the current project: the configuration text.
  ChatProject bare;
  bare.id = "p1";
  session.container.read(currentProjectProvider.notifier()).setProject(bare);
  session.settle();
  wake();
  EXPECT_TRUE(machine->configurationRequired());
  EXPECT_EQ(machine->message(), "请先选择工作区并配置可用的 AI 服务商，再使用语音助手");
  EXPECT_TRUE(resolved.isEmpty());
  // Refused here: no service's id, and the setup to do as the next step.
  const auto refused = *session.container.read(core::feedback::appFeedbackProvider);
  EXPECT_FALSE(refused.diagnosticId);
  EXPECT_EQ(refused.errorGuidance->localNextStep, core::feedback::LocalNextStep::completeSetup);

  // A spoken answer that never starts: the answer is there, its speech is not.
  ChatProject project = bare;
  project.providerId = "openai";
  session.container.read(currentProjectProvider.notifier()).setProject(project);
  machine->dismissError();
  session.settle();
  wake();
  speech->onFinal("hello");
  session.settle();
  speech->output->completeError(std::make_exception_ptr(core::async::TimeoutError(5s)));
  session.settle();
  EXPECT_EQ(machine->message(), "回答已生成，但未收到播报终态，已恢复唤醒");
  EXPECT_EQ(session.container.read(core::feedback::appFeedbackProvider)->errorGuidance->dataState,
            core::feedback::AppFeedbackDataState::existingResultsPreserved);
}

}  // namespace
}  // namespace features::agent
