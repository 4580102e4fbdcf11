#pragma once

// What the speech routing page lets the user choose for each speech capability, read from the
// stored policy and turned back into one. Saving changes only what the user touched: an untouched
// capability goes back exactly as stored (its mode, a LAN backend pinned to one device, OS-native
// and peer-to-peer backends, disabled ones, their order), a touched one is the stored list with
// just that choice applied; a configured permission profile is kept unless another is chosen, an
// unset one reads as the standard profile, and policies of other capabilities are kept.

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

// The stored policy of one capability with the choices that differ from what it reads as applied
// in place: the stored policy itself when none differ. A privacy switch turned off applies to
// every enabled backend of its kind.
[[nodiscard]] SpeechCapabilityRoutingPolicy speechCapabilityPolicyEdited(const SpeechCapabilityRoutingPolicy& stored,
                                                                        const SpeechCapabilityChoices& choices);

// ASR and TTS (edited from their stored policies, or built when none is stored), then the stored
// policies of every other capability unchanged.
[[nodiscard]] QList<SpeechCapabilityRoutingPolicy> speechCapabilitiesToSave(const SpeechRoutingPolicy& read,
                                                                            const SpeechRoutingChoices& choices);
// The read policy with the profile to store.
[[nodiscard]] SpeechRoutingPolicy speechPolicyToSave(const SpeechRoutingPolicy& read, const SpeechRoutingChoices& choices);

// The order the card shows: the preferred kind first, even when it has no backend.
[[nodiscard]] QList<SpeechBackendKind> speechFallbackOrder(const SpeechCapabilityChoices& choices);

}  // namespace features::settings
