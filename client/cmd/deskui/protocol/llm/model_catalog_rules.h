#pragma once

#include "vantrel/facade/llm/model_catalog.pb.h"

#include <QString>

#include <vector>

namespace protocol::llm {

namespace pb = vantrel::facade::llm;

enum class ModelCapability {
  textInput,
  imageInput,
  audioInput,
  videoInput,
  textOutput,
  imageOutput,
  audioOutput,
  videoOutput,
  tools,
  parallelTools,
};

struct ModelCapabilityClaim {
  ModelCapability capability;
  pb::ModelCapabilitySupport support;  // unknown when nobody is named as the source
  pb::ProviderModelCatalogSource source;
};

// The claims of one catalogue entry as one list; claims with values the client does
// not know are skipped. Raises ArgumentError "模型声明重复" when a capability is
// claimed twice.
[[nodiscard]] std::vector<ModelCapabilityClaim> modelCapabilityClaims(const pb::ProviderModelCatalogEntry& entry);

// Empty when the snapshot may be used for the provider asked for in the active space,
// else the text it is refused with. A provider that no longer exists is answered with
// any scope.
[[nodiscard]] QString catalogSnapshotProblem(const pb::ProviderModelCatalogSnapshot& snapshot,
                                             const QString& requestedProviderId, const QString& activeSpaceId);

// Snapshots of a removed provider, of a superseded or discarded refresh are not shown.
[[nodiscard]] bool catalogSnapshotShown(const pb::ProviderModelCatalogSnapshot& snapshot,
                                        pb::ProviderModelCatalogRefreshOutcome outcome);
// A failed refresh, or any issue but none (0 or 1), marks the catalogue as failed.
[[nodiscard]] bool catalogSnapshotFailed(const pb::ProviderModelCatalogSnapshot& snapshot,
                                         pb::ProviderModelCatalogRefreshOutcome outcome);

enum class CatalogAnswerKind { snapshot, failure, invalid };
struct CatalogAnswer {
  CatalogAnswerKind kind = CatalogAnswerKind::invalid;
  QString message;  // "目录响应缺失" for an invalid answer
};
[[nodiscard]] CatalogAnswer readCatalogListAnswer(const pb::ListProviderModelCatalogResponse& response);
// success decides nothing here: a present error is the failure, otherwise the snapshot
// is required, also after a failed fetch.
[[nodiscard]] CatalogAnswer readCatalogRefreshAnswer(const pb::RefreshProviderModelCatalogResponse& response);

[[nodiscard]] pb::ListProviderModelCatalogRequest listProviderModelCatalogRequest(const QString& providerId);
[[nodiscard]] pb::RefreshProviderModelCatalogRequest refreshProviderModelCatalogRequest(const QString& providerId,
                                                                                        bool forceRefresh);
// A backend number the client does not know is sent as 0.
[[nodiscard]] pb::ListRuntimeModelsRequest listRuntimeModelsRequest(int backendType, const QString& apiEndpoint);
[[nodiscard]] QString runtimeModelLabel(const pb::RuntimeModelEntry& entry);

}  // namespace protocol::llm
