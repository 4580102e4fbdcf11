/*
 * Reports the local audio topology to the node agent and folds the router's events into one
 * VoiceDeviceState. A topology change, refresh() or the reopener leads to reportThenFollow(),
 * which reports and then follows the watch; openWatch() passes its events to acceptEvent() and
 * applySnapshot(). Each report raises refreshToken_, and work begun under an older number is
 * dropped when it resumes. refreshed_ ends a refresh, while watchFinished_ carries the watch's
 * first usable or failed state back to it. updateSelection() runs beside this and is reconciled
 * with what the watch delivered meanwhile.
 */
#include "features/voice/domain/voice_device_controller.h"

#include "core/async/combinators.h"
#include "core/async/event_loop.h"
#include "core/services/state_error.h"
#include "features/voice/domain/speech_support.h"

#include <QUuid>

namespace features::voice {

using core::services::StateError;

namespace {

std::exception_ptr stateError(const QString& message) { return std::make_exception_ptr(StateError(message)); }

}  // namespace

VoiceDeviceState VoiceDeviceController::build() {
  endpoint_ = ref().read(voiceAudioEndpointProvider);
  gateway_ = ref().read(voiceDeviceGatewayProvider);
  // The callbacks below capture this, so they check the token before they touch a member.
  auto alive = token();
  *topology_ = endpoint_->topologyChanges().listen(
      [this, alive](const AudioEndpointTopology&) {
        if (alive.isAlive()) {
          refresh();
        }
      },
      [this, alive](std::exception_ptr error) {
        if (alive.isAlive()) {
          storeError(std::move(error));
        }
      });
  // Each opening reports the topology first, then follows the router's events; past any end it does
  // so again at the watch's longest wait while the devices are shown.
  reopens_.setHooks({.open = [this](const core::connection::StreamKey& key) { openWatch(key); },
                     .read =
                         [this, alive] {
                           if (alive.isAlive()) (void)reportThenFollow();
                         }});
  reopens_.followReturns(ref());
  ref().onDispose([this, topology = topology_] {
    reopens_.stop();
    topology->cancel();
  });
  // The first refresh waits for a later turn: the state exists only once build() returned.
  core::async::post([this, alive] {
    if (alive.isAlive()) {
      refresh();
    }
  });
  return VoiceDeviceState{};
}

// Keeps the devices, settings and sequence already held and only adds the error, so the last known
// list stays beside the failure.
void VoiceDeviceController::storeError(std::exception_ptr error) {
  auto next = state();
  next.error = std::move(error);
  next.loading = false;
  setState(std::move(next));
}

// Ends the watch over an event that breaks the stream's rules, since later events would build on a
// state that is no longer known. Recovery comes from a new report, which starts again from an
// empty state.
void VoiceDeviceController::fail(const QString& message) {
  // A broken event order is the last step of the watch's row, as its end is.
  reopens_.cancelCall();
  reopens_.hold();
  storeError(stateError(message));
}

QCoro::Task<VoiceDeviceState> VoiceDeviceController::refresh() {
  auto alive = token();
  reopens_.restart();
  // Taken after restart(), so a report started within that call is the one waited for. The copy
  // matters because a later report replaces the member during the wait.
  const auto refreshed = refreshed_;
  if (refreshed) co_await refreshed->wait();
  co_return alive.isAlive() ? state() : VoiceDeviceState{};
}

QCoro::Task<void> VoiceDeviceController::reportThenFollow() {
  auto alive = token();
  // Makes earlier runs and their watches stale: if run 4 is waiting for the node agent when run 5
  // starts, run 4 finds 4 != 5 and leaves without touching the state. The name hides the token()
  // method from here on, so alive has to be taken first.
  const quint64 token = ++refreshToken_;
  // Each way out below must complete this, stale runs included, or a refresh() waiting for this
  // run would never resume.
  const auto refreshed = std::make_shared<core::async::Completer<void>>();
  refreshed_ = refreshed;
  reopens_.cancelCall();
  // Emptying the state also sets the sequence back, so that event 1 of the new watch is accepted
  // as the next one.
  setState(VoiceDeviceState{});
  // Local shared pointers keep both objects alive across the waits, even if the controller goes
  // away meanwhile.
  auto endpoint = endpoint_;
  auto gateway = gateway_;

  std::exception_ptr failure;
  try {
    const auto topology = co_await endpoint->observeTopology();
    if (!alive.isAlive() || token != refreshToken_) {
      refreshed->complete();
      co_return;
    }
    auto devices = audioRouterDevicesForTopology(topology);
    bool hasInput = false;
    bool hasOutput = false;
    for (const auto& d : devices) {
      hasInput = hasInput || d.kind == AudioRouterDeviceKind::input;
      hasOutput = hasOutput || d.kind == AudioRouterDeviceKind::output;
    }
    // Two microphones without a speaker fail here, before the node agent is called. The generation
    // is tested before the cast below, as a negative one would wrap to a huge unsigned number.
    if (topology.generation <= 0 || !hasInput || !hasOutput) {
      throw StateError(QStringLiteral("本机音频输入或输出设备不可用"));
    }
    const auto generation = static_cast<quint64>(topology.generation);
    ReportRemoteAudioRouterTopologyRequest report{newRequestId(), generation, std::move(devices)};
    const auto answer = co_await gateway->reportTopology(std::move(report));
    if (!alive.isAlive() || token != refreshToken_) {
      refreshed->complete();
      co_return;
    }
    // The answer must name the reported generation: after a report of 7, an answer for 6 counts as
    // a refusal even without an error.
    if (answer.error || !answer.snapshot || answer.deviceGeneration != generation) {
      throw StateError(QStringLiteral("Node 未接受本机音频设备拓扑"));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (alive.isAlive() && token == refreshToken_) {
      reopens_.hold();
      storeError(failure);
    }
    refreshed->complete();
    co_return;
  }

  // Has to be in place before follow(), because openWatch() captures the member for its callbacks.
  const auto finished = std::make_shared<core::async::Completer<void>>();
  watchFinished_ = finished;
  try {
    // A throw out of the opening ends the refresh at once instead of leaving it to the time limit.
    reopens_.follow();
  } catch (...) {
    if (alive.isAlive() && token == refreshToken_) {
      reopens_.hold();
      storeError(std::current_exception());
    }
    refreshed->complete();
    co_return;
  }

  try {
    auto wait = core::async::withTimeout(finished->future(),
                                         std::chrono::duration_cast<core::async::Duration>(kVoiceDeviceRefreshLimit));
    co_await wait;
  } catch (...) {
    failure = std::current_exception();
  }
  // The watch goes on after a time-out: a later snapshot replaces the error.
  if (alive.isAlive() && failure && token == refreshToken_) {
    // The token test above keeps a time-out of a replaced run from showing as an error of the
    // newer one.
    storeError(failure);
  }
  refreshed->complete();
}

void VoiceDeviceController::openWatch(const core::connection::StreamKey& key) {
  // Both values are fixed per opening, so a late callback of an earlier watch can neither change
  // the state nor finish the wait of a later one.
  const quint64 token = refreshToken_;
  const auto finished = watchFinished_;
  // The watch's events reach this controller only while its reopener (a member) is there.
  reopens_.listen(gateway_->watch(key),
                  core::async::StreamHandlers<AudioRouterDeviceEvent>{
                      .onData =
                          [this, token, finished](const AudioRouterDeviceEvent& event) {
                            // The event is applied first, because the test below looks at the
                            // state it leaves behind. The wait ends at the first ready or failed
                            // state; later events pass through here too and must not complete it
                            // again.
                            acceptEvent(token, event);
                            if (token == refreshToken_ && !finished->isCompleted() &&
                                (state().isReady() || state().error)) {
                              finished->complete();
                            }
                          },
                      .onError =
                          [this, token, finished](std::exception_ptr error) {
                            if (token != refreshToken_) return;
                            reopens_.hold();
                            storeError(std::move(error));
                            finished->complete();
                          },
                      .onDone =
                          [this, token, finished] {
                            if (token != refreshToken_) return;
                            reopens_.hold();
                            if (!state().error) {
                              storeError(stateError(QStringLiteral("音频设备事件流已结束")));
                              finished->complete();
                            }
                          }});
}

void VoiceDeviceController::acceptEvent(quint64 token, const AudioRouterDeviceEvent& event) {
  if (token != refreshToken_) {
    return;
  }
  const auto& current = state();
  // Sequences have no gaps: after 4 only 5 is accepted, and a repeated 4 or a 6 ends the watch.
  // appliedGeneration_ outlives the state reset of a new report, so a list of an older topology
  // cannot replace a newer one even on a fresh watch.
  if (event.sequence != current.sequence + 1 || event.deviceGeneration == 0 ||
      event.deviceGeneration < appliedGeneration_) {
    fail(QStringLiteral("音频设备事件失序或缺少拓扑代次"));
    return;
  }
  const bool isSnapshot = std::holds_alternative<AudioRouterDeviceSnapshotEvent>(event.payload);
  const bool isChange = std::holds_alternative<AudioRouterDevicesChangedEvent>(event.payload);
  // A devices-changed event carries the same fields, yet it is not accepted as the start of a
  // stream.
  if (current.sequence == 0 && !isSnapshot) {
    fail(QStringLiteral("音频设备事件首帧不是 snapshot"));
    return;
  }
  // Only events with a full device list may move the generation on. A permission event for
  // generation 8 while the state holds 7 speaks of devices that are not known here.
  if (!isSnapshot && !isChange && current.generation != 0 && event.deviceGeneration != current.generation) {
    fail(QStringLiteral("音频设备增量事件与当前拓扑代次不一致"));
    return;
  }
  if (const auto* snapshot = std::get_if<AudioRouterDeviceSnapshotEvent>(&event.payload)) {
    applySnapshot(event.sequence, event.deviceGeneration, snapshot->devices, snapshot->settings);
  } else if (const auto* change = std::get_if<AudioRouterDevicesChangedEvent>(&event.payload)) {
    // A change brings the whole list and not a difference, so it replaces the state just as a
    // snapshot does.
    applySnapshot(event.sequence, event.deviceGeneration, change->devices, change->settings);
  } else if (std::holds_alternative<AudioRouterSelectionInvalidatedEvent>(event.payload)) {
    auto next = current;
    next.sequence = event.sequence;
    next.generation = event.deviceGeneration;
    next.loading = false;
    // The devices and settings are kept, so there is still a list to choose a new device from.
    next.error = stateError(QStringLiteral("固定音频设备已失效，请重新选择"));
    setState(std::move(next));
  } else if (const auto* permission = std::get_if<AudioRouterPermissionChangedEvent>(&event.payload)) {
    auto next = current;
    next.sequence = event.sequence;
    next.generation = event.deviceGeneration;
    next.loading = false;
    // Regained availability clears the stored error, whichever event had set it.
    next.error = permission->availability == AudioRouterDeviceAvailability::available
                     ? nullptr
                     : stateError(QStringLiteral("音频设备权限不可用"));
    setState(std::move(next));
  } else {
    fail(QStringLiteral("音频设备事件缺少强类型 payload"));
  }
}

// Validates before storing anything, so a refused list leaves the previous devices in place and
// ends the watch through fail(). An accepted one builds a new state from scratch, which also drops
// an earlier error.
void VoiceDeviceController::applySnapshot(quint64 sequence, quint64 generation,
                                          const std::vector<AudioRouterDevice>& devices,
                                          const std::optional<AudioRouterDeviceSettings>& settings) {
  try {
    validateVoiceDeviceSnapshot(devices, generation, settings);
  } catch (const StateError& e) {
    fail(e.message());
    return;
  }
  VoiceDeviceState next;
  next.loading = false;
  next.devices = devices;
  next.settings = settings;
  next.generation = generation;
  next.sequence = sequence;
  appliedGeneration_ = generation;
  setState(std::move(next));
}

// Sends the revision the choice was made on, then compares the answer with the state as it is by
// then, since the watch may have brought newer settings during the wait.
QCoro::Task<void> VoiceDeviceController::updateSelection(AudioRouterDeviceSelection input,
                                                         AudioRouterDeviceSelection output) {
  auto alive = token();
  const auto current = state();
  // Revision 0 is treated like missing settings, so no update is ever sent with it.
  if (!current.isReady() || current.settings->revision == 0) {
    throw StateError(QStringLiteral("音频设备设置尚未就绪"));
  }
  // Applies the snapshot rules to the wanted selection, so a choice they refuse throws before the
  // node agent is asked and leaves the stored error alone.
  validateVoiceDeviceSnapshot(current.devices, current.generation,
                              AudioRouterDeviceSettings{current.settings->revision, input, output});
  const quint64 generationAtRequest = current.generation;
  const auto devices = current.devices;
  // Copied because the state can be replaced during the wait, while the answer has to be checked
  // against what the request was based on.
  const auto base = *current.settings;
  auto gateway = gateway_;
  auto updating = gateway->update(UpdateAudioRouterDeviceSettingsRequest{newRequestId(), base.revision, input, output});
  const auto response = co_await updating;
  if (!alive.isAlive()) {
    co_return;
  }
  std::exception_ptr failure;
  try {
    const auto accepted = validateVoiceDeviceCas(base, devices, generationAtRequest, input, output, response);
    const auto now = state();
    if (!now.settings) {
      throw StateError(QStringLiteral("音频设备 watch 状态已失效"));
    }
    // With any other decision the state stays as the watch left it, and the call still ends
    // without a failure.
    if (reconcileVoiceDeviceCas(accepted, base, generationAtRequest, *now.settings, now.generation) ==
        VoiceDeviceCasDecision::apply) {
      auto next = now;
      next.settings = accepted;
      next.error = nullptr;
      setState(std::move(next));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    storeError(failure);
    std::rethrow_exception(failure);
  }
}

}  // namespace features::voice

namespace features::voice {

// build() reads this and keeps the result, so an override has to be in place before the controller
// is built.
const core::state::Provider<std::shared_ptr<VoiceDeviceGateway>> voiceDeviceGatewayProvider(
    [](core::state::Ref&) { return makeVoiceDeviceGrpcGateway(); }, {.name = "voiceDeviceGatewayProvider"});

const core::state::NotifierProvider<VoiceDeviceController> voiceDeviceProvider({.name = "voiceDeviceProvider"});

}  // namespace features::voice
