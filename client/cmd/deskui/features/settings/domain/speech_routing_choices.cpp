#include "features/settings/domain/speech_routing_choices.h"

#include <algorithm>

namespace features::settings {

namespace {

SpeechBackendKind shownKind(SpeechBackendKind kind) {
  switch (kind) {
    case SpeechBackendKind::cloud:
    case SpeechBackendKind::lan:
    case SpeechBackendKind::plugin:
    case SpeechBackendKind::nodeBuiltin: return kind;
    default: return SpeechBackendKind::plugin;
  }
}

SpeechCapabilityChoices choicesFrom(const SpeechCapabilityRoutingPolicy& policy) {
  SpeechCapabilityChoices choices;
  QList<SpeechBackendPolicy> enabled;
  for (const auto& backend : policy.orderedBackends) {
    if (backend.enabled) enabled.append(backend);
  }
  const auto first = [&](SpeechBackendKind kind) -> const SpeechBackendPolicy* {
    for (const auto& backend : enabled) {
      if (backend.kind == kind) return &backend;
    }
    return nullptr;
  };
  if (const auto* builtin = first(SpeechBackendKind::nodeBuiltin)) choices.nodeBuiltin = *builtin;
  if (!enabled.isEmpty()) choices.preferred = shownKind(enabled.first().kind);
  if (const auto* cloud = first(SpeechBackendKind::cloud)) {
    choices.cloudProviderId = cloud->cloudProviderId;
    choices.allowRemote = cloud->allowDataToLeaveDevice;
    choices.allowPaid = cloud->allowPaidUsage;
  }
  if (const auto* lan = first(SpeechBackendKind::lan)) choices.allowLan = lan->allowDataToLeaveDevice;
  if (const auto* plugin = first(SpeechBackendKind::plugin); plugin && plugin->selectionMode == SpeechSelectionMode::fixed) {
    choices.pluginId = plugin->pluginId;
  }
  return choices;
}

}  // namespace

SpeechRoutingChoices speechRoutingChoicesFrom(const SpeechRoutingPolicy& policy) {
  SpeechRoutingChoices choices;
  for (const auto& capability : policy.capabilities) {
    if (capability.capability == SpeechCapability::asr) choices.asr = choicesFrom(capability);
    if (capability.capability == SpeechCapability::tts) choices.tts = choicesFrom(capability);
  }
  if (policy.permissionProfile) {
    const auto& stored = *policy.permissionProfile;
    if (stored.configuredProfileId) {
      choices.permissionProfile = SpeechPermissionProfile{std::nullopt, stored.configuredProfileId};
    } else if (stored.builtIn) {
      const auto builtIn = *stored.builtIn;
      const bool known = builtIn == SpeechBuiltInProfile::restricted || builtIn == SpeechBuiltInProfile::standard ||
                         builtIn == SpeechBuiltInProfile::autonomous;
      choices.permissionProfile = SpeechPermissionProfile{known ? builtIn : SpeechBuiltInProfile::standard, std::nullopt};
    }
  }
  return choices;
}

SpeechCapabilityRoutingPolicy speechCapabilityPolicyFrom(SpeechCapability capability,
                                                        const SpeechCapabilityChoices& choices) {
  QList<SpeechBackendPolicy> backends;
  if (choices.nodeBuiltin) backends.append(*choices.nodeBuiltin);
  SpeechBackendPolicy plugin;
  plugin.kind = SpeechBackendKind::plugin;
  plugin.enabled = true;
  plugin.pluginId = choices.pluginId;
  plugin.selectionMode = choices.pluginId.isEmpty() ? SpeechSelectionMode::automatic : SpeechSelectionMode::fixed;
  backends.append(plugin);
  // Off means off: the backend stays in the list but disabled, and nothing leaves the device.
  SpeechBackendPolicy lan;
  lan.kind = SpeechBackendKind::lan;
  lan.selectionMode = SpeechSelectionMode::automatic;
  lan.enabled = choices.allowLan;
  lan.allowDataToLeaveDevice = choices.allowLan;
  backends.append(lan);
  if (!choices.cloudProviderId.isEmpty()) {
    SpeechBackendPolicy cloud;
    cloud.kind = SpeechBackendKind::cloud;
    cloud.enabled = true;
    cloud.cloudProviderId = choices.cloudProviderId;
    cloud.allowDataToLeaveDevice = choices.allowRemote;
    cloud.allowPaidUsage = choices.allowPaid;
    backends.append(cloud);
  }
  std::stable_sort(backends.begin(), backends.end(), [&](const SpeechBackendPolicy& a, const SpeechBackendPolicy& b) {
    return a.kind == choices.preferred && b.kind != choices.preferred;
  });
  return SpeechCapabilityRoutingPolicy{capability, SpeechRoutingMode::automatic, backends};
}

QList<SpeechCapabilityRoutingPolicy> speechCapabilitiesToSave(const SpeechRoutingPolicy& read,
                                                              const SpeechRoutingChoices& choices) {
  QList<SpeechCapabilityRoutingPolicy> out{speechCapabilityPolicyFrom(SpeechCapability::asr, choices.asr),
                                           speechCapabilityPolicyFrom(SpeechCapability::tts, choices.tts)};
  // The page edits two capabilities; a replacement must not drop what it does not show.
  for (const auto& stored : read.capabilities) {
    if (stored.capability != SpeechCapability::asr && stored.capability != SpeechCapability::tts) out.append(stored);
  }
  return out;
}

SpeechRoutingPolicy speechPolicyToSave(const SpeechRoutingPolicy& read, const SpeechRoutingChoices& choices) {
  SpeechRoutingPolicy copy = read;
  copy.permissionProfile = choices.permissionProfile;
  return copy;
}

QList<SpeechBackendKind> speechFallbackOrder(const SpeechCapabilityChoices& choices) {
  QList<SpeechBackendKind> order;
  if (choices.nodeBuiltin) order.append(SpeechBackendKind::nodeBuiltin);
  order.append(SpeechBackendKind::plugin);
  if (choices.allowLan) order.append(SpeechBackendKind::lan);
  if (!choices.cloudProviderId.isEmpty()) order.append(SpeechBackendKind::cloud);
  order.removeAll(choices.preferred);
  order.prepend(choices.preferred);
  return order;
}

}  // namespace features::settings
