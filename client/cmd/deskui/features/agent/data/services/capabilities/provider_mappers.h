#pragma once

// Wire messages of the provider service in the client's form, and the requests built from the
// client's arguments.

#include "features/agent/domain/capabilities/provider_catalog.h"
#include "features/agent/domain/capabilities/provider_gateway.h"
#include "features/agent/domain/capabilities/provider_models.h"
#include "vantrel/facade/llm/model_catalog.pb.h"
#include "vantrel/facade/llm/providers.pb.h"

#include <map>

namespace features::agent {

namespace llm_pb = ::vantrel::facade::llm;

[[nodiscard]] ProviderDetail convertProviderDetail(const llm_pb::ProviderDetail& provider);
[[nodiscard]] ProviderValidationReport convertProviderValidationReport(const llm_pb::ProviderValidationReport& report);
// Automatic and repeated efforts are dropped; an empty list or a default outside it gives the
// fallback (disabled only).
[[nodiscard]] ModelReasoningCapabilities modelReasoningCapabilitiesFromProto(
    const llm_pb::ModelReasoningCapabilities& capabilities);
[[nodiscard]] ModelToolCapabilityFacts modelToolCapabilityFactsFromProto(const llm_pb::ModelToolCapabilities& facts);
[[nodiscard]] llm_pb::ModelToolCapabilities modelToolCapabilitiesToProto(const ModelToolCapabilityFacts& facts);
[[nodiscard]] ProviderPreset convertProviderPreset(const llm_pb::ProviderPreset& preset);
[[nodiscard]] ProviderKeyGroup convertProviderKeyGroup(const llm_pb::ProviderKeyGroup& group);

// A rejected validation (no error, success false, a report) is an answer. An error raises its
// common failure, or a state error when success is claimed as well; incomplete answers raise
// state errors naming the operation.
[[nodiscard]] ProviderMutationResult convertAddProviderMutationResponse(const llm_pb::AddProviderResponse& response);
[[nodiscard]] ProviderMutationResult convertUpdateProviderMutationResponse(
    const llm_pb::UpdateProviderResponse& response);

[[nodiscard]] llm_pb::AddProviderRequest buildProviderAddRequest(const ProviderAddition& addition);
[[nodiscard]] llm_pb::UpdateProviderRequest buildProviderUpdateRequest(const ProviderUpdate& update);

[[nodiscard]] std::map<ProviderCapability, QString> convertDefaultModels(
    const llm_pb::GetAllDefaultModelsResponse& response);
[[nodiscard]] UnifiedModelEntry convertUnifiedModelEntry(const llm_pb::UnifiedModelEntry& entry);

// Raises the state error "模型目录标识无效" when a model id is invalid, padded or repeated, and
// "模型声明重复" when an entry claims a capability twice; one bad entry rejects the snapshot.
[[nodiscard]] ProviderModelCatalogSnapshot convertProviderModelCatalogSnapshot(
    const llm_pb::ProviderModelCatalogSnapshot& snapshot,
    ProviderCatalogOutcome outcome = ProviderCatalogOutcome::unspecified);
[[nodiscard]] QList<ProviderModelCapabilityClaim> convertModelCapabilityClaims(
    const llm_pb::ProviderModelCapabilities& capabilities);

}  // namespace features::agent
