#include "features/agent/data/services/capabilities/provider_mappers.h"

#include "core/services/public_failure.h"
#include "core/services/state_error.h"

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using Effort = RunReasoningEffort;

template <class F>
std::string stateErrorOf(F&& f) {
  try {
    f();
  } catch (const core::services::StateError& e) {
    return e.message().toStdString();
  }
  return "no state error";
}

llm_pb::ProviderDetail providerWith(bool active, llm_pb::ProviderValidationStatus status) {
  llm_pb::ProviderDetail provider;
  provider.set_is_active(active);
  provider.mutable_validation_report()->set_status(status);
  return provider;
}

TEST(ProviderConversion, CapabilitiesDropUnknownNumbersAndKeepOrder) {
  llm_pb::ProviderDetail provider;
  for (const int wire : {3, 0, 9, 4}) {
    provider.add_capabilities(static_cast<llm_pb::ProviderCapability>(wire));
  }
  EXPECT_EQ(convertProviderDetail(provider).capabilities,
            (QList<ProviderCapability>{ProviderCapability::llm, ProviderCapability::vlm}));
}

TEST(ProviderConversion, UsableNeedsActiveAndPassed) {
  struct Case {
    bool active;
    llm_pb::ProviderValidationStatus status;
    bool usable;
  } cases[] = {
      {true, llm_pb::PROVIDER_VALIDATION_STATUS_PASSED, true},
      {true, llm_pb::PROVIDER_VALIDATION_STATUS_STALE, false},
      {true, llm_pb::PROVIDER_VALIDATION_STATUS_FAILED, false},
      {true, llm_pb::PROVIDER_VALIDATION_STATUS_NOT_VALIDATED, false},
      {false, llm_pb::PROVIDER_VALIDATION_STATUS_PASSED, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(convertProviderDetail(providerWith(c.active, c.status)).isUsable(), c.usable) << c.status;
  }
  llm_pb::ProviderDetail bare;
  bare.set_is_active(true);
  const auto detail = convertProviderDetail(bare);
  EXPECT_EQ(detail.validationReport, ProviderValidationReport());
  EXPECT_EQ(detail.validationReport.status, ProviderValidationStatus::notValidated);
  EXPECT_FALSE(detail.isUsable());
  EXPECT_EQ(detail.reasoningCapabilities, ModelReasoningCapabilities::fallback());
  EXPECT_FALSE(detail.manualToolCapabilityOverride.has_value());
  EXPECT_FALSE(detail.createdAt.has_value());
}

TEST(ProviderConversion, LastErrorNeverCarriesTheNodeAgentsText) {
  llm_pb::ProviderDetail provider;
  EXPECT_TRUE(convertProviderDetail(provider).lastError.isEmpty());
  provider.set_last_error("dial tcp 10.0.0.3: connection refused; key=sk-live-123");
  const QString shown = convertProviderDetail(provider).lastError;
  EXPECT_FALSE(shown.isEmpty());
  EXPECT_EQ(shown, core::services::publicErrorMessage(std::exception_ptr()));
  EXPECT_FALSE(shown.contains(QStringLiteral("sk-live")));
}

TEST(ProviderConversion, ReasoningEffortsAreCleanedOrFallBack) {
  struct Case {
    std::vector<int> efforts;
    int defaultEffort;
    ModelReasoningCapabilities expected;
  } cases[] = {
      {{2, 2, 0, 4}, 4, {{Effort::low, Effort::high}, Effort::high, 512}},
      {{2, 2, 0, 4}, 3, ModelReasoningCapabilities::fallback()},
      {{2, 2, 0, 4}, 0, ModelReasoningCapabilities::fallback()},
      {{}, 1, ModelReasoningCapabilities::fallback()},
      {{1, 9}, 1, {{Effort::disabled}, Effort::disabled, 512}},
  };
  for (const auto& c : cases) {
    llm_pb::ModelReasoningCapabilities wire;
    for (const int e : c.efforts) wire.add_supported_efforts(static_cast<llm_pb::ReasoningEffort>(e));
    wire.set_default_effort(static_cast<llm_pb::ReasoningEffort>(c.defaultEffort));
    wire.set_minimum_output_tokens(512);
    EXPECT_EQ(modelReasoningCapabilitiesFromProto(wire), c.expected) << c.defaultEffort;
  }
}

TEST(ProviderConversion, ValidationReportAndToolFacts) {
  llm_pb::ProviderValidationReport wire;
  wire.set_status(llm_pb::PROVIDER_VALIDATION_STATUS_FAILED);
  auto* check = wire.add_checks();
  check->set_kind(llm_pb::PROVIDER_VALIDATION_CHECK_KIND_CREDENTIAL);
  check->set_status(llm_pb::PROVIDER_VALIDATION_CHECK_STATUS_FAILED);
  check->set_issue_code(llm_pb::PROVIDER_VALIDATION_ISSUE_CODE_CREDENTIAL_INSECURE_TRANSPORT);
  check->set_latency_ms(40);
  auto* odd = wire.add_checks();
  odd->set_kind(static_cast<llm_pb::ProviderValidationCheckKind>(77));
  odd->set_issue_code(static_cast<llm_pb::ProviderValidationIssueCode>(24));
  wire.mutable_model_tool_capabilities()->set_metadata_source(
      llm_pb::MODEL_TOOL_CAPABILITY_METADATA_SOURCE_LIVE_VALIDATION);
  wire.mutable_model_tool_capabilities()->set_supports_tool_calls(true);
  wire.mutable_checked_at()->set_seconds(1700000000);
  const auto report = convertProviderValidationReport(wire);
  EXPECT_EQ(report.status, ProviderValidationStatus::failed);
  ASSERT_EQ(report.checks.size(), 2);
  EXPECT_EQ(report.checks[0], (ProviderValidationCheck{ProviderValidationCheckKind::credential,
                                                      ProviderValidationCheckStatus::failed,
                                                      ProviderValidationIssueCode::credentialInsecureTransport, 40}));
  EXPECT_EQ(report.checks[1].kind, ProviderValidationCheckKind::unspecified);
  EXPECT_EQ(report.checks[1].issueCode, ProviderValidationIssueCode::unspecified);
  EXPECT_EQ(report.toolCapabilitySource, ModelToolCapabilitySource::liveValidation);
  EXPECT_TRUE(report.supportsToolCalls);
  EXPECT_FALSE(report.supportsParallelToolCalls);
  ASSERT_TRUE(report.checkedAt.has_value());
  EXPECT_EQ(report.checkedAt->toSecsSinceEpoch(), 1700000000);

  const ModelToolCapabilityFacts facts{ModelToolCapabilitySource::manualOverride, true, true};
  EXPECT_EQ(modelToolCapabilityFactsFromProto(modelToolCapabilitiesToProto(facts)), facts);
  EXPECT_EQ(modelToolCapabilitiesToProto(facts).metadata_source(),
            llm_pb::MODEL_TOOL_CAPABILITY_METADATA_SOURCE_MANUAL_OVERRIDE);
}

TEST(ProviderRequests, UpdateSendsOnlyWhatIsGiven) {
  ProviderUpdate update;
  update.providerId = QStringLiteral("p1");
  update.apiKey = QString();
  update.manualToolCapabilityOverride = ModelToolCapabilityFacts{ModelToolCapabilitySource::manualOverride, true, false};
  auto request = buildProviderUpdateRequest(update);
  EXPECT_EQ(request.provider_id(), "p1");
  EXPECT_TRUE(request.api_key().empty());
  EXPECT_FALSE(request.has_config());
  EXPECT_FALSE(request.has_is_active());
  EXPECT_TRUE(request.key_group_id().empty());

  update.apiKey = QStringLiteral("sk-new");
  update.capabilities = QList<ProviderCapability>{ProviderCapability::llm, ProviderCapability::vlm};
  update.isActive = false;
  request = buildProviderUpdateRequest(update);
  EXPECT_EQ(request.api_key(), "sk-new");
  ASSERT_TRUE(request.has_config());
  EXPECT_EQ(request.config().capabilities_size(), 2);
  EXPECT_EQ(request.config().capabilities(0), llm_pb::PROVIDER_CAPABILITY_LLM);
  EXPECT_TRUE(request.config().manual_tool_capability_override().supports_tool_calls());
  ASSERT_TRUE(request.has_is_active());
  EXPECT_FALSE(request.is_active());
}

TEST(ProviderRequests, AddMapsBackendAndCapabilities) {
  ProviderAddition addition;
  addition.name = QStringLiteral("DeepSeek");
  addition.presetId = QStringLiteral("deepseek");
  addition.backendType = 22;
  addition.capabilities = {ProviderCapability::translation, ProviderCapability::textEmbedding};
  addition.modelName = QStringLiteral("deepseek-chat");
  addition.apiKey = QStringLiteral("sk-1");
  auto request = buildProviderAddRequest(addition);
  EXPECT_EQ(request.backend_type(), llm_pb::PROVIDER_BACKEND_DEEPSEEK);
  ASSERT_EQ(request.capabilities_size(), 2);
  EXPECT_EQ(request.capabilities(0), llm_pb::PROVIDER_CAPABILITY_TRANSLATION);
  EXPECT_EQ(request.capabilities(1), llm_pb::PROVIDER_CAPABILITY_TEXT_EMBEDDING);
  EXPECT_EQ(request.api_key(), "sk-1");
  EXPECT_FALSE(request.has_manual_tool_capability_override());
  addition.backendType = 26;
  EXPECT_EQ(buildProviderAddRequest(addition).backend_type(), llm_pb::PROVIDER_BACKEND_UNSPECIFIED);
}

TEST(ProviderMutationAnswers, FollowTheirOwnRules) {
  llm_pb::AddProviderResponse add;
  add.set_success(true);
  add.mutable_provider();
  EXPECT_EQ(stateErrorOf([&] { (void)convertAddProviderMutationResponse(add); }),
            "addProvider returned an incomplete success response");
  add.mutable_validation_report()->set_status(llm_pb::PROVIDER_VALIDATION_STATUS_PASSED);
  EXPECT_TRUE(convertAddProviderMutationResponse(add).validationPassed);
  add.mutable_error()->set_code(vantrel::client::common::ERROR_CODE_INVALID_REQUEST);
  EXPECT_EQ(stateErrorOf([&] { (void)convertAddProviderMutationResponse(add); }),
            "addProvider returned success with an error");
  add.set_success(false);
  EXPECT_THROW((void)convertAddProviderMutationResponse(add), core::services::CommonPublicFailure);

  llm_pb::UpdateProviderResponse update;
  EXPECT_EQ(stateErrorOf([&] { (void)convertUpdateProviderMutationResponse(update); }),
            "updateProvider returned an incomplete failure response");
  update.mutable_validation_report()->set_status(llm_pb::PROVIDER_VALIDATION_STATUS_FAILED);
  const auto rejected = convertUpdateProviderMutationResponse(update);
  EXPECT_FALSE(rejected.validationPassed);
  EXPECT_EQ(rejected.validationReport.status, ProviderValidationStatus::failed);
  // A success whose report did not pass is saved but not validated.
  update.set_success(true);
  update.mutable_provider();
  EXPECT_FALSE(convertUpdateProviderMutationResponse(update).validationPassed);
}

TEST(ProviderPresets, CredentialRequirementAndCapabilities) {
  struct Case {
    llm_pb::ProviderBackendType backend;
    int requirement;
    bool requiresKey;
    ProviderCredentialRequirement expected;
  } cases[] = {
      {llm_pb::PROVIDER_BACKEND_CUSTOM_OPENAI, 0, false, ProviderCredentialRequirement::optional},
      {llm_pb::PROVIDER_BACKEND_CUSTOM_OPENAI, 1, true, ProviderCredentialRequirement::none},
      {llm_pb::PROVIDER_BACKEND_OPENAI, 0, false, ProviderCredentialRequirement::unspecified},
      {llm_pb::PROVIDER_BACKEND_OPENAI, 0, true, ProviderCredentialRequirement::required},
      {llm_pb::PROVIDER_BACKEND_OLLAMA, 2, true, ProviderCredentialRequirement::optional},
      {llm_pb::PROVIDER_BACKEND_OLLAMA, 3, false, ProviderCredentialRequirement::required},
  };
  for (const auto& c : cases) {
    llm_pb::ProviderPreset preset;
    preset.set_backend_type(c.backend);
    preset.set_credential_requirement(static_cast<llm_pb::ProviderCredentialRequirement>(c.requirement));
    preset.set_requires_api_key(c.requiresKey);
    EXPECT_EQ(convertProviderPreset(preset).credentialRequirement, c.expected) << c.backend << " " << c.requirement;
  }
  llm_pb::ProviderPreset preset;
  preset.add_supported_capabilities(llm_pb::PROVIDER_CAPABILITY_UNSPECIFIED);
  preset.add_supported_capabilities(llm_pb::PROVIDER_CAPABILITY_LLM);
  auto* option = preset.add_recommended_model_options();
  option->set_model_id("m");
  option->add_capabilities(static_cast<llm_pb::ProviderCapability>(12));
  option->add_capabilities(llm_pb::PROVIDER_CAPABILITY_RERANK);
  const auto converted = convertProviderPreset(preset);
  EXPECT_EQ(converted.supportedCapabilities, QList<ProviderCapability>{ProviderCapability::llm});
  ASSERT_EQ(converted.recommendedModelOptions.size(), 1);
  EXPECT_EQ(converted.recommendedModelOptions[0].capabilities, QList<ProviderCapability>{ProviderCapability::rerank});
}

TEST(ProviderModels, DefaultsAndUnifiedEntries) {
  namespace common = vantrel::client::common;
  llm_pb::GetAllDefaultModelsResponse defaults;
  const std::pair<common::WorkerType, const char*> entries[] = {
      {common::WORKER_TYPE_LLM, "p1"},         {common::WORKER_TYPE_TRANSLATION, "t"},
      {common::WORKER_TYPE_TEXT_EMBEDDING, ""}, {common::WORKER_TYPE_LLM, "p2"},
      {common::WORKER_TYPE_ASR, "a"},
  };
  for (const auto& [worker, provider] : entries) {
    auto* entry = defaults.add_defaults();
    entry->set_worker_type(worker);
    entry->set_provider_id(provider);
  }
  const auto map = convertDefaultModels(defaults);
  EXPECT_EQ(map, (std::map<ProviderCapability, QString>{{ProviderCapability::llm, "p2"},
                                                        {ProviderCapability::speechToText, "a"}}));

  llm_pb::UnifiedModelEntry entry;
  entry.set_source(static_cast<llm_pb::ModelSource>(7));
  entry.set_worker_type(common::WORKER_TYPE_VLM);
  entry.set_processing_boundary(llm_pb::DATA_PROCESSING_BOUNDARY_LAN);
  auto unified = convertUnifiedModelEntry(entry);
  EXPECT_TRUE(unified.available);
  EXPECT_EQ(unified.source, ModelSource::unspecified);
  EXPECT_EQ(unified.workerType, WorkerType::vlm);
  EXPECT_EQ(unified.processingBoundary, DataProcessingBoundary::lan);
  entry.set_available(false);
  EXPECT_FALSE(convertUnifiedModelEntry(entry).available);
}

llm_pb::ProviderModelCatalogSnapshot snapshotWithIds(const std::vector<std::string>& ids) {
  llm_pb::ProviderModelCatalogSnapshot snapshot;
  for (const auto& id : ids) snapshot.add_models()->set_model_id(id);
  return snapshot;
}

TEST(ProviderCatalogConversion, OneBadModelIdRejectsTheSnapshot) {
  const std::string longest = std::string(1022, 'a') + "\xC3\xA9";  // 1024 UTF-8 bytes
  const std::vector<std::vector<std::string>> rejected = {
      {"good", " padded"},      {"good", "padded\t"},      {"twin", "twin"},
      {"good", ""},             {longest + "b"},           {"bad\xC2\x85id"},
      {"tab\x01"},              {"del\x7F"},
  };
  for (const auto& ids : rejected) {
    EXPECT_EQ(stateErrorOf([&] { (void)convertProviderModelCatalogSnapshot(snapshotWithIds(ids)); }),
              "模型目录标识无效")
        << ids.back();
  }
  const auto accepted = convertProviderModelCatalogSnapshot(snapshotWithIds({longest, "a\xC2\xA0" "b", "Twin", "twin"}));
  EXPECT_EQ(accepted.models.size(), 4);
  EXPECT_EQ(accepted.outcome, ProviderCatalogOutcome::unspecified);
}

TEST(ProviderCatalogConversion, ClaimsSkipUnknownsAndRefuseRepeats) {
  llm_pb::ProviderModelCapabilities caps;
  auto modality = [&caps](int direction, int kind, int support, int source) {
    auto* claim = caps.add_modalities();
    claim->set_direction(static_cast<llm_pb::ModelModalityDirection>(direction));
    claim->set_modality(static_cast<llm_pb::ModelModality>(kind));
    claim->set_support(static_cast<llm_pb::ModelCapabilitySupport>(support));
    claim->set_source(static_cast<llm_pb::ProviderModelCatalogSource>(source));
  };
  modality(1, 2, 1, 1);  // image input, supported
  modality(0, 1, 1, 1);  // no direction: skipped
  modality(2, 5, 1, 1);  // modality 5: skipped
  modality(2, 1, 1, 0);  // text output without a source: unknown
  modality(2, 4, 2, 3);  // video output, unsupported
  auto* tool = caps.add_tools();
  tool->set_feature(llm_pb::MODEL_TOOL_FEATURE_PARALLEL_TOOL_CALLS);
  tool->set_support(llm_pb::MODEL_CAPABILITY_SUPPORT_SUPPORTED);
  tool->set_source(llm_pb::PROVIDER_MODEL_CATALOG_SOURCE_BUILTIN_EXACT);
  caps.add_tools()->set_feature(static_cast<llm_pb::ModelToolFeature>(0));
  using C = ProviderModelCapability;
  using S = ProviderModelSupport;
  using Src = ProviderModelCatalogSource;
  EXPECT_EQ(convertModelCapabilityClaims(caps),
            (QList<ProviderModelCapabilityClaim>{{C::imageInput, S::supported, Src::verifiedProvider},
                                                 {C::textOutput, S::unknown, Src::unspecified},
                                                 {C::videoOutput, S::unsupported, Src::pluginRuntime},
                                                 {C::parallelTools, S::supported, Src::builtinExact}}));
  modality(1, 2, 2, 2);  // image input again
  llm_pb::ProviderModelCatalogSnapshot snapshot = snapshotWithIds({"m"});
  *snapshot.mutable_models(0)->mutable_declared_capabilities() = caps;
  EXPECT_EQ(stateErrorOf([&] { (void)convertProviderModelCatalogSnapshot(snapshot); }), "模型声明重复");
}

}  // namespace
}  // namespace features::agent
