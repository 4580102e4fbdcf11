// Project memory and the concept graph: every item is checked before the client believes it, and
// every mutation names the trust, update time (and status) that the client last saw.

#include "core/paging/pager.h"
#include "core/services/state_error.h"
#include "core/utils/text_rules.h"
#include "features/agent/data/services/runtime/llm_grpc_service.h"
#include "features/agent/data/services/runtime/llm_memory_mappers.h"
#include "features/agent/data/services/runtime/llm_methods.h"
#include "features/agent/data/services/runtime/llm_rpc_support.h"
#include "features/agent/data/services/runtime/llm_run_service.h"
#include "protocol/common/wire.h"

namespace features::agent {

namespace {

using rpc::logged;
using rpc::raw;
using std::chrono::seconds;

// Applies to the calls below except import and index rebuild, which get the longer one.
constexpr seconds kMemoryDeadline{15};
constexpr seconds kMemoryImportDeadline{30};
// Bounds the walk over a project's memories: at the largest page size of 200 this allows for
// 20,000 items.
constexpr int kMaxMemoryPages = 100;
// 512 KiB, measured on the serialized bundle before it is parsed.
constexpr int kMaxImportBytes = 524288;
// Counted in UTF-16 units after trimming, so a character outside the basic plane takes two.
constexpr qsizetype kMaxCorrectionLength = 4096;

using protocol::common::toStd;

[[noreturn]] void stateError(const char* message) { throw core::services::StateError(QString::fromUtf8(message)); }

// The fields every mutation of one item carries.
template <class Request>
void nameItem(Request& request, const ProjectMemory& memory, const QString& projectId) {
  // A fresh id for each call, so calling a mutation again sends a new request, not a repeat of the
  // old one.
  request.set_request_id(toStd(protocol::llm::newRequestId()));
  request.set_project_id(toStd(projectId));
  request.set_item_id(toStd(memory.itemId));
  // These two values come from the caller's copy of the memory, so that copy must be the one last
  // received: a stale copy names a stale state.
  request.set_expected_trust_level(wireTrust(memory.trust));
  request.set_expected_updated_at(memory.updatedAt);
}

llm_pb::ProjectMemoryImportBundle parseBundle(const QByteArray& bytes) {
  llm_pb::ProjectMemoryImportBundle bundle;
  // Parsing fails on malformed bytes, not on fields it does not know. The size is narrowed to int;
  // the preview limits it to 524288 before it gets here. Preview and import both parse through
  // this function, so they read the same bytes in the same way.
  if (!bundle.ParseFromArray(bytes.constData(), static_cast<int>(bytes.size()))) {
    throw protocol::llm::ArgumentError(QStringLiteral("Invalid project memory protobuf bundle"));
  }
  return bundle;
}

bool resultsAreCandidates(const llm_pb::ProjectMemoryImportPlan& plan) {
  // Imported entries may enter only as candidates from an external resource. This is checked on
  // the previewed plan and again on the applied one.
  return plan.resulting_trust_level() == llm_pb::WORKSPACE_MEMORY_TRUST_LEVEL_CANDIDATE &&
         plan.resulting_origin() == llm_pb::WORKSPACE_MEMORY_ORIGIN_EXTERNAL_RESOURCE;
}

// The cursor as it goes back: a page whose cursor was sent before is the same page again.
QByteArray memoryCursorKey(const ProjectMemoryCursor& cursor) {
  // The zero bytes keep the parts apart: time 1 with id "23" and time 12 with id "3" would
  // otherwise both start with 123. The hash comes last because it is raw bytes and may itself
  // contain zeros.
  return QByteArray::number(static_cast<qlonglong>(cursor.updatedAt)) + '\0' + cursor.itemId.toUtf8() + '\0' +
         cursor.querySha256;
}

using MemoryCursors = core::paging::BasicPageCursor<ProjectMemoryCursor, core::paging::KeyedRule<&memoryCursorKey>>;

}  // namespace

QCoro::Task<ProjectMemoryPage> LLMRunService::listProjectMemoriesPage(QString projectId,
                                                                      std::optional<ProjectMemoryCursor> cursor,
                                                                      bool includeExpired, int pageSize,
                                                                      QList<ProjectMemoryStatus> statuses,
                                                                      QList<ProjectMemoryTrust> trustLevels) {
  gateway_.ensureInitialized();
  // Checked here so that a size such as 0 or 201 fails with the argument's name before a request
  // is built.
  if (pageSize < 1 || pageSize > 200) {
    throw protocol::llm::ArgumentError(QStringLiteral("Invalid value: Not in inclusive range 1..200: %1").arg(pageSize),
                                       QStringLiteral("pageSize"), QString::number(pageSize));
  }
  llm_pb::ListProjectMemoriesRequest request;
  request.set_project_id(toStd(projectId));
  // An empty list adds nothing to the request, so no filter is sent for it.
  for (const auto trust : trustLevels) {
    request.add_trust_levels(wireTrust(trust));
  }
  for (const auto status : statuses) {
    request.add_statuses(wireStatus(status));
  }
  request.set_page_size(pageSize);
  request.set_include_expired(includeExpired);
  // The three cursor parts go back together as the server gave them. The hash is passed with its
  // size, since it is raw bytes and may contain zeros.
  if (cursor) {
    auto* wire = request.mutable_cursor();
    wire->set_updated_at(cursor->updatedAt);
    wire->set_item_id(toStd(cursor->itemId));
    wire->set_query_sha256(cursor->querySha256.constData(), static_cast<std::size_t>(cursor->querySha256.size()));
  }
  // The request is moved into the call and must not be read after this line.
  const auto response =
      co_await rpc::unary(lifetime_.token(), gateway_, methods::kListProjectMemories, std::move(request), raw(kMemoryDeadline));
  rpc::requireSuccess(gateway_, response);
  ProjectMemoryPage page;
  page.hasMore = response.has_more();
  if (response.has_next_cursor()) {
    const auto& next = response.next_cursor();
    page.nextCursor = ProjectMemoryCursor{next.updated_at(), QString::fromStdString(next.item_id()),
                                          QByteArray::fromStdString(next.query_sha256())};
  }
  // The page must agree with itself before it is used: no more items than asked for, and a valid
  // cursor exactly when more pages are announced. With a page size of 50, a reply with 51 items
  // throws, and so does has_more without a cursor or a cursor without has_more.
  if (response.memories_size() > pageSize || page.hasMore != page.nextCursor.has_value() ||
      (page.nextCursor && !page.nextCursor->isValid())) {
    stateError("Invalid project memory pagination projection");
  }
  for (const auto& item : response.memories()) {
    // One item that fails its checks throws away the whole page.
    page.memories.append(mapProjectMemory(item));
  }
  co_return page;
}

// Gathers the pages into one list, which is returned only when the walk has finished; a failure on
// a later page therefore yields no partial result.
QCoro::Task<QList<ProjectMemory>> LLMRunService::listProjectMemories(QString projectId, ProjectMemoryQuery query) {
  QList<ProjectMemory> all;
  try {
    // The lambdas hold references to the project id, the query and the list. These are by-value
    // parameters and a local of this coroutine, so they stay alive in its frame while the walk is
    // suspended.
    co_await core::paging::walkPages(
        MemoryCursors(QStringLiteral("listProjectMemories"), kMaxMemoryPages),
        [this, &projectId, &query](std::optional<ProjectMemoryCursor> cursor) {
          // Each page repeats the same filters and page size, and just the cursor changes.
          return listProjectMemoriesPage(projectId, std::move(cursor), query.includeExpired, query.pageSize,
                                         query.statuses, query.trustLevels);
        },
        [](const ProjectMemoryPage& page) { return page.hasMore ? page.nextCursor : std::nullopt; },
        [&all](const ProjectMemoryPage& page) { all.append(page.memories); });
  } catch (const core::paging::PagingFailure& failure) {
    // Only running over the page limit gets a message of its own. Other paging failures, such as a
    // cursor that comes round again, go on to the caller unchanged.
    if (failure.cause() == core::paging::PagingFailureCause::tooManyPages) {
      stateError("Project memory pagination exceeded safety limit");
    }
    throw;
  }
  co_return all;
}

// Takes memories of any status, unlike revoke and correct, and sends no expected status.
QCoro::Task<> LLMRunService::forgetProjectMemory(ProjectMemory memory, QString projectId) {
  gateway_.ensureInitialized();
  llm_pb::ForgetProjectMemoryRequest request;
  nameItem(request, memory, projectId);
  const auto response =
      co_await rpc::unary(lifetime_.token(), gateway_, methods::kForgetProjectMemory, std::move(request), raw(kMemoryDeadline));
  rpc::requireSuccess(gateway_, response);
}

QCoro::Task<ProjectMemory> LLMRunService::setProjectMemoryTrust(ProjectMemory memory, QString projectId) {
  gateway_.ensureInitialized();
  llm_pb::SetProjectMemoryTrustRequest request;
  nameItem(request, memory, projectId);
  // The new level is fixed: this method can only raise a memory to verified. The trust in the
  // passed memory is used as the expected old value, not as the wish.
  request.set_trust_level(llm_pb::WORKSPACE_MEMORY_TRUST_LEVEL_VERIFIED);
  const auto response =
      co_await rpc::unary(lifetime_.token(), gateway_, methods::kSetProjectMemoryTrust, std::move(request), raw(kMemoryDeadline));
  // A success without a memory takes the failure path too, because the caller is promised the
  // updated item.
  if (!response.success() || !response.has_memory()) {
    rpc::failWith(gateway_, response);
  }
  co_return mapProjectMemory(response.memory());
}

QCoro::Task<ProjectMemory> LLMRunService::revokeProjectMemory(ProjectMemory memory, QString projectId) {
  gateway_.ensureInitialized();
  // Refused locally, before a request is made, since the request below states that the memory is
  // active.
  if (memory.status != ProjectMemoryStatus::active) {
    stateError("Only active memory can be revoked");
  }
  llm_pb::RevokeProjectMemoryRequest request;
  nameItem(request, memory, projectId);
  request.set_expected_status(llm_pb::WORKSPACE_MEMORY_STATUS_ACTIVE);
  // The reason is fixed as well; the corrected reason belongs to replacements made through a
  // correction.
  request.set_reason(llm_pb::WORKSPACE_MEMORY_REVOCATION_REASON_USER_REQUEST);
  const auto response =
      co_await rpc::unary(lifetime_.token(), gateway_, methods::kRevokeProjectMemory, std::move(request), raw(kMemoryDeadline));
  if (!response.success() || !response.has_memory()) {
    rpc::failWith(gateway_, response);
  }
  // The mapping checks the reply again: a revoked item without a known reason or a positive
  // revocation time throws here, although the server has already answered with success.
  co_return mapProjectMemory(response.memory());
}

QCoro::Task<ProjectMemoryCorrectionResult> LLMRunService::correctProjectMemory(QString correctedText,
                                                                               ProjectMemory memory,
                                                                               QString projectId) {
  gateway_.ensureInitialized();
  // Trimmed before the checks, so text made of spaces counts as empty and outer spaces do not use
  // up the limit.
  const QString text = rpc::trim(correctedText);
  if (memory.status != ProjectMemoryStatus::active || text.isEmpty() ||
      core::utils::utf16Length(text) > kMaxCorrectionLength) {
    rpc::argumentError("Active memory and corrected text are required");
  }
  llm_pb::CorrectProjectMemoryRequest request;
  nameItem(request, memory, projectId);
  request.set_expected_status(llm_pb::WORKSPACE_MEMORY_STATUS_ACTIVE);
  request.set_corrected_text(toStd(text));
  // The target text is sent back unchanged: a correction replaces the memory's text, not what it
  // refers to.
  request.set_corrected_target_text(toStd(memory.targetText));
  const auto response =
      co_await rpc::unary(lifetime_.token(), gateway_, methods::kCorrectProjectMemory, std::move(request), raw(kMemoryDeadline));
  // A correction yields two items, the old one and its replacement, and both must be present. They
  // are then mapped for the sake of the checks, so a corrected item that names no replacement
  // throws.
  if (!response.success() || !response.has_revoked_memory() || !response.has_corrected_memory()) {
    rpc::failWith(gateway_, response);
  }
  (void)mapProjectMemory(response.revoked_memory());
  (void)mapProjectMemory(response.corrected_memory());
  co_return ProjectMemoryCorrectionResult{};
}

// First half of an import: it sends the bundle for a plan and hands back that plan together with
// the bytes. The import method takes this preview as its input.
QCoro::Task<ProjectMemoryImportPreview> LLMRunService::previewProjectMemoryImport(QByteArray bytes,
                                                                                  QString projectId) {
  gateway_.ensureInitialized();
  // Checked before parsing, so an empty or oversized file costs no work. Exactly 524288 bytes is
  // still accepted.
  if (bytes.isEmpty() || bytes.size() > kMaxImportBytes) {
    rpc::argumentError("Invalid project memory import file size");
  }
  llm_pb::PreviewProjectMemoryImportRequest request;
  request.set_project_id(toStd(projectId));
  *request.mutable_bundle() = parseBundle(bytes);
  // A copy, because the request is moved into the call while the entries are needed afterwards to
  // check their kinds.
  const llm_pb::ProjectMemoryImportBundle bundle = request.bundle();
  const auto response =
      co_await rpc::unary(lifetime_.token(), gateway_, methods::kPreviewProjectMemoryImport, std::move(request), raw(kMemoryDeadline));
  if (!response.success() || !response.has_plan()) {
    rpc::failWith(gateway_, response);
  }
  const auto& plan = response.plan();
  // The plan must ask for confirmation, keep candidates for 1 to 365 days and bring entries in as
  // external candidates. A lifetime of 0 or 366 days throws, and no preview is returned.
  if (!plan.requires_explicit_confirmation() || plan.candidate_ttl_days() < 1 || plan.candidate_ttl_days() > 365 ||
      !resultsAreCandidates(plan)) {
    stateError("Unsafe project memory import projection");
  }
  // Looks at the client's own bundle, not at the reply. One entry with kind 0 or 6 refuses the
  // whole import.
  for (const auto& memory : bundle.memories()) {
    if (!importKindOf(memory.kind())) {
      stateError("External project memory kind is unspecified");
    }
  }
  ProjectMemoryImportPreview preview;
  // This constructor copies the data, so the preview owns its bytes whatever becomes of the
  // caller's buffer.
  preview.bundleBytes = QByteArray(bytes.constData(), bytes.size());
  // The plan hash and the lifetime are more than display values: the import compares both with the
  // plan that was applied.
  preview.plan = ProjectMemoryImportPlan{QString::fromStdString(plan.plan_sha256()),
                                         QString::fromStdString(plan.bundle_sha256()),
                                         plan.entry_count(),
                                         plan.new_entry_count(),
                                         plan.duplicate_entry_count(),
                                         static_cast<int>(plan.candidate_ttl_days())};
  co_return preview;
}

// Second half of an import. It parses the previewed bytes again and does not ask for a new plan.
QCoro::Task<QList<ProjectMemory>> LLMRunService::importProjectMemories(ProjectMemoryImportPreview preview,
                                                                       QString projectId) {
  gateway_.ensureInitialized();
  llm_pb::ImportProjectMemoriesRequest request;
  request.set_request_id(toStd(protocol::llm::newRequestId()));
  request.set_project_id(toStd(projectId));
  *request.mutable_bundle() = parseBundle(preview.bundleBytes);
  // Ties the request to the plan from the preview, so that a different plan can be told apart.
  request.set_expected_plan_sha256(toStd(preview.plan.planSha256));
  // Set on each call without a question to the user, so the confirmation has to happen between
  // preview and import.
  request.set_confirmed(true);
  const auto response =
      co_await rpc::unary(lifetime_.token(), gateway_, methods::kImportProjectMemories, std::move(request), raw(kMemoryImportDeadline));
  if (!response.success() || !response.has_applied_plan()) {
    rpc::failWith(gateway_, response);
  }
  const auto& applied = response.applied_plan();
  // Compares what was applied with what was previewed: a preview with 30 days and an applied plan
  // with 60 throws. This runs after the server has reported success, so the exception does not
  // mean that nothing was imported.
  if (QString::fromStdString(applied.plan_sha256()) != preview.plan.planSha256 ||
      static_cast<int>(applied.candidate_ttl_days()) != preview.plan.candidateTtlDays || !resultsAreCandidates(applied)) {
    stateError("Project memory import plan drifted");
  }
  QList<ProjectMemory> imported;
  for (const auto& item : response.imported_memories()) {
    // An item that fails its checks hides the whole list from the caller, again after the import
    // was reported as applied.
    imported.append(mapProjectMemory(item));
  }
  co_return imported;
}

QCoro::Task<ProjectMemoryIndexRebuildReport> LLMRunService::rebuildProjectMemoryIndex(QString projectId) {
  gateway_.ensureInitialized();
  llm_pb::RebuildProjectMemoryIndexRequest request;
  request.set_request_id(toStd(protocol::llm::newRequestId()));
  request.set_project_id(toStd(projectId));
  // As with the import, the method itself asks nothing; a caller that wants a confirmation must
  // get it first.
  request.set_confirmed(true);
  const auto response = co_await rpc::unary(lifetime_.token(), gateway_, methods::kRebuildProjectMemoryIndex, std::move(request),
                                            raw(kMemoryImportDeadline));
  if (!response.success() || !response.has_report()) {
    rpc::failWith(gateway_, response);
  }
  // A SHA-256 hash has 32 bytes, hence 64 hex digits. Just the length is checked, and the hash
  // itself is not passed on.
  if (response.report().content_sha256().size() != 64) {
    stateError("Invalid project memory rebuild report");
  }
  co_return ProjectMemoryIndexRebuildReport{response.report().scanned_items(),
                                            response.report().repaired_normalized_items()};
}

QCoro::Task<ProjectConceptGraph> LLMRunService::getProjectConceptGraph(QString projectId) {
  gateway_.ensureInitialized();
  llm_pb::GetProjectConceptGraphRequest request;
  request.set_project_id(toStd(projectId));
  // Limits the graph to 40 nodes and 80 edges by asking the server; the reply is not cut or
  // counted here.
  request.set_max_nodes(40);
  request.set_max_edges(80);
  // The one call here that uses the logged options, under the method's name; the others use raw
  // ones.
  const auto response = co_await rpc::unary(lifetime_.token(), gateway_, methods::kGetProjectConceptGraph, std::move(request),
                                            logged(kMemoryDeadline, "getProjectConceptGraph"));
  rpc::requireSuccess(gateway_, response);
  // A reply without a graph reads as protobuf's default message and so gives an empty graph, not
  // an error.
  co_return mapConceptGraph(response.graph());
}

}  // namespace features::agent
