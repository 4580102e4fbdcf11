/*
 * Implements the project side of LLMGrpcService: projects, their inbox, the approval reviewer
 * check and the configured permission profiles. Every method calls ensureInitialized first, then
 * fills a request and sends it with a deadline, mostly through rpc::unary. The methods that list,
 * read, create, update or resolve a project return the response as it came, so its content is the
 * caller's to examine. The inbox, profile and reviewer methods pass the response through
 * requireSuccess before they take their result out of it, and deleteProject goes by the presence
 * of a report instead.
 */
#include "features/agent/data/services/runtime/project_gateway.h"

#include "core/paging/pager.h"
#include "core/services/state_error.h"
#include "features/agent/data/services/runtime/llm_grpc_service.h"
#include "features/agent/data/services/runtime/llm_methods.h"
#include "features/agent/data/services/runtime/llm_rpc_support.h"
#include "protocol/common/wire.h"


namespace features::agent {

namespace {

using rpc::logged;
using rpc::raw;
using std::chrono::seconds;

// Also the limit for each page of permission profiles, not for their whole list.
constexpr seconds kInboxDeadline{15};
// A hung node agent must not leave a rename or a purge waiting for ever; a purge that runs out
// of time is retried with the same request id.
constexpr seconds kProjectChangeDeadline{15};
constexpr seconds kProjectReadDeadline{15};
// Four times the limit of the other project changes.
constexpr seconds kProjectPurgeDeadline{60};
constexpr int kInboxPageSize = 20;
constexpr int kPermissionProfilePageSize = 100;
// Counted after the ids are normalized, see markProjectInboxItemsRead.
constexpr qsizetype kMaxInboxReadIds = 100;

using protocol::common::toStd;

}  // namespace

llm_pb::CreateProjectRequest buildCreateProjectRequest(std::optional<llm_pb::AgentMode> agentMode,
                                                       const QString& providerId, const QString& title,
                                                       const QString& workspacePath) {
  llm_pb::CreateProjectRequest request;
  request.set_provider_id(toStd(providerId));
  request.set_title(toStd(title));
  if (agentMode) {
    request.set_agent_mode(llm_pb::AGENT_MODE_AGENT);
  }
  request.set_workspace_path(toStd(workspacePath));
  return request;
}

// Builds a partial update: a field is set only if its optional holds a value. An optional with an
// empty string counts as a value and is sent, so "set to empty" and "not touched" stay distinct on
// the caller's side.
llm_pb::UpdateProjectRequest buildUpdateProjectRequest(const QString& projectId, const ProjectUpdate& update) {
  llm_pb::UpdateProjectRequest request;
  request.set_project_id(toStd(projectId));
  if (update.title) {
    request.set_title(toStd(*update.title));
  }
  if (update.providerId) {
    request.set_provider_id(toStd(*update.providerId));
  }
  if (update.systemPrompt) {
    request.set_system_prompt(toStd(*update.systemPrompt));
  }
  if (update.settings) {
    *request.mutable_settings() = *update.settings;
  }
  if (update.agentMode) {
    request.set_agent_mode(*update.agentMode);
  }
  if (update.agentConfig) {
    *request.mutable_agent_config() = *update.agentConfig;
  }
  if (update.approvalReviewer) {
    *request.mutable_approval_reviewer() = *update.approvalReviewer;
  }
  // A repeated protobuf field can't tell "empty" from "not set", hence the extra flag. No value
  // sends nothing, an empty list sends the clear flag alone, and a list of a and b sends the two
  // ids without the flag. Skills below follow the same pattern.
  if (update.selectedToolIds) {
    if (update.selectedToolIds->isEmpty()) {
      request.set_clear_selected_tool_ids(true);
    }
    for (const auto& id : *update.selectedToolIds) {
      request.add_selected_tool_ids(toStd(id));
    }
  }
  if (update.selectedSkillIds) {
    if (update.selectedSkillIds->isEmpty()) {
      request.set_clear_selected_skill_ids(true);
    }
    for (const auto& id : *update.selectedSkillIds) {
      request.add_selected_skill_ids(toStd(id));
    }
  }
  return request;
}

// Fetches a single page; the caller carries the token on. Archived projects are left out on every
// call, with no parameter to ask for them.
QCoro::Task<llm_pb::ListProjectsResponse> LLMGrpcService::listProjects(int pageSize, QString pageToken) {
  ensureInitialized();
  llm_pb::ListProjectsRequest request;
  request.set_page_size(pageSize);
  request.set_page_token(toStd(pageToken));
  request.set_include_archived(false);
  co_return co_await rpc::unary(*this, methods::kListProjects, std::move(request), logged(kProjectReadDeadline, "listProjects"));
}

QCoro::Task<llm_pb::GetProjectResponse> LLMGrpcService::getProject(QString projectId) {
  ensureInitialized();
  llm_pb::GetProjectRequest request;
  request.set_project_id(toStd(projectId));
  co_return co_await rpc::unary(*this, methods::kGetProject, std::move(request), logged(kProjectReadDeadline, "getProject"));
}

QCoro::Task<llm_pb::CreateProjectResponse> LLMGrpcService::createProject(std::optional<llm_pb::AgentMode> agentMode,
                                                                         QString providerId, QString title,
                                                                         QString workspacePath) {
  ensureInitialized();
  co_return co_await rpc::unary(*this, methods::kCreateProject,
                                buildCreateProjectRequest(agentMode, providerId, title, workspacePath),
                                logged(kProjectChangeDeadline, "createProject"));
}

// Both arguments are taken by value, so they belong to the coroutine and don't depend on the
// caller's objects during the wait.
QCoro::Task<llm_pb::UpdateProjectResponse> LLMGrpcService::updateProject(QString projectId, ProjectUpdate update) {
  ensureInitialized();
  co_return co_await rpc::unary(*this, methods::kUpdateProject, buildUpdateProjectRequest(projectId, update),
                                logged(kProjectChangeDeadline, "updateProject"));
}

QCoro::Task<llm_pb::ProjectPurgeReport> LLMGrpcService::deleteProject(
    QString projectId, QString requestId, llm_pb::ProjectWorkspaceDisposition workspaceDisposition) {
  ensureInitialized();
  llm_pb::DeleteProjectRequest request;
  request.set_request_id(toStd(requestId));
  request.set_project_id(toStd(projectId));
  request.set_workspace_disposition(workspaceDisposition);
  // Set on every call; nothing here asks the user, so the confirmation has to be obtained before
  // this method is called.
  request.set_confirmed(true);
  const auto response =
      co_await rpc::unary(*this, methods::kDeleteProject, std::move(request), logged(kProjectPurgeDeadline, "deleteProject"));
  // The report stands whatever success says: it lists what could not be purged.
  if (!response.has_report()) {
    // The line after the check relies on failWith not returning: reading an absent report would
    // yield an empty one, which looks like a purge with nothing left over.
    rpc::failWith(*this, response);
  }
  co_return response.report();
}

// The three ids are trimmed before they are sent, but not checked for being blank.
QCoro::Task<llm_pb::ResolveVoiceInteractionProjectResponse> LLMGrpcService::resolveVoiceInteractionProject(
    QString expectedSpaceId, QString providerId, QString requestId) {
  ensureInitialized();
  llm_pb::ResolveVoiceInteractionProjectRequest request;
  request.set_request_id(toStd(rpc::trim(requestId)));
  request.set_provider_id(toStd(rpc::trim(providerId)));
  request.set_expected_space_id(toStd(rpc::trim(expectedSpaceId)));
  co_return co_await rpc::unary(*this, methods::kResolveVoiceInteractionProject, std::move(request),
                                logged(kProjectChangeDeadline, "resolveVoiceInteractionProject"));
}

// Calls the stub directly instead of going through rpc::unary, and therefore does the liveness
// check, the logging and the error conversion itself.
QCoro::Task<llm_pb::ApprovalReviewerCompatibilityStatus> LLMGrpcService::validateApprovalReviewer(QString providerId) {
  ensureInitialized();
  llm_pb::ValidateApprovalReviewerRequest request;
  request.set_provider_id(toStd(rpc::trim(providerId)));
  // Has to be taken before the wait, while the service surely exists; afterwards it is the means
  // of finding out whether it still does.
  const auto alive = lifetimeToken();
  const auto stub = this->stub();
  const auto result = co_await stub.unary(methods::kValidateApprovalReviewer, std::move(request),
                                          createCallOptions(seconds(15)));
  // Must stay the first step after the wait: the logger, handleGrpcError and requireSuccess below
  // all use this object, which may have been destroyed meanwhile.
  rpc::requireAlive(alive);
  if (!result.ok()) {
    // The log gets the name of the status code but not the status message.
    logger().e(QStringLiteral("validateApprovalReviewer failed: code=") +
                   QString::fromUtf8(core::connection::statusCodeName(static_cast<int>(result.code())).data()),
               core::log::LogError::named(QStringLiteral("GrpcError")));
    throw handleGrpcError(result.status);
  }
  // An OK status means only that the call went through; the response can still report a failure of
  // its own.
  rpc::requireSuccess(*this, result.response);
  co_return result.response.status();
}

QCoro::Task<ProjectInboxPage> LLMGrpcService::listProjectInbox(QList<llm_pb::ProjectInboxItemKind> kinds,
                                                               QString pageToken, QString projectId, bool unreadOnly) {
  ensureInitialized();
  // An empty list of kinds is accepted and sends no kind filter, whereas a list containing the
  // unspecified kind is refused before anything is sent.
  if (rpc::blank(projectId) || kinds.contains(llm_pb::PROJECT_INBOX_ITEM_KIND_UNSPECIFIED)) {
    rpc::argumentError("invalid project inbox query");
  }
  llm_pb::ListProjectInboxRequest request;
  request.set_project_id(toStd(rpc::trim(projectId)));
  for (const auto kind : kinds) {
    request.add_kinds(kind);
  }
  request.set_unread_only(unreadOnly);
  request.set_page_size(kInboxPageSize);
  request.set_page_token(toStd(pageToken));
  const auto response =
      co_await rpc::unary(*this, methods::kListProjectInbox, std::move(request), raw(kInboxDeadline));
  rpc::requireSuccess(*this, response);
  ProjectInboxPage page;
  page.items = QList<llm_pb::ProjectInboxItem>(response.items().begin(), response.items().end());
  page.nextPageToken = QString::fromStdString(response.next_page_token());
  // The count is the node agent's, not the number of unread items on this page: a page of 20 can
  // come with a count of 37.
  page.unreadCount = response.unread_count();
  co_return page;
}

QCoro::Task<int> LLMGrpcService::markProjectInboxItemsRead(QStringList itemIds, QString projectId) {
  ensureInitialized();
  // Normalizing comes first so that the checks see the ids that are really sent: 120 ids that
  // normalize to 90 pass, and a list that normalizes to nothing is refused.
  const QStringList ids = rpc::normalizedIds(itemIds);
  if (rpc::blank(projectId) || ids.isEmpty() || ids.size() > kMaxInboxReadIds) {
    rpc::argumentError("invalid project inbox read mutation");
  }
  llm_pb::MarkProjectInboxItemsReadRequest request;
  request.set_project_id(toStd(rpc::trim(projectId)));
  for (const auto& id : ids) {
    request.add_item_ids(toStd(id));
  }
  const auto response =
      co_await rpc::unary(*this, methods::kMarkProjectInboxItemsRead, std::move(request), raw(kInboxDeadline));
  rpc::requireSuccess(*this, response);
  // The unread count reported after the change, not the number of items marked.
  co_return response.unread_count();
}

QCoro::Task<QList<llm_pb::AgentConfiguredPermissionProfile>> LLMGrpcService::listConfiguredPermissionProfiles() {
  ensureInitialized();
  QList<llm_pb::AgentConfiguredPermissionProfile> profiles;
  co_await core::paging::walkPages(
      QStringLiteral("listConfiguredPermissionProfiles"),
      [this](QString token) {
        llm_pb::ListConfiguredPermissionProfilesRequest request;
        request.set_page_size(kPermissionProfilePageSize);
        request.set_page_token(toStd(token));
        return rpc::unary(*this, methods::kListConfiguredPermissionProfiles, std::move(request), raw(kInboxDeadline));
      },
      [this](const llm_pb::ListConfiguredPermissionProfilesResponse& page) {
        // Checked before the token is read, so a page that reports failure can't lead to a request
        // for another one.
        rpc::requireSuccess(*this, page);
        return QString::fromStdString(page.next_page_token());
      },
      [&profiles](const llm_pb::ListConfiguredPermissionProfilesResponse& page) {
        // Pages are joined in the order they are handed over, into a list that lives in this
        // coroutine's frame until walkPages is through.
        profiles.append(
            QList<llm_pb::AgentConfiguredPermissionProfile>(page.profiles().begin(), page.profiles().end()));
      });
  co_return profiles;
}

}  // namespace features::agent
