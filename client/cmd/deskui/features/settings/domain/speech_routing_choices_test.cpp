#include "features/settings/domain/speech_routing_choices.h"

#include <gtest/gtest.h>

namespace features::settings {
namespace {

SpeechBackendPolicy backend(SpeechBackendKind kind, bool enabled = true) {
  SpeechBackendPolicy b;
  b.kind = kind;
  b.enabled = enabled;
  return b;
}

SpeechRoutingPolicy policyWith(QList<SpeechBackendPolicy> asrBackends) {
  SpeechRoutingPolicy policy;
  policy.version = 7;
  policy.capabilities = {{SpeechCapability::asr, SpeechRoutingMode::automatic, std::move(asrBackends)}};
  return policy;
}

QList<SpeechBackendKind> kinds(const SpeechCapabilityRoutingPolicy& policy) {
  QList<SpeechBackendKind> out;
  for (const auto& b : policy.orderedBackends) out.append(b.kind);
  return out;
}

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
  auto choices = speechRoutingChoicesFrom(policyWith({osNative, disabledCloud, automaticPlugin}));
  EXPECT_EQ(choices.asr.preferred, SpeechBackendKind::plugin);
  EXPECT_TRUE(choices.asr.pluginId.isEmpty());
  EXPECT_TRUE(choices.asr.cloudProviderId.isEmpty());
  // Nothing stored: data stays on the device and nothing costs money.
  EXPECT_FALSE(choices.asr.allowLan);
  EXPECT_FALSE(choices.asr.allowRemote);
  EXPECT_FALSE(choices.asr.allowPaid);
  EXPECT_EQ(choices.tts, SpeechCapabilityChoices{});

  auto fixedPlugin = backend(SpeechBackendKind::plugin);
  fixedPlugin.pluginId = QStringLiteral("whisper");
  fixedPlugin.selectionMode = SpeechSelectionMode::fixed;
  auto lan = backend(SpeechBackendKind::lan);
  lan.allowDataToLeaveDevice = true;
  auto builtin = backend(SpeechBackendKind::nodeBuiltin);
  builtin.engineId = QStringLiteral("engine");
  choices = speechRoutingChoicesFrom(policyWith({lan, fixedPlugin, builtin}));
  EXPECT_EQ(choices.asr.preferred, SpeechBackendKind::lan);
  EXPECT_TRUE(choices.asr.allowLan);
  EXPECT_EQ(choices.asr.pluginId, QStringLiteral("whisper"));
  EXPECT_EQ(choices.asr.nodeBuiltin, builtin);
}

TEST(SpeechRoutingChoices, PermissionProfileIsNeverWidenedBySaving) {
  struct Case {
    const char* name;
    std::optional<SpeechPermissionProfile> stored;
    SpeechPermissionProfile saved;
  };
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
    ASSERT_TRUE(saved.permissionProfile) << c.name;
    EXPECT_EQ(*saved.permissionProfile, c.saved) << c.name;
    EXPECT_EQ(saved.version, 7u) << c.name;
  }
}

TEST(SpeechRoutingChoices, SaveContents) {
  // A disabled LAN backend stays disabled, with data on the device.
  auto disabledLan = backend(SpeechBackendKind::lan, false);
  disabledLan.allowDataToLeaveDevice = true;
  auto kws = SpeechCapabilityRoutingPolicy{SpeechCapability::kws, SpeechRoutingMode::fixed, {backend(SpeechBackendKind::plugin)}};
  auto read = policyWith({backend(SpeechBackendKind::osNative), disabledLan});
  read.capabilities.append(kws);
  auto choices = speechRoutingChoicesFrom(read);
  auto saved = speechCapabilitiesToSave(read, choices);
  ASSERT_EQ(saved.size(), 3);
  EXPECT_EQ(saved[0].capability, SpeechCapability::asr);
  EXPECT_EQ(saved[1].capability, SpeechCapability::tts);
  EXPECT_EQ(saved[2], kws);  // a capability the page does not show is kept as stored
  for (const auto& capability : {saved[0], saved[1]}) {
    EXPECT_EQ(capability.mode, SpeechRoutingMode::automatic);
    EXPECT_EQ(find(capability, SpeechBackendKind::osNative), nullptr);
    const auto* lan = find(capability, SpeechBackendKind::lan);
    ASSERT_NE(lan, nullptr);
    EXPECT_FALSE(lan->enabled);
    EXPECT_FALSE(lan->allowDataToLeaveDevice);
    EXPECT_EQ(find(capability, SpeechBackendKind::plugin)->selectionMode, SpeechSelectionMode::automatic);
  }

  // Cloud preferred without a provider: no cloud backend, the list starts with the built-in engine.
  SpeechCapabilityChoices cloudless;
  cloudless.preferred = SpeechBackendKind::cloud;
  cloudless.nodeBuiltin = backend(SpeechBackendKind::nodeBuiltin);
  EXPECT_EQ(kinds(speechCapabilityPolicyFrom(SpeechCapability::asr, cloudless)),
            (QList<SpeechBackendKind>{SpeechBackendKind::nodeBuiltin, SpeechBackendKind::plugin, SpeechBackendKind::lan}));
  EXPECT_EQ(speechFallbackOrder(cloudless).first(), SpeechBackendKind::cloud);

  // A provider with the cloud switch off: enabled, but nothing leaves the device; preferred goes first.
  SpeechCapabilityChoices cloud;
  cloud.preferred = SpeechBackendKind::cloud;
  cloud.cloudProviderId = QStringLiteral("prov-1");
  cloud.allowPaid = true;
  cloud.pluginId = QStringLiteral("gone-plugin");
  const auto policy = speechCapabilityPolicyFrom(SpeechCapability::tts, cloud);
  EXPECT_EQ(kinds(policy), (QList<SpeechBackendKind>{SpeechBackendKind::cloud, SpeechBackendKind::plugin, SpeechBackendKind::lan}));
  EXPECT_TRUE(policy.orderedBackends[0].enabled);
  EXPECT_FALSE(policy.orderedBackends[0].allowDataToLeaveDevice);
  EXPECT_TRUE(policy.orderedBackends[0].allowPaidUsage);
  // A fixed plugin that is no longer installed is written back as it was chosen.
  EXPECT_EQ(policy.orderedBackends[1].pluginId, QStringLiteral("gone-plugin"));
  EXPECT_EQ(policy.orderedBackends[1].selectionMode, SpeechSelectionMode::fixed);
}

}  // namespace
}  // namespace features::settings
