#include "protocol/llm/run_requests.h"

#include <algorithm>

namespace protocol::llm {

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }
std::string raw(const QByteArray& bytes) { return std::string(bytes.constData(), static_cast<size_t>(bytes.size())); }

void wipe(char* data, size_t size) {
  // volatile keeps the compiler from dropping stores to memory that is freed next.
  volatile char* p = data;
  for (size_t i = 0; i < size; ++i) {
    p[i] = 0;
  }
}

}  // namespace

llm_pb::RunInputContext runInputContext(llm_pb::RunInputOrigin origin, llm_pb::RunOutputPolicy outputPolicy,
                                        const std::optional<VoiceBinding>& voice) {
  llm_pb::RunInputContext context;
  context.set_origin(origin);
  context.set_output_policy(outputPolicy);
  if (voice) {
    auto* binding = context.mutable_voice();
    binding->set_media_session_id(utf8(voice->mediaSessionId));
    binding->set_media_session_generation(utf8(voice->mediaSessionGeneration));
    binding->set_input_turn_id(utf8(voice->inputTurnId));
  }
  return context;
}

llm_pb::StartRunRequest startRunRequest(const llm_pb::ChatRequest& chatRequest, const QString& requestId,
                                        const llm_pb::RunInputContext& inputContext) {
  llm_pb::StartRunRequest request;
  *request.mutable_chat_request() = chatRequest;
  request.set_request_id(utf8(requestId));
  *request.mutable_input_context() = inputContext;
  return request;
}

llm_pb::RunSkillSecretInput runSkillSecretInput(const SkillSecretInput& input) {
  llm_pb::RunSkillSecretInput message;
  message.set_skill_id(utf8(input.skillId));
  message.set_dependency_id(utf8(input.dependencyId));
  message.set_consumer_sha256(raw(input.consumerSha256));
  message.set_value(raw(input.value));
  return message;
}

llm_pb::RegenerateRunRequest regenerateRunRequest(const QString& sourceRunId, const QString& requestId,
                                                  const QList<SkillSecretInput>& secrets) {
  llm_pb::RegenerateRunRequest request;
  request.set_source_run_id(utf8(sourceRunId));
  request.set_request_id(utf8(requestId));
  for (const auto& secret : secrets) {
    *request.add_skill_secret_inputs() = runSkillSecretInput(secret);
  }
  return request;
}

llm_pb::GetRunSkillSecretRequirementsRequest runSkillSecretRequirementsRequest(const QString& sourceRunId) {
  llm_pb::GetRunSkillSecretRequirementsRequest request;
  request.set_source_run_id(utf8(sourceRunId));
  return request;
}

llm_pb::GuideRunRequest guideRunRequest(const QString& runId, const QString& requestId, const QString& expectedRunId,
                                        std::int64_t expectedSequence, std::int64_t expectedRunVersion,
                                        const QString& content,
                                        const std::optional<QList<llm_pb::Attachment>>& attachments,
                                        llm_pb::RunGuidanceMode mode) {
  llm_pb::GuideRunRequest request;
  request.set_run_id(utf8(runId));
  request.set_request_id(utf8(requestId));
  request.set_expected_run_id(utf8(expectedRunId));
  request.set_expected_sequence(expectedSequence);
  request.set_expected_run_version(expectedRunVersion);
  request.set_content(utf8(content));
  if (attachments) {
    for (const auto& attachment : *attachments) {
      *request.add_attachments() = attachment;
    }
  }
  request.set_mode(mode);
  return request;
}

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

llm_pb::InterruptRunSubAgentRequest interruptRunSubAgentRequest(const QString& requestId, const QString& runId,
                                                                const QString& subAgentId) {
  llm_pb::InterruptRunSubAgentRequest request;
  request.set_request_id(utf8(requestId));
  request.set_run_id(utf8(runId));
  request.set_sub_agent_id(utf8(subAgentId));
  return request;
}

llm_pb::ResolveRunApprovalRequest resolveRunApprovalRequest(const QString& approvalId, const QString& projectId,
                                                            const QString& runId, llm_pb::RunApprovalDecision decision,
                                                            const QList<llm_pb::RunApprovalAnswer>& answers,
                                                            const QString& requestId) {
  llm_pb::ResolveRunApprovalRequest request;
  request.set_approval_id(utf8(approvalId));
  request.set_project_id(utf8(projectId));
  request.set_run_id(utf8(runId));
  request.set_decision(decision);
  for (const auto& answer : answers) {
    *request.add_answers() = answer;
  }
  request.set_note(std::string());
  request.set_request_id(utf8(requestId));
  return request;
}

llm_pb::RunApprovalAnswer runApprovalAnswer(const QString& questionId) {
  llm_pb::RunApprovalAnswer answer;
  answer.set_question_id(utf8(questionId));
  return answer;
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
  request.set_include_completed(true);
  return request;
}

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

#define CORVANE_RUN_ID_REQUEST(Function, Message) \
  llm_pb::Message Function(const QString& runId) { \
    llm_pb::Message request;                         \
    request.set_run_id(utf8(runId));                 \
    return request;                                  \
  }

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

bool runEventPagingEnds(const llm_pb::ListRunEventsRequest& request, const llm_pb::ListRunEventsResponse& response) {
  const auto count = response.events_size();
  return count == 0 || count < request.page_size() || response.next_after_sequence() <= request.after_sequence();
}

bool hasActivity(const llm_pb::RunCostSummary& summary) { return summary.lines_size() > 0; }

void zeroFill(QByteArray& bytes) {
  if (!bytes.isEmpty()) {
    wipe(bytes.data(), static_cast<size_t>(bytes.size()));
  }
}

void zeroFill(std::string& bytes) {
  if (!bytes.empty()) {
    wipe(bytes.data(), bytes.size());
  }
}

void zeroFillSecretInputs(google::protobuf::RepeatedPtrField<llm_pb::RunSkillSecretInput>& inputs) {
  for (auto& input : inputs) {
    zeroFill(*input.mutable_value());
  }
}

}  // namespace protocol::llm
