/*
 * Copies knowledge base messages field by field into the client's model, and the editable parts of
 * the model back into messages. On the way in, convertToKnowledgeBase drives the nested converters
 * and calls one only if its sub-message is present, so an absent part keeps what the model was
 * constructed with. Inbound enumeration numbers pass through switches with a fallback. Outbound
 * ones rely on the position of the client's enumerators, so reordering a client enumeration
 * changes what is sent without any compile error.
 */
#include "features/knowledge/bases/data/kb_grpc_converters.h"

#include "core/async/clock.h"
#include "features/knowledge/bases/data/kb_wire.h"
#include "protocol/common/wire.h"

namespace features::knowledge_base {

namespace {

using protocol::common::fromStd;

// Keeps order and duplicates; an empty field gives an empty list.
QStringList strings(const google::protobuf::RepeatedPtrField<std::string>& list) {
  QStringList out;
  out.reserve(list.size());
  for (const auto& s : list) out.append(fromStd(s));
  return out;
}

// Takes an int rather than the generated enumeration, as do the switches below, so that a number
// without a name still reaches the default branch.
ChunkSplitMode chunkModeOf(int wire) {
  switch (wire) {
    case kbpb::CHUNK_SPLIT_MODE_SENTENCE: return ChunkSplitMode::sentence;
    case kbpb::CHUNK_SPLIT_MODE_PARAGRAPH: return ChunkSplitMode::paragraph;
    case kbpb::CHUNK_SPLIT_MODE_FIXED_SIZE: return ChunkSplitMode::fixedSize;
    default: return ChunkSplitMode::unspecified;
  }
}

// spacy has no case of its own: its wire number lands in the default together with 0 and unknown
// numbers. An unknown number is therefore not preserved; 77 is read as spacy and would go out
// again as spacy's own number.
AnalysisEngineMode analysisModeOf(int wire) {
  switch (wire) {
    case kbpb::ANALYSIS_ENGINE_MODE_DISABLED: return AnalysisEngineMode::disabled;
    case kbpb::ANALYSIS_ENGINE_MODE_AI: return AnalysisEngineMode::ai;
    default: return AnalysisEngineMode::spacy;
  }
}

// The fallback is also the regular result for the wire's reject-and-recompute value, so a caller
// cannot tell the two apart.
AnalysisResultConflictPolicy conflictPolicyOf(int wire) {
  switch (wire) {
    case kbpb::ANALYSIS_RESULT_CONFLICT_POLICY_PREFER_NEWEST: return AnalysisResultConflictPolicy::preferNewest;
    case kbpb::ANALYSIS_RESULT_CONFLICT_POLICY_PREFER_HIGHEST_CONFIDENCE:
      return AnalysisResultConflictPolicy::preferHighestConfidence;
    default: return AnalysisResultConflictPolicy::rejectAndRecompute;
  }
}

// balanced covers its own wire value, 0 and unknown numbers alike.
AnalysisCostPolicy costPolicyOf(int wire) {
  switch (wire) {
    case kbpb::ANALYSIS_COST_POLICY_MINIMIZE_COST: return AnalysisCostPolicy::minimizeCost;
    case kbpb::ANALYSIS_COST_POLICY_PREFER_QUALITY: return AnalysisCostPolicy::preferQuality;
    case kbpb::ANALYSIS_COST_POLICY_LOCAL_ONLY: return AnalysisCostPolicy::localOnly;
    default: return AnalysisCostPolicy::balanced;
  }
}

// The two sides name the same engine differently: PADDLE on the wire is local in the model.
OCRType ocrTypeOf(int wire) {
  switch (wire) {
    case kbpb::OCR_TYPE_PADDLE: return OCRType::local;
    case kbpb::OCR_TYPE_VLM: return OCRType::vlm;
    default: return OCRType::unspecified;
  }
}

}  // namespace

// The caller passes presence separately because the getter of an absent sub-message returns a
// default instance, whose 0 seconds would otherwise show as 1970. With 1700000000 seconds and
// 999999999 nanoseconds the result is 1700000000000 ms; toLocalTime changes the representation and
// not the moment.
QDateTime localTimeOf(bool present, const google::protobuf::Timestamp& time) {
  if (!present) return core::async::now().toLocalTime();
  return QDateTime::fromMSecsSinceEpoch(time.seconds() * 1000).toLocalTime();
}

// Filled by position, so the order of the members in ChunkConfig matters: size and overlap are
// both numbers, and a swap could compile unnoticed.
ChunkConfig convertToChunkConfig(const kbpb::ChunkConfig& config) {
  return ChunkConfig{chunkModeOf(config.mode()), config.chunk_size(), config.chunk_overlap()};
}

// Assigns every member listed here, whatever the message holds. The model's own defaults survive
// only when the caller skips this function because the message is absent.
AnalysisEngineConfig convertToAnalysisEngineConfig(const kbpb::AnalysisEngineConfig& config) {
  AnalysisEngineConfig out;
  out.mode = analysisModeOf(config.mode());
  out.analysisProfileId = fromStd(config.analysis_profile_id());
  out.aiProviderId = fromStd(config.ai_provider_id());
  out.aiModelId = fromStd(config.ai_model_id());
  out.aiModelName = fromStd(config.ai_model_name());
  out.aiModelSizeBytes = config.ai_model_size_bytes();
  out.resultConflictPolicy = conflictPolicyOf(config.result_conflict_policy());
  out.costPolicy = costPolicyOf(config.cost_policy());
  return out;
}

LocalOCRConfig convertToLocalOCRConfig(const kbpb::PaddleOCRConfig& config) {
  // Three booleans in a row are matched by position alone: GPU, tables, layout.
  return LocalOCRConfig{fromStd(config.service_url()), config.enable_gpu(), config.enable_table_recognition(),
                        config.enable_layout_analysis()};
}

VLMOCRConfig convertToVLMOCRConfig(const kbpb::VLMOCRConfig& config) {
  return VLMOCRConfig{fromStd(config.provider_id())};
}

OCRConfig convertToOCRConfig(const kbpb::OCRConfig& config) {
  OCRConfig out;
  out.type = ocrTypeOf(config.type());
  out.languages = strings(config.languages());
  // The settings are taken by presence and not by type, so a VLM configuration can still carry the
  // local engine's settings. An absent group stays an empty optional, distinct from a group that
  // is present with default values.
  if (config.has_paddle_config()) out.localConfig = convertToLocalOCRConfig(config.paddle_config());
  if (config.has_vlm_config()) out.vlmConfig = convertToVLMOCRConfig(config.vlm_config());
  return out;
}

// The dimension is read here but not written by toProtoEmbeddingConfig, so this pair does not
// round-trip.
EmbeddingConfig convertToEmbeddingConfig(const kbpb::EmbeddingConfig& config) {
  return EmbeddingConfig{fromStd(config.provider_id()), config.dimension()};
}

LLMConfig convertToLLMConfig(const kbpb::LLMConfig& config) { return LLMConfig{fromStd(config.provider_id())}; }

NetworkSharingDeclaration convertToNetworkSharingDeclaration(const kbpb::KnowledgeNetworkSharingDeclaration& d) {
  NetworkSharingDeclaration out;
  out.schemaVersion = static_cast<int>(d.schema_version());
  out.statementId = fromStd(d.statement_id());
  out.statementVersion = static_cast<int>(d.statement_version());
  out.statementLocale = fromStd(d.statement_locale());
  out.sharingRightsConfirmed = d.sharing_rights_confirmed();
  out.noThirdPartyInfringementConfirmed = d.no_third_party_infringement_confirmed();
  out.auditRecordUnderstood = d.audit_record_understood();
  out.takedownPolicyUnderstood = d.takedown_policy_understood();
  // A plain number has no presence check here: 0 gives the 1970 epoch, not the clock's time as
  // localTimeOf would.
  out.declaredAt = QDateTime::fromMSecsSinceEpoch(d.declared_at_unix_ms()).toLocalTime();
  // The digest is raw bytes, not text. It stays a QByteArray, since decoding it as a string could
  // alter bytes that are not valid characters.
  out.declarationSha256 = QByteArray::fromStdString(d.declaration_sha256());
  return out;
}

KnowledgeBase convertToKnowledgeBase(const kbpb::KnowledgeBaseInfo& info) {
  KnowledgeBase kb;
  kb.id = fromStd(info.knowledge_base_id());
  kb.name = fromStd(info.name());
  kb.description = fromStd(info.description());
  kb.isDefault = info.is_default();
  kb.labels = strings(info.labels());
  kb.enableNetworkSharing = info.enable_network_sharing();
  // Without this check a missing declaration would become a filled optional with default values,
  // and could no longer be told from one that was sent.
  if (info.has_network_sharing_declaration()) {
    kb.networkSharingDeclaration = convertToNetworkSharingDeclaration(info.network_sharing_declaration());
  }
  if (info.has_llm_config()) kb.llmConfig = convertToLLMConfig(info.llm_config());
  if (info.has_embedding_config()) kb.embeddingConfig = convertToEmbeddingConfig(info.embedding_config());
  if (info.has_ocr_config()) kb.ocrConfig = convertToOCRConfig(info.ocr_config());
  // Each missing time reads the clock by itself, so two missing times may differ slightly. Such a
  // value changes with every conversion and does not identify a stored state.
  kb.createdAt = localTimeOf(info.has_created_at(), info.created_at());
  kb.updatedAt = localTimeOf(info.has_updated_at(), info.updated_at());
  kb.hasIndex = info.has_index();
  kb.embeddingLocked = info.embedding_locked();
  kb.documentType = fromStd(info.document_type());
  // Not an optional in the model: when the message is absent, the default configuration stays in
  // place.
  if (info.has_analysis_engine_config()) kb.analysisEngineConfig = convertToAnalysisEngineConfig(info.analysis_engine_config());
  kb.documentCount = info.document_count();
  kb.totalSizeBytes = info.total_size_bytes();
  if (info.has_chunk_config()) kb.chunkConfig = convertToChunkConfig(info.chunk_config());
  return kb;
}

kbpb::ChunkConfig toProtoChunkConfig(const ChunkConfig& config) {
  // Indexed by the position of the client's enumerator, so the entries must follow the order of
  // ChunkSplitMode. A new mode needs its entry here as well, or the lookup below reads past the
  // four elements.
  static constexpr kbpb::ChunkSplitMode kModes[] = {kbpb::CHUNK_SPLIT_MODE_UNSPECIFIED, kbpb::CHUNK_SPLIT_MODE_SENTENCE,
                                                    kbpb::CHUNK_SPLIT_MODE_PARAGRAPH, kbpb::CHUNK_SPLIT_MODE_FIXED_SIZE};
  kbpb::ChunkConfig out;
  out.set_mode(kModes[static_cast<int>(config.mode)]);
  out.set_chunk_size(config.chunkSize);
  out.set_chunk_overlap(config.chunkOverlap);
  return out;
}

// The client enumerations list the wire values 1.. in order, so position + 1 is the wire value.
kbpb::AnalysisEngineConfig toProtoAnalysisEngineConfig(const AnalysisEngineConfig& config) {
  kbpb::AnalysisEngineConfig out;
  // These client enumerations have no unspecified member, hence the shift: ai at position 2 goes
  // out as 3, and 0 is not sent for a valid value.
  out.set_mode(static_cast<kbpb::AnalysisEngineMode>(static_cast<int>(config.mode) + 1));
  out.set_analysis_profile_id(config.analysisProfileId.toStdString());
  out.set_ai_provider_id(config.aiProviderId.toStdString());
  out.set_ai_model_id(config.aiModelId.toStdString());
  out.set_ai_model_name(config.aiModelName.toStdString());
  out.set_ai_model_size_bytes(config.aiModelSizeBytes);
  out.set_result_conflict_policy(
      static_cast<kbpb::AnalysisResultConflictPolicy>(static_cast<int>(config.resultConflictPolicy) + 1));
  // localOnly at position 3 goes out as 4.
  out.set_cost_policy(static_cast<kbpb::AnalysisCostPolicy>(static_cast<int>(config.costPolicy) + 1));
  return out;
}

kbpb::PaddleOCRConfig toProtoPaddleOCRConfig(const LocalOCRConfig& config) {
  kbpb::PaddleOCRConfig out;
  out.set_service_url(config.serviceUrl.toStdString());
  out.set_enable_gpu(config.enableGpu);
  out.set_enable_table_recognition(config.enableTableRecognition);
  out.set_enable_layout_analysis(config.enableLayoutAnalysis);
  return out;
}

kbpb::VLMOCRConfig toProtoVLMOCRConfig(const VLMOCRConfig& config) {
  kbpb::VLMOCRConfig out;
  out.set_provider_id(config.providerId.toStdString());
  return out;
}

kbpb::OCRConfig toProtoOCRConfig(const OCRConfig& config) {
  kbpb::OCRConfig out;
  // No shift here, unlike the analysis enumerations: OCRType begins with unspecified, so its
  // positions already equal the wire values (local is 1, vlm is 2).
  out.set_type(static_cast<kbpb::OCRType>(static_cast<int>(config.type)));
  for (const auto& language : config.languages) out.add_languages(language.toStdString());
  // Calling a mutable_ accessor is enough to mark the sub-message as present, so it may only be
  // touched when the optional holds a value.
  if (config.localConfig) *out.mutable_paddle_config() = toProtoPaddleOCRConfig(*config.localConfig);
  if (config.vlmConfig) *out.mutable_vlm_config() = toProtoVLMOCRConfig(*config.vlmConfig);
  return out;
}

kbpb::EmbeddingConfig toProtoEmbeddingConfig(const EmbeddingConfig& config) {
  kbpb::EmbeddingConfig out;
  out.set_provider_id(config.providerId.toStdString());
  return out;
}

// Reverses convertToNetworkSharingDeclaration. The casts to unsigned expect versions that are not
// negative; a negative one would wrap to a very large number.
kbpb::KnowledgeNetworkSharingDeclaration toProtoNetworkSharingDeclaration(const NetworkSharingDeclaration& d) {
  kbpb::KnowledgeNetworkSharingDeclaration out;
  out.set_schema_version(static_cast<std::uint32_t>(d.schemaVersion));
  out.set_statement_id(d.statementId.toStdString());
  out.set_statement_version(static_cast<std::uint32_t>(d.statementVersion));
  out.set_statement_locale(d.statementLocale.toStdString());
  out.set_sharing_rights_confirmed(d.sharingRightsConfirmed);
  out.set_no_third_party_infringement_confirmed(d.noThirdPartyInfringementConfirmed);
  out.set_audit_record_understood(d.auditRecordUnderstood);
  out.set_takedown_policy_understood(d.takedownPolicyUnderstood);
  // QDateTime holds whole milliseconds, so this is already the floor.
  out.set_declared_at_unix_ms(d.declaredAt.toMSecsSinceEpoch());
  // Copies by length, so zero bytes inside the digest survive.
  out.set_declaration_sha256(d.declarationSha256.toStdString());
  return out;
}

}  // namespace features::knowledge_base
