/*
 * Turns the protobuf answers about knowledge base files into the domain types used by the client.
 * Small converters handle enums, tokens and nested messages, and the larger ones for files,
 * statistics, chunks and processing detail are put together from them. Two rules run through the
 * code: an enum number outside the known range becomes a fixed fallback, and a nested message that
 * is absent leaves the domain default or an empty optional. The functions keep no state, so they
 * can be called in any order.
 */
#include "features/knowledge/bases/data/kb_file_proto_converters.h"

#include "features/knowledge/bases/data/kb_wire.h"
#include "protocol/common/wire.h"
namespace features::knowledge_base {

namespace {

using wire::inOrder;
using protocol::common::fromStd;

// The values are given by position, so their order has to match the fields of the domain struct.
// Several neighbours are plain numbers, and swapping two of them would still compile.
FileProcessingSummary convertProcessingSummary(const kbpb::FileProcessingSummary& s) {
  return FileProcessingSummary{convertFileProcessingStatus(s.ocr_status()),
                               s.ocr_progress(),
                               s.ocr_pages_total(),
                               s.ocr_pages_done(),
                               convertFileProcessingStatus(s.embedding_status()),
                               s.embedding_progress(),
                               s.chunks_total(),
                               s.chunks_done(),
                               s.tokens_total()};
}

// Fifteen strings in a row, matched to the struct by position alone: the compiler cannot notice a
// wrong order, so a new field has to go in at the same place on both sides.
AnalysisEvidenceSource convertEvidenceSource(const kbpb::AnalysisEvidenceSource& s) {
  return AnalysisEvidenceSource{fromStd(s.source_channel()),
                                fromStd(s.source_label()),
                                fromStd(s.producer_node_id()),
                                fromStd(s.producer_peer_id()),
                                fromStd(s.engine()),
                                fromStd(s.provider()),
                                fromStd(s.model_id()),
                                fromStd(s.model_name()),
                                fromStd(s.model_digest()),
                                fromStd(s.prompt_version()),
                                fromStd(s.engine_config_hash()),
                                fromStd(s.analysis_profile_id()),
                                fromStd(s.analysis_asset_fingerprint()),
                                fromStd(s.extractor()),
                                fromStd(s.model_version())};
}

// Fields are assigned by name here, so their order does not matter, unlike in the converters that
// use brace initialisation.
OCRProcessingDetail convertOCRDetail(const kbpb::OCRProcessingDetail& d) {
  OCRProcessingDetail out;
  // Only types 1 and 2 are passed on and any other number becomes 0, so 9 is stored as 0. The
  // conditional binds more loosely than ||, which makes both comparisons its condition.
  out.ocrType = d.ocr_type() == 1 || d.ocr_type() == 2 ? d.ocr_type() : 0;
  out.provider = fromStd(d.provider());
  out.model = fromStd(d.model());
  out.status = convertFileProcessingStatus(d.status());
  out.progress = d.progress();
  out.pagesTotal = d.pages_total();
  out.pagesDone = d.pages_done();
  out.durationMs = d.duration_ms();
  out.errorMessage = fromStd(d.error_message());
  out.qualityState = convertOCRQualityState(d.quality_state());
  out.assessedPageCount = d.assessed_page_count();
  out.lowConfidencePageCount = d.low_confidence_page_count();
  out.averageConfidence = d.average_confidence();
  out.minimumConfidence = d.minimum_confidence();
  out.confidenceThreshold = d.confidence_threshold();
  return out;
}

// Filled by position like the processing summary, with the provider and model strings first and
// the error text last.
EmbeddingProcessingDetail convertEmbeddingDetail(const kbpb::EmbeddingProcessingDetail& d) {
  return EmbeddingProcessingDetail{fromStd(d.embed_provider()),
                                   fromStd(d.embed_model()),
                                   d.embed_dimension(),
                                   convertFileProcessingStatus(d.status()),
                                   d.progress(),
                                   d.chunks_total(),
                                   d.chunks_done(),
                                   d.tokens_total(),
                                   d.duration_ms(),
                                   fromStd(d.error_message())};
}

}  // namespace

// A plain proto3 string cannot tell "absent" from "empty", so an empty token is read as the end of
// the list. Callers then test the optional and do not ask for a page with an empty token.
std::optional<QString> pageTokenOf(const std::string& token) {
  if (token.empty()) return std::nullopt;
  return fromStd(token);
}

// Takes an int because proto3 enums are open and a newer peer may send a number this client does
// not know. Such numbers, and 0, read as pending. The same mapping serves whole files, the OCR and
// embedding stages and single chunks.
FileProcessingStatus convertFileProcessingStatus(int wire) {
  switch (wire) {
    case kbpb::FILE_STATUS_PROCESSING: return FileProcessingStatus::processing;
    case kbpb::FILE_STATUS_COMPLETED: return FileProcessingStatus::completed;
    case kbpb::FILE_STATUS_FAILED: return FileProcessingStatus::failed;
    default: return FileProcessingStatus::pending;
  }
}

// The number passed to inOrder is the highest wire value accepted; anything beyond it gives the
// fallback, so 7 becomes unspecified. The domain enum has to list its values in wire order, and a
// new value means raising the limit too.
OCRQualityState convertOCRQualityState(int wire) { return inOrder(wire, 3, OCRQualityState::unspecified); }

// 5 still maps to notRequired, while 6 is past the limit and becomes unspecified.
DerivedIndexSyncState convertDerivedIndexSyncState(int wire) {
  return inOrder(wire, 5, DerivedIndexSyncState::unspecified);
}

// The fallback is none, so an unknown code such as 13 reads as no failure code; the sync state and
// the error text are carried separately.
DerivedIndexFailureCode convertDerivedIndexFailureCode(int wire) {
  return inOrder(wire, 12, DerivedIndexFailureCode::none);
}

IndexOrphanAuditStatus convertIndexOrphanAuditStatus(int wire) {
  return inOrder(wire, 4, IndexOrphanAuditStatus::unspecified);
}

// By position again: the group size and the empty flag come first, followed by the OCR state, its
// two page counts and its three confidence values.
FileQualityDiagnostic convertFileQualityDiagnostic(const kbpb::FileQualityDiagnostic& d) {
  return FileQualityDiagnostic{d.duplicate_group_size(),          d.empty_content(),
                               convertOCRQualityState(d.ocr_quality_state()), d.ocr_assessed_page_count(),
                               d.ocr_low_confidence_page_count(), d.ocr_average_confidence(),
                               d.ocr_minimum_confidence(),        d.ocr_confidence_threshold()};
}

// Used for both file lists and for the processing detail, so a file looks the same wherever it
// comes from.
KBFile convertToKBFile(const kbpb::KBFileInfo& info) {
  KBFile file;
  file.fileRecordId = fromStd(info.file_record_id());
  file.fileSha256 = fromStd(info.file_sha256());
  file.fileName = fromStd(info.file_name());
  file.filePath = fromStd(info.file_path());
  file.mimeType = fromStd(info.mime_type());
  file.fileSize = info.file_size();
  for (const auto& label : info.labels()) file.labels.append(fromStd(label));
  file.status = convertFileProcessingStatus(info.status());
  file.errorMessage = fromStd(info.error_message());
  // An absent summary leaves the default one in place, which effectiveStatus reads as no OCR
  // needed and nothing embedded yet. A file stored as completed but sent without a summary
  // therefore shows as processing.
  if (info.has_processing_summary()) file.processingSummary = convertProcessingSummary(info.processing_summary());
  file.knowledgeBaseCount = info.knowledge_base_count();
  if (info.has_quality_diagnostic()) file.qualityDiagnostic = convertFileQualityDiagnostic(info.quality_diagnostic());
  return file;
}

// The expected and actual identities are carried side by side, and the two match flags are taken
// from the answer, not worked out again here. The text and vector indexes each have their own
// state and count, so one can be ready while the other needs repair; the failure code and error
// text are shared by both.
FileIndexDiagnostic convertFileIndexDiagnostic(const kbpb::FileIndexDiagnostic& d) {
  FileIndexDiagnostic out;
  out.generationBatchId = fromStd(d.generation_batch_id());
  out.expectedChunkConfigHash = fromStd(d.expected_chunk_config_hash());
  out.actualChunkIdentityHash = fromStd(d.actual_chunk_identity_hash());
  out.chunkSourceSha256 = fromStd(d.chunk_source_sha256());
  out.chunkIdentityMatches = d.chunk_identity_matches();
  out.expectedEmbeddingProviderId = fromStd(d.expected_embedding_provider_id());
  out.expectedEmbeddingModelKey = fromStd(d.expected_embedding_model_key());
  out.expectedEmbeddingModelName = fromStd(d.expected_embedding_model_name());
  out.actualEmbeddingProviderId = fromStd(d.actual_embedding_provider_id());
  out.actualEmbeddingModelName = fromStd(d.actual_embedding_model_name());
  out.embeddingIdentityMatches = d.embedding_identity_matches();
  out.textIndexState = convertDerivedIndexSyncState(d.text_index_state());
  out.vectorIndexState = convertDerivedIndexSyncState(d.vector_index_state());
  out.failureCode = convertDerivedIndexFailureCode(d.failure_code());
  out.expectedChunkCount = d.expected_chunk_count();
  out.textIndexedCount = d.text_indexed_count();
  out.vectorIndexedCount = d.vector_indexed_count();
  out.errorMessage = fromStd(d.error_message());
  return out;
}

// Fourteen counts given by position: tracked and untracked files, then six for the text index and
// six for the vector index. Both groups run ready, pending, repair required, suspended, not
// required, unknown, and a swap would go unnoticed by the compiler.
KnowledgeBaseIndexHealth convertKnowledgeBaseIndexHealth(const kbpb::KnowledgeBaseIndexHealth& h) {
  return KnowledgeBaseIndexHealth{h.tracked_file_count(),        h.untracked_file_count(),
                                  h.text_ready_count(),          h.text_pending_count(),
                                  h.text_repair_required_count(), h.text_suspended_count(),
                                  h.text_not_required_count(),   h.text_unknown_count(),
                                  h.vector_ready_count(),        h.vector_pending_count(),
                                  h.vector_repair_required_count(), h.vector_suspended_count(),
                                  h.vector_not_required_count(), h.vector_unknown_count()};
}

// The counts are copied as reported; the remaining orphans, for example, are not computed from
// those detected and deleted.
KnowledgeBaseQualityHealth convertKnowledgeBaseQualityHealth(const kbpb::KnowledgeBaseQualityHealth& h) {
  KnowledgeBaseQualityHealth out;
  out.duplicateFileCount = h.duplicate_file_count();
  out.duplicateGroupCount = h.duplicate_group_count();
  out.emptyContentFileCount = h.empty_content_file_count();
  out.lowConfidenceOcrFileCount = h.low_confidence_ocr_file_count();
  out.orphanedIndexStateCount = h.orphaned_index_state_count();
  out.indexOrphanAuditStatus = convertIndexOrphanAuditStatus(h.index_orphan_audit_status());
  out.expectedIndexDocumentCount = h.expected_index_document_count();
  out.actualIndexDocumentCount = h.actual_index_document_count();
  out.orphanedIndexDocumentDetectedCount = h.orphaned_index_document_detected_count();
  out.orphanedIndexDocumentDeletedCount = h.orphaned_index_document_deleted_count();
  out.orphanedIndexDocumentRemainingCount = h.orphaned_index_document_remaining_count();
  // The presence flag goes along with the value because an unset timestamp reads as zero, which
  // could not be told from a real time at the epoch.
  out.indexOrphanAuditedAt = wire::optionalLocalTime(h.has_index_orphan_audited_at(), h.index_orphan_audited_at());
  out.indexOrphanAuditError = fromStd(h.index_orphan_audit_error());
  return out;
}

// Only the answer for a single knowledge base carries these statistics. The counts by status are
// not added up or compared with the total.
FileListStats convertFileListStats(const kbpb::ListKnowledgeBaseFilesResponse& r) {
  FileListStats stats;
  stats.totalCount = r.total_count();
  stats.pendingCount = r.pending_count();
  stats.processingCount = r.processing_count();
  stats.completedCount = r.completed_count();
  stats.failedCount = r.failed_count();
  stats.repairRequiredCount = r.repair_required_count();
  stats.cancelledCount = r.cancelled_count();
  stats.taskStatusAvailable = r.task_status_available();
  // Without the two health messages the default values stay, so an empty answer converts to
  // default statistics.
  if (r.has_index_health()) stats.indexHealth = convertKnowledgeBaseIndexHealth(r.index_health());
  if (r.has_quality_health()) stats.qualityHealth = convertKnowledgeBaseQualityHealth(r.quality_health());
  return stats;
}

// The list holds one page, while totalCount is the number reported by the server and can be larger
// than the size of chunks.
ChunkListResult convertChunkList(const kbpb::ListFileChunksResponse& r) {
  ChunkListResult out;
  out.chunks.reserve(r.chunks_size());
  for (const auto& c : r.chunks()) {
    // The index comes from the message and not from the position in this loop, so it stays right
    // on later pages, where counting would start again at zero.
    out.chunks.append(ChunkItem{c.chunk_index(), fromStd(c.chunk_text()),
                                convertFileProcessingStatus(c.embedding_status()), c.token_count()});
  }
  out.totalCount = r.total_count();
  out.nextPageToken = pageTokenOf(r.next_page_token());
  return out;
}

// The file is the one part that has to be there: without it the result is nullopt, even if OCR or
// embedding detail was sent.
std::optional<FileProcessingDetailResult> convertFileProcessingDetail(const kbpb::GetFileProcessingDetailResponse& r) {
  if (!r.has_file()) return std::nullopt;
  FileProcessingDetailResult out;
  out.file = convertToKBFile(r.file());
  // The presence checks matter because protobuf returns a default message for an absent field.
  // Without them a file that had no OCR would get a detail full of zeros instead of an empty
  // optional.
  if (r.has_ocr_detail()) out.ocrDetail = convertOCRDetail(r.ocr_detail());
  if (r.has_embedding_detail()) out.embeddingDetail = convertEmbeddingDetail(r.embedding_detail());
  if (r.has_index_diagnostic()) out.indexDiagnostic = convertFileIndexDiagnostic(r.index_diagnostic());
  for (const auto& e : r.kg_entities()) {
    // The closing {} gives the source its default value, which stays when the message has none.
    // The fields before it are matched by position, five strings followed by the chunk index and
    // the confidence.
    KGEntityEvidence entity{fromStd(e.mention_id()),
                            fromStd(e.entity_id()),
                            fromStd(e.surface_text()),
                            fromStd(e.normalized_text()),
                            fromStd(e.entity_type()),
                            e.chunk_index(),
                            e.confidence(),
                            {}};
    if (e.has_source()) entity.source = convertEvidenceSource(e.source());
    // The entity is moved because it is not used again in this pass, which saves copying its
    // strings and those of its source.
    out.kgEntities.append(std::move(entity));
  }
  // Relations follow the same pattern with six strings in front. They carry the names of subject
  // and object and not entity ids, so this code makes no link to the entities above.
  for (const auto& rel : r.kg_relations()) {
    KGRelationEvidence relation{fromStd(rel.relation_id()),
                                fromStd(rel.subject_name()),
                                fromStd(rel.object_name()),
                                fromStd(rel.predicate()),
                                fromStd(rel.predicate_normalized()),
                                fromStd(rel.evidence_text()),
                                rel.chunk_index(),
                                rel.confidence(),
                                {}};
    if (rel.has_source()) relation.source = convertEvidenceSource(rel.source());
    out.kgRelations.append(std::move(relation));
  }
  return out;
}

}  // namespace features::knowledge_base
