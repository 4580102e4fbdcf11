#pragma once

// The small WebRTC platform that the audio endpoint is written against, in the browser's model:
// media devices with a device-change notification, microphone capture with constraints and track
// settings, audio output selection, and a peer connection with tracks, transceivers (mid, sender
// track, current direction), descriptions, candidates and state events. Every handler runs on the
// Qt thread. The SDP is never edited by anyone on this side.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace features::voice {

struct MediaDeviceInfo {
  QString deviceId;
  QString label;
  QString kind;  // "audioinput", "audiooutput" or anything else
};

class MediaStreamTrack {
 public:
  virtual ~MediaStreamTrack() = default;
  [[nodiscard]] virtual QString id() const = 0;
  [[nodiscard]] virtual QString kind() const = 0;  // "audio"
  // "deviceId", "sampleRate", "channelCount", "echoCancellation", "noiseSuppression",
  // "autoGainControl" where the platform knows them.
  [[nodiscard]] virtual QVariantMap settings() const = 0;
  virtual QCoro::Task<void> stop() = 0;
};

class MediaStream {
 public:
  virtual ~MediaStream() = default;
  [[nodiscard]] virtual QString id() const = 0;
  [[nodiscard]] virtual QList<std::shared_ptr<MediaStreamTrack>> audioTracks() const = 0;
  virtual QCoro::Task<void> dispose() = 0;
};

// A failure of the WebRTC platform that names its code ("PERMISSION_DENIED" among them).
class WebRtcPlatformError final : public std::runtime_error {
 public:
  WebRtcPlatformError(QString code, const QString& message)
      : std::runtime_error(message.toStdString()), code_(std::move(code)) {}
  [[nodiscard]] const QString& code() const { return code_; }

 private:
  QString code_;
};

enum class PeerConnectionState { newState, connecting, connected, disconnected, failed, closed };
enum class IceGatheringState { newState, gathering, complete };
enum class TransceiverDirection { none, sendrecv, sendonly, recvonly, inactive, stopped };

struct PlatformIceCandidate {
  std::optional<QString> candidate;
  std::optional<QString> sdpMid;
  std::optional<int> sdpMLineIndex;
};

struct RtpTransceiverInfo {
  QString mid;
  QString senderTrackId;  // empty when nothing is sent
  TransceiverDirection currentDirection = TransceiverDirection::none;
};

struct PeerConnectionHandlers {
  std::function<void(PeerConnectionState)> onConnectionState;
  std::function<void(PlatformIceCandidate)> onIceCandidate;
  std::function<void(IceGatheringState)> onIceGatheringState;
  std::function<void(std::shared_ptr<MediaStreamTrack>, RtpTransceiverInfo)> onTrack;
};

class PeerConnection {
 public:
  virtual ~PeerConnection() = default;
  virtual void setHandlers(PeerConnectionHandlers handlers) = 0;
  virtual QCoro::Task<void> addTrack(std::shared_ptr<MediaStreamTrack> track, std::shared_ptr<MediaStream> stream) = 0;
  virtual QCoro::Task<void> setRemoteDescription(QString sdp, QString type) = 0;
  // The answer's SDP, untouched.
  virtual QCoro::Task<QString> createAnswer(QVariantMap options) = 0;
  virtual QCoro::Task<void> setLocalDescription(QString sdp, QString type) = 0;
  virtual QCoro::Task<std::optional<QString>> localDescriptionSdp() = 0;
  virtual QCoro::Task<QList<RtpTransceiverInfo>> transceivers() = 0;
  // No candidate text: the end of the remote candidates.
  virtual QCoro::Task<void> addCandidate(PlatformIceCandidate candidate) = 0;
  virtual QCoro::Task<void> close() = 0;
  virtual QCoro::Task<void> dispose() = 0;
};

class WebRtcPlatform {
 public:
  virtual ~WebRtcPlatform() = default;
  virtual QCoro::Task<QList<MediaDeviceInfo>> enumerateDevices() = 0;
  // {"audio": {...constraints...}, "video": false}.
  virtual QCoro::Task<std::shared_ptr<MediaStream>> getUserMedia(QVariantMap constraints) = 0;
  // configuration: "sdpSemantics", "iceServers" (maps of "urls", "username", "credential").
  virtual QCoro::Task<std::shared_ptr<PeerConnection>> createPeerConnection(QVariantMap configuration,
                                                                            QVariantMap constraints) = 0;
  // Routes playback to the device; answers the id the platform now plays on.
  virtual QCoro::Task<QString> selectAudioOutput(QString deviceId) = 0;
  [[nodiscard]] virtual bool hasDeviceChangeHandler() const = 0;
  // An empty function removes the handler. Called on the Qt thread.
  virtual void setDeviceChangeHandler(std::function<void()> handler) = 0;
};

// The platform of the process: GStreamer unless a test installed another.
[[nodiscard]] WebRtcPlatform& webRtcPlatform();

// Installs a platform for its own lifetime (tests and benchmarks); nests.
class ScopedWebRtcPlatform final {
 public:
  explicit ScopedWebRtcPlatform(WebRtcPlatform& platform);
  ~ScopedWebRtcPlatform();
  ScopedWebRtcPlatform(const ScopedWebRtcPlatform&) = delete;
  ScopedWebRtcPlatform& operator=(const ScopedWebRtcPlatform&) = delete;

 private:
  WebRtcPlatform* previous_;
};

// The default platform, defined by the data layer.
[[nodiscard]] WebRtcPlatform& defaultWebRtcPlatform();

}  // namespace features::voice
