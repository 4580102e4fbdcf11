#pragma once

#include "vantrel/facade/llm/project_memory.pb.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace protocol::llm {

namespace pb = vantrel::facade::llm;

// What the client last read of a memory item; every mutation echoes it.
struct MemoryItemGuard {
  QString projectId;
  QString itemId;
  pb::WorkspaceMemoryTrustLevel trustLevel = pb::WORKSPACE_MEMORY_TRUST_LEVEL_UNSPECIFIED;
  qint64 updatedAt = 0;
};
[[nodiscard]] MemoryItemGuard memoryItemGuard(const QString& projectId, const pb::ProjectMemoryItem& item);

[[nodiscard]] pb::ListProjectMemoriesRequest listProjectMemoriesRequest(
    const QString& projectId, const std::vector<pb::WorkspaceMemoryTrustLevel>& trustLevels,
    const std::vector<pb::WorkspaceMemoryStatus>& statuses, int pageSize, bool includeExpired,
    const std::optional<pb::ProjectMemoryCursor>& cursor);
[[nodiscard]] pb::SetProjectMemoryTrustRequest confirmProjectMemoryRequest(const QString& requestId,
                                                                           const MemoryItemGuard& guard);
[[nodiscard]] pb::RevokeProjectMemoryRequest revokeProjectMemoryRequest(const QString& requestId,
                                                                        const MemoryItemGuard& guard);
// The corrected text is trimmed and must be 1 to 4096 UTF-16 code units long.
[[nodiscard]] pb::CorrectProjectMemoryRequest correctProjectMemoryRequest(const QString& requestId,
                                                                          const MemoryItemGuard& guard,
                                                                          const QString& correctedText,
                                                                          const QString& currentTargetText);
[[nodiscard]] pb::ForgetProjectMemoryRequest forgetProjectMemoryRequest(const QString& requestId,
                                                                        const MemoryItemGuard& guard);
[[nodiscard]] pb::RebuildProjectMemoryIndexRequest rebuildProjectMemoryIndexRequest(const QString& requestId,
                                                                                    const QString& projectId);
[[nodiscard]] pb::PreviewProjectMemoryImportRequest previewProjectMemoryImportRequest(
    const QString& projectId, const pb::ProjectMemoryImportBundle& bundle);
[[nodiscard]] pb::ImportProjectMemoriesRequest importProjectMemoriesRequest(const QString& requestId,
                                                                           const QString& projectId,
                                                                           const pb::ProjectMemoryImportBundle& bundle,
                                                                           const pb::ProjectMemoryImportPlan& preview);

// ---- Checks of what the node agent answers ----

// Trust 1 to 3, status 1 or 2; a revoked item has a reason and a revocation time, and
// one revoked by correction names its successor.
[[nodiscard]] bool isValidMemoryItem(const pb::ProjectMemoryItem& item);
// updated_at above 0, an item id, and a 32-byte query digest.
[[nodiscard]] bool isValidMemoryCursor(const pb::ProjectMemoryCursor& cursor);
// Every item valid, no more than page_size items, and a cursor exactly when has_more.
[[nodiscard]] bool isValidMemoryPage(const pb::ListProjectMemoriesResponse& page, int pageSize);
[[nodiscard]] bool isValidCorrection(const pb::CorrectProjectMemoryResponse& response);

constexpr qsizetype kMaxMemoryImportBytes = 524288;
// A memory import file: 1 to 524288 bytes that parse as one bundle.
[[nodiscard]] std::optional<pb::ProjectMemoryImportBundle> parseMemoryImportFile(const QByteArray& bytes);

// A preview plan is safe only when it asks for confirmation and imports candidates of
// external origin that expire within 1 to 365 days.
[[nodiscard]] bool isSafeImportPlan(const pb::ProjectMemoryImportPlan& plan);
// The applied plan must be the previewed one.
[[nodiscard]] bool appliedPlanMatchesPreview(const pb::ImportProjectMemoriesResponse& response,
                                             const pb::ProjectMemoryImportPlan& preview);
[[nodiscard]] bool isValidRebuildReport(const pb::ProjectMemoryIndexRebuildReport& report);

}  // namespace protocol::llm
