#pragma once

// The AI providers the node agent has configured, their validation reports, presets, key groups
// and the models that local, LAN and cloud sources offer. Client records, apart from the wire
// messages of the same names; every value is built once and never changed.

#include "features/agent/domain/models/reasoning_config.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::agent {

// The wire value is the position plus one; wire 0 and unknown numbers have no client value.
enum class ProviderCapability { textEmbedding, imageEmbedding, llm, vlm, rerank, speechToText, textToSpeech, translation };

[[nodiscard]] std::optional<ProviderCapability> providerCapabilityFromWire(int wire);
[[nodiscard]] int providerCapabilityToWire(ProviderCapability capability);

// Where a provider or a model processes data; unknown numbers read as unspecified.
enum class DataProcessingBoundary { unspecified, localDevice, lan, dhtP2p, cloud };
[[nodiscard]] DataProcessingBoundary dataProcessingBoundaryFromProtoValue(int wire);

// Who vouches for a model's tool-calling facts; the position equals the wire value.
enum class ModelToolCapabilitySource {
  unspecified,
  trustedCatalog,
  verifiedProvider,
  conservativeFallback,
  liveValidation,
  manualOverride,
};
[[nodiscard]] ModelToolCapabilitySource modelToolCapabilitySourceFromWire(int wire);

struct ModelToolCapabilityFacts final {
  ModelToolCapabilitySource source = ModelToolCapabilitySource::unspecified;
  bool supportsToolCalls = false;
  bool supportsParallelToolCalls = false;

  bool operator==(const ModelToolCapabilityFacts&) const = default;
};

// The enums of a validation report carry the wire values of the protocol enums of the same
// names; numbers outside them read as unspecified.
enum class ProviderValidationStatus { unspecified, notValidated, passed, failed, stale };
enum class ProviderValidationCheckKind { unspecified, configuration, endpoint, credential, model, capability };
enum class ProviderValidationCheckStatus { unspecified, passed, failed, skipped, notApplicable };
enum class ProviderValidationIssueCode {
  unspecified,
  none,
  invalidConfiguration,
  providerNotFound,
  endpointInvalid,
  networkUnreachable,
  connectionRefused,
  tlsFailed,
  timeout,
  credentialMissing,
  credentialRejected,
  permissionDenied,
  rateLimited,
  quotaExhausted,
  modelNotFound,
  modelAccessDenied,
  capabilityUnsupported,
  responseInvalid,
  serviceUnavailable,
  cancelled,
  internal,
  modelCatalogUnsupported,
  credentialScopeChanged,
  credentialInsecureTransport,
};
[[nodiscard]] ProviderValidationStatus providerValidationStatusFromWire(int wire);
[[nodiscard]] ProviderValidationCheckKind providerValidationCheckKindFromWire(int wire);
[[nodiscard]] ProviderValidationCheckStatus providerValidationCheckStatusFromWire(int wire);
[[nodiscard]] ProviderValidationIssueCode providerValidationIssueCodeFromWire(int wire);

struct ProviderValidationCheck final {
  ProviderValidationCheckKind kind = ProviderValidationCheckKind::unspecified;
  ProviderValidationCheckStatus status = ProviderValidationCheckStatus::unspecified;
  ProviderValidationIssueCode issueCode = ProviderValidationIssueCode::unspecified;
  int latencyMs = 0;

  bool operator==(const ProviderValidationCheck&) const = default;
};

// The default report (a provider that carries none): not validated, nothing else.
struct ProviderValidationReport final {
  ProviderValidationStatus status = ProviderValidationStatus::notValidated;
  QList<ProviderValidationCheck> checks;
  std::optional<QDateTime> checkedAt;
  int totalLatencyMs = 0;
  bool liveRequestPerformed = false;
  bool mayIncurCost = false;
  int modelContextWindow = 0;
  ModelToolCapabilitySource toolCapabilitySource = ModelToolCapabilitySource::unspecified;
  bool supportsToolCalls = false;
  bool supportsParallelToolCalls = false;

  bool operator==(const ProviderValidationReport&) const = default;
};

struct ProviderDetail final {
  QString providerId;
  QString presetId;
  QString name;
  QString alias;
  // The wire number of the protocol's backend type.
  int backendType = 0;
  QList<ProviderCapability> capabilities;
  QString modelName;
  QString apiEndpoint;
  QString serviceRegion;
  QString credentialId;
  // Whether the node agent holds a key; the key itself never comes back.
  bool hasApiKey = false;
  QString keyGroupId;
  bool isActive = false;
  // Empty, or the generic internal-error text: the node agent's own wording is never kept.
  QString lastError;
  bool isDefaultForRequestedCapability = false;
  std::optional<QDateTime> lastUsedAt;
  std::optional<QDateTime> createdAt;
  std::optional<QDateTime> updatedAt;
  ProviderValidationReport validationReport;
  DataProcessingBoundary processingBoundary = DataProcessingBoundary::unspecified;
  ModelReasoningCapabilities reasoningCapabilities = ModelReasoningCapabilities::fallback();
  std::optional<ModelToolCapabilityFacts> manualToolCapabilityOverride;

  bool operator==(const ProviderDetail&) const = default;

  // Active, with a passed validation: the test behind every list of usable providers.
  [[nodiscard]] bool isUsable() const {
    return isActive && validationReport.status == ProviderValidationStatus::passed;
  }
};

// What adding or updating a provider answers: a rejected validation is an answer, not a failure.
struct ProviderMutationResult final {
  bool validationPassed = false;
  ProviderValidationReport validationReport;

  bool operator==(const ProviderMutationResult&) const = default;
};

enum class ProviderCredentialRequirement { unspecified, none, optional, required };

struct ProviderRecommendedModel final {
  QString modelId;
  QList<ProviderCapability> capabilities;

  bool operator==(const ProviderRecommendedModel&) const = default;
};

struct ProviderPreset final {
  QString presetId;
  QString displayName;
  QString description;
  int backendType = 0;
  QString defaultApiEndpoint;
  ProviderCredentialRequirement credentialRequirement = ProviderCredentialRequirement::unspecified;
  QList<ProviderCapability> supportedCapabilities;
  QStringList recommendedModels;
  QList<ProviderRecommendedModel> recommendedModelOptions;

  bool operator==(const ProviderPreset&) const = default;
};

struct ProviderKeyGroup final {
  QString groupId;
  QString name;

  bool operator==(const ProviderKeyGroup&) const = default;
};

// The worker types of the common protocol, by their wire numbers; unknown numbers read as
// unspecified.
enum class WorkerType : int {
  unspecified = 0,
  deskui = 1,
  nodeAgent = 10,
  analysis = 20,
  embedding = 30,
  asr = 40,
  tts = 41,
  textEmbedding = 42,
  imageEmbedding = 43,
  translation = 44,
  diarization = 45,
  rerank = 46,
  llm = 47,
  vlm = 48,
  imageOcr = 80,
  kbSearch = 100,
};
[[nodiscard]] WorkerType workerTypeFromWire(int wire);

// Translation, and every worker type without a provider capability, gives none.
[[nodiscard]] std::optional<ProviderCapability> providerCapabilityForWorkerType(WorkerType workerType);

enum class ModelSource { unspecified, local, lan, cloud };
[[nodiscard]] ModelSource modelSourceFromProtoValue(int wire);

struct UnifiedModelEntry final {
  QString displayName;
  WorkerType workerType = WorkerType::unspecified;
  ModelSource source = ModelSource::unspecified;
  QString modelId;
  // An answer that leaves the flag out means available.
  bool available = true;
  bool isDefault = false;
  DataProcessingBoundary processingBoundary = DataProcessingBoundary::unspecified;

  bool operator==(const UnifiedModelEntry&) const = default;
};

// One model a provider backend can serve, as the node agent lists it.
struct RuntimeModelEntry final {
  QString modelId;
  QString displayName;

  bool operator==(const RuntimeModelEntry&) const = default;
};

// The same for pickers: the display name falls back to the model id.
struct RuntimeModel final {
  QString modelId;
  QString displayName;

  bool operator==(const RuntimeModel&) const = default;
};

}  // namespace features::agent
