#pragma once

// What the speech routing page lets the user choose for each speech capability, read from the
// stored policy and turned back into one. Saving widens nothing that was not touched: a
// configured permission profile is kept unless another is chosen, an unset one reads as the
// standard profile, data leaves the device over the sharing network only when the stored policy
// already allowed it or the user turns it on, and policies of other capabilities are kept.

#include "features/settings/domain/speech_routing_gateway.h"

#include <QList>
#include <QString>

#include <map>
#include <optional>

namespace features::settings {

struct SpeechCapabilityChoices {
  // Unspecified, OS native and DHT read as the local plugin.
  SpeechBackendKind preferred = SpeechBackendKind::plugin;
  QString cloudProviderId;
  bool allowRemote = false;
  bool allowLan = false;
  bool allowPaid = false;
  // Empty: the node agent picks a healthy plugin when a request starts.
  QString pluginId;
  // A copy of the first enabled built-in engine backend, carried over unchanged.
  std::optional<SpeechBackendPolicy> nodeBuiltin;
  friend bool operator==(const SpeechCapabilityChoices&, const SpeechCapabilityChoices&) = default;
};

struct SpeechRoutingChoices {
  SpeechCapabilityChoices asr;
  SpeechCapabilityChoices tts;
  // The profile the next save stores.
  SpeechPermissionProfile permissionProfile{SpeechBuiltInProfile::standard, std::nullopt};
  [[nodiscard]] SpeechCapabilityChoices& of(SpeechCapability capability) {
    return capability == SpeechCapability::tts ? tts : asr;
  }
  [[nodiscard]] const SpeechCapabilityChoices& of(SpeechCapability capability) const {
    return capability == SpeechCapability::tts ? tts : asr;
  }
};

[[nodiscard]] SpeechRoutingChoices speechRoutingChoicesFrom(const SpeechRoutingPolicy& policy);

// Built-in engine (when stored), plugin, LAN, cloud (with a provider only); the preferred kind
// first, the rest in that order. Always automatic.
[[nodiscard]] SpeechCapabilityRoutingPolicy speechCapabilityPolicyFrom(SpeechCapability capability,
                                                                      const SpeechCapabilityChoices& choices);

// ASR, TTS, then the stored policies of every other capability unchanged.
[[nodiscard]] QList<SpeechCapabilityRoutingPolicy> speechCapabilitiesToSave(const SpeechRoutingPolicy& read,
                                                                            const SpeechRoutingChoices& choices);
// The read policy with the profile to store.
[[nodiscard]] SpeechRoutingPolicy speechPolicyToSave(const SpeechRoutingPolicy& read, const SpeechRoutingChoices& choices);

// The order the card shows: the preferred kind first, even when it has no backend.
[[nodiscard]] QList<SpeechBackendKind> speechFallbackOrder(const SpeechCapabilityChoices& choices);

}  // namespace features::settings
