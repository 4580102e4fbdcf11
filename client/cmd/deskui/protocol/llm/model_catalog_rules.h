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

}  // namespace protocol::llm
