/*
 * Builds the request messages for run calls from Qt values. Each builder fills a new message and
 * returns it by value, so calls share no state and can come in any order. Arguments are passed on
 * without checks, while fixed page sizes and limits come from the header's constants. zeroFill
 * stands apart: it works in place on a buffer that the caller owns.
 */
#include "protocol/llm/run_requests.h"

namespace protocol::llm {

namespace {

// toStdString encodes as UTF-8, which protobuf requires of string fields.
std::string utf8(const QString& text) { return text.toStdString(); }

void wipe(char* data, size_t size) {
  // volatile keeps the compiler from dropping stores to memory that is freed next.
  volatile char* p = data;
  for (size_t i = 0; i < size; ++i) {
    p[i] = 0;
  }
}

}  // namespace

llm_pb::GetRunSkillSecretRequirementsRequest runSkillSecretRequirementsRequest(const QString& sourceRunId) {
  llm_pb::GetRunSkillSecretRequirementsRequest request;
  request.set_source_run_id(utf8(sourceRunId));
  return request;
}

// The request id comes from the caller instead of being made here, so that a repeated attempt can
// carry the same id, such as one kept by RequestIdTable.
llm_pb::GuideRunSubAgentRequest guideRunSubAgentRequest(const QString& requestId, const QString& runId,
                                                        const QString& subAgentId, std::int64_t expectedRunVersion,
                                                        const QString& content) {
  llm_pb::GuideRunSubAgentRequest request;
  request.set_request_id(utf8(requestId));
  request.set_run_id(utf8(runId));
  request.set_sub_agent_id(utf8(subAgentId));
  request.set_expected_run_version(expectedRunVersion);
  request.set_content(utf8(content));
  return request;
}

llm_pb::ListRunGuidanceRequest listRunGuidanceRequest(const QString& runId) {
  llm_pb::ListRunGuidanceRequest request;
  request.set_run_id(utf8(runId));
  return request;
}

// Unlike guidance, an interruption carries no expected run version.
llm_pb::InterruptRunSubAgentRequest interruptRunSubAgentRequest(const QString& requestId, const QString& runId,
                                                                const QString& subAgentId) {
  llm_pb::InterruptRunSubAgentRequest request;
  request.set_request_id(utf8(requestId));
  request.set_run_id(utf8(runId));
  request.set_sub_agent_id(utf8(subAgentId));
  return request;
}

llm_pb::ListPendingRunApprovalsRequest listPendingRunApprovalsRequest(const QString& projectId) {
  llm_pb::ListPendingRunApprovalsRequest request;
  request.set_project_id(utf8(projectId));
  return request;
}

llm_pb::ListRunsRequest listRunsRequest(const QString& threadId, std::int32_t pageSize, const QString& pageToken) {
  llm_pb::ListRunsRequest request;
  request.set_thread_id(utf8(threadId));
  request.set_page_size(pageSize);
  request.set_page_token(utf8(pageToken));
  // Fixed, so callers get completed runs as well and must filter the answer if they want only
  // active ones.
  request.set_include_completed(true);
  return request;
}

// Pass the last sequence already handled, not the next one wanted.
// RunEventSequence::lastSequence() has that value after a gap.
llm_pb::ListRunEventsRequest listRunEventsRequest(const QString& runId, std::int64_t afterSequence) {
  llm_pb::ListRunEventsRequest request;
  request.set_run_id(utf8(runId));
  request.set_after_sequence(afterSequence);
  request.set_page_size(kListRunEventsPageSize);
  return request;
}

llm_pb::WatchRunRequest watchRunRequest(const QString& runId, std::int64_t afterSequence) {
  llm_pb::WatchRunRequest request;
  request.set_run_id(utf8(runId));
  request.set_after_sequence(afterSequence);
  return request;
}

// Defines a builder for messages in which run_id is the one field to set. The function name must
// match a declaration in the header, or callers of the declared one fail to link.
#define CORVANE_RUN_ID_REQUEST(Function, Message) \
  llm_pb::Message Function(const QString& runId) { \
    llm_pb::Message request;                         \
    request.set_run_id(utf8(runId));                 \
    return request;                                  \
  }

// An expansion is a whole function definition, so no semicolon follows it.
CORVANE_RUN_ID_REQUEST(getRunRequest, GetRunRequest)
CORVANE_RUN_ID_REQUEST(getRunSnapshotRequest, GetRunSnapshotRequest)
CORVANE_RUN_ID_REQUEST(getRunWorkspaceRequest, GetRunWorkspaceRequest)
CORVANE_RUN_ID_REQUEST(cancelRunRequest, CancelRunRequest)
CORVANE_RUN_ID_REQUEST(getRunCostSummaryRequest, GetRunCostSummaryRequest)
CORVANE_RUN_ID_REQUEST(getRunPlanGraphRequest, GetRunPlanGraphRequest)

#undef CORVANE_RUN_ID_REQUEST

llm_pb::GetRunRuntimeMetricsSummaryRequest runtimeMetricsSummaryRequest(const QString& threadId) {
  llm_pb::GetRunRuntimeMetricsSummaryRequest request;
  request.set_thread_id(utf8(threadId));
  // Fixed at 50; the caller chooses the thread but not how many runs are summarised.
  request.set_max_runs(kRuntimeMetricsMaxRuns);
  return request;
}

llm_pb::ResolveRunArtifactAccessRequest resolveRunArtifactAccessRequest(const QString& artifactId,
                                                                        llm_pb::RunArtifactAccessTarget target) {
  llm_pb::ResolveRunArtifactAccessRequest request;
  request.set_artifact_id(utf8(artifactId));
  request.set_target(target);
  return request;
}

llm_pb::ListRunPlanRevisionsRequest listRunPlanRevisionsRequest(const QString& runId, const QString& pageToken) {
  llm_pb::ListRunPlanRevisionsRequest request;
  request.set_run_id(utf8(runId));
  request.set_page_size(kPlanRevisionsPageSize);
  request.set_page_token(utf8(pageToken));
  return request;
}

// Writes through data() without resizing, so the zeros land on the very memory that held the
// content. A six-character text ends up as six zero bytes, and an empty string is left alone.
void zeroFill(std::string& bytes) {
  if (!bytes.empty()) {
    wipe(bytes.data(), bytes.size());
  }
}

}  // namespace protocol::llm
