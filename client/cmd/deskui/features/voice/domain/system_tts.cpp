/*
 * Keeps the system speech state current through three paths that meet in one notifier: a repeating
 * inspect, the answers of user actions, and a playback watch that is checked for gaps. Each read
 * takes a record ticket before it is sent, and its configuration is offered to the configuration
 * store under that ticket. stateGeneration_ keeps an older read from replacing an action's answer,
 * and watchGeneration_ silences callbacks of a watch that was replaced or stopped. Writes of the
 * configuration go through the store, which hands the answered state back through
 * configuredSink(). Callbacks that can outlive the notifier test a weak pointer to alive_ first.
 */
#include "features/voice/domain/system_tts.h"

#include "core/connection/connection_providers.h"
#include "core/paging/stream_ended.h"
#include "core/services/active_space_providers.h"
#include "core/services/state_error.h"
#include "core/utils/text_rules.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/voice/domain/current_project_provider.h"
#include "features/voice/domain/speech_support.h"
#include "features/voice/domain/voice_session_controller.h"

#include <QUuid>

#include <algorithm>

namespace features::voice {

using core::services::StateError;
using core::state::AsyncValue;

namespace {

std::exception_ptr stateError(const char* message) {
  return std::make_exception_ptr(StateError(QString::fromUtf8(message)));
}

}  // namespace

// Every watch runs before the first return, so a change in any of the three sources recomputes the
// target even while another one is still missing.
std::optional<SystemTTSPlaybackTarget> systemTTSPlaybackTargetOf(core::state::Ref& ref) {
  const QString space = core::utils::trimmed(ref.watch(features::identity::activeSpaceIdProvider));
  const auto project = ref.watch(features::voice::voiceCurrentProjectProvider);
  const QString thread = project ? core::utils::trimmed(project->threadId) : QString();
  const auto session = ref.watch(voiceSessionProvider);
  if (space.isEmpty() || thread.isEmpty() || !session.ready() || !session.snapshot) {
    return std::nullopt;
  }
  return SystemTTSPlaybackTarget{space, thread, session.snapshot->sessionId, session.snapshot->sessionGeneration};
}

// The callbacks' weak pointers expire once alive_ is destroyed, as no one else holds it strongly.
SystemTTSNotifier::~SystemTTSNotifier() {
  *alive_ = false;
  reopens_.stop();
}

QCoro::Task<SystemTTSState> SystemTTSNotifier::build() {
  gateway_ = ref().read(systemTTSGatewayProvider);
  // Heard while this build is current: each build follows the returns, the sign-ins and its page.
  reopens_.followReturns(ref());
  // Hooks and listeners are registered once per notifier, however often build() runs.
  if (!subscribed_) {
    subscribed_ = true;
    std::weak_ptr<bool> alive = alive_;
    reopens_.setHooks({.open = [this, alive](const core::connection::StreamKey& key) {
      if (!alive.expired()) openWatch(key);
    }});
    // Firing at once records the target before the first inspect. ttsEnabled_ is still false then,
    // so setTarget() opens nothing and the watch starts further down, when the state says that
    // speech is enabled.
    ref().listen(
        systemTTSPlaybackTargetProvider,
        [this, alive](const std::optional<SystemTTSPlaybackTarget>& target) {
          if (!alive.expired()) {
            setTarget(target);
          }
        },
        {.fireImmediately = true});
    ref().onDispose([this, alive] {
      if (!alive.expired()) {
        reopens_.stop();
        pollTimer_.cancel();
      }
    });
  }
  auto gateway = gateway_;
  // Taken before the first suspension, so that a build overtaken while it waited can tell and
  // leaves timer and watch to the later one.
  const auto built = token();
  // A new node agent process is asked nothing before it said whose account it holds.
  if (!co_await core::connection::untilTheAccountIsTold(ref())) co_return SystemTTSState{};
  // The ticket must precede the request: it marks when the read started, not when it was answered.
  const auto ticket = core::state::nextRecordTicket();
  auto inspecting = gateway->inspect();
  auto state = co_await inspecting;
  offerConfiguration(ticket, state);
  ttsEnabled_ = state.configuration.enabled;
  // A later build polls for itself.
  if (!built.isCurrent()) co_return state;
  schedulePolling();
  if (ttsEnabled_) {
    restartWatch();
  }
  co_return state;
}

void SystemTTSNotifier::schedulePolling() {
  pollTimer_.cancel();
  pollFailures_.reset();
  std::weak_ptr<bool> alive = alive_;
  // The inspect in build() has just been answered, so it counts as the last read.
  lastRead_ = core::async::clock().elapsed();
  ref().followShown([this, alive](bool shown) {
    if (alive.expired()) return;
    if (!shown) {
      pollTimer_.cancel();
    } else if (!pollTimer_.isActive()) {
      // At once, unless the last read is not a second old.
      const auto every = std::chrono::duration_cast<core::async::Duration>(kSystemTTSPollInterval);
      // Last read at 10.0 s and shown at 10.3 s waits 0.7 s; shown at 15 s the difference is
      // negative and is raised to zero.
      pollAfter(std::max(core::async::Duration::zero(), lastRead_ + every - core::async::clock().elapsed()));
    }
  });
  core::connection::followNodeAgentReturns(ref(), [this, alive] {
    if (alive.expired()) return;
    pollFailures_.reset();
    if (ref().shown()) pollAfter(core::async::Duration::zero());
  });
  if (ref().shown()) pollAfter(std::chrono::duration_cast<core::async::Duration>(kSystemTTSPollInterval));
}

// There is one timer, and arming it replaces the wait before it, so the callers cannot start
// parallel chains of polls.
void SystemTTSNotifier::pollAfter(core::async::Duration wait) {
  pollTimer_.cancel();
  std::weak_ptr<bool> alive = alive_;
  pollTimer_ = core::async::singleShot(wait, [this, alive] {
    if (!alive.expired()) poll();
  });
}

void SystemTTSNotifier::poll() {
  // A slow node agent does not pile up reads: the next one is asked once this one answered.
  if (inspecting_ || !ref().shown()) return;
  const auto every = std::chrono::duration_cast<core::async::Duration>(kSystemTTSPollInterval);
  if (ref().read(core::connection::nodeAgentConnectorProvider)->returnHeld()) {
    // Its return, once told, reads at once.
    pollAfter(every);
    return;
  }
  // A captureless coroutine lambda: notifier, weak pointer and gateway are parameters and so live
  // in its frame, and the gateway stays alive even if the notifier goes during the read.
  auto tick = [](SystemTTSNotifier* self, std::weak_ptr<bool> alive, std::shared_ptr<SystemTTSGateway> gateway,
                 core::async::Duration every) -> QCoro::Task<void> {
    // Compared after the answer. If the read starts at generation 7 and an action raises it to 8
    // and then 9, the answer is not shown.
    const quint64 generation = self->stateGeneration_;
    const auto ticket = core::state::nextRecordTicket();
    self->inspecting_ = true;
    std::optional<SystemTTSState> state;
    try {
      auto inspecting = gateway->inspect();
      state = co_await inspecting;
    } catch (...) {
      // A failed tick keeps the value; the next waits longer.
    }
    // Must come before any use of self, which may have been destroyed during the suspension.
    if (alive.expired()) co_return;
    self->inspecting_ = false;
    self->lastRead_ = core::async::clock().elapsed();
    // An empty state means that the inspect threw. The shown state stays, and the failure policy
    // picks the next wait instead of the fixed second.
    if (!state) {
      std::exception_ptr endedNow;
      self->pollAfter(self->pollFailures_.nextEvenAfterEnd(core::paging::ReopenCause::failed, endedNow));
      co_return;
    }
    self->pollFailures_.reset();
    self->pollAfter(every);
    // Offered even when the generation check below drops the state: the store has the ticket to
    // place this read among its writes.
    self->offerConfiguration(ticket, *state);
    // An action answered meanwhile is newer than this read.
    if (generation != self->stateGeneration_) co_return;
    self->ttsEnabled_ = state->configuration.enabled;
    self->setState(AsyncValue<SystemTTSState>::data(std::move(*state)));
  };
  tick(this, alive_, gateway_, every);
}

void SystemTTSNotifier::setTarget(const std::optional<SystemTTSPlaybackTarget>& target) {
  // The session generation is part of the comparison, so a renewed session with the same id still
  // replaces the watch.
  if (target == target_) {
    return;
  }
  target_ = target;
  stopWatch();
  if (ttsEnabled_ && target_) {
    restartWatch();
  }
}

void SystemTTSNotifier::stopWatch() {
  // Events and ends still on their way from the old watch now carry an outdated number and are
  // ignored.
  ++watchGeneration_;
  reopens_.stop();
}

void SystemTTSNotifier::restartWatch() {
  if (!ttsEnabled_ || !target_) {
    return;
  }
  stopWatch();
  // The stream itself is opened by openWatch(), the hook given to the reopener in build().
  reopens_.restart();
}

void SystemTTSNotifier::openWatch(const core::connection::StreamKey& key) {
  // Checked again because the reopener can call this long after restartWatch(), when speech may be
  // off or the target gone.
  if (!ttsEnabled_ || !target_) {
    reopens_.stop();
    return;
  }
  // The handlers below keep this number. Both sequence counters restart with it, since each watch
  // has to count its events from 1.
  const quint64 g = ++watchGeneration_;
  lastPlaybackSequence_ = 0;
  lastUtteranceSequence_ = 0;
  // The watch's events reach this notifier only while its reopener (a member) is there.
  reopens_.listen(gateway_->watchPlayback(key, QUuid::createUuid().toString(QUuid::WithoutBraces), *target_),
                  core::async::StreamHandlers<SystemTTSPlaybackEvent>{
                      .onData = [this, g](const SystemTTSPlaybackEvent& event) { acceptEvent(g, event); },
                      .onError =
                          [this, g](std::exception_ptr error) {
                            reopens_.cancelCall();
                            if (g == watchGeneration_) {
                              reopens_.hold();
                              setState(AsyncValue<SystemTTSState>::error(error));
                            }
                          },
                      // The watch is open until cancelled: an end from the node agent leaves the
                      // playback unfollowed, which the state says rather than reading as followed.
                      .onDone =
                          [this, g] {
                            // Only the current watch may put its end into the state; whether any
                            // event had arrived goes into the error as lastPlaybackSequence_ > 0.
                            if (g == watchGeneration_) {
                              reopens_.hold();
                              setState(AsyncValue<SystemTTSState>::error(std::make_exception_ptr(
                                  core::paging::StreamEnded(QStringLiteral("WatchSystemTTSPlayback"),
                                                            lastPlaybackSequence_ > 0))));
                            }
                          }});
}

// Checks the order of events and changes the state only on a violation; what is playing reaches
// the state through reads and action answers.
void SystemTTSNotifier::acceptEvent(quint64 g, const SystemTTSPlaybackEvent& event) {
  if (g != watchGeneration_) {
    return;
  }
  std::exception_ptr error;
  // Strictly consecutive: after 1 and 2, both a repeated 2 and a 4 are errors, because 3 is
  // expected.
  if (event.sequence != lastPlaybackSequence_ + 1 || std::holds_alternative<std::monostate>(event.payload)) {
    error = stateError("System TTS playback event is out of order");
  } else {
    lastPlaybackSequence_ = event.sequence;
    if (const auto* terminal = std::get_if<SystemTTSUtteranceTerminal>(&event.payload)) {
      // Utterances have a count of their own, which boundaries do not advance: event 1 with
      // utterance 1, event 2 a boundary, event 3 with utterance 2 is in order.
      if (terminal->utteranceSequence != lastUtteranceSequence_ + 1 ||
          terminal->status == SystemTTSUtteranceStatus::unspecified) {
        error = stateError("System TTS utterance terminal is out of order");
      } else {
        lastUtteranceSequence_ = terminal->utteranceSequence;
      }
    } else if (std::get<SystemTTSPlaybackBoundary>(event.payload).reason == SystemTTSPlaybackBoundaryReason::unspecified) {
      error = stateError("System TTS boundary reason is unspecified");
    }
  }
  if (error) {
    setState(AsyncValue<SystemTTSState>::error(error));
    // The watch broke off: the last step of its row, like any other end.
    ++watchGeneration_;
    reopens_.cancelCall();
    reopens_.hold();
  }
}

void SystemTTSNotifier::offerConfiguration(core::state::RecordTicket ticket, const SystemTTSState& state) {
  ref().read(systemTTSConfigurationProvider.notifier()).offer(ticket, state.configuration);
}

// The returned function may be called after the notifier is gone and then does nothing.
std::function<void(SystemTTSState)> SystemTTSNotifier::configuredSink() {
  std::weak_ptr<bool> alive = alive_;
  return [this, alive](SystemTTSState next) {
    if (!alive.expired()) acceptConfigured(std::move(next));
  };
}

void SystemTTSNotifier::acceptConfigured(SystemTTSState next) {
  // Makes a poll that is still out drop its state, which may predate this write.
  ++stateGeneration_;
  ttsEnabled_ = next.configuration.enabled;
  setState(AsyncValue<SystemTTSState>::data(std::move(next)));
  if (ttsEnabled_) {
    // Also runs when speech was already on, so each accepted configuration with speech enabled
    // opens a fresh watch.
    restartWatch();
  } else {
    stopWatch();
  }
}

QCoro::Task<void> SystemTTSNotifier::setEnabled(bool enabled) {
  const auto* current = state().valuePtr();
  // Without a value, or with speech unavailable on the node, the switch is ignored without an
  // error.
  if (current == nullptr || !current->available) {
    co_return;
  }
  auto& store = ref().read(systemTTSConfigurationProvider.notifier());
  // The configuration of the last state, unless the store holds a newer one.
  store.seed(current->configuration);
  // A read started before this write's answer is older than it.
  ++stateGeneration_;
  // No state is set here: writeRecord() passes the answer to configuredSink(), and
  // acceptConfigured() publishes it.
  auto task = store.change([enabled](SystemTTSConfiguration& c) { c.enabled = enabled; });
  const auto outcome = co_await std::move(task);
  // Besides a saved write, one that is no longer the newest or was refused as gone also ends
  // quietly; what remains is thrown to the caller.
  if (outcome.saved() || !outcome.newest || outcome.refusal == core::state::RecordRefusal::gone) co_return;
  if (outcome.error) std::rethrow_exception(outcome.error);
  throw SystemTTSConfigurationKeptOther();
}

QCoro::Task<void> SystemTTSNotifier::control(SystemTTSControlAction action) {
  std::weak_ptr<bool> alive = alive_;
  auto gateway = gateway_;
  // Raised on sending and again on the answer. From 4 it goes to 5, a poll started meanwhile notes
  // 5, the answer makes it 6, and that poll's state is dropped. If the call throws, the shown
  // state is untouched.
  ++stateGeneration_;
  const auto ticket = core::state::nextRecordTicket();
  auto controlling = gateway->control(action);
  auto next = co_await controlling;
  if (!alive.expired()) {
    ++stateGeneration_;
    offerConfiguration(ticket, next);
    setState(AsyncValue<SystemTTSState>::data(std::move(next)));
  }
}

// A stage of unspecified counts as downloading too; only completed, failed or no progress at all
// do not.
bool SystemTTSNotifier::modelDownloading() const {
  return progress_ && progress_->stage != SystemTTSModelDownloadStage::completed &&
         progress_->stage != SystemTTSModelDownloadStage::failed;
}

QCoro::Task<void> SystemTTSNotifier::downloadModel(QString modelId) {
  if (modelDownloading()) {
    throw StateError(QStringLiteral("System TTS model download is already active"));
  }
  const auto* current = state().valuePtr();
  // Refuses an unknown model, one already installed, and any request made before a state has been
  // read.
  const bool downloadable = current != nullptr &&
                            std::any_of(current->models.begin(), current->models.end(),
                                        [&](const auto& m) { return m.modelId == modelId && !m.installed; });
  if (!downloadable) {
    throw StateError(QStringLiteral("System TTS model is not downloadable"));
  }
  // A copy, because current points into the state that setState() replaces during the download.
  const SystemTTSState start = *current;
  std::weak_ptr<bool> alive = alive_;
  auto gateway = gateway_;
  std::exception_ptr failure;
  try {
    auto draining = drainStream<SystemTTSModelDownloadProgress>(
        gateway->downloadModel(modelId), [this, alive, start](const SystemTTSModelDownloadProgress& p) {
          // The first completion is the outcome: what follows it is not read.
          if (alive.expired() || (progress_ && progress_->stage == SystemTTSModelDownloadStage::completed)) {
            return;
          }
          progress_ = p;
          // The published value can equal the one before, and updateShouldNotify() would then
          // swallow it; the flag forces the notification for this one call.
          republishing_ = true;
          setState(AsyncValue<SystemTTSState>::data(start));
          republishing_ = false;
          if (p.error || p.stage == SystemTTSModelDownloadStage::failed) {
            throw StateError(QStringLiteral("System TTS model download failed"));
          }
        });
    co_await draining;
    // Noted before the next suspension, during which progress_ can be cleared.
    const bool completed = progress_ && progress_->stage == SystemTTSModelDownloadStage::completed;
    const auto ticket = core::state::nextRecordTicket();
    auto inspecting = gateway->inspect();
    auto next = co_await inspecting;
    const bool installed = std::any_of(next.models.begin(), next.models.end(),
                                       [&](const auto& m) { return m.modelId == modelId && m.installed; });
    if (!alive.expired()) {
      offerConfiguration(ticket, next);
      ttsEnabled_ = next.configuration.enabled;
      setState(AsyncValue<SystemTTSState>::data(std::move(next)));
    }
    // An end without a completion is a failure unless the state read again has the model.
    if (!completed && !installed) {
      throw StateError(QStringLiteral("System TTS model download ended before completion"));
    }
  } catch (...) {
    // Kept rather than rethrown at once, so that the cleanup below runs on success and failure
    // alike.
    failure = std::current_exception();
  }
  // Progress stuck in an unfinished stage would make modelDownloading() true forever and block the
  // next download. Completed and failed stay visible until clearModelDownloadProgress().
  if (!alive.expired() && progress_ && progress_->stage != SystemTTSModelDownloadStage::completed &&
      progress_->stage != SystemTTSModelDownloadStage::failed) {
    progress_.reset();
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
}

void SystemTTSNotifier::clearModelDownloadProgress() {
  if (modelDownloading()) {
    return;
  }
  progress_.reset();
  // The state is unchanged, so it is published again under the flag to make watchers read the now
  // empty progress.
  if (const auto* current = state().valuePtr()) {
    republishing_ = true;
    setState(AsyncValue<SystemTTSState>::data(*current));
    republishing_ = false;
  }
}

namespace {

// The gateway is taken by value, so the coroutine frame keeps it alive until the answer arrives.
QCoro::Task<SystemTTSConfiguration> readSystemTTSConfiguration(std::shared_ptr<SystemTTSGateway> gateway) {
  co_return (co_await gateway->inspect()).configuration;
}

// The configuration as asked goes whole (the request has no field presence); the state answered
// goes to the notifier that shows it.
QCoro::Task<SystemTTSConfiguration> configureSystemTTS(std::shared_ptr<SystemTTSGateway> gateway,
                                                       SystemTTSConfiguration configuration,
                                                       std::function<void(SystemTTSState)> answered) {
  auto next = co_await gateway->configure(std::move(configuration));
  // Copied out before next is moved into the callback; the notifier thus has the whole state
  // before the store receives its configuration.
  auto stored = next.configuration;
  answered(std::move(next));
  co_return stored;
}

}  // namespace

QCoro::Task<SystemTTSConfiguration> SystemTTSConfigurationStore::readRecord() {
  return readSystemTTSConfiguration(ref().read(systemTTSGatewayProvider));
}

// Gateway and sink are looked up now, before anything is sent, so the coroutine never needs this
// store again.
QCoro::Task<SystemTTSConfiguration> SystemTTSConfigurationStore::writeRecord(SystemTTSConfiguration configuration) {
  return configureSystemTTS(ref().read(systemTTSGatewayProvider), std::move(configuration),
                            ref().read(systemTTSProvider.notifier()).configuredSink());
}

}  // namespace features::voice

namespace features::voice {

const core::state::NotifierProvider<SystemTTSConfigurationStore> systemTTSConfigurationProvider(
    {.name = "systemTTSConfigurationProvider"});

const core::state::Provider<std::shared_ptr<SystemTTSGateway>> systemTTSGatewayProvider(
    [](core::state::Ref&) { return systemTTSGrpcService(); }, {.name = "systemTTSGatewayProvider"});

// Recomputed through the watches inside systemTTSPlaybackTargetOf(); the notifier listens to it to
// move its watch.
const core::state::Provider<std::optional<SystemTTSPlaybackTarget>> systemTTSPlaybackTargetProvider(
    systemTTSPlaybackTargetOf, {.name = "systemTTSPlaybackTargetProvider"});

const core::state::AsyncNotifierProvider<SystemTTSNotifier> systemTTSProvider({.name = "systemTTSProvider"});

}  // namespace features::voice
