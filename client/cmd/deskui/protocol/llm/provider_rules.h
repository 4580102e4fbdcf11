#pragma once

#include "vantrel/facade/llm/model_catalog.pb.h"
#include "vantrel/facade/llm/providers.pb.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace protocol::llm {

namespace pb = vantrel::facade::llm;

// Look-ups by number; a number without a value yields none.
[[nodiscard]] std::optional<pb::ProviderBackendType> providerBackendTypeFromNumber(int number);

[[nodiscard]] pb::ProviderCredentialRequirement credentialRequirement(const pb::ProviderPreset& preset);

enum class ProviderSaveOutcome { saved, rejected, failure, invalid };
struct ProviderSaveAnswer {
  ProviderSaveOutcome outcome = ProviderSaveOutcome::invalid;
  QString message;  // the invalid-answer text
};
// Reads an add or update answer; operation is "addProvider" or "updateProvider".
[[nodiscard]] ProviderSaveAnswer readProviderSaveAnswer(const QString& operation, bool hasError, bool success,
                                                        bool hasProvider, bool hasReport);

// Defaults are reported per worker type; read per capability. Other worker types and
// entries without a provider id are ignored.
[[nodiscard]] QHash<int, QString> defaultProvidersByCapability(const pb::GetAllDefaultModelsResponse& response);

struct ProviderCapabilityEdit {
  std::vector<pb::ProviderCapability> capabilities;  // the complete new set
  std::optional<pb::ModelToolCapabilities> toolOverride;
};
// A partial update: every field left empty keeps the stored value. The key is the
// caller's to add.
struct ProviderUpdate {
  std::optional<QString> name;
  std::optional<QString> alias;
  std::optional<ProviderCapabilityEdit> capabilities;
  std::optional<QString> modelName;
  std::optional<QString> apiEndpoint;
  std::optional<QString> serviceRegion;
  std::optional<QString> credentialId;
  std::optional<bool> isActive;
};
[[nodiscard]] pb::UpdateProviderRequest updateProviderRequest(const QString& providerId, const ProviderUpdate& update);

struct ProviderAddition {
  QString presetId;
  QString name;
  QString alias;
  int backendType = 0;  // a number without a backend is sent as 0
  std::vector<pb::ProviderCapability> capabilities;
  QString modelName;
  QString apiEndpoint;
  QString keyGroupId;
  std::optional<pb::ModelToolCapabilities> toolOverride;
  QString serviceRegion;
  QString credentialId;
};
[[nodiscard]] pb::AddProviderRequest addProviderRequest(const ProviderAddition& addition);

// Empty when a test answer can be used; "testProvider returned no validation report"
// for a successful answer without one.
[[nodiscard]] QString testProviderAnswerProblem(const pb::TestProviderResponse& response);

// Model ids of one catalogue snapshot: non-blank, untrimmed-free, at most 1024 UTF-8
// bytes, no control characters (below 32, 127 to 159), unique.
[[nodiscard]] bool catalogModelIdsValid(const pb::ProviderModelCatalogSnapshot& snapshot);
// Absent reads as available.
[[nodiscard]] bool unifiedModelAvailable(const pb::UnifiedModelEntry& entry);

}  // namespace protocol::llm
