/*
 * Keeps wake word listening in step with the settings, the app's lifecycle and the user's choice,
 * and runs the voice command that follows a detected wake word. Changes are funnelled through
 * scheduleSync() into sync(), which starts or stops listening one pass at a time. A wake hands
 * control to handleWakeDetected(), which transcribes, delivers the command, waits for the spoken
 * answer and then calls sync() again. While that cycle runs, invalidateAuthority() can break its
 * waits when the account, Space or assistant scope changes. Two reopen policies pace restarts: one
 * for starts that fail, one for sessions that end by themselves.
 */
#include "features/agent/workbench/presentation/voice/global_speech_wake_machine.h"

#include "core/connection/connection_providers.h"
#include "core/feedback/caught_failure.h"
#include "core/async/combinators.h"
#include "core/async/event_loop.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/paging/paging_failure_text.h"
#include "core/services/state_error.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/agent/domain/session/chat_environment.h"
#include "features/agent/domain/session/chat_session_gateways.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/voice/domain/voice_assistant_activation.h"

namespace features::agent {
namespace {

using core::services::StateError;

const core::log::TaggedLogger& log() {
  static const core::log::TaggedLogger logger(QStringLiteral("LLM-Voice"));
  return logger;
}

// The literal is decoded as UTF-8 because the reasons are Chinese text. Callers either rethrow the
// pointer at once or keep it in authorityError_ until a wait has ended.
std::exception_ptr stateError(const char* reason) {
  return std::make_exception_ptr(StateError(QString::fromUtf8(reason)));
}

// The pointer must not be null, since rethrowing a null exception_ptr is undefined. StateError is
// caught first to take its own message; an exception outside std::exception gives an empty string.
QString describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const StateError& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return {};
}

// Reasons an authority check ends a cycle with; they are logged, not shown.
constexpr char kAccountSwitched[] = "当前账户已切换";                        // visible-text-ok: logged reason
constexpr char kSpaceSwitched[] = "当前 Space 已切换";                       // visible-text-ok: logged reason
constexpr char kAssistantOff[] = "语音助手已关闭或当前账户已切换";          // visible-text-ok: logged reason
constexpr char kNotSignedIn[] = "当前账户尚未完成认证";                      // visible-text-ok: logged reason
constexpr char kNoAccount[] = "当前账户身份不可用";                          // visible-text-ok: logged reason
constexpr char kNoSpace[] = "当前 Space 不可用";                             // visible-text-ok: logged reason
constexpr char kSpaceChangedDuring[] = "语音交互期间 Space 已切换";          // visible-text-ok: logged reason
constexpr char kAccountChangedDuring[] = "语音交互期间账户已切换";           // visible-text-ok: logged reason
constexpr char kSessionAccountMismatch[] = "Node 语音会话与当前认证账户不一致";  // visible-text-ok: logged reason
constexpr char kNoAuthorityWatch[] = "语音 authority 监听未启动";            // visible-text-ok: logged reason

// A wake session that stops on its own is started again after a growing pause, five times in a row
// at most; a minute of listening starts a new row.
const core::paging::ReopenSchedule kWakeReopens{.first = std::chrono::milliseconds(500),
                                                .step = std::chrono::seconds(1),
                                                .longest = std::chrono::seconds(5),
                                                .maxReopens = 5,
                                                .cleanStretch = std::chrono::seconds(60)};

// A failed sync is tried again after the retry pause, six times in a row at most; a minute without
// a failure starts a new row.
core::paging::ReopenSchedule syncRetriesOf(core::async::Duration pause) {
  // With a zero step and first equal to longest, the pause stays constant. The clean stretch is
  // the larger of 60 seconds and twice the pause: a 10 second pause gives 60 seconds, a 45 second
  // pause gives 90.
  return core::paging::ReopenSchedule{.first = pause,
                                      .step = std::chrono::milliseconds(0),
                                      .longest = pause,
                                      .maxReopens = 6,
                                      .cleanStretch = std::max<core::async::Duration>(std::chrono::seconds(60), pause * 2)};
}

}  // namespace

GlobalSpeechWakeMachine::GlobalSpeechWakeMachine(core::state::ProviderContainer& container,
                                                 std::shared_ptr<WakeSpeechPort> speech,
                                                 std::function<void(const QString&)> navigate, Timeouts timeouts,
                                                 QObject* parent)
    : QObject(parent),
      container_(container),
      speech_(std::move(speech)),
      navigate_(std::move(navigate)),
      timeouts_(timeouts),
      syncRetries_(QStringLiteral("wakeWordStart"), syncRetriesOf(timeouts.syncRetry)),
      wakeReopens_(QStringLiteral("wakeWordSession"), kWakeReopens) {
  // The flag is captured by shared pointer, so a hook or resumed coroutine can still read it after
  // the machine is gone and return before touching a member.
  const auto alive = alive_;
  syncRetries_.setHooks({.open = [this, alive](const core::connection::StreamKey&) {
    if (*alive) (void)sync();
  }});
  wakeReopens_.setHooks({.read =
                             [this, alive] {
                               // When sync() itself restarts the row, startingRow_ is set and a
                               // read raised by that restart is dropped. Otherwise the nested
                               // sync() call would set syncAgain_ and cause a needless extra pass.
                               if (!*alive || startingRow_) return;
                               (void)sync();
                             },
                         // Listening a clean stretch past the end of its row: the card says so again.
                         .back =
                             [this, alive] {
                               if (!*alive) return;
                               errorHeld_ = false;
                               scheduleSync();
                             }});
}

// The alive flag is lowered before anything is torn down, so callbacks and coroutines that resume
// later see it and leave. Then both policies and the recognition timer are stopped.
GlobalSpeechWakeMachine::~GlobalSpeechWakeMachine() {
  *alive_ = false;
  syncRetries_.stop();
  wakeReopens_.stop();
  cancelRecognitionWindow();
}

QString GlobalSpeechWakeMachine::text(const char* key, const char* fallback) const {
  return core::i18n::tr(&container_, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

// Meant to be called once per machine: each call adds another set of listeners, and every change
// would then be handled more than once. The closing scheduleSync() makes the first pass happen
// without waiting for a change.
void GlobalSpeechWakeMachine::start() {
  speech_->onChanged(this, [this] { handleSpeechChanged(); });
  subscriptions_.push_back(container_.listen(
      voice::voiceAssistantActivationProvider,
      [this](const voice::VoiceAssistantActivationState* previous, const voice::VoiceAssistantActivationState& next) {
        // A first value, a new scope or a switched-off assistant ends the running cycle and stops
        // speech. Other changes, such as wakeEnabled within the same scope, leave the cycle alone
        // and only schedule a sync.
        if (!previous || previous->scope != next.scope || !next.enabled) {
          invalidateAuthority(QString::fromUtf8(kAssistantOff));
          forgetWakeReopens();
          (void)speech_->stop(true);
        }
        scheduleSync();
      }));
  subscriptions_.push_back(container_.listen(
      core::services::profileIdentityScopeProvider,
      [this](const std::optional<core::services::ProfileIdentityScope>* previous,
             const std::optional<core::services::ProfileIdentityScope>& next) {
        // Without a previous value there is nothing to have switched from, so the first value does
        // not end a cycle. The Space listener below follows the same rule.
        if (previous && *previous != next) invalidateAuthority(QString::fromUtf8(kAccountSwitched));
      }));
  subscriptions_.push_back(
      container_.listen(chatActiveSpaceProvider, [this](const ChatActiveSpace* previous, const ChatActiveSpace& next) {
        if (previous && previous->spaceId != next.spaceId) invalidateAuthority(QString::fromUtf8(kSpaceSwitched));
      }));
  subscriptions_.push_back(container_.listen(core::connection::nodeAgentReturnsProvider,
                                             [this](const std::uint64_t&) { followNodeAgentBack(); }));
  scheduleSync();
}

void GlobalSpeechWakeMachine::followNodeAgentBack() {
  // A wake session given up, or waiting to start again, starts now in a new row; one the user
  // stopped stays stopped, and one listening goes on.
  const bool givenUp = startGivenUp_ || wakeReopens_.ended();
  if (stoppedByUser_ || (!givenUp && !wakeReopens_.waiting() && !syncRetries_.waiting())) return;
  // givenUp has to be worked out before this call, because forgetting the rows also clears
  // startGivenUp_.
  forgetWakeReopens();
  // Only the error of a row that was given up is released. If a row was merely waiting, the error
  // stays held on the card until something else clears it.
  if (givenUp) errorHeld_ = false;
  scheduleSync();
}

// Posting lets the caller finish its own state changes before sync() reads them, and keeps sync()
// from running inside a provider or speech notification.
void GlobalSpeechWakeMachine::scheduleSync() {
  core::async::post(this, [this] { (void)sync(); });
}

void GlobalSpeechWakeMachine::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  forgetWakeReopens();
  scheduleSync();
}

// Clears the restart bookkeeping only. errorHeld_ is left as it is, so callers that also want the
// error card released must clear it themselves.
void GlobalSpeechWakeMachine::forgetWakeReopens() {
  wakeReopens_.stop();
  syncRetries_.stop();
  startGivenUp_ = false;
}

void GlobalSpeechWakeMachine::reopenWakeWord() {
  // A restart is already scheduled; another idle signal must not use up a further attempt of the
  // row.
  if (wakeReopens_.waiting()) return;
  if (const auto failure = wakeReopens_.reopen(core::paging::ReopenCause::ended)) {
    // Said once a row; the session is still started again at the longest wait.
    log().w(QStringLiteral("唤醒词会话接连自行结束，此后按最长间隔重新开始: ") + describe(failure));
    publishError(failure, false);
    return;
  }
  // Nothing listens during the pause: the card says it is restoring, not listening.
  if (!errorHeld_) setPhase(GlobalSpeechPhase::restoring, text("llm.voice.status.restoring", "正在恢复唤醒"));
}

void GlobalSpeechWakeMachine::setLifecycle(AppLifecycle state) {
  lifecycle_ = state;
  scheduleSync();
}

// wakeEnabled is deliberately not part of this test; sync() checks it separately. With the
// assistant on and wakeEnabled off, sync() still loads the settings but does not start listening.
bool GlobalSpeechWakeMachine::listeningAllowed() const {
  const bool lifecycleAllows = lifecycle_ != AppLifecycle::paused && lifecycle_ != AppLifecycle::detached;
  return enabled_ && container_.read(voice::voiceAssistantActivationProvider).enabled && lifecycleAllows &&
         !stoppedByUser_;
}

// Phase and message are both stored before changed() is emitted, so listeners read a matching
// pair. The focus request is posted, so it arrives after the directly called listeners have
// handled the change.
void GlobalSpeechWakeMachine::setPhase(GlobalSpeechPhase phase, const QString& message, bool focusAction) {
  phase_ = phase;
  message_ = message;
  emit changed();
  if (focusAction) core::async::post(this, [this] { emit focusActionRequested(); });
}

// The text is chosen in order: an explicit one, missing configuration, a failure after the answer,
// a paging failure, then the public message. A TimeoutError with answerGenerated true gives the
// "no end of playback received" text; with false it falls through to the last two choices.
void GlobalSpeechWakeMachine::publishError(const std::exception_ptr& error, bool answerGenerated,
                                           std::optional<QString> shown) {
  bool configuration = false;
  bool cancelledSpeech = false;
  bool timedOut = false;
  try {
    std::rethrow_exception(error);
  } catch (const VoiceConfigurationRequired&) {
    configuration = true;
  } catch (const voice::SpeechOutputFailure& failure) {
    cancelledSpeech = failure.kind() == voice::SpeechOutputFailureKind::cancelled;
  } catch (const core::async::TimeoutError&) {
    timedOut = true;
  } catch (...) {
  }
  // Assigned on every call, so a later error of another kind also withdraws an earlier request for
  // configuration.
  configurationRequired_ = configuration;
  QString message;
  if (shown) {
    message = *shown;
  } else if (configuration) {
    message = text("llm.voice.status.configuration_required", "请先选择工作区并配置可用的 AI Provider，再使用语音助手");
  } else if (answerGenerated) {
    message = cancelledSpeech ? text("llm.voice.status.tts_cancelled", "回答已生成，播报已取消，已恢复唤醒")
              : timedOut      ? text("llm.voice.status.tts_timeout", "回答已生成，但未收到播报终态，已恢复唤醒")
                              : text("llm.voice.status.tts_failed", "回答已生成但未播报，已恢复唤醒");
  } else if (const auto stopped = core::paging::pagingFailureText(container_.read(core::i18n::effectiveI18nProvider), error)) {
    message = *stopped;
  } else {
    message = container_.read(chatSessionGatewaysProvider).failures->publicMessage(error);
  }
  // Until this is cleared, sync() and the restart paths do not replace the error with a listening
  // or restoring phase, even when listening has in fact resumed.
  errorHeld_ = true;
  setPhase(GlobalSpeechPhase::error, message, true);
  auto& feedback = container_.read(core::feedback::appFeedbackProvider.notifier());
  if (configuration) {
    // Refused on this machine before anything was asked: no service's id, and the setup to do.
    core::feedback::postFailure(feedback,
                                core::feedback::localRefusal(message, core::feedback::LocalNextStep::completeSetup));
    return;
  }
  // The client's own words carry the id and guidance; a failure's public text names them itself.
  feedback.error(answerGenerated ? core::feedback::AppFeedbackMessageForm::bare
                                 : core::feedback::AppFeedbackMessageForm::explainsItself,
                 message, std::nullopt, std::nullopt,
                 answerGenerated ? core::feedback::AppFeedbackDataState::existingResultsPreserved
                                 : core::feedback::AppFeedbackDataState::unchanged,
                 core::feedback::AppFeedbackRetryState::userRetryAvailable);
}

void GlobalSpeechWakeMachine::invalidateAuthority(const QString& reason) {
  // Authority matters only during a wake cycle; outside one a switch has nothing to interrupt.
  if (!handlingWake_) return;
  // The first reason wins.
  if (!authorityError_) authorityError_ = std::make_exception_ptr(StateError(reason));
  // Published at once, before the cycle unwinds. The cycle's own failure handling sees errorHeld_
  // and does not report the same loss twice.
  if (!errorHeld_) publishError(authorityError_, false);
  // Stopped before the wait is released: the cycle's finish may restart listening at once.
  (void)speech_->stop(true);
  // Resumed waiters look at authorityError_ to tell a loss from a normal end, so it has to be set
  // before this completes.
  if (authorityLost_) authorityLost_->complete();
}

// Races the task against the loss of authority. The error is checked whichever side ended first,
// so a task that finishes just as the account switches still counts as lost. An authorityLost_
// watch must already exist, or the call throws.
QCoro::Task<> GlobalSpeechWakeMachine::awaitCurrentAuthority(QCoro::Task<> task) {
  if (!authorityLost_) std::rethrow_exception(stateError(kNoAuthorityWatch));
  // The local copy keeps the completer alive through the wait, whatever happens to the member
  // meanwhile.
  const auto lost = authorityLost_;
  auto lostFuture = lost->future();
  auto first = core::async::firstOf(std::move(task), std::move(lostFuture));
  co_await std::move(first);
  if (authorityError_) std::rethrow_exception(authorityError_);
}

void GlobalSpeechWakeMachine::requireExpectedSpace(const Authority& authority) {
  if (container_.read(chatActiveSpaceProvider).spaceId.trimmed() != authority.spaceId) {
    std::rethrow_exception(stateError(kSpaceChangedDuring));
  }
}

// Compares the present state with the snapshot taken at the wake. It has to be repeated after
// suspensions, during which account, scope or Space may change. The Space is tested first, so if
// both Space and account differ, the Space reason is the one thrown.
void GlobalSpeechWakeMachine::requireExpectedAuthority(const Authority& authority) {
  requireExpectedSpace(authority);
  const auto scope = container_.read(core::services::profileIdentityScopeProvider);
  const auto activation = container_.read(voice::voiceAssistantActivationProvider);
  const auto auth = container_.read(features::auth::authStatusProvider).valueOrNone();
  if (!scope || *scope != authority.scope || !activation.enabled || activation.scope != authority.scope || !auth ||
      auth->userId.trimmed() != authority.accountId) {
    std::rethrow_exception(stateError(kAccountChangedDuring));
  }
}

void GlobalSpeechWakeMachine::handleSpeechChanged() {
  // Starting and stopping speech inside sync() can raise this signal too; reacting to it would
  // queue passes for changes sync() made itself.
  if (syncing_) return;
  if (handlingWake_) {
    if (inactivityCompleter_ && !inactivityCompleter_->isCompleted()) {
      // Recognition seen: the window no longer ends the cycle.
      if (speech_->recognitionActivity() != observedActivity_) {
        // Any difference in the counter counts as recognition: with 3 observed and 4 reported, the
        // timer is cancelled. From then on the wait ends through a final text, the end of
        // transcription or a loss of authority.
        observedActivity_ = speech_->recognitionActivity();
        inactivityTimer_.cancel();
      }
      // The transcription ended or its session closed without a final text: the wait ends.
      if (transcriptionSeen_ && !speech_->isTranscribing()) inactivityCompleter_->complete();
    }
    return;
  }
  if (!speech_->isIdle()) return;
  // Idle while the card still says listening means the session ended without being asked to, so it
  // restarts after a pause. In any other phase an ordinary sync decides what to do.
  if (phase_ == GlobalSpeechPhase::listening && listeningAllowed()) {
    reopenWakeWord();
    return;
  }
  scheduleSync();
}

// The completer is the same one the final text completes, so a timeout and a result release the
// same wait. If the counter was 7 before transcription started and is 8 now, speech has already
// been noticed and no timer is armed.
void GlobalSpeechWakeMachine::startRecognitionWindow(std::shared_ptr<core::async::Completer<>> completer,
                                                     int revisionBefore) {
  inactivityCompleter_ = std::move(completer);
  observedActivity_ = speech_->recognitionActivity();
  if (observedActivity_ == revisionBefore) resetRecognitionTimer();
}

void GlobalSpeechWakeMachine::resetRecognitionTimer() {
  inactivityTimer_.cancel();
  // A weak reference keeps the timer from holding a finished cycle's completer alive; if it is
  // gone, the timer does nothing.
  std::weak_ptr<core::async::Completer<>> weak = inactivityCompleter_;
  inactivityTimer_ = core::async::singleShot(timeouts_.recognitionWindow, [weak] {
    if (auto completer = weak.lock()) completer->complete();
  });
}

// Dropping the completer also makes later speech signals skip the recognition checks, so they
// cannot end a wait that is over.
void GlobalSpeechWakeMachine::cancelRecognitionWindow() {
  inactivityTimer_.cancel();
  inactivityCompleter_.reset();
}

// Only one pass runs at a time. A call during a pass merely sets syncAgain_, so three such calls
// lead to one follow-up pass, which reads the state afresh.
QCoro::Task<> GlobalSpeechWakeMachine::sync() {
  if (!*alive_) co_return;
  if (syncing_) {
    syncAgain_ = true;
    co_return;
  }
  const auto alive = alive_;
  syncing_ = true;
  syncAgain_ = false;
  // A sync runs now: a retry that waited is moot.
  if (syncRetries_.waiting()) syncRetries_.opened();
  try {
    if (listeningAllowed()) {
      co_await speech_->loadSettings();
      // Each await may let the settings, lifecycle or user's choice change, so permission is
      // tested again before every further step.
      if (*alive && listeningAllowed() && container_.read(voice::voiceAssistantActivationProvider).wakeEnabled) {
        co_await speech_->initialize();
        if (*alive && listeningAllowed()) {
          // A session already running is left alone, and a waiting reopen keeps its pause;
          // starting here would cut that pause short.
          if (speech_->isIdle() && !wakeReopens_.waiting()) {
            // A start of the row's own opens a new row; a reopen goes on in the row it is part of.
            if (!wakeReopens_.reading()) {
              startingRow_ = true;
              wakeReopens_.restart();
              startingRow_ = false;
            }
            // Lets the port open its stream under the row's key, and marks the row as opened just
            // before it does. The result is false once the machine is gone or when the policy's
            // follow() refuses.
            WakeSpeechPort::WakeFollow follow =
                [this, alive](const std::function<void(const core::connection::StreamKey&)>& open) {
                  return *alive && wakeReopens_.follow([&](const core::connection::StreamKey& key) {
                    wakeReopens_.opened();
                    open(key);
                  });
                };
            co_await speech_->startWakeWordListening(std::move(follow), [this, alive] {
              if (*alive) (void)handleWakeDetected();
            });
          }
          // The listening phase is shown only if the port really left idle and no error is held,
          // so an unread error is not overwritten by a successful restart.
          if (*alive && !errorHeld_ && !speech_->isIdle()) {
            setPhase(GlobalSpeechPhase::listening, text("llm.voice.status.listening", "正在等待唤醒词"));
          }
        }
      }
    } else {
      co_await speech_->stop(false);
      if (*alive) {
        if (stoppedByUser_) {
          setPhase(GlobalSpeechPhase::stopped, text("llm.voice.status.stopped", "语音助手已停止"));
        } else {
          setPhase(GlobalSpeechPhase::hidden, QString());
        }
      }
    }
  } catch (...) {
    const auto error = std::current_exception();
    if (*alive) retryFailedSync(error);
  }
  // If the machine was destroyed during an await, its members no longer exist, so this must come
  // before syncing_ is written.
  if (!*alive) co_return;
  syncing_ = false;
  if (syncAgain_) scheduleSync();
}

void GlobalSpeechWakeMachine::retryFailedSync(const std::exception_ptr& error) {
  // With listening or the assistant switched off the error is shown and logged, but no retry is
  // scheduled.
  if (!enabled_ || !container_.read(voice::voiceAssistantActivationProvider).enabled) {
    publishError(error, false);
    log().w(QStringLiteral("全局语音唤醒初始化失败: ") + describe(error));
    return;
  }
  if (const auto end = syncRetries_.reopen(core::paging::ReopenCause::failed)) {
    // No stream: the start is retried no more, and the card keeps the cause and says so; 恢复唤醒
    // starts a new row.
    log().w(QStringLiteral("全局语音唤醒接连启动失败，已停止重试: ") + describe(error));
    const QString reason = container_.read(chatSessionGatewaysProvider).failures->publicMessage(error);
    // The first start counts as well as the retries, hence the added one: 6 reopens are reported
    // as 7 failed starts.
    publishError(error, false,
                 core::i18n::tr(&container_, QStringLiteral("llm.voice.status.start_given_up"),
                                QStringLiteral("语音唤醒接连 {count} 次未能启动，已停止重试：{reason}"),
                                {{QStringLiteral("count"), syncRetries_.policy().reopens() + 1},
                                 {QStringLiteral("reason"), reason}}));
    syncRetries_.stop();
    // Stopping the policy drops its own state, so this flag remembers the surrender and lets
    // followNodeAgentBack() begin again later.
    startGivenUp_ = true;
    return;
  }
  publishError(error, false);
  log().w(QStringLiteral("全局语音唤醒初始化失败，稍后重试: ") + describe(error));
}

// A second wake during a cycle is ignored. Failures are collected rather than thrown to the
// caller, so while the machine lives each cycle reaches the common ending that releases speech,
// clears the cycle's state and syncs.
QCoro::Task<> GlobalSpeechWakeMachine::handleWakeDetected() {
  if (handlingWake_ || !*alive_) co_return;
  const auto alive = alive_;
  handlingWake_ = true;
  configurationRequired_ = false;
  authorityError_ = nullptr;
  authorityLost_ = std::make_shared<core::async::Completer<>>();
  transcriptionSeen_ = false;
  bool answerGenerated = false;
  std::exception_ptr failure;
  try {
    co_await speech_->stop(false);
    if (!*alive) co_return;
    const auto scope = container_.read(core::services::profileIdentityScopeProvider);
    const auto activation = container_.read(voice::voiceAssistantActivationProvider);
    const auto auth = container_.read(features::auth::authStatusProvider).valueOrNone();
    if (!scope || !activation.enabled || activation.scope != scope || !auth || !auth->loggedIn) {
      std::rethrow_exception(stateError(kNotSignedIn));
    }
    // This snapshot binds the whole cycle to one scope, account and Space; later checks compare
    // against it instead of adopting new values.
    Authority authority{.scope = *scope, .accountId = auth->userId.trimmed(), .spaceId = {}};
    if (authority.accountId.isEmpty()) std::rethrow_exception(stateError(kNoAccount));
    const auto current = currentProjectValue(container_.read(currentProjectProvider));
    // The exception type matters: publishError() recognises it and asks for setup instead of
    // showing a general failure.
    if (!current || current->providerId.isEmpty()) throw VoiceConfigurationRequired();
    authority.spaceId = container_.read(chatActiveSpaceProvider).spaceId.trimmed();
    if (authority.spaceId.isEmpty()) std::rethrow_exception(stateError(kNoSpace));

    const auto resolve = container_.read(voiceInteractionProjectResolverProvider);
    const ChatProject project = co_await resolve(current->providerId, authority.spaceId);
    if (!*alive) co_return;
    requireExpectedAuthority(authority);
    const voice::SpeechSessionTarget target{authority.spaceId, project.id, project.threadId};
    // Text and completer are shared with the callback, so a final arriving after this coroutine
    // has ended still writes to live objects.
    auto finalText = std::make_shared<QString>();
    auto finalDone = std::make_shared<core::async::Completer<>>();
    // Read before transcription starts, so that speech recognised while the start is still being
    // awaited is not missed by the window.
    const int revisionBefore = speech_->recognitionActivity();
    std::function<void(QString)> onFinal = [finalText, finalDone](QString text) {
      const QString trimmed = text.trimmed();
      if (trimmed.isEmpty()) return;
      // A later final replaces the text; the wait ends at the first.
      *finalText = trimmed;
      finalDone->complete();
    };
    co_await speech_->startTranscription(std::move(onFinal), authority.scope, target);
    if (!*alive) co_return;
    // The session must belong to the account captured at the wake; otherwise the command would be
    // taken under another identity.
    if (speech_->transcriptionUserId() != authority.accountId) std::rethrow_exception(stateError(kSessionAccountMismatch));
    setPhase(GlobalSpeechPhase::transcribing, text("llm.voice.status.transcribing", "正在识别语音"));
    transcriptionSeen_ = true;
    startRecognitionWindow(finalDone, revisionBefore);

    const auto lost = authorityLost_;
    auto heard = finalDone->future();
    auto lostFuture = lost->future();
    auto first = core::async::firstOf(std::move(heard), std::move(lostFuture));
    // Four things end this wait: a final text, the recognition window, the end of transcription,
    // or lost authority. The error check and the empty text below tell them apart.
    co_await std::move(first);
    if (!*alive) co_return;
    cancelRecognitionWindow();
    if (authorityError_) std::rethrow_exception(authorityError_);
    requireExpectedAuthority(authority);

    if (finalText->isEmpty()) {
      const QString message = text("llm.voice.status.no_final", "未识别到完整语音，正在恢复唤醒");
      setPhase(GlobalSpeechPhase::restoring, message);
      container_.read(core::feedback::appFeedbackProvider.notifier()).info(message);
      log().i(QStringLiteral("全局唤醒后 5 秒内没有识别到语音，恢复 KWS 监听"));
    } else {
      requireExpectedAuthority(authority);
      container_.read(currentProjectProvider.notifier()).setProject(project);
      if (navigate_) navigate_(QStringLiteral("/llm"));
      // Gives the event loop a turn after the navigation request. State can change in that turn,
      // so authority is checked again before the command is sent.
      co_await core::async::delay(std::chrono::milliseconds(0));
      if (!*alive) co_return;
      requireExpectedAuthority(authority);
      setPhase(GlobalSpeechPhase::executing, text("llm.voice.status.executing", "Agent 正在处理"));
      auto delivery = speech_->deliverWorkbenchCommand(*finalText, target);
      co_await awaitCurrentAuthority(std::move(delivery));
      if (!*alive) co_return;
      // Set before the next check, so any failure from here on is reported as an answer that
      // exists but was not spoken.
      answerGenerated = true;
      requireExpectedAuthority(authority);
      setPhase(GlobalSpeechPhase::speaking, text("llm.voice.status.speaking", "正在播报回答"));
      auto spoken = speech_->waitForAssistantOutput();
      co_await awaitCurrentAuthority(std::move(spoken));
      if (!*alive) co_return;
    }
  } catch (...) {
    // C++ does not allow co_await inside a catch handler, so the exception is kept and dealt with
    // after the block.
    failure = std::current_exception();
  }
  if (!*alive) co_return;
  if (failure) {
    if (!errorHeld_) publishError(failure, answerGenerated);
    log().w(QStringLiteral("全局安全语音控制失败: ") + describe(failure));
  }
  cancelRecognitionWindow();
  if (!errorHeld_) setPhase(GlobalSpeechPhase::restoring, text("llm.voice.status.restoring", "正在恢复唤醒"));
  try {
    // A failed release is only logged; letting it escape would leave handlingWake_ set, and every
    // later wake would be ignored.
    co_await speech_->stop(false);
  } catch (...) {
    log().w(QStringLiteral("全局语音会话释放失败: ") + describe(std::current_exception()));
  }
  if (!*alive) co_return;
  // Cleared only after the stop, so signals raised by that stop are still treated as part of the
  // cycle and do not trigger a restart of their own.
  handlingWake_ = false;
  transcriptionSeen_ = false;
  authorityLost_.reset();
  authorityError_ = nullptr;
  co_await sync();
}

void GlobalSpeechWakeMachine::stopByUser() {
  // Set before the cycle is cut short, so a sync that runs as it unwinds already finds listening
  // forbidden.
  stoppedByUser_ = true;
  errorHeld_ = false;
  invalidateAuthority(text("llm.voice.status.stopped", "语音助手已停止"));
  scheduleSync();
}

// Undoes a user's stop and also opens fresh rows, so a start that had been given up is tried
// again.
void GlobalSpeechWakeMachine::resumeByUser() {
  stoppedByUser_ = false;
  forgetWakeReopens();
  errorHeld_ = false;
  configurationRequired_ = false;
  scheduleSync();
}

void GlobalSpeechWakeMachine::reportControlFailure(const std::exception_ptr& error, bool answerGenerated) {
  // The error is held like any other, so it stays on the card until it is dismissed or released by
  // another path.
  publishError(error, answerGenerated);
}

// Leaves stoppedByUser_ untouched: dismissing an error after a user's stop does not turn listening
// back on.
void GlobalSpeechWakeMachine::dismissError() {
  errorHeld_ = false;
  forgetWakeReopens();
  configurationRequired_ = false;
  scheduleSync();
}

}  // namespace features::agent

namespace features::agent {

// Supplies a factory, not a finished port; the container to read from is passed in when the
// factory is called.
const core::state::Provider<std::function<std::shared_ptr<WakeSpeechPort>(core::state::ProviderContainer&)>>
    wakeSpeechPortFactoryProvider(
        [](core::state::Ref&) {
          return std::function<std::shared_ptr<WakeSpeechPort>(core::state::ProviderContainer&)>(appWakeSpeechPort);
        },
        {.name = "wakeSpeechPortFactoryProvider"});

}  // namespace features::agent
