#pragma once

// File, chunk, detail and diagnostic messages to the client's model (one direction only). Absent
// sub-messages take the empty values; unknown enumeration numbers their fallbacks.

#include "features/knowledge/bases/domain/kb_file_models.h"
#include "vantrel/facade/knowledge/kb_admin.pb.h"

namespace features::knowledge_base {

namespace kbpb = vantrel::facade::knowledge;

[[nodiscard]] FileProcessingStatus convertFileProcessingStatus(int wire);
[[nodiscard]] OCRQualityState convertOCRQualityState(int wire);
[[nodiscard]] DerivedIndexSyncState convertDerivedIndexSyncState(int wire);
[[nodiscard]] DerivedIndexFailureCode convertDerivedIndexFailureCode(int wire);
[[nodiscard]] IndexOrphanAuditStatus convertIndexOrphanAuditStatus(int wire);

[[nodiscard]] KBFile convertToKBFile(const kbpb::KBFileInfo& info);
[[nodiscard]] FileQualityDiagnostic convertFileQualityDiagnostic(const kbpb::FileQualityDiagnostic& diagnostic);
[[nodiscard]] FileIndexDiagnostic convertFileIndexDiagnostic(const kbpb::FileIndexDiagnostic& diagnostic);
[[nodiscard]] KnowledgeBaseIndexHealth convertKnowledgeBaseIndexHealth(const kbpb::KnowledgeBaseIndexHealth& health);
[[nodiscard]] KnowledgeBaseQualityHealth convertKnowledgeBaseQualityHealth(
    const kbpb::KnowledgeBaseQualityHealth& health);
[[nodiscard]] FileListStats convertFileListStats(const kbpb::ListKnowledgeBaseFilesResponse& response);
[[nodiscard]] ChunkListResult convertChunkList(const kbpb::ListFileChunksResponse& response);
// None when the answer carries no file.
[[nodiscard]] std::optional<FileProcessingDetailResult> convertFileProcessingDetail(
    const kbpb::GetFileProcessingDetailResponse& response);

// An empty token ends paging: none.
[[nodiscard]] std::optional<QString> pageTokenOf(const std::string& token);

}  // namespace features::knowledge_base
