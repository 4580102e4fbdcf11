/*
 * Translates between the stored speech routing policy and the few choices the settings page shows.
 * Reading reduces each capability's backend list to a SpeechCapabilityChoices. Saving reads the
 * stored policy the same way again, compares that with the user's choices and applies the
 * differences to a copy, so reader and editor must agree on what each field means. A capability
 * with no stored policy is built from the choices alone. The functions keep no state: callers pass
 * in the policy they read and get new values back.
 */
#include "features/settings/domain/speech_routing_choices.h"

#include <algorithm>
#include <functional>

namespace features::settings {

namespace {

// When the list starts with a kind the page cannot offer, the page shows the plugin as preferred
// although another backend is first. The editor compares against this same reading, so the mapping
// alone does not reorder the stored list.
SpeechBackendKind shownKind(SpeechBackendKind kind) {
  switch (kind) {
    case SpeechBackendKind::cloud:
    case SpeechBackendKind::lan:
    case SpeechBackendKind::plugin:
    case SpeechBackendKind::nodeBuiltin: return kind;
    default: return SpeechBackendKind::plugin;
  }
}

// Reads only enabled backends, in stored order; a disabled one counts as absent. Fields with no
// matching backend keep their defaults, so an empty list reads as plugin preferred with every
// permission off.
SpeechCapabilityChoices choicesFrom(const SpeechCapabilityRoutingPolicy& policy) {
  SpeechCapabilityChoices choices;
  QList<SpeechBackendPolicy> enabled;
  for (const auto& backend : policy.orderedBackends) {
    if (backend.enabled) enabled.append(backend);
  }
  // The returned pointer refers into the local list, which must not change while it is in use;
  // what the caller needs is copied out.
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
  // The switch shows the data permission, not mere presence: an enabled LAN backend that may not
  // send data reads as off.
  if (const auto* lan = first(SpeechBackendKind::lan)) choices.allowLan = lan->allowDataToLeaveDevice;
  // A plugin id stored beside automatic selection does not bind the choice, so it is left out and
  // the page shows automatic.
  if (const auto* plugin = first(SpeechBackendKind::plugin); plugin && plugin->selectionMode == SpeechSelectionMode::fixed) {
    choices.pluginId = plugin->pluginId;
  }
  return choices;
}

}  // namespace

SpeechRoutingChoices speechRoutingChoicesFrom(const SpeechRoutingPolicy& policy) {
  SpeechRoutingChoices choices;
  for (const auto& capability : policy.capabilities) {
    // There is no early exit, so with two entries for one capability the later one wins.
    // speechCapabilitiesToSave picks its stored entry the same way; if the two differed, edits
    // would be compared with the wrong entry.
    if (capability.capability == SpeechCapability::asr) choices.asr = choicesFrom(capability);
    if (capability.capability == SpeechCapability::tts) choices.tts = choicesFrom(capability);
  }
  if (policy.permissionProfile) {
    const auto& stored = *policy.permissionProfile;
    // A configured profile takes precedence when both members are set. With neither set, the
    // default from the choices type stays.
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
  // The order of the appends is the fallback order, which the sort below changes for the preferred
  // kind alone.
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
    // A chosen provider keeps the backend enabled even when data may not leave the device; that
    // permission is a separate flag.
    cloud.allowDataToLeaveDevice = choices.allowRemote;
    cloud.allowPaidUsage = choices.allowPaid;
    backends.append(cloud);
  }
  // The comparison knows two groups, preferred and the rest, and the stable sort keeps the order
  // within each: with LAN preferred, plugin, LAN, cloud becomes LAN, plugin, cloud. The second
  // half of the condition keeps two preferred backends from each ranking before the other, which a
  // sort does not allow. If no backend has the preferred kind, nothing moves.
  std::stable_sort(backends.begin(), backends.end(), [&](const SpeechBackendPolicy& a, const SpeechBackendPolicy& b) {
    return a.kind == choices.preferred && b.kind != choices.preferred;
  });
  return SpeechCapabilityRoutingPolicy{capability, SpeechRoutingMode::automatic, backends};
}

SpeechCapabilityRoutingPolicy speechCapabilityPolicyEdited(const SpeechCapabilityRoutingPolicy& stored,
                                                          const SpeechCapabilityChoices& choices) {
  // The baseline is what the page would have shown for this policy. Each step below runs only
  // where a choice differs from it, which keeps details the page cannot show.
  const SpeechCapabilityChoices before = choicesFrom(stored);
  if (before == choices) return stored;
  SpeechCapabilityRoutingPolicy out = stored;
  // An unspecified mode is filled in only once something was edited; the return above hands back
  // an untouched policy with its mode as stored.
  if (out.mode == SpeechRoutingMode::unspecified) out.mode = SpeechRoutingMode::automatic;
  auto& backends = out.orderedBackends;
  const auto indexOf = [&backends](SpeechBackendKind kind, bool enabledOnly) {
    for (int i = 0; i < backends.size(); ++i) {
      if (backends[i].kind == kind && (backends[i].enabled || !enabledOnly)) return i;
    }
    return -1;
  };
  // A backend the stored list lacks goes where the page's own order puts it: built-in engine,
  // plugin, LAN, cloud; other kinds keep their places.
  const auto rank = [](SpeechBackendKind kind) {
    switch (kind) {
      case SpeechBackendKind::nodeBuiltin: return 0;
      case SpeechBackendKind::plugin: return 1;
      case SpeechBackendKind::lan: return 2;
      case SpeechBackendKind::cloud: return 3;
      // Below every ranked kind, so an insertion never stops in front of a backend the page does
      // not show.
      default: return -1;
    }
  };
  const auto insert = [&](SpeechBackendPolicy backend) {
    int at = int(backends.size());
    for (int i = 0; i < backends.size(); ++i) {
      // The new backend goes before the first one of higher rank, otherwise at the end: LAN (2)
      // added to plugin (1), cloud (3) lands at index 1.
      if (rank(backends[i].kind) > rank(backend.kind)) {
        at = i;
        break;
      }
    }
    backends.insert(at, std::move(backend));
    return at;
  };
  // The first enabled backend of a kind is the one the page shows; without one, a disabled one
  // (which keeps its device or instance) comes back before a new one is added.
  const auto shownOrAdded = [&](SpeechBackendKind kind, SpeechSelectionMode mode) {
    // Works with indexes because an insertion may move the elements and leave references dangling.
    int i = indexOf(kind, true);
    if (i < 0) i = indexOf(kind, false);
    if (i < 0) {
      SpeechBackendPolicy added;
      added.kind = kind;
      added.selectionMode = mode;
      i = insert(added);
    }
    backends[i].enabled = true;
    return i;
  };
  // Turning a privacy switch off applies to every enabled backend of the kind, so that no second
  // one keeps sending data; turning it on applies to the one shown.
  const auto narrowAll = [&backends](SpeechBackendKind kind, const std::function<void(SpeechBackendPolicy&)>& apply) {
    for (auto& backend : backends) {
      // Disabled backends are skipped and keep their stored flags.
      if (backend.kind == kind && backend.enabled) apply(backend);
    }
  };

  if (choices.pluginId != before.pluginId) {
    auto& plugin = backends[shownOrAdded(SpeechBackendKind::plugin, SpeechSelectionMode::automatic)];
    // The instance belongs to the plugin stored before. It survives when the id is the same, as
    // when an automatic backend that already names this plugin becomes fixed.
    if (plugin.pluginId != choices.pluginId) plugin.instanceId.clear();
    plugin.pluginId = choices.pluginId;
    plugin.selectionMode = choices.pluginId.isEmpty() ? SpeechSelectionMode::automatic : SpeechSelectionMode::fixed;
  }
  if (choices.allowLan != before.allowLan) {
    if (choices.allowLan) {
      backends[shownOrAdded(SpeechBackendKind::lan, SpeechSelectionMode::automatic)].allowDataToLeaveDevice = true;
    } else {
      // Off means off: kept in the list, disabled, and nothing leaves the device.
      narrowAll(SpeechBackendKind::lan, [](SpeechBackendPolicy& b) {
        b.enabled = false;
        b.allowDataToLeaveDevice = false;
      });
    }
  }
  if (choices.cloudProviderId != before.cloudProviderId) {
    if (choices.cloudProviderId.isEmpty()) {
      // Clearing the provider removes the backend, whereas the LAN switch only disables its
      // backends.
      if (const int i = indexOf(SpeechBackendKind::cloud, true); i >= 0) backends.removeAt(i);
    } else if (const int i = indexOf(SpeechBackendKind::cloud, true); i >= 0) {
      // Changing the provider leaves the backend's place and its two permissions alone; the steps
      // below handle those if they were touched.
      backends[i].cloudProviderId = choices.cloudProviderId;
    } else {
      SpeechBackendPolicy cloud;
      cloud.kind = SpeechBackendKind::cloud;
      cloud.enabled = true;
      cloud.cloudProviderId = choices.cloudProviderId;
      cloud.allowDataToLeaveDevice = choices.allowRemote;
      cloud.allowPaidUsage = choices.allowPaid;
      insert(cloud);
    }
  }
  if (choices.allowRemote != before.allowRemote) {
    if (!choices.allowRemote) {
      narrowAll(SpeechBackendKind::cloud, [](SpeechBackendPolicy& b) { b.allowDataToLeaveDevice = false; });
    } else if (const int i = indexOf(SpeechBackendKind::cloud, true); i >= 0) {
      // Without an enabled cloud backend there is nothing to hold the permission, so the choice
      // has no effect on the list.
      backends[i].allowDataToLeaveDevice = true;
    }
  }
  if (choices.allowPaid != before.allowPaid) {
    if (!choices.allowPaid) {
      narrowAll(SpeechBackendKind::cloud, [](SpeechBackendPolicy& b) { b.allowPaidUsage = false; });
    } else if (const int i = indexOf(SpeechBackendKind::cloud, true); i >= 0) {
      backends[i].allowPaidUsage = true;
    }
  }
  // Runs last so that a backend added by an earlier step can be moved to the front. Index 0 is
  // already first and -1 means the kind has no backend; neither needs a move.
  if (choices.preferred != before.preferred) {
    int i = indexOf(choices.preferred, true);
    if (i < 0) i = indexOf(choices.preferred, false);
    if (i > 0) backends.move(i, 0);
  }
  return out;
}

QList<SpeechCapabilityRoutingPolicy> speechCapabilitiesToSave(const SpeechRoutingPolicy& read,
                                                              const SpeechRoutingChoices& choices) {
  QList<SpeechCapabilityRoutingPolicy> out;
  for (const auto capability : {SpeechCapability::asr, SpeechCapability::tts}) {
    // A later entry for the same capability is the one the page read.
    const SpeechCapabilityRoutingPolicy* stored = nullptr;
    for (const auto& entry : read.capabilities) {
      if (entry.capability == capability) stored = &entry;
    }
    // The pointer refers into the caller's policy, which stays unchanged here. ASR and TTS each
    // yield exactly one entry, even if the policy held duplicates.
    out.append(stored ? speechCapabilityPolicyEdited(*stored, choices.of(capability))
                      : speechCapabilityPolicyFrom(capability, choices.of(capability)));
  }
  // The page edits two capabilities; a replacement must not drop what it does not show.
  for (const auto& stored : read.capabilities) {
    if (stored.capability != SpeechCapability::asr && stored.capability != SpeechCapability::tts) out.append(stored);
  }
  return out;
}

// Only the profile comes from the choices. The capabilities in the copy are still those that were
// read; their edited form comes from speechCapabilitiesToSave.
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
  // Removing before prepending keeps the preferred kind from appearing twice, and also covers a
  // kind not in the list: LAN preferred but switched off gives LAN, plugin.
  order.removeAll(choices.preferred);
  order.prepend(choices.preferred);
  return order;
}

}  // namespace features::settings
