#include "protocol/llm/provider_rules.h"

#include "core/utils/text_rules.h"
#include "protocol/llm/wire_bytes.h"

#include <QSet>

namespace protocol::llm {

std::optional<pb::ProviderBackendType> providerBackendTypeFromNumber(int number) {
  if (!pb::ProviderBackendType_IsValid(number)) return std::nullopt;
  return static_cast<pb::ProviderBackendType>(number);
}

std::optional<pb::DataProcessingBoundary> dataProcessingBoundaryFromNumber(int number) {
  if (number < 0 || number > 4) return std::nullopt;
  return static_cast<pb::DataProcessingBoundary>(number);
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

bool isProviderUsable(const pb::ProviderDetail& provider) {
  return provider.is_active() && provider.has_validation_report() &&
         provider.validation_report().status() == pb::PROVIDER_VALIDATION_STATUS_PASSED;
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
