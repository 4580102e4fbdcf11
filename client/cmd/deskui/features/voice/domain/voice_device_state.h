#pragma once

// What the client holds of the node agent's audio router: the accepted device snapshot and
// selection settings, and the rules that check snapshots and compare-and-set answers.

#include "features/voice/domain/audio_endpoint.h"
#include "features/voice/domain/audio_router_records.h"

#include <exception>
#include <optional>
#include <vector>

namespace features::voice {

struct VoiceDeviceState {
  bool loading = true;
  std::vector<AudioRouterDevice> devices;
  std::optional<AudioRouterDeviceSettings> settings;
  quint64 generation = 0;
  quint64 sequence = 0;
  std::exception_ptr error;

  // Not loading, no error, a generation and settings.
  [[nodiscard]] bool isReady() const { return !loading && !error && generation > 0 && settings.has_value(); }
  friend bool operator==(const VoiceDeviceState& a, const VoiceDeviceState& b) {
    return a.loading == b.loading && a.devices == b.devices && a.settings == b.settings &&
           a.generation == b.generation && a.sequence == b.sequence && a.error == b.error;
  }
};

enum class VoiceDeviceCasDecision { apply, ignore };

// The topology as router records: every device available, capture only for inputs, playback only
// for outputs, each stamped with the topology's generation.
[[nodiscard]] std::vector<AudioRouterDevice> audioRouterDevicesForTopology(const AudioEndpointTopology& topology);

// The trimmed fixed device id of a fixed selection; none for any other selection or a blank id.
[[nodiscard]] std::optional<QString> fixedVoiceDevice(const std::optional<AudioRouterDeviceSelection>& selection);

// Each throws StateError with its fixed message.
void validateVoiceDeviceSnapshot(const std::vector<AudioRouterDevice>& devices, quint64 generation,
                                 const std::optional<AudioRouterDeviceSettings>& settings);
[[nodiscard]] AudioRouterDeviceSettings validateVoiceDeviceCas(const AudioRouterDeviceSettings& base,
                                                               const std::vector<AudioRouterDevice>& devices,
                                                               quint64 generationAtRequest,
                                                               const AudioRouterDeviceSelection& requestedInput,
                                                               const AudioRouterDeviceSelection& requestedOutput,
                                                               const GetAudioRouterDeviceSettingsResponse& response);
[[nodiscard]] VoiceDeviceCasDecision reconcileVoiceDeviceCas(const AudioRouterDeviceSettings& accepted,
                                                             const AudioRouterDeviceSettings& base,
                                                             quint64 generationAtRequest,
                                                             const AudioRouterDeviceSettings& current,
                                                             quint64 currentGeneration);

}  // namespace features::voice
