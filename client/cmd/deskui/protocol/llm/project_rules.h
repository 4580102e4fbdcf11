#pragma once

#include "vantrel/facade/llm/projects.pb.h"
#include "vantrel/facade/llm/providers.pb.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace protocol::llm {

namespace pb = vantrel::facade::llm;

// ---- Project requests ----

[[nodiscard]] pb::CreateProjectRequest createProjectRequest(const QString& title, const QString& providerId,
                                                            const QString& workspacePath);
[[nodiscard]] pb::ListProjectsRequest listProjectsRequest(const QString& pageToken);

// What an update changes; every field left empty is not sent. A tool or skill selection
// that is given but empty travels as its clear flag.
struct ProjectChanges {
  std::optional<QString> title;
  std::optional<QString> providerId;
  std::optional<QString> systemPrompt;
  std::optional<pb::ProjectSettings> settings;
  std::optional<pb::AgentMode> agentMode;
  std::optional<pb::AgentConfig> agentConfig;
  std::optional<pb::ApprovalReviewerConfig> approvalReviewer;
  std::optional<QStringList> selectedToolIds;
  std::optional<QStringList> selectedSkillIds;
};
[[nodiscard]] pb::UpdateProjectRequest updateProjectRequest(const QString& projectId, const ProjectChanges& changes);

[[nodiscard]] pb::AgentConfig agentConfig(int maxSteps, bool requireStepApproval, const QString& summaryStyle,
                                          bool codingEnabled);
// Loopback Ollama with the chosen provider, or disabled without a provider.
[[nodiscard]] pb::ApprovalReviewerConfig approvalReviewerConfig(const std::optional<QString>& providerId);

[[nodiscard]] pb::DeleteProjectRequest deleteProjectRequest(const QString& requestId, const QString& projectId,
                                                            pb::ProjectWorkspaceDisposition disposition);
// The report of a deletion answer, whatever success says; none means the failure is the error.
[[nodiscard]] const pb::ProjectPurgeReport* deletionReport(const pb::DeleteProjectResponse& response);

// Trims the three values; the client sends the call only with a non-blank space id.
[[nodiscard]] pb::ResolveVoiceInteractionProjectRequest resolveVoiceInteractionProjectRequest(
    const QString& requestId, const QString& providerId, const QString& expectedSpaceId);
[[nodiscard]] pb::ValidateApprovalReviewerRequest validateApprovalReviewerRequest(const QString& providerId);
[[nodiscard]] pb::GetProjectConceptGraphRequest getProjectConceptGraphRequest(const QString& projectId);

// Providers that can serve as the isolated approval reviewer.
[[nodiscard]] bool isApprovalReviewerCandidate(const pb::ProviderDetail& provider);

// ---- Client records ----

enum class ApprovalReviewerMode { disabled, loopbackOllama };

struct ApprovalReviewerRecord {
  ApprovalReviewerMode mode = ApprovalReviewerMode::disabled;
  QString providerId;
  // A loopback reviewer without a provider counts as disabled.
  [[nodiscard]] bool enabled() const { return mode == ApprovalReviewerMode::loopbackOllama && !providerId.isEmpty(); }
};
[[nodiscard]] ApprovalReviewerRecord approvalReviewerRecord(const pb::Project& project);

struct ConceptNodeRecord {
  QString nodeId, type, label, sourceUri;
};
struct ConceptEdgeRecord {
  QString sourceId, targetId, type, label, evidence, sourceUri;
};
struct ProjectConceptGraphRecord {
  QList<ConceptNodeRecord> nodes;
  QList<ConceptEdgeRecord> edges;
  // Edges without nodes count as activity.
  [[nodiscard]] bool hasActivity() const { return !nodes.isEmpty() || !edges.isEmpty(); }
};
// A successful answer without a graph is an empty graph.
[[nodiscard]] ProjectConceptGraphRecord conceptGraphRecord(const pb::GetProjectConceptGraphResponse& response);

// The head commit as shown: its first 7 characters when it has 8 or more.
[[nodiscard]] QString shortHeadCommit(const QString& headCommit);

enum class WorkspaceFailureKind { accessRefused, repositoryMissing, other };
[[nodiscard]] WorkspaceFailureKind workspaceFailureKind(const pb::WorkspaceInfo& workspace);

// Coding is offered in agent mode with a workspace path, git on, and a ready or dirty repository.
[[nodiscard]] bool codingOptionOffered(const pb::Project& project);

}  // namespace protocol::llm
