#pragma once

// The client's microphone-and-speaker side of a realtime audio session: the interface the voice
// session and the meeting recorder use, its records, and the small shared helpers.

#include "core/async/completer.h"
#include "core/async/stream.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace features::voice {

enum class AudioEndpointDeviceKind { input, output };
// Declared in this order: callers map the members by position.
enum class AudioEndpointFeatureState { enabled, disabled, unavailable };
enum class AudioEndpointConnectionState { connecting, connected, disconnected, failed, closed };
enum class AudioEndpointDuplexMode { full, half };
enum class AudioEndpointFailureKind {
  permissionDenied,
  deviceUnavailable,
  deviceRemoved,
  trackMismatch,
  negotiationMismatch,
  processingUnavailable,
  internal,
};

struct AudioEndpointDevice {
  QString deviceId;
  QString label;
  AudioEndpointDeviceKind kind = AudioEndpointDeviceKind::input;
  bool systemDefault = false;
  std::vector<int> sampleRatesHz;
  int maximumChannels = 0;

  // A copy whose sample rate and channel count come from a track's settings ("sampleRate",
  // "channelCount"); a missing or non-positive value gives no rate and 0 channels.
  [[nodiscard]] AudioEndpointDevice withTrackSettings(const QVariantMap& settings) const;
  friend bool operator==(const AudioEndpointDevice&, const AudioEndpointDevice&) = default;
};

struct AudioEndpointTopology {
  qint64 generation = 0;
  std::vector<AudioEndpointDevice> devices;
  friend bool operator==(const AudioEndpointTopology&, const AudioEndpointTopology&) = default;
};

struct AudioEndpointIceServer {
  QStringList urls;
  QString username;
  QString credential;  // never logged
};

struct AudioEndpointOpenRequest {
  QString offerSdp;
  std::vector<AudioEndpointIceServer> iceServers;
  // Absent or blank: the system default.
  std::optional<QString> inputDeviceId;
  std::optional<QString> outputDeviceId;
};

// The end-of-candidates marker has an empty candidate and mid, line index 0 and the flag set.
struct AudioEndpointIceCandidate {
  QString candidate;
  QString sdpMid;
  int sdpMLineIndex = 0;
  bool endOfCandidates = false;

  [[nodiscard]] static AudioEndpointIceCandidate endMarker() { return {QString(), QString(), 0, true}; }
  friend bool operator==(const AudioEndpointIceCandidate&, const AudioEndpointIceCandidate&) = default;
};

struct AudioEndpointProcessingEvidence {
  AudioEndpointFeatureState echoCancellation = AudioEndpointFeatureState::unavailable;
  AudioEndpointFeatureState noiseSuppression = AudioEndpointFeatureState::unavailable;
  AudioEndpointFeatureState autoGainControl = AudioEndpointFeatureState::unavailable;
  AudioEndpointFeatureState discontinuousTransmission = AudioEndpointFeatureState::unavailable;
  AudioEndpointFeatureState inBandFec = AudioEndpointFeatureState::unavailable;
  friend bool operator==(const AudioEndpointProcessingEvidence&, const AudioEndpointProcessingEvidence&) = default;
};

struct AudioEndpointEvidence {
  qint64 topologyGeneration = 0;
  std::vector<AudioEndpointDevice> devices;
  QString captureDeviceId;
  QString outputDeviceId;
  QString captureTrackId;
  QString captureMid;
  QString outputTrackId;
  QString outputMid;
  AudioEndpointProcessingEvidence processing;
  AudioEndpointDuplexMode duplexMode = AudioEndpointDuplexMode::half;
  friend bool operator==(const AudioEndpointEvidence&, const AudioEndpointEvidence&) = default;
};

[[nodiscard]] QString audioEndpointFailureKindName(AudioEndpointFailureKind kind);

class AudioEndpointException final : public std::runtime_error {
 public:
  AudioEndpointException(AudioEndpointFailureKind kind, QString message);
  [[nodiscard]] AudioEndpointFailureKind kind() const { return kind_; }
  [[nodiscard]] const QString& message() const { return message_; }
  // "AudioEndpointException(AudioEndpointFailureKind.deviceUnavailable, <message>)".
  [[nodiscard]] QString text() const;

 private:
  AudioEndpointFailureKind kind_;
  QString message_;
};

// The one outcome of a connection's media path. Failures that arrive before the signal is exposed
// wait (the latest replaces an earlier one) and are raised by expose().
class AudioEndpointReadySignal final {
 public:
  void fail(std::exception_ptr error);
  // Throws the pending failure, if any; else marks the signal exposed.
  void expose();
  void complete(AudioEndpointEvidence evidence);
  // Only an exposed, pending signal: its waiters get "WebRTC endpoint 已关闭".
  void close();
  [[nodiscard]] bool isCompleted() const { return completer_.isCompleted(); }
  [[nodiscard]] bool isExposed() const { return exposed_; }
  // Any number of waiters.
  [[nodiscard]] QCoro::Task<AudioEndpointEvidence> future() const { return completer_.future(); }

 private:
  core::async::Completer<AudioEndpointEvidence> completer_;
  std::exception_ptr pending_;
  bool exposed_ = false;
};

struct AudioEndpointConnection {
  QString answerSdp;
  std::shared_ptr<AudioEndpointReadySignal> readySignal;
  AudioEndpointProcessingEvidence processing;

  // Completes with the evidence once the media path is ready; fails when it cannot become ready.
  [[nodiscard]] QCoro::Task<AudioEndpointEvidence> ready() const { return readySignal->future(); }
};

struct AudioEndpointCallbacks {
  std::function<void(AudioEndpointConnectionState)> onConnectionState;
  std::function<void()> onTopologyChanged;
  std::function<void(AudioEndpointIceCandidate)> onLocalCandidate;
};

class AudioEndpoint {
 public:
  virtual ~AudioEndpoint() = default;
  // Closes any previous connection first. The callbacks are plain calls on the Qt thread.
  virtual QCoro::Task<AudioEndpointConnection> open(AudioEndpointOpenRequest request,
                                                    AudioEndpointCallbacks callbacks) = 0;
  // Throws StateError "WebRTC endpoint 尚未建立" without an open connection.
  virtual QCoro::Task<void> addRemoteCandidate(AudioEndpointIceCandidate candidate) = 0;
  virtual QCoro::Task<void> selectAudioOutput(QString deviceId) = 0;
  virtual QCoro::Task<std::vector<AudioEndpointDevice>> enumerateDevices() = 0;
  virtual QCoro::Task<AudioEndpointTopology> observeTopology() = 0;
  // Every published topology, and enumeration failures as errors.
  [[nodiscard]] virtual core::async::Stream<AudioEndpointTopology> topologyChanges() const = 0;
  // Best effort; never fails.
  virtual QCoro::Task<void> close() = 0;
  virtual QCoro::Task<void> dispose() = 0;
};

// The one device of the kind marked as system default; none when there is none or several.
[[nodiscard]] std::optional<AudioEndpointDevice> uniqueSystemDefaultAudioDevice(
    const std::vector<AudioEndpointDevice>& devices, AudioEndpointDeviceKind kind);

// Runs the action and swallows every failure, thrown at once or by the task.
QCoro::Task<void> bestEffortAudioCleanup(std::function<QCoro::Task<void>()> action);

// The process-wide set of device-change listeners, shared by every endpoint. The platform calls
// publish() when its devices change; publish runs every listener and swallows their failures.
class AudioDeviceChangeHub final {
 public:
  using Listener = std::function<QCoro::Task<void>()>;
  // The returned function removes the listener. The first listener installs the platform's
  // device-change handler, the last one leaving removes it.
  static std::function<void()> subscribe(Listener listener);
  static QCoro::Task<void> publish();
  [[nodiscard]] static int listenerCount();
};

}  // namespace features::voice
