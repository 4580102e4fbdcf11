#pragma once

#include "vantrel/facade/llm/model_catalog.pb.h"
#include "vantrel/facade/llm/providers.pb.h"

#include <QString>

#include <optional>

namespace protocol::llm {

namespace pb = vantrel::facade::llm;

// Look-ups by number; a number without a value yields none.
[[nodiscard]] std::optional<pb::ProviderBackendType> providerBackendTypeFromNumber(int number);
[[nodiscard]] std::optional<pb::DataProcessingBoundary> dataProcessingBoundaryFromNumber(int number);

[[nodiscard]] pb::ProviderCredentialRequirement credentialRequirement(const pb::ProviderPreset& preset);

// Active, with a passed validation report.
[[nodiscard]] bool isProviderUsable(const pb::ProviderDetail& provider);

enum class ProviderSaveOutcome { saved, rejected, failure, invalid };
struct ProviderSaveAnswer {
  ProviderSaveOutcome outcome = ProviderSaveOutcome::invalid;
  QString message;  // the invalid-answer text
};
// Reads an add or update answer; operation is "addProvider" or "updateProvider".
[[nodiscard]] ProviderSaveAnswer readProviderSaveAnswer(const QString& operation, bool hasError, bool success,
                                                        bool hasProvider, bool hasReport);

// Model ids of one catalogue snapshot: non-blank, untrimmed-free, at most 1024 UTF-8
// bytes, no control characters (below 32, 127 to 159), unique.
[[nodiscard]] bool catalogModelIdsValid(const pb::ProviderModelCatalogSnapshot& snapshot);
// Absent reads as available.
[[nodiscard]] bool unifiedModelAvailable(const pb::UnifiedModelEntry& entry);

}  // namespace protocol::llm
