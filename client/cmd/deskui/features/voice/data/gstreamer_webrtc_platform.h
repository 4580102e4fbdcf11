#pragma once

// The WebRTC platform on GStreamer: webrtcbin with libnice, Opus, and webrtcdsp for echo
// cancellation, noise suppression and gain control. Devices come from GStreamer's device monitor
// (the sound server's sources and sinks) with a synthesised "default" entry per kind; where no
// sound server runs, the virtual device mode captures a test tone and plays into a fake sink.
// GStreamer's threads only hand data over: every callback is posted to the Qt thread.

#include "core/async/completer.h"
#include "features/voice/domain/webrtc_platform.h"

#include <QMutex>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace features::voice {

class GStreamerPeerConnection;

class GStreamerWebRtcPlatform final : public WebRtcPlatform {
 public:
  enum class DeviceMode { soundServer, virtualDevices };

  explicit GStreamerWebRtcPlatform(DeviceMode mode);
  ~GStreamerWebRtcPlatform() override;

  // CORVANE_AUDIO_DEVICES=virtual|sound; without it, the sound server when one is reachable.
  [[nodiscard]] static DeviceMode modeFromEnvironment();
  [[nodiscard]] DeviceMode mode() const { return mode_; }
  // Echo cancellation, noise suppression and gain control are available (webrtcdsp is installed).
  [[nodiscard]] static bool hasAudioProcessing();

  QCoro::Task<QList<MediaDeviceInfo>> enumerateDevices() override;
  QCoro::Task<std::shared_ptr<MediaStream>> getUserMedia(QVariantMap constraints) override;
  QCoro::Task<std::shared_ptr<PeerConnection>> createPeerConnection(QVariantMap configuration,
                                                                    QVariantMap constraints) override;
  QCoro::Task<QString> selectAudioOutput(QString deviceId) override;
  [[nodiscard]] bool hasDeviceChangeHandler() const override { return static_cast<bool>(deviceChange_); }
  void setDeviceChangeHandler(std::function<void()> handler) override;

  // Virtual devices (the test mode): adding or removing one announces a device change.
  void addVirtualDevice(MediaDeviceInfo device);
  void removeVirtualDevice(const QString& deviceId);
  // The virtual microphone's signal: "sine" (default) or "ticks" (a short beep every second).
  void setVirtualMicrophoneWave(QString wave) { virtualWave_ = std::move(wave); }
  [[nodiscard]] const QString& virtualMicrophoneWave() const { return virtualWave_; }

  // What reached the speaker: decoded buffers, and those above the silence floor.
  struct PlaybackCounters {
    std::atomic<qint64> buffers{0};
    std::atomic<qint64> audibleBuffers{0};
  };
  [[nodiscard]] const PlaybackCounters& playback() const { return *playback_; }
  // Called on a GStreamer thread with each decoded buffer's peak (0..1) and the monotonic time in
  // microseconds, for measurements; must be cheap and thread-safe.
  using LevelListener = std::function<void(double peak, qint64 monotonicMicros)>;
  void setPlaybackListener(LevelListener listener);
  void setCaptureListener(LevelListener listener);
  [[nodiscard]] LevelListener playbackListener() const;
  [[nodiscard]] LevelListener captureListener() const;

  [[nodiscard]] const QString& selectedOutput() const { return selectedOutput_; }
  [[nodiscard]] std::shared_ptr<PlaybackCounters> playbackCounters() const { return playback_; }

 private:
  void announceDeviceChange();
  // Creates and starts the device monitor once (its start off the Qt thread); later callers wait.
  QCoro::Task<void> ensureMonitor();

  DeviceMode mode_;
  std::function<void()> deviceChange_;
  std::vector<MediaDeviceInfo> virtualDevices_;
  QString virtualWave_ = QStringLiteral("sine");
  QString selectedOutput_ = QStringLiteral("default");
  std::vector<std::weak_ptr<GStreamerPeerConnection>> peers_;
  std::shared_ptr<PlaybackCounters> playback_ = std::make_shared<PlaybackCounters>();
  mutable QMutex listenersMutex_;
  LevelListener playbackListener_;
  LevelListener captureListener_;
  struct Monitor;
  std::shared_ptr<Monitor> monitor_;
  std::shared_ptr<core::async::Completer<>> monitorStarted_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  friend class GStreamerPeerConnection;
};

}  // namespace features::voice
