#pragma once

// Keeps the client and the node agent's audio router in step: reports the endpoint's device
// topology, follows the router's strictly ordered device events, and changes the input and output
// selection by compare-and-set on the settings revision.

#include "core/async/completer.h"
#include "core/async/stream.h"
#include "core/connection/watch_reopener.h"
#include "core/state/state.h"
#include "features/voice/domain/audio_endpoint.h"
#include "features/voice/domain/voice_audio_endpoint_provider.h"
#include "features/voice/domain/voice_device_gateway.h"
#include "features/voice/domain/voice_device_state.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

namespace features::voice {

inline constexpr std::chrono::seconds kVoiceDeviceRefreshLimit{10};
// The device watch has no row of reopens of its own: each end is its last step, and it goes on
// every 30 s while the devices are shown.
inline constexpr core::paging::ReopenSchedule kVoiceDeviceReopens{.first = std::chrono::seconds(30),
                                                                  .longest = std::chrono::seconds(30),
                                                                  .maxReopens = 0,
                                                                  .cleanStretch = std::chrono::seconds(30)};

class VoiceDeviceController final : public core::state::Notifier<VoiceDeviceState> {
 public:
  VoiceDeviceState build() override;
  // Reports the topology and waits (at most 10 s) for an accepted snapshot; answers the state,
  // which carries the failure when there was one. Never throws.
  QCoro::Task<VoiceDeviceState> refresh();
  // Throws every failure; a failure after the router answered is also kept as the state's error.
  QCoro::Task<void> updateSelection(AudioRouterDeviceSelection input, AudioRouterDeviceSelection output);

 private:
  QCoro::Task<void> reportThenFollow();
  void openWatch(const core::connection::StreamKey& key);
  void acceptEvent(quint64 token, const AudioRouterDeviceEvent& event);
  void applySnapshot(quint64 sequence, quint64 generation, const std::vector<AudioRouterDevice>& devices,
                     const std::optional<AudioRouterDeviceSettings>& settings);
  void fail(const QString& message);
  void storeError(std::exception_ptr error);

  std::shared_ptr<AudioEndpoint> endpoint_;
  std::shared_ptr<VoiceDeviceGateway> gateway_;
  std::shared_ptr<core::async::Subscription> topology_ = std::make_shared<core::async::Subscription>();
  // The event watch's end (clean, failed or refused) is the last step of its row: past it the
  // topology is reported again and the watch opened anew at its longest wait while the devices are
  // shown; the node agent's return and a sign-in do so at once.
  core::connection::WatchReopener reopens_{QStringLiteral("WatchAudioRouterDeviceEvents"), kVoiceDeviceReopens};
  // The refresh under way (its report, then the first snapshot): refresh() waits for it.
  std::shared_ptr<core::async::Completer<void>> refreshed_;
  std::shared_ptr<core::async::Completer<void>> watchFinished_;
  quint64 refreshToken_ = 0;
  quint64 appliedGeneration_ = 0;
};

extern const core::state::Provider<std::shared_ptr<VoiceDeviceGateway>> voiceDeviceGatewayProvider;

extern const core::state::NotifierProvider<VoiceDeviceController> voiceDeviceProvider;

}  // namespace features::voice
