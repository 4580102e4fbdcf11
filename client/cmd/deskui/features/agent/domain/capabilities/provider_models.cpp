/*
 * Turns the protocol's integers into client enums, and capabilities back again. Enums whose
 * positions equal the wire values go through enumByPosition with their last enumerator as the
 * upper bound, so appending an enumerator means changing the bound here too. Capabilities are
 * shifted by one and worker types have gaps, so both do their own checks.
 */
#include "features/agent/domain/capabilities/provider_models.h"

#include "features/agent/domain/capabilities/wire_enum.h"

namespace features::agent {

std::optional<ProviderCapability> providerCapabilityFromWire(int wire) {
  // Wire 1 to 8 become positions 0 to 7: 8 gives translation, 0 and 9 give none. The check has to
  // precede the cast, which would otherwise yield a value without an enumerator.
  if (wire < 1 || wire > static_cast<int>(ProviderCapability::translation) + 1) {
    return std::nullopt;
  }
  return static_cast<ProviderCapability>(wire - 1);
}

int providerCapabilityToWire(ProviderCapability capability) { return static_cast<int>(capability) + 1; }

DataProcessingBoundary dataProcessingBoundaryFromProtoValue(int wire) {
  return enumByPosition(wire, DataProcessingBoundary::cloud);
}

ModelToolCapabilitySource modelToolCapabilitySourceFromWire(int wire) {
  return enumByPosition(wire, ModelToolCapabilitySource::manualOverride);
}

ProviderValidationStatus providerValidationStatusFromWire(int wire) {
  return enumByPosition(wire, ProviderValidationStatus::stale);
}

ProviderValidationCheckKind providerValidationCheckKindFromWire(int wire) {
  return enumByPosition(wire, ProviderValidationCheckKind::capability);
}

ProviderValidationCheckStatus providerValidationCheckStatusFromWire(int wire) {
  return enumByPosition(wire, ProviderValidationCheckStatus::notApplicable);
}

ProviderValidationIssueCode providerValidationIssueCodeFromWire(int wire) {
  return enumByPosition(wire, ProviderValidationIssueCode::credentialInsecureTransport);
}

WorkerType workerTypeFromWire(int wire) {
  // A range check would let the gaps through, so the known numbers are listed: 48 is vlm, 49 is
  // unspecified. A new worker type reads as unspecified until its number is added here.
  switch (wire) {
    case 1: case 10: case 20: case 30: case 40: case 41: case 42: case 43: case 44: case 45: case 46: case 47:
    case 48: case 80: case 100:
      return static_cast<WorkerType>(wire);
    default:
      return WorkerType::unspecified;
  }
}

std::optional<ProviderCapability> providerCapabilityForWorkerType(WorkerType workerType) {
  switch (workerType) {
    case WorkerType::textEmbedding: return ProviderCapability::textEmbedding;
    case WorkerType::imageEmbedding: return ProviderCapability::imageEmbedding;
    case WorkerType::llm: return ProviderCapability::llm;
    case WorkerType::vlm: return ProviderCapability::vlm;
    case WorkerType::rerank: return ProviderCapability::rerank;
    case WorkerType::asr: return ProviderCapability::speechToText;
    case WorkerType::tts: return ProviderCapability::textToSpeech;
    // A worker type added later has no capability until it gets a case of its own.
    default: return std::nullopt;
  }
}

ModelSource modelSourceFromProtoValue(int wire) { return enumByPosition(wire, ModelSource::cloud); }

}  // namespace features::agent
