/*
 * Builds the protobuf requests for project memories and checks the answers to them.
 * memoryItemGuard turns a listed item into a guard, and confirm, revoke, correct and forget copy
 * that guard into their request, so the request says which reading of the item it rests on. An
 * import goes through parseMemoryImportFile, the preview request, isSafeImportPlan, the import
 * request carrying the preview's digest, and last appliedPlanMatchesPreview. Nothing here keeps
 * state. Builders that refuse their input throw ArgumentError, while the checks answer with false
 * or an empty optional.
 */
#include "protocol/llm/project_memory_rules.h"

#include "core/utils/text_rules.h"
#include "protocol/llm/wire_bytes.h"

namespace protocol::llm {

namespace {

// A template because it needs nothing from the message but these five setters. The expected_
// values come from the guard as it was read, never from the value the caller wants to set.
template <typename Request>
void applyGuard(Request& request, const QString& requestId, const MemoryItemGuard& guard) {
  request.set_request_id(toStd(requestId));
  request.set_project_id(toStd(guard.projectId));
  request.set_item_id(toStd(guard.itemId));
  request.set_expected_trust_level(guard.trustLevel);
  request.set_expected_updated_at(guard.updatedAt);
}

// Shared by the check of the preview and the check of the applied plan, so both hold to the same
// rule.
bool isCandidateFromOutside(const pb::ProjectMemoryImportPlan& plan) {
  return plan.resulting_trust_level() == pb::WORKSPACE_MEMORY_TRUST_LEVEL_CANDIDATE &&
         plan.resulting_origin() == pb::WORKSPACE_MEMORY_ORIGIN_EXTERNAL_RESOURCE;
}

}  // namespace

MemoryItemGuard memoryItemGuard(const QString& projectId, const pb::ProjectMemoryItem& item) {
  return {projectId, fromStd(item.item_id()), item.trust_level(), item.updated_at()};
}

pb::ListProjectMemoriesRequest listProjectMemoriesRequest(const QString& projectId,
                                                          const std::vector<pb::WorkspaceMemoryTrustLevel>& trustLevels,
                                                          const std::vector<pb::WorkspaceMemoryStatus>& statuses,
                                                          int pageSize, bool includeExpired,
                                                          const std::optional<pb::ProjectMemoryCursor>& cursor) {
  // Runs before the message exists: 1 and 200 pass, 0 and 201 throw with the number as detail.
  if (pageSize < 1 || pageSize > 200) {
    throw ArgumentError(QStringLiteral("invalid project memory query"), QStringLiteral("pageSize"),
                        QString::number(pageSize));
  }
  pb::ListProjectMemoriesRequest request;
  request.set_project_id(toStd(projectId));
  // An empty vector adds nothing, so the request then carries no trust level filter; the statuses
  // below work the same way.
  for (auto level : trustLevels) request.add_trust_levels(level);
  request.set_page_size(pageSize);
  for (auto status : statuses) request.add_statuses(status);
  request.set_include_expired(includeExpired);
  // The test matters because merely calling mutable_cursor() would make has_cursor() true, even
  // for a first page that has no cursor.
  if (cursor) *request.mutable_cursor() = *cursor;
  return request;
}

pb::SetProjectMemoryTrustRequest confirmProjectMemoryRequest(const QString& requestId, const MemoryItemGuard& guard) {
  pb::SetProjectMemoryTrustRequest request;
  applyGuard(request, requestId, guard);
  // The wanted level is fixed, and the level that was read travels apart from it: a candidate item
  // gives expected candidate, new level verified.
  request.set_trust_level(pb::WORKSPACE_MEMORY_TRUST_LEVEL_VERIFIED);
  return request;
}

pb::RevokeProjectMemoryRequest revokeProjectMemoryRequest(const QString& requestId, const MemoryItemGuard& guard) {
  pb::RevokeProjectMemoryRequest request;
  applyGuard(request, requestId, guard);
  // The guard holds no status, so the expected one is fixed here: only an item believed to be
  // active is revoked.
  request.set_expected_status(pb::WORKSPACE_MEMORY_STATUS_ACTIVE);
  request.set_reason(pb::WORKSPACE_MEMORY_REVOCATION_REASON_USER_REQUEST);
  return request;
}

pb::CorrectProjectMemoryRequest correctProjectMemoryRequest(const QString& requestId, const MemoryItemGuard& guard,
                                                            const QString& correctedText,
                                                            const QString& currentTargetText) {
  const QString text = core::utils::trimmed(correctedText);
  // Measured after trimming, so "  fixed  " counts 5 and a text of blanks counts 0 and throws. A
  // character outside the basic plane counts 2.
  const qsizetype length = core::utils::utf16Length(text);
  if (length < 1 || length > 4096) {
    throw ArgumentError(QStringLiteral("invalid project memory correction"), QStringLiteral("correctedText"),
                        QString::number(length));
  }
  pb::CorrectProjectMemoryRequest request;
  applyGuard(request, requestId, guard);
  request.set_expected_status(pb::WORKSPACE_MEMORY_STATUS_ACTIVE);
  request.set_corrected_text(toStd(text));
  // The target text goes out as given; trimming and the length limit apply to the corrected text
  // alone.
  request.set_corrected_target_text(toStd(currentTargetText));
  return request;
}

pb::ForgetProjectMemoryRequest forgetProjectMemoryRequest(const QString& requestId, const MemoryItemGuard& guard) {
  pb::ForgetProjectMemoryRequest request;
  applyGuard(request, requestId, guard);
  return request;
}

pb::RebuildProjectMemoryIndexRequest rebuildProjectMemoryIndexRequest(const QString& requestId,
                                                                      const QString& projectId) {
  pb::RebuildProjectMemoryIndexRequest request;
  request.set_request_id(toStd(requestId));
  request.set_project_id(toStd(projectId));
  request.set_confirmed(true);
  return request;
}

pb::PreviewProjectMemoryImportRequest previewProjectMemoryImportRequest(const QString& projectId,
                                                                        const pb::ProjectMemoryImportBundle& bundle) {
  pb::PreviewProjectMemoryImportRequest request;
  request.set_project_id(toStd(projectId));
  *request.mutable_bundle() = bundle;
  return request;
}

pb::ImportProjectMemoriesRequest importProjectMemoriesRequest(const QString& requestId, const QString& projectId,
                                                             const pb::ProjectMemoryImportBundle& bundle,
                                                             const pb::ProjectMemoryImportPlan& preview) {
  pb::ImportProjectMemoriesRequest request;
  request.set_request_id(toStd(requestId));
  request.set_project_id(toStd(projectId));
  *request.mutable_bundle() = bundle;
  // Ties the import to the plan the user saw, so the bundle passed in must be the one that was
  // previewed.
  request.set_expected_plan_sha256(preview.plan_sha256());
  request.set_confirmed(true);
  return request;
}

bool isValidMemoryItem(const pb::ProjectMemoryItem& item) {
  // Compared as a number because a proto3 enum field can hold values its schema doesn't name.
  // Unspecified, which is 0, fails just as 4 does.
  const int trust = item.trust_level();
  if (trust < 1 || trust > 3) return false;
  const int status = item.status();
  if (status != pb::WORKSPACE_MEMORY_STATUS_ACTIVE && status != pb::WORKSPACE_MEMORY_STATUS_REVOKED) return false;
  // The memory views know the origins up to external resources; system items are refused.
  if (item.origin() == pb::WORKSPACE_MEMORY_ORIGIN_SYSTEM) return false;
  if (status == pb::WORKSPACE_MEMORY_STATUS_REVOKED) {
    const int reason = item.revocation_reason();
    // The test for 0 is needed beside IsValid, which accepts 0 because the unspecified reason is a
    // named value.
    if (!pb::WorkspaceMemoryRevocationReason_IsValid(reason) || reason == 0 || item.revoked_at() <= 0) return false;
    // Only a correction has a successor; an item revoked for another reason passes without one.
    if (reason == pb::WORKSPACE_MEMORY_REVOCATION_REASON_CORRECTED && item.superseded_by_item_id().empty()) {
      return false;
    }
  }
  return true;
}

bool isValidMemoryCursor(const pb::ProjectMemoryCursor& cursor) {
  // 32 is the size of a raw SHA-256 digest; the rebuild report below carries 64 characters
  // instead.
  return cursor.updated_at() > 0 && !cursor.item_id().empty() && cursor.query_sha256().size() == 32;
}

bool isValidMemoryPage(const pb::ListProjectMemoriesResponse& page, int pageSize) {
  if (page.memories_size() > pageSize) return false;
  // Either mismatch is refused: more items without a cursor can't be fetched, and a cursor without
  // more items contradicts the answer.
  if (page.has_more() != page.has_next_cursor()) return false;
  if (page.has_next_cursor() && !isValidMemoryCursor(page.next_cursor())) return false;
  for (const auto& item : page.memories()) {
    if (!isValidMemoryItem(item)) return false;
  }
  return true;
}

bool isValidCorrection(const pb::CorrectProjectMemoryResponse& response) {
  return response.has_revoked_memory() && response.has_corrected_memory() &&
         isValidMemoryItem(response.revoked_memory()) && isValidMemoryItem(response.corrected_memory());
}

std::optional<pb::ProjectMemoryImportBundle> parseMemoryImportFile(const QByteArray& bytes) {
  // Empty input needs its own refusal because zero bytes parse as a valid empty message. The upper
  // limit also keeps the cast to int below lossless.
  if (bytes.isEmpty() || bytes.size() > kMaxMemoryImportBytes) return std::nullopt;
  pb::ProjectMemoryImportBundle bundle;
  if (!bundle.ParseFromArray(bytes.constData(), static_cast<int>(bytes.size()))) return std::nullopt;
  return bundle;
}

bool isSafeImportPlan(const pb::ProjectMemoryImportPlan& plan) {
  // Both ends of the lifetime count: 1 and 365 days pass, 0 and 366 fail.
  return plan.requires_explicit_confirmation() && plan.candidate_ttl_days() >= 1 && plan.candidate_ttl_days() <= 365 &&
         isCandidateFromOutside(plan);
}

bool appliedPlanMatchesPreview(const pb::ImportProjectMemoriesResponse& response,
                               const pb::ProjectMemoryImportPlan& preview) {
  if (!response.has_applied_plan()) return false;
  const auto& applied = response.applied_plan();
  // Digest and lifetime are compared with the preview, while trust level and origin are held to
  // the fixed rule again.
  return applied.plan_sha256() == preview.plan_sha256() &&
         applied.candidate_ttl_days() == preview.candidate_ttl_days() && isCandidateFromOutside(applied);
}

bool isValidRebuildReport(const pb::ProjectMemoryIndexRebuildReport& report) {
  // 64 characters is the length of a SHA-256 digest written in hex.
  return report.content_sha256().size() == 64;
}

}  // namespace protocol::llm
