/*
 * Checks the provider, MCP and skill rules that run around a request: what is refused before
 * sending, which flags the builders fill in, and how answers and absent fields are read. Inputs
 * are small messages changed step by step, so within a case later expectations depend on the
 * earlier assignments. Byte comparisons appear where a false value must still be sent or where
 * decoding order decides the result.
 */
#include "protocol/llm/mcp_rules.h"
#include "protocol/llm/provider_rules.h"
#include "protocol/llm/skill_rules.h"

#include "protocol/common/wire.h"
#include "protocol/llm/wire_bytes.h"

#include <gtest/gtest.h>

namespace protocol::llm {
namespace {

TEST(Providers, LookupsAndCredentialRequirement) {
  EXPECT_EQ(providerBackendTypeFromNumber(10), pb::PROVIDER_BACKEND_OLLAMA);
  EXPECT_EQ(providerBackendTypeFromNumber(45), pb::PROVIDER_BACKEND_DEEPL_TRANSLATION);
  // 26 is a gap between known numbers, so the lookup gives an empty optional and not a nearby
  // type.
  EXPECT_FALSE(providerBackendTypeFromNumber(26).has_value());

  pb::ProviderPreset preset;
  // The steps below walk through the precedence: an explicit requirement wins, then the API key
  // flag, then what the backend type implies. With none of them the answer stays unspecified.
  EXPECT_EQ(credentialRequirement(preset), pb::PROVIDER_CREDENTIAL_REQUIREMENT_UNSPECIFIED);
  preset.set_requires_api_key(true);
  EXPECT_EQ(credentialRequirement(preset), pb::PROVIDER_CREDENTIAL_REQUIREMENT_REQUIRED);
  preset.set_requires_api_key(false);
  preset.set_backend_type(pb::PROVIDER_BACKEND_CUSTOM_OPENAI);
  EXPECT_EQ(credentialRequirement(preset), pb::PROVIDER_CREDENTIAL_REQUIREMENT_OPTIONAL);
  preset.set_credential_requirement(pb::PROVIDER_CREDENTIAL_REQUIREMENT_NONE);
  // The flag is switched back on to contradict the explicit value, which must still win.
  preset.set_requires_api_key(true);
  EXPECT_EQ(credentialRequirement(preset), pb::PROVIDER_CREDENTIAL_REQUIREMENT_NONE);
}

TEST(Providers, SaveAnswersFollowTheTable) {
  struct Case {
    bool error, success, provider, report;
    ProviderSaveOutcome outcome;
    const char* message;
  };
  // Success needs both a provider and a report, and a rejection is complete with a report and no
  // provider. An error goes with no success, so the last row is a contradiction even though
  // everything else is there.
  const Case cases[] = {
      {false, true, true, true, ProviderSaveOutcome::saved, ""},
      {false, true, false, true, ProviderSaveOutcome::invalid, "addProvider returned an incomplete success response"},
      {false, true, true, false, ProviderSaveOutcome::invalid, "addProvider returned an incomplete success response"},
      {false, false, false, true, ProviderSaveOutcome::rejected, ""},
      {false, false, true, false, ProviderSaveOutcome::invalid, "addProvider returned an incomplete failure response"},
      {true, false, false, false, ProviderSaveOutcome::failure, ""},
      {true, true, true, true, ProviderSaveOutcome::invalid, "addProvider returned success with an error"},
  };
  for (const auto& c : cases) {
    // The method name is passed in because it opens the message of an invalid answer.
    const auto answer = readProviderSaveAnswer(QStringLiteral("addProvider"), c.error, c.success, c.provider, c.report);
    EXPECT_EQ(answer.outcome, c.outcome) << c.message;
    EXPECT_EQ(answer.message, QString::fromUtf8(c.message));
  }
}

TEST(Providers, SwitchingOffIsSentAndCatalogueIdsAreChecked) {
  pb::UpdateProviderRequest update;
  update.set_provider_id("p");
  update.set_is_active(false);
  // Field 20 as a varint has the tag 160, written 0xa0 0x01, and is followed by an explicit 0.
  // Without field presence the false would be left out and switching off would look like no
  // change. The length 6 is needed because the data ends in a zero byte.
  EXPECT_EQ(protocol::common::deterministicBytes(update), QByteArray("\x12\x01p\xa0\x01\x00", 6));

  pb::ProviderModelCatalogSnapshot snapshot;
  // 1024 bytes is the longest id accepted; the first bad value below is one longer.
  snapshot.add_models()->set_model_id(std::string(1024, 'm'));
  EXPECT_TRUE(catalogModelIdsValid(snapshot));
  // Ids with outer spaces are refused and not trimmed. The last two hold control characters: DEL,
  // and U+0085 in its two UTF-8 bytes.
  for (const std::string bad : {std::string(1025, 'm'), std::string("qwen "), std::string("  "),
                                std::string("a\x7f"), std::string("a\xc2\x85")}) {
    pb::ProviderModelCatalogSnapshot one;
    one.add_models()->set_model_id(bad);
    EXPECT_FALSE(catalogModelIdsValid(one)) << bad;
  }
  snapshot.add_models()->set_model_id(std::string(1024, 'm'));
  EXPECT_FALSE(catalogModelIdsValid(snapshot));  // duplicate

  pb::UnifiedModelEntry entry;
  // An unset field reads as available, so an entry counts as unavailable only when that was said
  // outright.
  EXPECT_TRUE(unifiedModelAvailable(entry));
  entry.set_available(false);
  EXPECT_FALSE(unifiedModelAvailable(entry));
  EXPECT_EQ(protocol::common::deterministicBytes(entry), QByteArray("\x38\x00", 2));  // presence survives the zero value
}

pb::MCPKeyValue kv(const char* key) {
  pb::MCPKeyValue entry;
  entry.set_key(key);
  entry.set_value("v");
  return entry;
}

TEST(Mcp, KeysAndRemovalAreCheckedBeforeSending) {
  // Keys are trimmed and the result is sorted by key, so " b " and "a" come back as "a", "b".
  const auto sorted = normalizedMcpKeyValues({kv(" b "), kv("a")});
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted[0].key(), "a");
  EXPECT_EQ(sorted[1].key(), "b");
  // One blank key refuses the whole list; it is not quietly dropped.
  EXPECT_THROW((void)normalizedMcpKeyValues({kv("a"), kv("  ")}), ArgumentError);
  // Equal after trimming, even when other keys sort between their raw forms.
  EXPECT_THROW((void)normalizedMcpKeyValues({kv(" b"), kv("a"), kv("b")}), ArgumentError);

  // Caught by hand because the name and value inside the error are checked too. The value is the
  // digest's length, 31, where 32 bytes are required.
  try {
    (void)removeMcpServerRequest("srv", QByteArray(31, 'd'), false);
    FAIL();
  } catch (const ArgumentError& error) {
    EXPECT_EQ(error.name(), "dependencyImpactDigest");
    EXPECT_EQ(error.value(), "31");
  }
  EXPECT_THROW((void)removeMcpServerRequest(" ", QByteArray(32, 'd'), false), ArgumentError);
  EXPECT_TRUE(removeMcpServerRequest("srv", QByteArray(32, 'd'), true).user_confirmed_dependency_impacts());
}

TEST(Mcp, FixedRequestsAndWebSearchReadings) {
  pb::MCPServerInstallPlan plan;
  plan.set_market_id("m");
  plan.set_target_os("linux");
  plan.set_plan_digest("dig");
  const auto install = installMcpServerRequest(plan, {});
  // No argument carries the approval: building this request already states that the user agreed,
  // so it belongs after the confirmation.
  EXPECT_TRUE(install.user_approved());
  EXPECT_EQ(install.secrets_size(), 0);
  EXPECT_EQ(install.plan_digest(), "dig");

  pb::WebSearchSettings settings;
  settings.set_has_api_key(true);
  // A blank key means no change: it neither replaces nor clears the stored one. The has_api_key
  // flag describes stored state and is taken out of what is sent.
  const auto save = setWebSearchConfigRequest(settings, "  ");
  EXPECT_TRUE(save.api_key().empty());
  EXPECT_FALSE(save.clear_api_key());
  EXPECT_FALSE(save.settings().has_api_key());
  // Neither setting was filled in, so these are the fallback readings.
  EXPECT_EQ(webSearchMaxResults(settings), 5);
  EXPECT_EQ(webSearchHttpMethod(settings), "GET");
}

TEST(Skills, InstallAndRemovalPlans) {
  pb::SkillDependencyInstallPlan plan;
  plan.set_dependency_digest(std::string(16, 'd'));
  plan.set_kind(pb::SKILL_DEPENDENCY_INSTALL_KIND_MCP_MARKET);
  // The same plan is refused with a 16 byte digest and accepted with 32; an empty string means no
  // problem was found.
  EXPECT_FALSE(installPlanProblem(&plan).isEmpty());
  plan.set_dependency_digest(std::string(32, 'd'));
  EXPECT_TRUE(installPlanProblem(&plan).isEmpty());
  plan.mutable_mcp_server_plan()->set_plan_digest("mcp-dig");
  const auto install = installSkillDependencyRequest(plan, {});
  // The digest comes from the nested server plan, not from the dependency digest of the outer one.
  EXPECT_EQ(install.mcp_plan_digest(), "mcp-dig");
  EXPECT_TRUE(install.user_approved());

  pb::MCPServerRemovalImpactPlan impact;
  impact.set_server_id("srv");
  impact.set_impact_digest(std::string(32, 'i'));
  // A plan without impacts is fine as long as it names the server that was asked about.
  EXPECT_TRUE(removalImpactPlanProblem(&impact, "srv").isEmpty());
  EXPECT_FALSE(removalImpactPlanProblem(&impact, "other").isEmpty());
  auto* one = impact.add_impacts();
  one->set_skill_id("s");
  one->set_skill_title("S");
  one->set_dependency_id("d");
  one->set_tool_name("t");
  // The text fields are filled but the binding is not, which gets its own message.
  EXPECT_EQ(removalImpactPlanProblem(&impact, "srv"), "MCP removal impact binding is unspecified");
  one->set_skill_title(" ");
  // The binding is still missing here, so this message also shows that blank texts are reported
  // before it.
  EXPECT_EQ(removalImpactPlanProblem(&impact, "srv"), "MCP removal impact is incomplete");
}

TEST(Skills, DependencyOneofKeepsTheLastMemberDecoded) {
  // tool 3 {tool_id "a"} followed by runtime 5 {kind 1}.
  pb::SkillDependency dependency;
  // 0x1a opens field 3 with three bytes and 0x2a opens field 5 with two. Both belong to one oneof,
  // so decoding the second discards the first.
  ASSERT_TRUE(dependency.ParseFromString(std::string("\x1a\x03\x0a\x01\x61\x2a\x02\x08\x01", 9)));
  EXPECT_EQ(dependency.requirement_case(), pb::SkillDependency::kRuntime);
}

TEST(Skills, InspectionRemovalAndSyncRequests) {
  const auto inspect = inspectSkillDependenciesRequest({"b", "a"});
  ASSERT_EQ(inspect.skill_ids_size(), 2);
  // The ids keep the caller's order and are not sorted, unlike the MCP keys above.
  EXPECT_EQ(inspect.skill_ids(0), "b");
  EXPECT_THROW((void)analyzeMcpServerRemovalRequest(" "), ArgumentError);
  EXPECT_EQ(analyzeMcpServerRemovalRequest("srv").server_id(), "srv");

  EXPECT_TRUE(syncSkillRepoRequest(true).force());
  EXPECT_FALSE(syncSkillRepoRequest(false).force());
}

}  // namespace
}  // namespace protocol::llm
