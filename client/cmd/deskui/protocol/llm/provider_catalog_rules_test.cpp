#include "protocol/llm/model_catalog_rules.h"
#include "protocol/llm/provider_rules.h"

#include "protocol/common/wire.h"
#include "protocol/llm/wire_bytes.h"
#include "protocol/llm/wire_fixture.h"

#include <gtest/gtest.h>

namespace protocol::llm {
namespace {

using namespace protocol::llm::testing;

TEST(ProviderRequests, DefaultsAreReadPerCapability) {
  namespace common = vantrel::client::common;
  pb::GetAllDefaultModelsResponse response;
  const auto add = [&](common::WorkerType type, const char* provider) {
    auto* entry = response.add_defaults();
    entry->set_worker_type(type);
    entry->set_provider_id(provider);
  };
  add(common::WORKER_TYPE_ASR, "whisper");
  add(common::WORKER_TYPE_TTS, "voice");
  add(common::WORKER_TYPE_LLM, "qwen");
  add(common::WORKER_TYPE_VLM, "");
  add(common::WORKER_TYPE_TRANSLATION, "deepl");
  const auto defaults = defaultProvidersByCapability(response);
  EXPECT_EQ(defaults.size(), 3);
  EXPECT_EQ(defaults.value(pb::PROVIDER_CAPABILITY_SPEECH_TO_TEXT), "whisper");
  EXPECT_EQ(defaults.value(pb::PROVIDER_CAPABILITY_TEXT_TO_SPEECH), "voice");
  EXPECT_EQ(defaults.value(pb::PROVIDER_CAPABILITY_LLM), "qwen");
  EXPECT_FALSE(defaults.contains(pb::PROVIDER_CAPABILITY_VLM));
  EXPECT_FALSE(defaults.contains(pb::PROVIDER_CAPABILITY_TRANSLATION));
}

TEST(ProviderRequests, UpdatesCarryOnlyWhatIsGiven) {
  ProviderUpdate onlySwitch;
  onlySwitch.isActive = false;
  EXPECT_EQ(protocol::common::deterministicBytes(updateProviderRequest("p", onlySwitch)), QByteArray("\x12\x01p\xa0\x01\x00", 6));

  ProviderUpdate capabilities;
  capabilities.capabilities = ProviderCapabilityEdit{{pb::PROVIDER_CAPABILITY_LLM}, std::nullopt};
  const auto sent = updateProviderRequest("p", capabilities);
  EXPECT_EQ(sent.config().SerializeAsString(), bytesField(1, varint(3)));  // no override field
  EXPECT_FALSE(sent.has_is_active());

  pb::ModelToolCapabilities tools;
  tools.set_supports_tool_calls(true);
  capabilities.capabilities->toolOverride = tools;
  EXPECT_EQ(updateProviderRequest("p", capabilities).config().SerializeAsString(),
            bytesField(1, varint(3)) + bytesField(2, varintField(2, 1)));

  ProviderAddition addition;
  addition.name = QStringLiteral("x");
  addition.backendType = 26;  // between the bands
  const auto added = addProviderRequest(addition);
  EXPECT_EQ(added.backend_type(), pb::PROVIDER_BACKEND_UNSPECIFIED);
  addition.backendType = 30;
  EXPECT_EQ(addProviderRequest(addition).backend_type(), pb::PROVIDER_BACKEND_CUSTOM_OPENAI);

  pb::TestProviderResponse test;
  test.set_success(true);
  EXPECT_EQ(testProviderAnswerProblem(test), "testProvider returned no validation report");
  test.mutable_validation_report();
  EXPECT_TRUE(testProviderAnswerProblem(test).isEmpty());
}

pb::ProviderModelCatalogSnapshot scopedSnapshot() {
  pb::ProviderModelCatalogSnapshot snapshot;
  snapshot.set_provider_id("prov");
  snapshot.set_space_id("space");
  snapshot.set_scope_generation("g1");
  snapshot.add_models()->set_model_id("qwen");
  return snapshot;
}

TEST(ModelCatalog, ClaimsAreMergedAndDuplicatesRefused) {
  pb::ProviderModelCatalogEntry entry;
  auto* text = entry.mutable_declared_capabilities()->add_modalities();
  text->set_direction(pb::MODEL_MODALITY_DIRECTION_INPUT);
  text->set_modality(pb::MODEL_MODALITY_TEXT);
  text->set_support(pb::MODEL_CAPABILITY_SUPPORT_SUPPORTED);  // source 0: unknown
  auto* video = entry.mutable_declared_capabilities()->add_modalities();
  video->set_direction(pb::MODEL_MODALITY_DIRECTION_OUTPUT);
  video->set_modality(pb::MODEL_MODALITY_VIDEO);
  video->set_support(pb::MODEL_CAPABILITY_SUPPORT_SUPPORTED);
  video->set_source(pb::PROVIDER_MODEL_CATALOG_SOURCE_VERIFIED_PROVIDER);
  auto* skipped = entry.mutable_declared_capabilities()->add_modalities();
  skipped->set_direction(pb::MODEL_MODALITY_DIRECTION_UNSPECIFIED);
  skipped->set_modality(pb::MODEL_MODALITY_TEXT);
  auto* fifth = entry.mutable_declared_capabilities()->add_modalities();
  fifth->set_direction(pb::MODEL_MODALITY_DIRECTION_INPUT);
  fifth->set_modality(static_cast<pb::ModelModality>(5));
  auto* parallel = entry.mutable_declared_capabilities()->add_tools();
  parallel->set_feature(pb::MODEL_TOOL_FEATURE_PARALLEL_TOOL_CALLS);
  parallel->set_support(pb::MODEL_CAPABILITY_SUPPORT_UNSUPPORTED);
  parallel->set_source(pb::PROVIDER_MODEL_CATALOG_SOURCE_LOCAL_RUNTIME);

  const auto claims = modelCapabilityClaims(entry);
  ASSERT_EQ(claims.size(), 3u);
  EXPECT_EQ(claims[0].capability, ModelCapability::textInput);
  EXPECT_EQ(claims[0].support, pb::MODEL_CAPABILITY_SUPPORT_UNKNOWN);
  EXPECT_EQ(claims[1].capability, ModelCapability::videoOutput);
  EXPECT_EQ(claims[1].support, pb::MODEL_CAPABILITY_SUPPORT_SUPPORTED);
  EXPECT_EQ(claims[2].capability, ModelCapability::parallelTools);
  EXPECT_EQ(claims[2].support, pb::MODEL_CAPABILITY_SUPPORT_UNSUPPORTED);

  *entry.mutable_declared_capabilities()->add_modalities() = *text;
  EXPECT_THROW((void)modelCapabilityClaims(entry), ArgumentError);
}

TEST(ModelCatalog, AnswersAndRequests) {
  pb::RefreshProviderModelCatalogResponse refresh;
  refresh.set_success(false);
  refresh.set_outcome(pb::PROVIDER_MODEL_CATALOG_REFRESH_OUTCOME_FAILED);
  EXPECT_EQ(readCatalogRefreshAnswer(refresh).message, "目录响应缺失");
  *refresh.mutable_snapshot() = scopedSnapshot();
  EXPECT_EQ(readCatalogRefreshAnswer(refresh).kind, CatalogAnswerKind::snapshot);  // a failed catalogue, not an error
  refresh.mutable_error();
  EXPECT_EQ(readCatalogRefreshAnswer(refresh).kind, CatalogAnswerKind::failure);

  pb::ListProviderModelCatalogResponse list;
  list.set_success(true);
  EXPECT_EQ(readCatalogListAnswer(list).kind, CatalogAnswerKind::invalid);
  list.mutable_snapshot();
  EXPECT_EQ(readCatalogListAnswer(list).kind, CatalogAnswerKind::snapshot);
  list.set_success(false);
  EXPECT_EQ(readCatalogListAnswer(list).kind, CatalogAnswerKind::failure);

  EXPECT_EQ(listProviderModelCatalogRequest("p").SerializeAsString(), bytesField(1, "p") + varintField(2, 1));
  EXPECT_FALSE(refreshProviderModelCatalogRequest("p", false).force_refresh());
  EXPECT_EQ(listRuntimeModelsRequest(11, {}).backend_type(), pb::PROVIDER_BACKEND_UNSPECIFIED);
}

}  // namespace
}  // namespace protocol::llm
