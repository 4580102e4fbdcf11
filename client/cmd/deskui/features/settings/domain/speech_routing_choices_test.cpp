/*
 * Checks the round trip from a stored speech routing policy to the page's choices and back. Small
 * helpers build backends and policies and reduce a result to its kinds or to one backend. The
 * tests cover reading, the permission profile, the contents of a full save, and edits to a single
 * capability. Most results are compared as whole values, so an unintended change to a field the
 * page does not show fails as well.
 */
#include "features/settings/domain/speech_routing_choices.h"

#include <gtest/gtest.h>

#include <functional>

namespace features::settings {
namespace {

// The other members keep the defaults of the type; each test sets just those its case depends on.
SpeechBackendPolicy backend(SpeechBackendKind kind, bool enabled = true) {
  SpeechBackendPolicy b;
  b.kind = kind;
  b.enabled = enabled;
  return b;
}

SpeechRoutingPolicy policyWith(QList<SpeechBackendPolicy> asrBackends) {
  SpeechRoutingPolicy policy;
  // A recognisable version, so that a test can see it carried through a save. No TTS entry is
  // added, which makes every policy built here also a case of a capability with nothing stored.
  policy.version = 7;
  policy.capabilities = {{SpeechCapability::asr, SpeechRoutingMode::automatic, std::move(asrBackends)}};
  return policy;
}

// Disabled backends are included: the result shows the list order, not what is in use.
QList<SpeechBackendKind> kinds(const SpeechCapabilityRoutingPolicy& policy) {
  QList<SpeechBackendKind> out;
  for (const auto& b : policy.orderedBackends) out.append(b.kind);
  return out;
}

// Returns the first match, enabled or not, as a pointer into the policy, so the argument must
// outlive the result. The calls below dereference it directly and rely on the backend being
// present.
const SpeechBackendPolicy* find(const SpeechCapabilityRoutingPolicy& policy, SpeechBackendKind kind) {
  for (const auto& b : policy.orderedBackends) {
    if (b.kind == kind) return &b;
  }
  return nullptr;
}

TEST(SpeechRoutingChoices, ReadingTheStoredPolicy) {
  auto osNative = backend(SpeechBackendKind::osNative);
  auto automaticPlugin = backend(SpeechBackendKind::plugin);
  automaticPlugin.pluginId = QStringLiteral("named-but-automatic");
  automaticPlugin.selectionMode = SpeechSelectionMode::automatic;
  auto disabledCloud = backend(SpeechBackendKind::cloud, false);
  disabledCloud.cloudProviderId = QStringLiteral("old");
  // The first enabled backend is OS native, which the page cannot offer, so plugin is expected as
  // preferred. The disabled cloud backend must not lend its provider id to the choices.
  auto choices = speechRoutingChoicesFrom(policyWith({osNative, disabledCloud, automaticPlugin}));
  EXPECT_EQ(choices.asr.preferred, SpeechBackendKind::plugin);
  // The backend names a plugin but selects automatically, so the id is not shown as a choice.
  EXPECT_TRUE(choices.asr.pluginId.isEmpty());
  EXPECT_TRUE(choices.asr.cloudProviderId.isEmpty());
  // Nothing stored: data stays on the device and nothing costs money.
  EXPECT_FALSE(choices.asr.allowLan);
  EXPECT_FALSE(choices.asr.allowRemote);
  EXPECT_FALSE(choices.asr.allowPaid);
  // The policy has no TTS entry, so the choices must equal a default-constructed value.
  EXPECT_EQ(choices.tts, SpeechCapabilityChoices{});

  auto fixedPlugin = backend(SpeechBackendKind::plugin);
  fixedPlugin.pluginId = QStringLiteral("whisper");
  fixedPlugin.selectionMode = SpeechSelectionMode::fixed;
  auto lan = backend(SpeechBackendKind::lan);
  lan.allowDataToLeaveDevice = true;
  auto builtin = backend(SpeechBackendKind::nodeBuiltin);
  builtin.engineId = QStringLiteral("engine");
  // Now all three are enabled. LAN is first and becomes preferred, while the plugin and the
  // built-in engine are still found behind it.
  choices = speechRoutingChoicesFrom(policyWith({lan, fixedPlugin, builtin}));
  EXPECT_EQ(choices.asr.preferred, SpeechBackendKind::lan);
  EXPECT_TRUE(choices.asr.allowLan);
  EXPECT_EQ(choices.asr.pluginId, QStringLiteral("whisper"));
  // The whole backend is compared, so its engine id has to be carried along for a later save.
  EXPECT_EQ(choices.asr.nodeBuiltin, builtin);
}

TEST(SpeechRoutingChoices, PermissionProfileIsNeverWidenedBySaving) {
  struct Case {
    const char* name;
    std::optional<SpeechPermissionProfile> stored;
    SpeechPermissionProfile saved;
  };
  // Each row is read and saved without an edit in between. A restricted profile must come back
  // restricted; falling back to standard is expected only where nothing usable was stored.
  const Case cases[] = {
      {"none stored reads as standard", std::nullopt, {SpeechBuiltInProfile::standard, std::nullopt}},
      {"configured profile kept", SpeechPermissionProfile{std::nullopt, QStringLiteral("team-speech")},
       {std::nullopt, QStringLiteral("team-speech")}},
      {"restricted kept", SpeechPermissionProfile{SpeechBuiltInProfile::restricted, std::nullopt},
       {SpeechBuiltInProfile::restricted, std::nullopt}},
      {"unknown built-in reads as standard", SpeechPermissionProfile{SpeechBuiltInProfile::unspecified, std::nullopt},
       {SpeechBuiltInProfile::standard, std::nullopt}},
  };
  for (const auto& c : cases) {
    auto policy = policyWith({});
    policy.permissionProfile = c.stored;
    const auto choices = speechRoutingChoicesFrom(policy);
    const auto saved = speechPolicyToSave(policy, choices);
    // Has to stop the test here, because the next line dereferences the optional.
    ASSERT_TRUE(saved.permissionProfile) << c.name;
    EXPECT_EQ(*saved.permissionProfile, c.saved) << c.name;
    EXPECT_EQ(saved.version, 7u) << c.name;
  }
}

TEST(SpeechRoutingChoices, SaveContents) {
  // Untouched: the stored capability goes back exactly, OS-native backend, disabled LAN and all.
  auto disabledLan = backend(SpeechBackendKind::lan, false);
  // A disabled backend with its permission still set tells a true copy from a rebuilt list:
  // building from the choices would write false here.
  disabledLan.allowDataToLeaveDevice = true;
  auto kws = SpeechCapabilityRoutingPolicy{SpeechCapability::kws, SpeechRoutingMode::fixed, {backend(SpeechBackendKind::plugin)}};
  auto read = policyWith({backend(SpeechBackendKind::osNative), disabledLan});
  read.capabilities.append(kws);
  auto choices = speechRoutingChoicesFrom(read);
  auto saved = speechCapabilitiesToSave(read, choices);
  // Three entries are due: the stored ASR, a newly built TTS and the stored KWS. The assertion
  // also guards the indexes below.
  ASSERT_EQ(saved.size(), 3);
  EXPECT_EQ(saved[0], read.capabilities[0]);
  EXPECT_EQ(saved[1].capability, SpeechCapability::tts);
  EXPECT_EQ(saved[2], kws);  // a capability the page does not show is kept as stored
  // Nothing stored for TTS: built from the choices, automatic, LAN off.
  EXPECT_EQ(saved[1].mode, SpeechRoutingMode::automatic);
  // No built-in engine and no cloud provider were chosen, so neither kind appears; LAN is listed
  // although it is off.
  EXPECT_EQ(kinds(saved[1]), (QList<SpeechBackendKind>{SpeechBackendKind::plugin, SpeechBackendKind::lan}));
  EXPECT_FALSE(find(saved[1], SpeechBackendKind::lan)->enabled);
  EXPECT_FALSE(find(saved[1], SpeechBackendKind::lan)->allowDataToLeaveDevice);
  EXPECT_EQ(find(saved[1], SpeechBackendKind::plugin)->selectionMode, SpeechSelectionMode::automatic);

  // Cloud preferred without a provider: no cloud backend, the list starts with the built-in engine.
  SpeechCapabilityChoices cloudless;
  cloudless.preferred = SpeechBackendKind::cloud;
  cloudless.nodeBuiltin = backend(SpeechBackendKind::nodeBuiltin);
  // No backend has the preferred kind, so the sort has nothing to bring forward and the
  // construction order remains.
  EXPECT_EQ(kinds(speechCapabilityPolicyFrom(SpeechCapability::asr, cloudless)),
            (QList<SpeechBackendKind>{SpeechBackendKind::nodeBuiltin, SpeechBackendKind::plugin, SpeechBackendKind::lan}));
  // The displayed order differs from the saved list on purpose of the rule: it starts with the
  // preferred kind even when no backend exists for it.
  EXPECT_EQ(speechFallbackOrder(cloudless).first(), SpeechBackendKind::cloud);

  // A provider with the cloud switch off: enabled, but nothing leaves the device; preferred goes first.
  SpeechCapabilityChoices cloud;
  cloud.preferred = SpeechBackendKind::cloud;
  cloud.cloudProviderId = QStringLiteral("prov-1");
  cloud.allowPaid = true;
  cloud.pluginId = QStringLiteral("gone-plugin");
  const auto policy = speechCapabilityPolicyFrom(SpeechCapability::tts, cloud);
  // Built as plugin, LAN, cloud; the sort brings cloud forward and leaves the other two in order.
  EXPECT_EQ(kinds(policy), (QList<SpeechBackendKind>{SpeechBackendKind::cloud, SpeechBackendKind::plugin, SpeechBackendKind::lan}));
  EXPECT_TRUE(policy.orderedBackends[0].enabled);
  EXPECT_FALSE(policy.orderedBackends[0].allowDataToLeaveDevice);
  EXPECT_TRUE(policy.orderedBackends[0].allowPaidUsage);
  // A fixed plugin that is no longer installed is written back as it was chosen.
  EXPECT_EQ(policy.orderedBackends[1].pluginId, QStringLiteral("gone-plugin"));
  EXPECT_EQ(policy.orderedBackends[1].selectionMode, SpeechSelectionMode::fixed);
}

// A touched capability is the stored list with only that choice applied: a LAN backend pinned to
// one device stays pinned, OS-native and peer-to-peer backends and the stored mode stay.
TEST(SpeechRoutingChoices, EditingAppliesOnlyTheTouchedChoice) {
  auto pinnedLan = backend(SpeechBackendKind::lan);
  pinnedLan.nodeId = QStringLiteral("node-7");
  pinnedLan.executorId = QStringLiteral("exec-1");
  pinnedLan.selectionMode = SpeechSelectionMode::fixed;
  pinnedLan.allowDataToLeaveDevice = true;
  // The second LAN backend differs only in its node. It shows whether switching LAN off reaches
  // every enabled LAN backend and not just the first.
  auto secondLan = pinnedLan;
  secondLan.nodeId = QStringLiteral("node-8");
  auto plugin = backend(SpeechBackendKind::plugin);
  plugin.pluginId = QStringLiteral("whisper");
  plugin.instanceId = QStringLiteral("whisper-1");
  plugin.selectionMode = SpeechSelectionMode::fixed;
  auto cloud = backend(SpeechBackendKind::cloud);
  cloud.cloudProviderId = QStringLiteral("prov-1");
  // The case table refers to these positions: 0 OS native, 1 pinned LAN, 2 DHT, 3 plugin, 4 second
  // LAN, 5 cloud. Inserting an entry here means adjusting those indexes. The mode is fixed so that
  // a reset to automatic would be noticed.
  const SpeechCapabilityRoutingPolicy stored{
      SpeechCapability::asr, SpeechRoutingMode::fixed,
      {backend(SpeechBackendKind::osNative), pinnedLan, backend(SpeechBackendKind::dht), plugin, secondLan, cloud}};
  const auto before = speechRoutingChoicesFrom(SpeechRoutingPolicy{.capabilities = {stored}}).asr;
  // Precondition of the LAN row: if LAN already read as off, setting it to false would be no
  // change and nothing would be edited.
  ASSERT_TRUE(before.allowLan);

  struct Case {
    const char* name;
    std::function<void(SpeechCapabilityChoices&)> touch;
    std::function<void(QList<SpeechBackendPolicy>&)> expect;  // applied to the stored list
  };
  const Case cases[] = {
      {"cloud switch on", [](auto& c) { c.allowRemote = true; },
       [](auto& list) { list[5].allowDataToLeaveDevice = true; }},
      {"LAN off: every LAN backend off, pins kept", [](auto& c) { c.allowLan = false; },
       [](auto& list) {
         // Both LAN entries lose the enabled flag and the permission, while node, executor and
         // selection mode stay for a later return.
         for (const int i : {1, 4}) {
           list[i].enabled = false;
           list[i].allowDataToLeaveDevice = false;
         }
       }},
      {"another plugin: fixed, its old instance dropped", [](auto& c) { c.pluginId = QStringLiteral("vosk"); },
       [](auto& list) {
         list[3].pluginId = QStringLiteral("vosk");
         // The instance "whisper-1" belonged to the former plugin and would not fit the new id.
         list[3].instanceId.clear();
       }},
      {"cloud preferred: moved first, the rest in order", [](auto& c) { c.preferred = SpeechBackendKind::cloud; },
       [](auto& list) { list.move(5, 0); }},
  };
  for (const auto& c : cases) {
    auto choices = before;
    c.touch(choices);
    // The expected list starts as a copy of the stored one and gets just the listed change, so the
    // comparison also covers every backend and field the case does not mention.
    auto expected = stored.orderedBackends;
    c.expect(expected);
    const auto edited = speechCapabilityPolicyEdited(stored, choices);
    EXPECT_EQ(edited.mode, SpeechRoutingMode::fixed) << c.name;
    EXPECT_EQ(edited.orderedBackends, expected) << c.name;
  }
  // Choices equal to what the policy reads as give back the policy itself.
  EXPECT_EQ(speechCapabilityPolicyEdited(stored, before), stored);

  // LAN turned off and on again brings the pinned backend back rather than any device.
  auto off = before;
  off.allowLan = false;
  const auto offPolicy = speechCapabilityPolicyEdited(stored, off);
  // The choices are read again from the policy with LAN off, as after a save, so the second edit
  // has the right baseline.
  auto on = speechRoutingChoicesFrom(SpeechRoutingPolicy{.capabilities = {offPolicy}}).asr;
  ASSERT_FALSE(on.allowLan);
  on.allowLan = true;
  const auto onPolicy = speechCapabilityPolicyEdited(offPolicy, on);
  // Both LAN backends are disabled by now. Switching on finds no enabled one, takes the first
  // disabled one at index 1 and restores its flags, so it equals the original again.
  EXPECT_EQ(onPolicy.orderedBackends[1], pinnedLan);
  // Two, as before: the stored backend was reused and no third was added.
  EXPECT_EQ(kinds(onPolicy).count(SpeechBackendKind::lan), 2);

  // A cloud provider chosen where none was stored goes after the local and LAN backends.
  auto local = SpeechCapabilityRoutingPolicy{SpeechCapability::tts, SpeechRoutingMode::unspecified,
                                             {backend(SpeechBackendKind::plugin), backend(SpeechBackendKind::osNative)}};
  auto withCloud = speechRoutingChoicesFrom(SpeechRoutingPolicy{.capabilities = {local}}).tts;
  withCloud.cloudProviderId = QStringLiteral("prov-2");
  const auto added = speechCapabilityPolicyEdited(local, withCloud);
  // The stored mode was unspecified, and the first real edit sets it to automatic.
  EXPECT_EQ(added.mode, SpeechRoutingMode::automatic);
  // No kind ranks above cloud, so the new backend goes to the end, behind OS native as well.
  EXPECT_EQ(kinds(added), (QList<SpeechBackendKind>{SpeechBackendKind::plugin, SpeechBackendKind::osNative,
                                                    SpeechBackendKind::cloud}));
  // Choosing a provider does not by itself allow data to leave the device; the new backend takes
  // the switch as it stands, which is off.
  EXPECT_FALSE(added.orderedBackends[2].allowDataToLeaveDevice);
}

}  // namespace
}  // namespace features::settings
