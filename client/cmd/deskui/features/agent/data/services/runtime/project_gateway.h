#pragma once

// Projects, the project inbox, configured permission profiles and the approval reviewer check,
// as the sidebar, the settings dialogs, the voice assistant and the inbox dialog reach them.
// Most project calls answer the response as received: their callers read success and error.

#include "vantrel/facade/llm/inbox.pb.h"
#include "vantrel/facade/llm/permissions.pb.h"
#include "vantrel/facade/llm/projects.pb.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::agent {

namespace llm_pb = ::vantrel::facade::llm;

// The inputs of updateProject that are given; left out ones are not sent. An empty id list
// clears that selection (the only way to clear it).
struct ProjectUpdate final {
  std::optional<llm_pb::AgentConfig> agentConfig;
  std::optional<llm_pb::AgentMode> agentMode;
  std::optional<llm_pb::ApprovalReviewerConfig> approvalReviewer;
  std::optional<QString> providerId;
  std::optional<QStringList> selectedSkillIds;
  std::optional<QStringList> selectedToolIds;
  std::optional<llm_pb::ProjectSettings> settings;
  std::optional<QString> systemPrompt;
  std::optional<QString> title;
};

// The title is sent unchanged; any given agent mode asks for an agent project.
[[nodiscard]] llm_pb::CreateProjectRequest buildCreateProjectRequest(std::optional<llm_pb::AgentMode> agentMode,
                                                                     const QString& providerId, const QString& title,
                                                                     const QString& workspacePath);
[[nodiscard]] llm_pb::UpdateProjectRequest buildUpdateProjectRequest(const QString& projectId,
                                                                     const ProjectUpdate& update);

class ProjectGateway {
 public:
  virtual ~ProjectGateway() = default;
  virtual QCoro::Task<llm_pb::ListProjectsResponse> listProjects(int pageSize, QString pageToken) = 0;
  virtual QCoro::Task<llm_pb::GetProjectResponse> getProject(QString projectId) = 0;
  virtual QCoro::Task<llm_pb::CreateProjectResponse> createProject(std::optional<llm_pb::AgentMode> agentMode,
                                                                   QString providerId, QString title,
                                                                   QString workspacePath) = 0;
  virtual QCoro::Task<llm_pb::UpdateProjectResponse> updateProject(QString projectId, ProjectUpdate update) = 0;
  virtual QCoro::Task<llm_pb::ProjectPurgeReport> deleteProject(
      QString projectId, QString requestId, llm_pb::ProjectWorkspaceDisposition workspaceDisposition) = 0;
  virtual QCoro::Task<llm_pb::ResolveVoiceInteractionProjectResponse> resolveVoiceInteractionProject(
      QString expectedSpaceId, QString providerId, QString requestId) = 0;
};

class ApprovalReviewerCompatibilityGateway {
 public:
  virtual ~ApprovalReviewerCompatibilityGateway() = default;
  virtual QCoro::Task<llm_pb::ApprovalReviewerCompatibilityStatus> validateApprovalReviewer(QString providerId) = 0;
};

struct ProjectInboxPage final {
  QList<llm_pb::ProjectInboxItem> items;
  QString nextPageToken;
  int unreadCount = 0;
};

class ProjectInboxGateway {
 public:
  virtual ~ProjectInboxGateway() = default;
  // An empty kind list asks for every kind.
  virtual QCoro::Task<ProjectInboxPage> listProjectInbox(QList<llm_pb::ProjectInboxItemKind> kinds, QString pageToken,
                                                         QString projectId, bool unreadOnly) = 0;
  // Answers the unread count afterwards.
  virtual QCoro::Task<int> markProjectInboxItemsRead(QStringList itemIds, QString projectId) = 0;
};

class PermissionProfileGateway {
 public:
  virtual ~PermissionProfileGateway() = default;
  virtual QCoro::Task<QList<llm_pb::AgentConfiguredPermissionProfile>> listConfiguredPermissionProfiles() = 0;
};

}  // namespace features::agent
