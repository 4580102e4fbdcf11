/*
 * Implements the helpers shared by audio endpoints: reading track settings, the ready signal,
 * cleanup that swallows errors, and the device-change hub. A platform notification enters through
 * the handler that subscribe() installs and fans out to the listeners through publish(). The
 * listener list and the installed platform pointer are function-local statics, so the whole
 * process shares them. Neither is guarded by a lock here.
 */
#include "features/voice/domain/audio_endpoint.h"

#include "core/services/state_error.h"
#include "features/voice/domain/webrtc_platform.h"

#include <QMetaType>

#include <algorithm>
#include <cmath>

namespace features::voice {

namespace {

// An integer as it stands, another number truncated; anything else, and values below 1, none.
std::optional<int> positiveInt(const QVariant& value) {
  if (!value.isValid()) {
    return std::nullopt;
  }
  qint64 number = 0;
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
      number = value.toLongLong();
      break;
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = value.toDouble();
      // NaN and infinity have no integer value, so they are turned away before the cast.
      if (!std::isfinite(d)) {
        return std::nullopt;
      }
      number = static_cast<qint64>(std::trunc(d));
      break;
    }
    default:
      return std::nullopt;
  }
  // Checked after truncation: 0.5 becomes 0 and gives none, while 48000.9 becomes 48000 and
  // passes. The upper bound keeps the narrowing to int exact.
  if (number < 1 || number > INT32_MAX) {
    return std::nullopt;
  }
  return static_cast<int>(number);
}

}  // namespace

// Replaces rather than merges: a setting that is absent or unusable clears the value this device
// had, so empty settings give no rates and 0 channels. The other fields are kept.
AudioEndpointDevice AudioEndpointDevice::withTrackSettings(const QVariantMap& settings) const {
  AudioEndpointDevice copy = *this;
  const auto rate = positiveInt(settings.value(QStringLiteral("sampleRate")));
  copy.sampleRatesHz = rate ? std::vector<int>{*rate} : std::vector<int>{};
  copy.maximumChannels = positiveInt(settings.value(QStringLiteral("channelCount"))).value_or(0);
  return copy;
}

QString audioEndpointFailureKindName(AudioEndpointFailureKind kind) {
  switch (kind) {
    case AudioEndpointFailureKind::permissionDenied:
      return QStringLiteral("permissionDenied");
    case AudioEndpointFailureKind::deviceUnavailable:
      return QStringLiteral("deviceUnavailable");
    case AudioEndpointFailureKind::deviceRemoved:
      return QStringLiteral("deviceRemoved");
    case AudioEndpointFailureKind::trackMismatch:
      return QStringLiteral("trackMismatch");
    case AudioEndpointFailureKind::negotiationMismatch:
      return QStringLiteral("negotiationMismatch");
    case AudioEndpointFailureKind::processingUnavailable:
      return QStringLiteral("processingUnavailable");
    case AudioEndpointFailureKind::internal:
      return QStringLiteral("internal");
  }
  // Reached only by a value outside the enumerators. Having no default case lets the compiler warn
  // when a new kind is left out of the switch.
  return QStringLiteral("internal");
}

// The base class is initialised first and reads message for the what() text; only afterwards is
// message moved into message_.
AudioEndpointException::AudioEndpointException(AudioEndpointFailureKind kind, QString message)
    : std::runtime_error(QStringLiteral("AudioEndpointException(AudioEndpointFailureKind.%1, %2)")
                             .arg(audioEndpointFailureKindName(kind), message)
                             .toStdString()),
      kind_(kind),
      message_(std::move(message)) {}

QString AudioEndpointException::text() const { return QString::fromStdString(what()); }

// Once the signal has completed, a failure is dropped. Before exposure it is stored instead, so
// fail(A), fail(B), expose() throws B.
void AudioEndpointReadySignal::fail(std::exception_ptr error) {
  if (completer_.isCompleted()) {
    return;
  }
  if (exposed_) {
    completer_.completeError(std::move(error));
  } else {
    pending_ = std::move(error);
  }
}

void AudioEndpointReadySignal::expose() {
  // The pending failure is not cleared and exposed_ stays false, so a repeated expose() throws the
  // same error again.
  if (pending_) {
    std::rethrow_exception(pending_);
  }
  exposed_ = true;
}

// Does not look at exposed_, so evidence may arrive before expose(). A failure already pending
// still makes expose() throw.
void AudioEndpointReadySignal::complete(AudioEndpointEvidence evidence) { completer_.complete(std::move(evidence)); }

void AudioEndpointReadySignal::close() {
  if (exposed_ && !completer_.isCompleted()) {
    completer_.completeError(
        std::make_exception_ptr(core::services::StateError(QStringLiteral("WebRTC endpoint 已关闭"))));
  }
}

std::optional<AudioEndpointDevice> uniqueSystemDefaultAudioDevice(const std::vector<AudioEndpointDevice>& devices,
                                                                  AudioEndpointDeviceKind kind) {
  std::optional<AudioEndpointDevice> found;
  for (const auto& device : devices) {
    if (device.kind == kind && device.systemDefault) {
      // A second match ends the search with none, since picking either of two devices marked as
      // default would be arbitrary.
      if (found) {
        return std::nullopt;
      }
      found = device;
    }
  }
  return found;
}

QCoro::Task<void> bestEffortAudioCleanup(std::function<QCoro::Task<void>()> action) {
  try {
    // Calling the action inside the try also catches what it throws before it returns a task.
    auto task = action();
    co_await task;
  } catch (...) {
    // Clean-up never fails its caller.
  }
}

namespace {

struct HubState {
  std::vector<std::pair<quint64, AudioDeviceChangeHub::Listener>> listeners;  // insertion order
  quint64 nextId = 0;
};

HubState& hub() {
  static HubState state;
  return state;
}

// Takes the listener by value, so its captures stay alive in this frame even if it unsubscribes
// while running.
QCoro::Task<void> runSafely(AudioDeviceChangeHub::Listener listener) {
  try {
    auto task = listener();
    co_await task;
  } catch (...) {
    // One listener's failure reaches no other.
  }
}

}  // namespace

std::function<void()> AudioDeviceChangeHub::subscribe(Listener listener) {
  auto& state = hub();
  // Ids start at 1 and are not reused. They identify the entry for removal, because two
  // std::function objects cannot be compared.
  const quint64 id = ++state.nextId;
  state.listeners.emplace_back(id, std::move(listener));
  auto& platform = webRtcPlatform();
  if (!platform.hasDeviceChangeHandler()) {
    platform.setDeviceChangeHandler([] { publish(); });
  }
  // Captures only the id. Calling it a second time finds no matching entry and removes nothing.
  return [id] {
    auto& s = hub();
    std::erase_if(s.listeners, [id](const auto& entry) { return entry.first == id; });
    if (s.listeners.empty()) {
      webRtcPlatform().setDeviceChangeHandler({});
    }
  };
}

QCoro::Task<void> AudioDeviceChangeHub::publish() {
  // A copy, because a listener may subscribe or unsubscribe while it runs and so change the shared
  // list in mid-loop. A listener removed during a round is still called in that round.
  const auto listeners = hub().listeners;
  std::vector<QCoro::Task<void>> running;
  running.reserve(listeners.size());
  for (const auto& entry : listeners) {
    // All listeners are started before the first is awaited, so a slow one does not delay the
    // start of the others.
    running.push_back(runSafely(entry.second));
  }
  for (auto& task : running) {
    co_await task;
  }
}

int AudioDeviceChangeHub::listenerCount() { return static_cast<int>(hub().listeners.size()); }

namespace {
// Returns a reference to the pointer itself so that ScopedWebRtcPlatform can overwrite it; null
// means the default platform is used.
WebRtcPlatform*& installedPlatform() {
  static WebRtcPlatform* platform = nullptr;
  return platform;
}
}  // namespace

WebRtcPlatform& webRtcPlatform() {
  auto* platform = installedPlatform();
  return platform != nullptr ? *platform : defaultWebRtcPlatform();
}

// The previous pointer is saved before it is replaced, so nested scopes unwind in reverse order.
// Only the address is kept: the platform must outlive this object.
ScopedWebRtcPlatform::ScopedWebRtcPlatform(WebRtcPlatform& platform) : previous_(installedPlatform()) {
  installedPlatform() = &platform;
}

ScopedWebRtcPlatform::~ScopedWebRtcPlatform() { installedPlatform() = previous_; }

}  // namespace features::voice
