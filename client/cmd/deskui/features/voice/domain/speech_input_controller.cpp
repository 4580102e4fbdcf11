/*
 * Runs wake-word listening and streaming transcription, one mode at a time, over a voice session
 * opened through the collaborators. Both kinds of start take a new generation, make sure the model
 * lists are loaded, end the previous session with stop(false) and then open their own. Wake events
 * come in through a watch and pass acceptWakeEvent; recognition states are handed to
 * acceptSessionState, which takes finals only once authority_ names the confirmed session.
 * Failures on either path lead to stop, which resets the ids and handlers that later callbacks are
 * compared with.
 */
#include "features/voice/domain/speech_input_controller.h"
#include "core/connection/watch_reopener.h"

#include "core/async/event_loop.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "core/utils/text_rules.h"
#include "features/voice/domain/speech_support.h"

#include <QUuid>

namespace features::voice {

using core::services::StateError;

namespace {

QString publicMessage(const std::exception_ptr& error) { return core::services::publicErrorMessage(error); }

}  // namespace

SpeechInputController::SpeechInputController(Collaborators collaborators, QObject* parent)
    : QObject(parent), c_(std::move(collaborators)) {}

SpeechInputController::~SpeechInputController() {
  *alive_ = false;
  // The watch's callbacks hold this subscription too, so releasing the controller's own pointer
  // would not be enough to end the watch.
  wakeSubscription_->cancel();
}

void SpeechInputController::notify() {
  if (!disposed_) {
    emit changed();
  }
}

bool SpeechInputController::kwsReady() const {
  return std::any_of(kwsModels_.begin(), kwsModels_.end(), [](const auto& m) { return m.installed; });
}

bool SpeechInputController::streamingASRReady() const {
  return std::any_of(asrModels_.begin(), asrModels_.end(),
                     [](const auto& m) { return m.installed && m.supportsStreaming; });
}

// The model chosen in the settings wins even when it is not installed; then comes the first
// installed one, then the first listed. With "b" chosen but not installed and "a" installed, the
// answer is "b", so a caller must still test installed itself.
std::optional<KWSModelInfo> SpeechInputController::selectedKWSModel() const {
  for (const auto& m : kwsModels_) {
    if (m.modelId == settings_.kwsModelId) {
      return m;
    }
  }
  for (const auto& m : kwsModels_) {
    if (m.installed) {
      return m;
    }
  }
  return kwsModels_.empty() ? std::nullopt : std::optional(kwsModels_.front());
}

std::optional<ASRModelInfo> SpeechInputController::selectedASRModel() const {
  for (const auto& m : asrModels_) {
    if (m.modelId == settings_.asrModelId) {
      return m;
    }
  }
  // The fallback asks for streaming as well, but neither the chosen model nor the last resort is
  // checked for it, so startTranscription tests both properties again.
  for (const auto& m : asrModels_) {
    if (m.installed && m.supportsStreaming) {
      return m;
    }
  }
  return asrModels_.empty() ? std::nullopt : std::optional(asrModels_.front());
}

WakeWordDefinition SpeechInputController::keyword(const QString& phrase) const {
  WakeWordDefinition definition;
  definition.keywordId = QStringLiteral("user-primary-wake-word");
  definition.phrase = core::utils::trimmed(phrase);
  definition.enabled = true;
  return definition;
}

QCoro::Task<void> SpeechInputController::loadSettings() {
  if (settingsLoaded_) {
    co_return;
  }
  std::weak_ptr<bool> alive = alive_;
  // The shared copy keeps the store alive while the load is suspended, even if the controller and
  // its c_ are destroyed meanwhile.
  auto store = c_.settingsStore;
  auto loading = store->load();
  auto loaded = co_await loading;
  if (alive.expired()) {
    co_return;
  }
  settings_ = std::move(loaded);
  settingsLoaded_ = true;
  notify();
}

QCoro::Task<void> SpeechInputController::initialize() {
  if (initialized_) {
    co_return;
  }
  std::weak_ptr<bool> alive = alive_;
  auto settings = loadSettings();
  co_await settings;
  if (alive.expired()) {
    co_return;
  }
  QStringList problems;
  auto* service = c_.service;
  // The two capability requests fail separately, so a broken ASR answer still leaves the wake-word
  // models usable, and the other way round. A failure to load the settings is not caught: it
  // reaches the caller and leaves initialized_ false, so the next call tries again.
  try {
    auto asking = service->getASRCapabilities();
    const auto answer = co_await asking;
    if (alive.expired()) {
      co_return;
    }
    asrModels_ = answer.models;
    // An error that arrives together with models is not reported, because the list can still be
    // used.
    if (answer.error && answer.models.empty()) {
      problems << QStringLiteral("ASR unavailable");
    }
  } catch (...) {
    problems << publicMessage(std::current_exception());
  }
  // A request that throws skips the check inside the try, so this one covers the failure path
  // before members are touched again.
  if (alive.expired()) {
    co_return;
  }
  try {
    auto asking = service->getKWSCapabilities();
    const auto answer = co_await asking;
    if (alive.expired()) {
      co_return;
    }
    kwsModels_ = answer.models;
    if (answer.error && answer.models.empty()) {
      problems << QStringLiteral("KWS unavailable");
    }
  } catch (...) {
    problems << publicMessage(std::current_exception());
  }
  if (alive.expired()) {
    co_return;
  }
  // Set even when both requests failed, so later starts reuse the lists as they are until
  // refreshCapabilities clears the flag. Two failures give one message of two lines.
  initialized_ = true;
  error_ = problems.isEmpty() ? std::nullopt : std::optional(problems.join(QLatin1Char('\n')));
  notify();
}

QCoro::Task<void> SpeechInputController::refreshCapabilities() {
  // Only the capabilities are asked for again: settingsLoaded_ stays set, and the old model lists
  // remain readable until new answers replace them.
  initialized_ = false;
  auto again = initialize();
  co_await again;
}

QCoro::Task<void> SpeechInputController::startWakeWordListening(WakeFollow follow, std::function<void()> onWake) {
  auto starting = startWakeWord(std::move(follow), std::move(onWake), false);
  co_await starting;
}

QCoro::Task<void> SpeechInputController::startWakeWordTest(std::function<void()> onWake) {
  // The settings' test is one session: its watch opens once the session started, and its end ends
  // the test; nothing opens it again.
  std::weak_ptr<bool> alive = alive_;
  WakeFollow follow = [this, alive](const std::function<void(const core::connection::StreamKey&)>& open) {
    if (alive.expired()) return false;
    // startWakeWord runs stop, which also stops wakeTest_, before it calls this function, so the
    // reopener is restarted here for the new session's watch.
    wakeTest_.setHooks({.read = [] {}});
    wakeTest_.restart();
    return wakeTest_.follow(open);
  };
  auto starting = startWakeWord(std::move(follow), std::move(onWake), true);
  co_await starting;
}

QCoro::Task<void> SpeechInputController::startWakeWord(WakeFollow follow, std::function<void()> onWake,
                                                       bool testOnly) {
  std::weak_ptr<bool> alive = alive_;
  // Taken before the first await, so the newest start wins: if one start holds 5 and another takes
  // 6 while the first waits in initialize, the first finds 5 != 6 and returns without opening a
  // session.
  const quint64 g = ++generation_;
  auto init = initialize();
  co_await init;
  if (alive.expired() || g != generation_) {
    co_return;
  }
  const auto model = selectedKWSModel();
  if (!model || !model->installed) {
    throw StateError(QStringLiteral("KWS model is not installed"));
  }
  // The false matters: a plain stop() raises generation_, and this start would then take itself
  // for one that was replaced.
  auto stopping = stop(false);
  co_await stopping;
  if (alive.expired() || g != generation_) {
    co_return;
  }
  mode_ = testOnly ? SpeechInputMode::testingWakeWord : SpeechInputMode::listeningWakeWord;
  notify();
  // Local copies keep the callables and whatever they capture alive in the coroutine frame while
  // it is suspended, even if the controller is destroyed.
  auto open = c_.startVoiceSession;
  auto close = c_.closeVoiceSession;
  auto opening = open(VoiceRealtimePurpose::kws, std::nullopt, false);
  const auto session = co_await opening;
  if (alive.expired()) {
    co_return;
  }
  if (g != generation_) {
    auto closing = close();
    co_await closing;
    co_return;
  }
  if (!session.ready() || !session.snapshot) {
    auto halting = stop();
    co_await halting;
    throw StateError(QStringLiteral("WebRTC KWS media session is not ready"));
  }
  StartWakeWordSessionRequest request{newRequestId(), model->modelId,         session.snapshot->sessionId,
                                      session.snapshot->sessionGeneration, {keyword(settings_.wakePhrase)}, testOnly};
  auto* service = c_.service;
  auto asking = service->startWakeWord(std::move(request));
  const auto reply = co_await asking;
  if (alive.expired()) {
    co_return;
  }
  if (g != generation_) {
    // This id was never stored in wakeSessionId_, so no call to stop can have ended the wake
    // session; it has to be ended here.
    const QString granted = core::utils::trimmed(reply.wakeSessionId);
    if (!granted.isEmpty()) {
      try {
        auto stopWake = service->stopWakeWord({newRequestId(), reply.wakeSessionId});
        co_await stopWake;
      } catch (...) {
        // The node agent ends a wake session nobody watches.
      }
    }
    auto closing = close();
    co_await closing;
    co_return;
  }
  // A blank id is refused even without an error, because an empty wakeSessionId_ means "no wake
  // session" to stop, which would then not end it.
  if (reply.error || core::utils::trimmed(reply.wakeSessionId).isEmpty()) {
    auto halting = stop();
    co_await halting;
    throw StateError(QStringLiteral("Node did not start KWS control session"));
  }
  wakeSessionId_ = reply.wakeSessionId;
  lastWakeSequence_ = 0;
  auto subscription = wakeSubscription_;
  const bool followed = follow([&](const core::connection::StreamKey& key) {
    *subscription = service->watchWakeWord(key, {wakeSessionId_, 0})
                      .listen(
                          [this, alive, onWake](const WakeWordSessionEvent& event) {
                            if (!alive.expired()) {
                              acceptWakeEvent(event, onWake);
                            }
                          },
                          [this, alive, subscription](std::exception_ptr error) {
                            subscription->cancel();
                            if (!alive.expired()) {
                              // stop leaves error_ alone, so the message can still be read once
                              // the controller is idle.
                              error_ = publicMessage(error);
                              stopLater(false);
                            }
                          },
                          // A watch the node agent closed hears nothing more: stopping turns the
                          // controller idle, so that whoever listens starts a new session rather
                          // than showing "listening" with no session behind it.
                          [this, alive, subscription, watched = wakeSessionId_] {
                            subscription->cancel();
                            // stop empties wakeSessionId_ before it waits for anything, so the
                            // late end of a watch whose session was already stopped or replaced
                            // does not match and leaves a newer session running.
                            if (!alive.expired() && watched == wakeSessionId_ &&
                                (mode_ == SpeechInputMode::listeningWakeWord ||
                                 mode_ == SpeechInputMode::testingWakeWord)) {
                              stopLater(false);
                            }
                          });
  });
  if (!followed) {
    // Whoever keeps the session no longer follows it (it stopped, or another opening replaced this one).
    stopLater(false);
  }
}

void SpeechInputController::acceptWakeEvent(const WakeWordSessionEvent& event, const std::function<void()>& onWake) {
  // Sequences must rise by exactly one from 1. After events 1 and 2 only 3 is accepted: a repeated
  // 2 or a jump to 4 stops the session, since a gap may hide a missed detection.
  if (event.wakeSessionId != wakeSessionId_ || event.sequence != lastWakeSequence_ + 1) {
    stopLater(false);
    return;
  }
  lastWakeSequence_ = event.sequence;
  if (event.state == WakeWordSessionState::detected) {
    // Deferred, so that this handler returns before the listener stops and restarts the controller.
    std::weak_ptr<bool> alive = alive_;
    core::async::post([alive, onWake] {
      if (!alive.expired() && onWake) {
        onWake();
      }
    });
    return;
  }
  if (event.error || event.state == WakeWordSessionState::failed) {
    stopLater(false);
  }
}

void SpeechInputController::stopLater(bool clearTranscript) {
  // Nobody keeps the returned task, so the coroutine must own its data: parameters are copied into
  // its frame, whereas captures would die with the lambda object. QCoro tasks start at once, so
  // despite the name the generation is raised and wakeSessionId_ emptied before stopLater returns.
  auto run = [](SpeechInputController* self, std::weak_ptr<bool> alive, bool clear) -> QCoro::Task<void> {
    try {
      auto stopping = self->stop(true, clear);
      co_await stopping;
    } catch (...) {
      // A close that failed leaves nothing to do here.
    }
    (void)alive;
  };
  run(this, alive_, clearTranscript);
}

QCoro::Task<void> SpeechInputController::startTranscription(std::function<void(QString)> onFinal,
                                                            std::optional<core::services::ProfileIdentityScope> profile,
                                                            std::optional<SpeechSessionTarget> target) {
  std::weak_ptr<bool> alive = alive_;
  // Raised ahead of the argument checks, so even a call that throws below makes a start still in
  // progress give up.
  const quint64 g = ++generation_;
  if (target && !target->isComplete()) {
    throw SpeechArgumentError(QStringLiteral("target"), QStringLiteral("语音工作区目标不完整"));
  }
  if (target && !profile) {
    throw SpeechArgumentError(QStringLiteral("profile"), QStringLiteral("语音工作区会话缺少 Profile authority"));
  }
  if (profile && c_.readProfileScope() != profile) {
    throw StateError(QStringLiteral("当前账户 authority 已变化"));
  }
  auto init = initialize();
  co_await init;
  if (alive.expired() || g != generation_) {
    co_return;
  }
  const auto model = selectedASRModel();
  if (!model || !model->installed || !model->supportsStreaming) {
    throw StateError(QStringLiteral("Streaming ASR model is not installed"));
  }
  auto stopping = stop(false);
  co_await stopping;
  if (alive.expired() || g != generation_) {
    co_return;
  }
  mode_ = SpeechInputMode::transcribing;
  // These fields are set after stop has finished, because stop clears the handler and the
  // authority. stop(false) keeps the previous final and its turn id, so they are reset here for
  // the new session.
  finalTranscriptHandler_ = std::move(onFinal);
  finalTranscript_.reset();
  authority_.reset();
  lastPhase_.reset();
  error_.reset();
  lastFinalInputTurnId_.clear();
  lastInterimKey_.clear();
  notify();

  const auto purpose = target ? VoiceRealtimePurpose::voiceAssistant : VoiceRealtimePurpose::asr;
  // C++ does not allow co_await inside a catch handler, so the exception is stored, the cleanup is
  // awaited after the try, and the exception is then rethrown.
  std::exception_ptr failure;
  try {
    auto open = c_.startVoiceSession;
    auto opening = open(purpose, target, true);
    const auto session = co_await opening;
    if (alive.expired()) {
      co_return;
    }
    if (g != generation_) {
      auto close = c_.closeVoiceSession;
      auto closing = close();
      co_await closing;
      co_return;
    }
    if (!session.ready() || !session.snapshot) {
      throw StateError(QStringLiteral("Node 未确认 ASR 持续监听已启动"));
    }
    const auto& snapshot = *session.snapshot;
    bool agrees = snapshot.purpose == purpose;
    if (profile) {
      // Read a second time because the account may have changed while the start was waiting for
      // the models, the stop or the session.
      agrees = agrees && c_.readProfileScope() == profile;
    }
    if (target) {
      agrees = agrees && snapshot.authority && !core::utils::trimmed(snapshot.authority->userId).isEmpty() &&
               snapshot.authority->spaceId == target->spaceId && snapshot.workspace &&
               snapshot.workspace->projectId == target->projectId &&
               snapshot.workspace->threadId == target->threadId && snapshot.workspace->spaceId == target->spaceId;
    }
    if (!agrees) {
      throw StateError(QStringLiteral("Node 返回的语音工作区绑定与请求目标不一致"));
    }
    // From here on finals are accepted; acceptSessionState passes over those that arrive while
    // authority_ is empty.
    authority_ = SpeechTranscriptionAuthority{snapshot.sessionId, snapshot.sessionGeneration, target, profile,
                                              snapshot.authority ? snapshot.authority->userId : QString()};
    notify();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (!alive.expired()) {
      try {
        auto halting = stop();
        co_await halting;
      } catch (...) {
        // The start's own failure is what the caller hears of.
      }
    }
    std::rethrow_exception(failure);
  }
}

void SpeechInputController::acceptRecognitionActivity(const VoiceSessionState& state) {
  if (mode_ != SpeechInputMode::transcribing || state.error) {
    return;
  }
  bool activity = false;
  const QString text = core::utils::trimmed(state.interimTranscript);
  // Joining turn id and text makes the same words in a new turn count as new activity, while a
  // state that repeats "hi" for the same turn does not. The zero character keeps the two parts
  // apart.
  const QString key = text.isEmpty() ? QString() : state.interimInputTurnId + QChar(0) + text;
  if (!key.isEmpty() && key != lastInterimKey_) {
    lastInterimKey_ = key;
    activity = true;
  }
  if (state.phase == VoiceSessionPhase::processing && lastPhase_ != state.phase) {
    activity = true;
  }
  // Relies on running before acceptSessionState records the new turn id; the other way round, a
  // final would no longer look new here.
  if (!state.finalTranscripts.isEmpty() && state.finalTranscripts.last().inputTurnId != lastFinalInputTurnId_) {
    activity = true;
  }
  lastPhase_ = state.phase;
  if (activity) {
    ++recognitionActivity_;
    notify();
  }
}

void SpeechInputController::acceptSessionState(const VoiceSessionState& state) {
  // Comes before the early returns below, so the waiter also sees states that carry an error or a
  // repeated final.
  outputWaiter_->accept(state.error, state.output, state.lastEventSequence);
  acceptRecognitionActivity(state);
  bool end = false;
  if (state.error) {
    error_ = publicMessage(state.error);
    end = true;
  } else if (authority_ && !state.finalTranscripts.isEmpty()) {
    const auto& final = state.finalTranscripts.last();
    // The snapshot and the final are each compared with the authority. The same session id under
    // another generation does not match, and that ends the transcription with an error.
    const bool matches = state.snapshot && (!authority_->profile || authority_->profile == c_.readProfileScope()) &&
                         state.snapshot->sessionId == authority_->sessionId &&
                         state.snapshot->sessionGeneration == authority_->sessionGeneration &&
                         final.sessionId == authority_->sessionId &&
                         final.sessionGeneration == authority_->sessionGeneration;
    if (!matches) {
      error_ = QStringLiteral("Node final transcript 会话身份不一致");
      end = true;
    } else {
      const QString text = core::utils::trimmed(final.transcript);
      // A state carries its list of finals along, so the last one can show up again. Once turn
      // "t1" is delivered, further states ending in "t1" return here without calling the handler
      // twice or stopping.
      if (final.inputTurnId.isEmpty() || final.inputTurnId == lastFinalInputTurnId_ || text.isEmpty()) {
        return;
      }
      lastFinalInputTurnId_ = final.inputTurnId;
      // Begun before the handler runs, so that the waiter already has this turn's sequence if the
      // handler calls waitForAssistantOutput.
      outputWaiter_->begin(state.lastEventSequence);
      finalTranscript_ = final;
      transcript_ = text;
      if (finalTranscriptHandler_) {
        // Called through a copy because the handler may call stop, which sets
        // finalTranscriptHandler_ to null and would destroy the function while it is running.
        auto handler = finalTranscriptHandler_;
        handler(text);
      }
      notify();
      return;
    }
  }
  if (!end) {
    return;
  }
  // stop turns the mode idle only after the close has finished; setting it here lets listeners see
  // the end at once and makes acceptRecognitionActivity ignore states that still come in.
  mode_ = SpeechInputMode::idle;
  notify();
  stopLater(true);
}

QCoro::Task<void> SpeechInputController::stop(bool cancelPending, bool clearTranscript) {
  std::weak_ptr<bool> alive = alive_;
  if (cancelPending) {
    ++generation_;
  }
  outputWaiter_->cancel(std::make_exception_ptr(StateError(QStringLiteral("语音会话已关闭"))));
  // Emptied before the first await, so a second stop that overlaps this one does not ask to end
  // the same wake session again.
  const QString wakeSession = std::exchange(wakeSessionId_, QString());
  wakeSubscription_->cancel();
  wakeTest_.stop();
  if (!wakeSession.isEmpty()) {
    try {
      auto* service = c_.service;
      auto stopping = service->stopWakeWord({newRequestId(), wakeSession});
      co_await stopping;
    } catch (...) {
      // The node agent ends a wake session whose media session closes.
    }
    if (alive.expired()) {
      co_return;
    }
  }
  // Runs even when no session is open, for instance on the first start or on dispose, so
  // closeVoiceSession has to cope with that.
  auto close = c_.closeVoiceSession;
  auto closing = close();
  co_await closing;
  if (alive.expired()) {
    co_return;
  }
  mode_ = SpeechInputMode::idle;
  finalTranscriptHandler_ = nullptr;
  // Without an authority, deliverWorkbenchCommand refuses its text, so a command has to be
  // delivered before the session is stopped, even though the final itself may be kept.
  authority_.reset();
  lastPhase_.reset();
  lastInterimKey_.clear();
  if (clearTranscript) {
    transcript_.clear();
    lastFinalInputTurnId_.clear();
    finalTranscript_.reset();
  }
  notify();
}

void SpeechInputController::attachTranscriptListener(SpeechTranscriptListener listener) {
  transcriptListener_ = std::move(listener);
  // A listener attached late is given the current transcript at once. There is one slot, so
  // attaching replaces the previous listener.
  if (!transcript_.isEmpty() && transcriptListener_) {
    (*transcriptListener_)(transcript_);
  }
}

void SpeechInputController::detachTranscriptListener(const SpeechTranscriptListener& listener) {
  // Compares pointers, not function contents, so an old listener that detaches late cannot remove
  // the one that replaced it.
  if (transcriptListener_ == listener) {
    transcriptListener_.reset();
  }
}

void SpeechInputController::deliverTranscript(const QString& text) {
  transcript_ = text;
  if (transcriptListener_) {
    (*transcriptListener_)(text);
  }
}

QCoro::Task<void> SpeechInputController::deliverWorkbenchCommand(QString text, SpeechSessionTarget target) {
  if (!target.isComplete()) {
    throw SpeechArgumentError(QStringLiteral("target"), QStringLiteral("语音工作区目标不完整"));
  }
  // The text must equal the last final apart from outer whitespace: "open file " passes for "open
  // file", an edited text does not. The profile must be present because it is dereferenced for the
  // command below.
  const bool verifiable = authority_ && authority_->matchesTarget(target) && authority_->profile &&
                          authority_->profile == c_.readProfileScope() && finalTranscript_ &&
                          finalTranscript_->sessionId == authority_->sessionId &&
                          finalTranscript_->sessionGeneration == authority_->sessionGeneration &&
                          core::utils::trimmed(finalTranscript_->transcript) == core::utils::trimmed(text);
  if (!verifiable) {
    throw StateError(QStringLiteral("语音命令尚未收到可验证的 Node final"));
  }
  SpeechWorkbenchCommand command{core::utils::trimmed(finalTranscript_->transcript), finalTranscript_->runInput(),
                                 target, *authority_->profile};
  if (command.text.isEmpty()) {
    co_return;
  }
  auto delivering = dispatcher_.deliver(std::move(command));
  co_await delivering;
}

QCoro::Task<void> SpeechInputController::waitForAssistantOutput() {
  // The local copy keeps the waiter alive during the wait, even if the controller is destroyed
  // first.
  auto waiter = outputWaiter_;
  auto waiting = waiter->wait();
  co_await waiting;
}

void SpeechInputController::dispose() {
  if (disposed_) {
    return;
  }
  // Set before stopLater, so the closing stop still ends the sessions but emits no changed signal.
  disposed_ = true;
  stopLater(false);
}

}  // namespace features::voice

namespace features::voice {

// A const at namespace scope is private to its source file by default; the extern declaration in
// the header is what makes this one visible to others.
const core::state::Provider<std::shared_ptr<SpeechInputController>> speechInputControllerProvider(
    buildSpeechInputController, {.name = "speechInputControllerProvider"});

}  // namespace features::voice
