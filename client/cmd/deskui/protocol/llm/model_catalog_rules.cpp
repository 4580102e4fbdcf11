/*
 * Translates model catalogue messages into types the client can use and builds the requests that
 * fetch them. Numbers from the wire are first mapped to known values; modalities and tool features
 * without a mapping are dropped, while an unknown support or source falls back to its zero value.
 * The answer readers only classify a response as snapshot, failure or invalid and leave its
 * content to the caller.
 */
#include "protocol/llm/model_catalog_rules.h"

#include "protocol/llm/provider_rules.h"
#include "protocol/llm/wire_bytes.h"

#include <optional>
#include <set>

namespace protocol::llm {

namespace {

// Computes the capability by offset, so the input and the output block of ModelCapability must
// each keep the order of the wire modalities from text to video. For example, offset 1 gives
// imageInput for the input direction and imageOutput for the output direction.
std::optional<ModelCapability> modalityCapability(int direction, int modality) {
  // Without this range check an offset of 4 would run into the next block: textOutput for an
  // input, tools for an output.
  if (modality < pb::MODEL_MODALITY_TEXT || modality > pb::MODEL_MODALITY_VIDEO) return std::nullopt;
  const int offset = modality - pb::MODEL_MODALITY_TEXT;
  if (direction == pb::MODEL_MODALITY_DIRECTION_INPUT) {
    return static_cast<ModelCapability>(static_cast<int>(ModelCapability::textInput) + offset);
  }
  if (direction == pb::MODEL_MODALITY_DIRECTION_OUTPUT) {
    return static_cast<ModelCapability>(static_cast<int>(ModelCapability::textOutput) + offset);
  }
  return std::nullopt;
}

std::optional<ModelCapability> toolCapability(int feature) {
  if (feature == pb::MODEL_TOOL_FEATURE_TOOL_CALLS) return ModelCapability::tools;
  if (feature == pb::MODEL_TOOL_FEATURE_PARALLEL_TOOL_CALLS) return ModelCapability::parallelTools;
  return std::nullopt;
}

// Takes plain numbers because the wire may carry values this client does not know. An unknown
// source becomes unspecified, which then turns the support to unknown as well, whatever the entry
// said.
ModelCapabilityClaim claim(ModelCapability capability, int support, int source) {
  const auto knownSource =
      knownOrZero<pb::ProviderModelCatalogSource>(source, pb::ProviderModelCatalogSource_IsValid);
  auto knownSupport = knownOrZero<pb::ModelCapabilitySupport>(support, pb::ModelCapabilitySupport_IsValid);
  // A claim nobody stands behind says nothing.
  if (knownSource == pb::PROVIDER_MODEL_CATALOG_SOURCE_UNSPECIFIED) knownSupport = pb::MODEL_CAPABILITY_SUPPORT_UNKNOWN;
  return {capability, knownSupport, knownSource};
}

}  // namespace

// Modalities come first, then tools, each in the order of the entry.
std::vector<ModelCapabilityClaim> modelCapabilityClaims(const pb::ProviderModelCatalogEntry& entry) {
  std::vector<ModelCapabilityClaim> claims;
  std::set<ModelCapability> seen;
  const auto add = [&](ModelCapabilityClaim next) {
    // A repeat throws even when both claims agree, and the claims gathered so far are lost.
    // Skipped claims never reach this point, so they cannot count as repeats.
    if (!seen.insert(next.capability).second) throw ArgumentError(QStringLiteral("模型声明重复"));
    claims.push_back(next);
  };
  const auto& declared = entry.declared_capabilities();
  for (const auto& modality : declared.modalities()) {
    // The condition tests whether a value is present, not the value itself, so textInput passes
    // although its number is 0.
    if (const auto capability = modalityCapability(modality.direction(), modality.modality())) {
      add(claim(*capability, modality.support(), modality.source()));
    }
  }
  for (const auto& tool : declared.tools()) {
    if (const auto capability = toolCapability(tool.feature())) add(claim(*capability, tool.support(), tool.source()));
  }
  return claims;
}

CatalogAnswer readCatalogListAnswer(const pb::ListProviderModelCatalogResponse& response) {
  // Checked first, so a snapshot that comes with an unsuccessful response is ignored. The message
  // stays empty; the caller has to take the reason from the response.
  if (!response.success()) return {CatalogAnswerKind::failure, {}};
  if (!response.has_snapshot()) return {CatalogAnswerKind::invalid, QStringLiteral("目录响应缺失")};
  return {CatalogAnswerKind::snapshot, {}};
}

CatalogAnswer readCatalogRefreshAnswer(const pb::RefreshProviderModelCatalogResponse& response) {
  // The order matters when a response carries both an error and a snapshot: it then reads as a
  // failure.
  if (response.has_error()) return {CatalogAnswerKind::failure, {}};
  if (!response.has_snapshot()) return {CatalogAnswerKind::invalid, QStringLiteral("目录响应缺失")};
  return {CatalogAnswerKind::snapshot, {}};
}

pb::ListProviderModelCatalogRequest listProviderModelCatalogRequest(const QString& providerId) {
  pb::ListProviderModelCatalogRequest request;
  request.set_provider_id(toStd(providerId));
  // Fixed, so callers also receive models marked as unavailable and must tell them apart
  // themselves.
  request.set_include_unavailable(true);
  return request;
}

pb::RefreshProviderModelCatalogRequest refreshProviderModelCatalogRequest(const QString& providerId,
                                                                          bool forceRefresh) {
  pb::RefreshProviderModelCatalogRequest request;
  request.set_provider_id(toStd(providerId));
  request.set_force_refresh(forceRefresh);
  return request;
}

pb::ListRuntimeModelsRequest listRuntimeModelsRequest(int backendType, const QString& apiEndpoint) {
  pb::ListRuntimeModelsRequest request;
  // An unknown number yields no value and falls back to unspecified instead of being passed on.
  request.set_backend_type(providerBackendTypeFromNumber(backendType).value_or(pb::PROVIDER_BACKEND_UNSPECIFIED));
  request.set_api_endpoint(toStd(apiEndpoint));
  return request;
}

}  // namespace protocol::llm
