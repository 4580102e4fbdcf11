/*
 * Translates between the client's Qt values and the protobuf messages for projects, in both
 * directions. One group of functions fills requests; the other reduces projects, providers and
 * answers to records, enums and yes-or-no decisions. The results of agentConfig and
 * approvalReviewerConfig fit the fields of ProjectChanges, which updateProjectRequest then writes
 * into one message. No function keeps state, and resolveVoiceInteractionProjectRequest is the one
 * that throws on bad input.
 */
#include "protocol/llm/project_rules.h"

#include "core/utils/text_rules.h"
#include "protocol/llm/wire_bytes.h"

namespace protocol::llm {

pb::CreateProjectRequest createProjectRequest(const QString& title, const QString& providerId,
                                              const QString& workspacePath) {
  pb::CreateProjectRequest request;
  request.set_title(toStd(title));
  request.set_provider_id(toStd(providerId));
  request.set_workspace_path(toStd(workspacePath));
  return request;
}

pb::ListProjectsRequest listProjectsRequest(const QString& pageToken) {
  pb::ListProjectsRequest request;
  // The page size is fixed, so callers move through a longer list by page token alone.
  request.set_page_size(50);
  request.set_page_token(toStd(pageToken));
  request.set_include_archived(false);
  return request;
}

pb::UpdateProjectRequest updateProjectRequest(const QString& projectId, const ProjectChanges& changes) {
  pb::UpdateProjectRequest request;
  request.set_project_id(toStd(projectId));
  // These tests ask whether a value was given, not whether it is empty: a prompt of "" is still
  // set on the request, which is how a prompt gets erased.
  if (changes.title) request.set_title(toStd(*changes.title));
  if (changes.providerId) request.set_provider_id(toStd(*changes.providerId));
  if (changes.systemPrompt) request.set_system_prompt(toStd(*changes.systemPrompt));
  if (changes.settings) *request.mutable_settings() = *changes.settings;
  if (changes.agentMode) request.set_agent_mode(*changes.agentMode);
  if (changes.agentConfig) *request.mutable_agent_config() = *changes.agentConfig;
  if (changes.approvalReviewer) *request.mutable_approval_reviewer() = *changes.approvalReviewer;
  if (changes.selectedToolIds) {
    // A repeated field can't tell an empty list from one not given, hence the flag. Without a
    // selection neither is set; an empty one sets the flag and adds no ids; {s1, s2} adds two ids
    // and leaves the flag alone. Skills below follow the same scheme.
    if (changes.selectedToolIds->isEmpty()) request.set_clear_selected_tool_ids(true);
    for (const QString& id : *changes.selectedToolIds) request.add_selected_tool_ids(toStd(id));
  }
  if (changes.selectedSkillIds) {
    if (changes.selectedSkillIds->isEmpty()) request.set_clear_selected_skill_ids(true);
    for (const QString& id : *changes.selectedSkillIds) request.add_selected_skill_ids(toStd(id));
  }
  return request;
}

pb::AgentConfig agentConfig(int maxSteps, bool requireStepApproval, const QString& summaryStyle, bool codingEnabled) {
  pb::AgentConfig config;
  config.set_max_steps(maxSteps);
  config.set_planning_provider_id("");
  config.set_require_step_approval(requireStepApproval);
  config.set_summary_style(toStd(summaryStyle));
  config.set_coding_enabled(codingEnabled);
  return config;
}

pb::ApprovalReviewerConfig approvalReviewerConfig(const std::optional<QString>& providerId) {
  pb::ApprovalReviewerConfig config;
  // No provider and an empty id both end in the disabled mode, where the provider id stays unset.
  if (providerId && !providerId->isEmpty()) {
    config.set_mode(pb::APPROVAL_REVIEWER_MODE_LOOPBACK_OLLAMA);
    config.set_provider_id(toStd(*providerId));
  } else {
    config.set_mode(pb::APPROVAL_REVIEWER_MODE_DISABLED);
  }
  return config;
}

pb::DeleteProjectRequest deleteProjectRequest(const QString& requestId, const QString& projectId,
                                              pb::ProjectWorkspaceDisposition disposition) {
  pb::DeleteProjectRequest request;
  request.set_request_id(toStd(requestId));
  request.set_project_id(toStd(projectId));
  request.set_workspace_disposition(disposition);
  // Set without asking, so the caller must have the user's consent before building this request.
  request.set_confirmed(true);
  return request;
}

const pb::ProjectPurgeReport* deletionReport(const pb::DeleteProjectResponse& response) {
  // The pointer leads into the response and is valid only while that object lives unchanged. The
  // has_report() test is needed because report() on an unset field returns a default instance,
  // which would look like a real report.
  return response.has_report() ? &response.report() : nullptr;
}

pb::ResolveVoiceInteractionProjectRequest resolveVoiceInteractionProjectRequest(const QString& requestId,
                                                                                const QString& providerId,
                                                                                const QString& expectedSpaceId) {
  const QString space = core::utils::trimmed(expectedSpaceId);
  // Tested after trimming, so an id of blanks throws too. The request id and provider id are
  // trimmed but may be empty.
  if (space.isEmpty()) {
    throw ArgumentError(QStringLiteral("invalid voice interaction project request"), QStringLiteral("expectedSpaceId"));
  }
  pb::ResolveVoiceInteractionProjectRequest request;
  request.set_request_id(toStd(core::utils::trimmed(requestId)));
  request.set_provider_id(toStd(core::utils::trimmed(providerId)));
  request.set_expected_space_id(toStd(space));
  return request;
}

pb::ValidateApprovalReviewerRequest validateApprovalReviewerRequest(const QString& providerId) {
  pb::ValidateApprovalReviewerRequest request;
  request.set_provider_id(toStd(core::utils::trimmed(providerId)));
  return request;
}

pb::GetProjectConceptGraphRequest getProjectConceptGraphRequest(const QString& projectId) {
  pb::GetProjectConceptGraphRequest request;
  request.set_project_id(toStd(projectId));
  // Both limits are fixed here, so a caller can't ask for a larger graph.
  request.set_max_nodes(40);
  request.set_max_edges(80);
  return request;
}

bool isApprovalReviewerCandidate(const pb::ProviderDetail& provider) {
  // Every condition must hold. The preset is compared in lower case, so "Ollama" matches, and a
  // provider that has an API key is refused even when all the rest fits.
  return provider.is_active() && provider.has_validation_report() &&
         provider.validation_report().status() == pb::PROVIDER_VALIDATION_STATUS_PASSED &&
         fromStd(provider.preset_id()).toLower() == QLatin1String("ollama") &&
         provider.processing_boundary() == pb::DATA_PROCESSING_BOUNDARY_LOCAL_DEVICE && !provider.has_api_key() &&
         !core::utils::isBlank(fromStd(provider.model_name()));
}

ApprovalReviewerRecord approvalReviewerRecord(const pb::Project& project) {
  if (!project.has_approval_reviewer()) return {};
  const auto& config = project.approval_reviewer();
  // Any mode but loopback, including unspecified or unknown ones, reads as disabled. The provider
  // id is copied in either case, so callers should ask enabled() rather than look at the id.
  return {config.mode() == pb::APPROVAL_REVIEWER_MODE_LOOPBACK_OLLAMA ? ApprovalReviewerMode::loopbackOllama
                                                                      : ApprovalReviewerMode::disabled,
          fromStd(config.provider_id())};
}

ProjectConceptGraphRecord conceptGraphRecord(const pb::GetProjectConceptGraphResponse& response) {
  ProjectConceptGraphRecord record;
  // An unset graph reads as the default empty message, so both loops then run zero times. Edges
  // are copied even if their end nodes aren't in the list.
  for (const auto& node : response.graph().nodes()) {
    record.nodes.append({fromStd(node.node_id()), fromStd(node.type()), fromStd(node.label()),
                         fromStd(node.source_uri())});
  }
  for (const auto& edge : response.graph().edges()) {
    record.edges.append({fromStd(edge.source_id()), fromStd(edge.target_id()), fromStd(edge.type()),
                         fromStd(edge.label()), fromStd(edge.evidence()), fromStd(edge.source_uri())});
  }
  return record;
}

QString shortHeadCommit(const QString& headCommit) {
  // "12345678" becomes "1234567"; a string of 7 or fewer characters, also an empty one, comes back
  // as it is.
  return headCommit.size() >= 8 ? headCommit.left(7) : headCommit;
}

WorkspaceFailureKind workspaceFailureKind(const pb::WorkspaceInfo& workspace) {
  // A workspace without a failure reads as the default code and lands in other, so that result
  // alone doesn't prove that something failed.
  switch (workspace.failure().code()) {
    case vantrel::client::common::ERROR_CODE_FORBIDDEN:
    case vantrel::client::common::ERROR_CODE_PERMISSION_DENIED:
      return WorkspaceFailureKind::accessRefused;
    case vantrel::client::common::ERROR_CODE_NOT_FOUND:
    case vantrel::client::common::ERROR_CODE_RESOURCE_NOT_FOUND:
      return WorkspaceFailureKind::repositoryMissing;
    default:
      return WorkspaceFailureKind::other;
  }
}

bool codingOptionOffered(const pb::Project& project) {
  // Safe to bind before has_workspace() is tested, since an unset workspace reads as a default
  // instance.
  const auto& workspace = project.workspace();
  return project.agent_mode() == pb::AGENT_MODE_AGENT && project.has_workspace() &&
         !core::utils::isBlank(fromStd(workspace.path())) && workspace.git_enabled() &&
         (workspace.git_state() == pb::WORKSPACE_GIT_STATE_READY ||
          workspace.git_state() == pb::WORKSPACE_GIT_STATE_DIRTY);
}

}  // namespace protocol::llm
