#include "protocol/llm/provider_rules.h"

#include "core/utils/text_rules.h"
#include "protocol/llm/wire_bytes.h"

#include <QSet>

#include <algorithm>

namespace protocol::llm {

std::optional<pb::ProviderBackendType> providerBackendTypeFromNumber(int number) {
  if (!pb::ProviderBackendType_IsValid(number)) return std::nullopt;
  return static_cast<pb::ProviderBackendType>(number);
}

pb::ProviderCredentialRequirement credentialRequirement(const pb::ProviderPreset& preset) {
  const auto declared = preset.credential_requirement();
  if (declared == pb::PROVIDER_CREDENTIAL_REQUIREMENT_NONE || declared == pb::PROVIDER_CREDENTIAL_REQUIREMENT_OPTIONAL) {
    return declared;
  }
  if (declared == pb::PROVIDER_CREDENTIAL_REQUIREMENT_REQUIRED || preset.requires_api_key()) {
    return pb::PROVIDER_CREDENTIAL_REQUIREMENT_REQUIRED;
  }
  return preset.backend_type() == pb::PROVIDER_BACKEND_CUSTOM_OPENAI ? pb::PROVIDER_CREDENTIAL_REQUIREMENT_OPTIONAL
                                                                     : pb::PROVIDER_CREDENTIAL_REQUIREMENT_UNSPECIFIED;
}

ProviderSaveAnswer readProviderSaveAnswer(const QString& operation, bool hasError, bool success, bool hasProvider,
                                          bool hasReport) {
  if (hasError) {
    if (success) return {ProviderSaveOutcome::invalid, operation + QStringLiteral(" returned success with an error")};
    return {ProviderSaveOutcome::failure, {}};
  }
  if (success) {
    if (!hasProvider || !hasReport) {
      return {ProviderSaveOutcome::invalid, operation + QStringLiteral(" returned an incomplete success response")};
    }
    return {ProviderSaveOutcome::saved, {}};
  }
  if (!hasReport) {
    return {ProviderSaveOutcome::invalid, operation + QStringLiteral(" returned an incomplete failure response")};
  }
  return {ProviderSaveOutcome::rejected, {}};
}

QHash<int, QString> defaultProvidersByCapability(const pb::GetAllDefaultModelsResponse& response) {
  namespace common = vantrel::client::common;
  QHash<int, QString> defaults;
  for (const auto& entry : response.defaults()) {
    if (entry.provider_id().empty()) continue;
    pb::ProviderCapability capability = pb::PROVIDER_CAPABILITY_UNSPECIFIED;
    switch (static_cast<int>(entry.worker_type())) {
      case common::WORKER_TYPE_TEXT_EMBEDDING: capability = pb::PROVIDER_CAPABILITY_TEXT_EMBEDDING; break;
      case common::WORKER_TYPE_IMAGE_EMBEDDING: capability = pb::PROVIDER_CAPABILITY_IMAGE_EMBEDDING; break;
      case common::WORKER_TYPE_LLM: capability = pb::PROVIDER_CAPABILITY_LLM; break;
      case common::WORKER_TYPE_VLM: capability = pb::PROVIDER_CAPABILITY_VLM; break;
      case common::WORKER_TYPE_RERANK: capability = pb::PROVIDER_CAPABILITY_RERANK; break;
      case common::WORKER_TYPE_ASR: capability = pb::PROVIDER_CAPABILITY_SPEECH_TO_TEXT; break;
      case common::WORKER_TYPE_TTS: capability = pb::PROVIDER_CAPABILITY_TEXT_TO_SPEECH; break;
      default: continue;
    }
    defaults.insert(capability, fromStd(entry.provider_id()));
  }
  return defaults;
}

pb::UpdateProviderRequest updateProviderRequest(const QString& providerId, const ProviderUpdate& update) {
  pb::UpdateProviderRequest request;
  request.set_provider_id(toStd(providerId));
  if (update.name) request.set_name(toStd(*update.name));
  if (update.alias) request.set_alias(toStd(*update.alias));
  if (update.capabilities) {
    auto* config = request.mutable_config();
    for (const auto capability : update.capabilities->capabilities) config->add_capabilities(capability);
    if (update.capabilities->toolOverride) {
      *config->mutable_manual_tool_capability_override() = *update.capabilities->toolOverride;
    }
  }
  if (update.modelName) request.set_model_name(toStd(*update.modelName));
  if (update.apiEndpoint) request.set_api_endpoint(toStd(*update.apiEndpoint));
  if (update.serviceRegion) request.set_service_region(toStd(*update.serviceRegion));
  if (update.credentialId) request.set_credential_id(toStd(*update.credentialId));
  if (update.isActive) request.set_is_active(*update.isActive);
  return request;
}

pb::AddProviderRequest addProviderRequest(const ProviderAddition& addition) {
  pb::AddProviderRequest request;
  request.set_preset_id(toStd(addition.presetId));
  request.set_name(toStd(addition.name));
  request.set_alias(toStd(addition.alias));
  request.set_backend_type(providerBackendTypeFromNumber(addition.backendType).value_or(pb::PROVIDER_BACKEND_UNSPECIFIED));
  for (const auto capability : addition.capabilities) request.add_capabilities(capability);
  request.set_model_name(toStd(addition.modelName));
  request.set_api_endpoint(toStd(addition.apiEndpoint));
  request.set_key_group_id(toStd(addition.keyGroupId));
  if (addition.toolOverride) *request.mutable_manual_tool_capability_override() = *addition.toolOverride;
  request.set_service_region(toStd(addition.serviceRegion));
  request.set_credential_id(toStd(addition.credentialId));
  return request;
}

QString testProviderAnswerProblem(const pb::TestProviderResponse& response) {
  if (response.success() && !response.has_validation_report()) {
    return QStringLiteral("testProvider returned no validation report");
  }
  return {};
}

bool catalogModelIdsValid(const pb::ProviderModelCatalogSnapshot& snapshot) {
  QSet<QString> seen;
  for (const auto& entry : snapshot.models()) {
    if (entry.model_id().size() > 1024) return false;
    const QString id = fromStd(entry.model_id());
    if (core::utils::isBlank(id) || core::utils::trimmed(id) != id) return false;
    for (const QChar c : id) {
      const ushort u = c.unicode();
      if (u < 32 || (u >= 127 && u <= 159)) return false;
    }
    if (seen.contains(id)) return false;
    seen.insert(id);
  }
  return true;
}

bool unifiedModelAvailable(const pb::UnifiedModelEntry& entry) { return !entry.has_available() || entry.available(); }

}  // namespace protocol::llm
