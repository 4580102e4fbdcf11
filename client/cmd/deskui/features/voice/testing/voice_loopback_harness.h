#pragma once

// A realtime voice session against the fake node agent's WebRTC offerer, with the real endpoint on
// GStreamer: for the end-to-end tests and the benchmarks. Audio devices are a user-mode sound
// server with a null sink when one can be started, else the virtual devices.

#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/state/state.h"
#include "features/voice/data/gstreamer_webrtc_platform.h"
#include "features/voice/domain/voice_session_controller.h"

#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace features::voice::testing {

// pulseaudio in a temporary runtime folder with one null sink (its monitor is the microphone).
class NullSinkSoundServer final {
 public:
  NullSinkSoundServer();
  ~NullSinkSoundServer();
  [[nodiscard]] bool running() const { return running_; }
  // Adds a second null sink: a real device change.
  bool addSink(const QString& name);

 private:
  QTemporaryDir dir_;
  QProcess process_;
  QByteArray previousServer_;
  bool running_ = false;
};

struct VoiceLoopbackOptions {
  bool soundServer = false;  // else the virtual devices
  bool echo = false;         // the offerer sends back what it hears
  QString microphoneWave = QStringLiteral("sine");
  QString transcript;        // the offerer's demo turn once it hears audio; none when empty
};

class VoiceLoopbackHarness final {
 public:
  explicit VoiceLoopbackHarness(VoiceLoopbackOptions options = {});
  ~VoiceLoopbackHarness();

  // The fake node agent is up and the connector connected.
  [[nodiscard]] bool connected() const { return connected_; }
  [[nodiscard]] GStreamerWebRtcPlatform& platform() { return *platform_; }
  [[nodiscard]] core::connection::testing::FakeNodeAgentProcess& agent() { return agent_; }
  [[nodiscard]] core::state::ProviderContainer& container() { return *container_; }
  [[nodiscard]] VoiceSessionController& controller();
  [[nodiscard]] VoiceSessionState state();
  // Starts a session and turns the loop until it is ready or failed (or the limit passed).
  bool startAndWaitReady(int limitMs = 15000);
  void close();
  // The journal's offerer events of one kind ("webrtc_audio_received", ...).
  [[nodiscard]] std::vector<QJsonObject> offererEvents(const QString& event) const;

 private:
  VoiceLoopbackOptions options_;
  core::connection::testing::FakeNodeAgentProcess agent_;
  std::unique_ptr<core::connection::NodeAgentConnector> connector_;
  std::unique_ptr<GStreamerWebRtcPlatform> platform_;
  std::unique_ptr<ScopedWebRtcPlatform> usePlatform_;
  std::unique_ptr<core::state::ProviderContainer> container_;
  bool connected_ = false;
};

}  // namespace features::voice::testing
