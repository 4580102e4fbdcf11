/*
 * Translates the provider messages of the node agent into domain types, and additions and updates
 * back into requests. Decisions about what an answer means, such as whether a save was rejected or
 * a model is available, are left to the shared rules in protocol::llm, and this code turns their
 * verdicts into values or exceptions. Larger messages are converted by reusing the smaller
 * converters, so a provider detail includes a validation report, which in turn includes tool
 * capability facts. Optional parts are copied only when present, which keeps "not reported" apart
 * from zero or false.
 */
#include "features/agent/data/services/capabilities/provider_mappers.h"

#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "core/services/state_error.h"
#include "features/agent/data/services/capabilities/capability_wire.h"
#include "protocol/llm/model_catalog_rules.h"
#include "protocol/llm/provider_rules.h"
#include "protocol/llm/wire_bytes.h"

namespace features::agent {

namespace {

using protocol::llm::fromStd;

// Protobuf stores a repeated enum as plain ints, and an agent may send numbers this client does
// not know. Those are dropped, while the order of the others is kept: of three values with the
// middle one unknown, the first and third remain.
QList<ProviderCapability> capabilitiesOf(const google::protobuf::RepeatedField<int>& wire) {
  QList<ProviderCapability> out;
  for (const int value : wire) {
    if (const auto capability = providerCapabilityFromWire(value)) {
      out.append(*capability);
    }
  }
  return out;
}

// The way back has nothing to drop, so the result has as many entries as the input.
std::vector<llm_pb::ProviderCapability> capabilitiesToProto(const QList<ProviderCapability>& capabilities) {
  std::vector<llm_pb::ProviderCapability> out;
  for (const auto capability : capabilities) {
    out.push_back(static_cast<llm_pb::ProviderCapability>(providerCapabilityToWire(capability)));
  }
  return out;
}

using capability_wire::timeIf;

// Shared by add and update, whose response types are distinct but have the same accessors. The
// operation name goes to the rule that judges the answer. A failed or invalid answer throws; a
// saved or rejected one returns its report.
template <class Response>
ProviderMutationResult convertProviderMutationResponse(const QString& operation, const Response& response) {
  const auto answer = protocol::llm::readProviderSaveAnswer(operation, response.has_error(), response.success(),
                                                            response.has_provider(), response.has_validation_report());
  switch (answer.outcome) {
    case protocol::llm::ProviderSaveOutcome::failure:
      throw core::services::commonPublicFailureFromError(response.error());
    case protocol::llm::ProviderSaveOutcome::invalid:
      throw core::services::StateError(answer.message);
    // A rejected save is a normal result: the user needs the report to see which check failed, so
    // it must not become an exception.
    case protocol::llm::ProviderSaveOutcome::saved:
    case protocol::llm::ProviderSaveOutcome::rejected:
      break;
  }
  auto report = convertProviderValidationReport(response.validation_report());
  // Both conditions are needed. A report with status passed on a rejected save gives false, and so
  // does a saved provider whose report has any other status.
  const bool passed = answer.outcome == protocol::llm::ProviderSaveOutcome::saved &&
                      report.status == ProviderValidationStatus::passed;
  return ProviderMutationResult{passed, std::move(report)};
}

// Asks the shared rule instead of reading the preset's field directly, so that the rule's reading
// of a preset applies here too. A value without a domain counterpart becomes unspecified.
ProviderCredentialRequirement credentialRequirementOf(const llm_pb::ProviderPreset& preset) {
  switch (protocol::llm::credentialRequirement(preset)) {
    case llm_pb::PROVIDER_CREDENTIAL_REQUIREMENT_NONE: return ProviderCredentialRequirement::none;
    case llm_pb::PROVIDER_CREDENTIAL_REQUIREMENT_OPTIONAL: return ProviderCredentialRequirement::optional;
    case llm_pb::PROVIDER_CREDENTIAL_REQUIREMENT_REQUIRED: return ProviderCredentialRequirement::required;
    default: return ProviderCredentialRequirement::unspecified;
  }
}

// Keeps "not given" apart from "given but empty", which a plain conversion to an empty string
// would merge.
std::optional<std::string> stdIf(const std::optional<QString>& text) {
  if (!text) {
    return std::nullopt;
  }
  return text->toStdString();
}

}  // namespace

// Unlike capabilities, efforts are not filtered here: each wire number yields one entry, and the
// default effort goes through the same mapping. ModelReasoningCapabilities::of receives the
// complete list.
ModelReasoningCapabilities modelReasoningCapabilitiesFromProto(const llm_pb::ModelReasoningCapabilities& capabilities) {
  QList<RunReasoningEffort> efforts;
  for (const int effort : capabilities.supported_efforts()) {
    efforts.append(reasoningEffortFromWire(effort));
  }
  return ModelReasoningCapabilities::of(efforts, reasoningEffortFromWire(capabilities.default_effort()),
                                        capabilities.minimum_output_tokens());
}

ModelToolCapabilityFacts modelToolCapabilityFactsFromProto(const llm_pb::ModelToolCapabilities& facts) {
  return ModelToolCapabilityFacts{modelToolCapabilitySourceFromWire(facts.metadata_source()),
                                  facts.supports_tool_calls(), facts.supports_parallel_tool_calls()};
}

llm_pb::ModelToolCapabilities modelToolCapabilitiesToProto(const ModelToolCapabilityFacts& facts) {
  llm_pb::ModelToolCapabilities wire;
  // Cast straight to the wire enum, so the domain source enum has to keep the wire's numbers. The
  // opposite direction goes through a FromWire function, because the number then comes from
  // outside.
  wire.set_metadata_source(static_cast<llm_pb::ModelToolCapabilityMetadataSource>(facts.source));
  wire.set_supports_tool_calls(facts.supportsToolCalls);
  wire.set_supports_parallel_tool_calls(facts.supportsParallelToolCalls);
  return wire;
}

// Used for a standalone provider test, for save results and for the report stored with a provider,
// so a change here shows in all three.
ProviderValidationReport convertProviderValidationReport(const llm_pb::ProviderValidationReport& report) {
  ProviderValidationReport out;
  out.status = providerValidationStatusFromWire(report.status());
  for (const auto& check : report.checks()) {
    out.checks.append(ProviderValidationCheck{providerValidationCheckKindFromWire(check.kind()),
                                              providerValidationCheckStatusFromWire(check.status()),
                                              providerValidationIssueCodeFromWire(check.issue_code()),
                                              check.latency_ms()});
  }
  // An unset protobuf timestamp reads as zero, which would show as a date in 1970; the presence
  // flag is passed along so that absence can be told apart.
  out.checkedAt = timeIf(report.has_checked_at(), report.checked_at());
  out.totalLatencyMs = report.total_latency_ms();
  out.liveRequestPerformed = report.live_request_performed();
  out.mayIncurCost = report.may_incur_cost();
  out.modelContextWindow = report.model_context_window();
  // The facts are flattened into the report. When the agent sent none, the three fields keep their
  // initial values and do not take the message's zero defaults.
  if (report.has_model_tool_capabilities()) {
    const auto facts = modelToolCapabilityFactsFromProto(report.model_tool_capabilities());
    out.toolCapabilitySource = facts.source;
    out.supportsToolCalls = facts.supportsToolCalls;
    out.supportsParallelToolCalls = facts.supportsParallelToolCalls;
  }
  return out;
}

ProviderDetail convertProviderDetail(const llm_pb::ProviderDetail& provider) {
  ProviderDetail out;
  out.providerId = fromStd(provider.provider_id());
  out.presetId = fromStd(provider.preset_id());
  out.name = fromStd(provider.name());
  out.alias = fromStd(provider.alias());
  // Kept as the wire number and not turned into a domain enum, so a backend unknown to this client
  // survives the conversion.
  out.backendType = provider.backend_type();
  out.capabilities = capabilitiesOf(provider.capabilities());
  out.modelName = fromStd(provider.model_name());
  out.apiEndpoint = fromStd(provider.api_endpoint());
  out.serviceRegion = fromStd(provider.service_region());
  out.credentialId = fromStd(provider.credential_id());
  out.hasApiKey = provider.has_api_key();
  out.keyGroupId = fromStd(provider.key_group_id());
  out.isActive = provider.is_active();
  // The agent's own error text is not passed on. A non-empty value merely triggers the public
  // message, produced from a null exception_ptr, so the interface can show that something failed
  // without the raw details.
  if (!provider.last_error().empty()) {
    out.lastError = core::services::publicErrorMessage(std::exception_ptr());
  }
  out.isDefaultForRequestedCapability = provider.is_default_for_requested_capability();
  out.lastUsedAt = timeIf(provider.has_last_used_at(), provider.last_used_at());
  out.createdAt = timeIf(provider.has_created_at(), provider.created_at());
  out.updatedAt = timeIf(provider.has_updated_at(), provider.updated_at());
  // Presence matters for this and the two optional parts below: reading an unset submessage would
  // give protobuf's default instance, and the provider would seem to have an empty report.
  if (provider.has_validation_report()) {
    out.validationReport = convertProviderValidationReport(provider.validation_report());
  }
  out.processingBoundary = dataProcessingBoundaryFromProtoValue(provider.processing_boundary());
  if (provider.has_reasoning_capabilities()) {
    out.reasoningCapabilities = modelReasoningCapabilitiesFromProto(provider.reasoning_capabilities());
  }
  // An override with both flags false is a deliberate statement that the model has no tool calls,
  // which differs from having no override.
  if (provider.has_manual_tool_capability_override()) {
    out.manualToolCapabilityOverride = modelToolCapabilityFactsFromProto(provider.manual_tool_capability_override());
  }
  return out;
}

ProviderPreset convertProviderPreset(const llm_pb::ProviderPreset& preset) {
  ProviderPreset out;
  out.presetId = fromStd(preset.preset_id());
  out.displayName = fromStd(preset.display_name());
  out.description = fromStd(preset.description());
  out.backendType = preset.backend_type();
  out.defaultApiEndpoint = fromStd(preset.default_api_endpoint());
  out.credentialRequirement = credentialRequirementOf(preset);
  out.supportedCapabilities = capabilitiesOf(preset.supported_capabilities());
  // The plain names and the options with capabilities are separate wire lists, copied
  // independently; neither is derived from the other or checked against it.
  for (const auto& model : preset.recommended_models()) {
    out.recommendedModels.append(fromStd(model));
  }
  for (const auto& option : preset.recommended_model_options()) {
    out.recommendedModelOptions.append(
        ProviderRecommendedModel{fromStd(option.model_id()), capabilitiesOf(option.capabilities())});
  }
  return out;
}

ProviderKeyGroup convertProviderKeyGroup(const llm_pb::ProviderKeyGroup& group) {
  return ProviderKeyGroup{fromStd(group.group_id()), fromStd(group.name())};
}

// The operation name is the one thing that differs between this and the update variant.
ProviderMutationResult convertAddProviderMutationResponse(const llm_pb::AddProviderResponse& response) {
  return convertProviderMutationResponse(QStringLiteral("addProvider"), response);
}

ProviderMutationResult convertUpdateProviderMutationResponse(const llm_pb::UpdateProviderResponse& response) {
  return convertProviderMutationResponse(QStringLiteral("updateProvider"), response);
}

// A new provider has no earlier value to preserve, so missing optional texts are simply passed to
// the rule as empty strings. The tool override and the key keep their absence.
llm_pb::AddProviderRequest buildProviderAddRequest(const ProviderAddition& addition) {
  protocol::llm::ProviderAddition wire;
  wire.presetId = addition.presetId;
  wire.name = addition.name;
  wire.alias = addition.alias.value_or(QString());
  wire.backendType = addition.backendType;
  wire.capabilities = capabilitiesToProto(addition.capabilities);
  wire.modelName = addition.modelName;
  wire.apiEndpoint = addition.apiEndpoint.value_or(QString());
  wire.keyGroupId = addition.keyGroupId.value_or(QString());
  if (addition.manualToolCapabilityOverride) {
    wire.toolOverride = modelToolCapabilitiesToProto(*addition.manualToolCapabilityOverride);
  }
  wire.serviceRegion = addition.serviceRegion.value_or(QString());
  wire.credentialId = addition.credentialId.value_or(QString());
  auto request = protocol::llm::addProviderRequest(wire);
  // Set here rather than through the rule's text, so that the key is in one string only.
  if (const auto key = stdIf(addition.apiKey)) {
    // Skipped when no key was given. A key that is present but empty is still set here, whereas
    // the update below leaves an empty one out.
    request.set_api_key(*key);
  }
  return request;
}

// The optionals are handed on unopened, so the rule can tell a field the user did not touch from
// one changed to an empty value. Replacing them with value_or, as the addition does, would lose
// that difference.
llm_pb::UpdateProviderRequest buildProviderUpdateRequest(const ProviderUpdate& update) {
  protocol::llm::ProviderUpdate wire;
  wire.name = update.name;
  wire.alias = update.alias;
  if (update.capabilities) {
    protocol::llm::ProviderCapabilityEdit edit;
    edit.capabilities = capabilitiesToProto(*update.capabilities);
    // The override travels as part of the capability edit and is read nowhere else here, so a
    // caller that wants to change it must supply the capabilities in the same update.
    if (update.manualToolCapabilityOverride) {
      edit.toolOverride = modelToolCapabilitiesToProto(*update.manualToolCapabilityOverride);
    }
    wire.capabilities = std::move(edit);
  }
  wire.modelName = update.modelName;
  wire.apiEndpoint = update.apiEndpoint;
  wire.serviceRegion = update.serviceRegion;
  wire.credentialId = update.credentialId;
  wire.isActive = update.isActive;
  auto request = protocol::llm::updateProviderRequest(update.providerId, wire);
  // An empty key leaves the stored key alone.
  if (update.apiKey && !update.apiKey->isEmpty()) {
    request.set_api_key(update.apiKey->toStdString());
  }
  return request;
}

// The rule returns providers keyed by wire number. A number this client does not know is skipped,
// so the map may lack a capability; look entries up with find instead of assuming they exist.
std::map<ProviderCapability, QString> convertDefaultModels(const llm_pb::GetAllDefaultModelsResponse& response) {
  std::map<ProviderCapability, QString> out;
  const auto byWire = protocol::llm::defaultProvidersByCapability(response);
  for (auto it = byWire.begin(); it != byWire.end(); ++it) {
    if (const auto capability = providerCapabilityFromWire(it.key())) {
      out[*capability] = it.value();
    }
  }
  return out;
}

UnifiedModelEntry convertUnifiedModelEntry(const llm_pb::UnifiedModelEntry& entry) {
  UnifiedModelEntry out;
  out.displayName = fromStd(entry.display_name());
  out.workerType = workerTypeFromWire(entry.worker_type());
  out.source = modelSourceFromProtoValue(entry.source());
  out.modelId = fromStd(entry.model_id());
  // Comes from the shared rule, which sees the whole entry, and not from copying a single field.
  out.available = protocol::llm::unifiedModelAvailable(entry);
  out.isDefault = entry.is_default();
  out.processingBoundary = dataProcessingBoundaryFromProtoValue(entry.processing_boundary());
  return out;
}

// The rule reads claims from a catalogue entry, so the capabilities are copied into a throwaway
// entry that has nothing else filled in.
QList<ProviderModelCapabilityClaim> convertModelCapabilityClaims(const llm_pb::ProviderModelCapabilities& capabilities) {
  llm_pb::ProviderModelCatalogEntry holder;
  *holder.mutable_declared_capabilities() = capabilities;
  std::vector<protocol::llm::ModelCapabilityClaim> claims;
  try {
    claims = protocol::llm::modelCapabilityClaims(holder);
  } catch (const protocol::llm::ArgumentError& error) {
    // Callers of the gateway expect StateError for a malformed answer, so the rule's ArgumentError
    // is translated here with its text kept.
    throw core::services::StateError(QString::fromUtf8(error.what()));
  }
  QList<ProviderModelCapabilityClaim> out;
  for (const auto& claim : claims) {
    // The capability is cast, so the domain enum must match the numbers the rule produces; support
    // and source go through mapping functions instead.
    out.append(ProviderModelCapabilityClaim{static_cast<ProviderModelCapability>(claim.capability),
                                            providerModelSupportFromWire(claim.support),
                                            providerModelCatalogSourceFromWire(claim.source)});
  }
  return out;
}

// Accepts or refuses a snapshot as a whole. The ids are checked before anything is built, and an
// invalid claim on one model also throws, so callers never get a partly converted catalogue.
ProviderModelCatalogSnapshot convertProviderModelCatalogSnapshot(const llm_pb::ProviderModelCatalogSnapshot& snapshot,
                                                                 ProviderCatalogOutcome outcome) {
  if (!protocol::llm::catalogModelIdsValid(snapshot)) {
    throw core::services::StateError(QStringLiteral("模型目录标识无效"));
  }
  ProviderModelCatalogSnapshot out;
  out.providerId = fromStd(snapshot.provider_id());
  out.spaceId = fromStd(snapshot.space_id());
  out.scopeGeneration = fromStd(snapshot.scope_generation());
  out.configMatches = snapshot.config_matches();
  // The outcome belongs to the refresh response and is not part of the snapshot message, so the
  // caller supplies it; a plain listing leaves it to the parameter's default.
  out.outcome = outcome;
  out.status = providerModelCatalogStatusFromWire(snapshot.status());
  out.issueCode = providerModelCatalogIssueCodeFromWire(snapshot.issue_code());
  out.lastSuccessAt = timeIf(snapshot.has_last_success_at(), snapshot.last_success_at());
  for (const auto& entry : snapshot.models()) {
    // The fields are given by position, so their order must follow the declaration of
    // ProviderModelCatalogEntry. The display name may be empty and is not replaced by the id here.
    out.models.append(ProviderModelCatalogEntry{fromStd(entry.model_id()), fromStd(entry.display_name()),
                                                providerModelCatalogSourceFromWire(entry.source()),
                                                providerModelCatalogAvailabilityFromWire(entry.availability()),
                                                convertModelCapabilityClaims(entry.declared_capabilities())});
  }
  return out;
}

}  // namespace features::agent
