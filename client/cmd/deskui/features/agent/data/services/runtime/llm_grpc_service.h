#pragma once

// The one client-side gateway of the agent runtime. Every call takes its stub from the
// connector's current channel, so the gateway follows a node agent that came back on another
// port; before the connector has a channel every operation fails with the state error
// "NodeAgentConnector 未初始化，请先调用 initialize()".

#include "core/async/stream.h"
#include "core/log/log.h"
#include "core/services/base_grpc_service.h"
#include "features/agent/data/services/runtime/project_gateway.h"
#include "features/agent/data/services/runtime/thread_gateway.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>

namespace protocol::llm {
class RequestIdTable;
}

namespace features::agent {

class ThreadCollaborationGateway;
class LLMRunService;
class LLMGoalService;

class LLMGrpcService final : public core::services::BaseGrpcService,
                             public ThreadGateway,
                             public ProjectGateway,
                             public ProjectInboxGateway,
                             public PermissionProfileGateway,
                             public ApprovalReviewerCompatibilityGateway {
 public:
  explicit LLMGrpcService(core::connection::NodeAgentConnector& connector);
  ~LLMGrpcService() override;
  LLMGrpcService(const LLMGrpcService&) = delete;
  LLMGrpcService& operator=(const LLMGrpcService&) = delete;

  // The gateway of the running client, on the process-wide connector; created on first use.
  [[nodiscard]] static LLMGrpcService& instance();

  // Does nothing once initialised; without a connector channel throws the state error above.
  void initialize();
  void ensureInitialized();
  [[nodiscard]] bool isInitialized() const { return initialized_; }

  // Threads.
  QCoro::Task<QList<llm_pb::Thread>> listProjectThreads(
      QString projectId,
      llm_pb::ThreadLifecycleFilter lifecycleFilter = llm_pb::THREAD_LIFECYCLE_FILTER_UNSPECIFIED) override;
  QCoro::Task<QList<llm_pb::Thread>> listUserThreads(QString projectId) override;
  QCoro::Task<QList<llm_pb::Thread>> listThreadTree(QString projectId) override;
  QCoro::Task<QList<llm_pb::Thread>> getThreadAncestry(QString threadId) override;
  QCoro::Task<llm_pb::Thread> createUserThread(QString projectId, QString requestId, QString title) override;
  QCoro::Task<llm_pb::Thread> renameThread(QString threadId, std::int64_t expectedVersion, QString title) override;
  QCoro::Task<llm_pb::Thread> setThreadPermissionProfile(QString threadId, std::int64_t expectedVersion,
                                                         llm_pb::AgentPermissionProfileRef permissionProfile) override;
  QCoro::Task<llm_pb::Thread> setThreadToolApprovalPolicy(QString threadId, std::int64_t expectedVersion,
                                                          llm_pb::ThreadToolApprovalPolicy policy) override;
  QCoro::Task<llm_pb::Thread> setThreadMemoryMode(QString threadId, std::int64_t expectedVersion,
                                                  llm_pb::ThreadMemoryMode memoryMode) override;
  QCoro::Task<llm_pb::Thread> mutateThreadLifecycle(ThreadLifecycleMutation mutation) override;
  QCoro::Task<llm_pb::Thread> forkThread(ThreadForkRequest fork) override;
  QCoro::Task<QList<llm_pb::ThreadCheckpoint>> listThreadCheckpoints(QString threadId) override;
  QCoro::Task<llm_pb::ThreadCheckpointRestorePreview> previewThreadCheckpointRestore(QString checkpointId,
                                                                                    QString threadId) override;
  QCoro::Task<llm_pb::RestoreThreadCheckpointResult> restoreThreadCheckpoint(
      ThreadCheckpointRestore restore) override;
  QCoro::Task<llm_pb::ThreadCheckpoint> retryThreadCheckpoint(ThreadCheckpointRetry retry) override;
  QCoro::Task<llm_pb::ThreadCheckpoint> compactThread(std::int64_t expectedThreadVersion, QString threadId,
                                                      QString requestId = {}) override;
  QCoro::Task<llm_pb::ClearThreadMessagesResult> clearThreadMessages(std::int64_t expectedVersion, QString requestId,
                                                                     QString threadId) override;
  QCoro::Task<llm_pb::ThreadPurgeResult> purgeThread(ThreadPurge purge) override;
  QCoro::Task<> rateMessage(QString messageId, int rating, QString threadId) override;
  QCoro::Task<llm_pb::ListThreadMessagesResponse> listMessages(QString threadId,
                                                               std::optional<QString> pageToken = std::nullopt) override;

  // Projects: a deadline on each call; answered as received, except the purge report and the reviewer status.
  QCoro::Task<llm_pb::ListProjectsResponse> listProjects(int pageSize, QString pageToken) override;
  QCoro::Task<llm_pb::GetProjectResponse> getProject(QString projectId) override;
  QCoro::Task<llm_pb::CreateProjectResponse> createProject(std::optional<llm_pb::AgentMode> agentMode,
                                                           QString providerId, QString title,
                                                           QString workspacePath) override;
  QCoro::Task<llm_pb::UpdateProjectResponse> updateProject(QString projectId, ProjectUpdate update) override;
  QCoro::Task<llm_pb::ProjectPurgeReport> deleteProject(
      QString projectId, QString requestId, llm_pb::ProjectWorkspaceDisposition workspaceDisposition) override;
  QCoro::Task<llm_pb::ResolveVoiceInteractionProjectResponse> resolveVoiceInteractionProject(
      QString expectedSpaceId, QString providerId, QString requestId) override;
  QCoro::Task<llm_pb::ApprovalReviewerCompatibilityStatus> validateApprovalReviewer(QString providerId) override;

  // The project inbox, 20 a page.
  QCoro::Task<ProjectInboxPage> listProjectInbox(QList<llm_pb::ProjectInboxItemKind> kinds, QString pageToken,
                                                 QString projectId, bool unreadOnly) override;
  QCoro::Task<int> markProjectInboxItemsRead(QStringList itemIds, QString projectId) override;

  QCoro::Task<QList<llm_pb::AgentConfiguredPermissionProfile>> listConfiguredPermissionProfiles() override;

  // The collaboration gateway bound to this service, created on first access.
  [[nodiscard]] ThreadCollaborationGateway& threadCollaborationGateway();

  // For the operation groups of this gateway: a stub on the current channel, the logger, and
  // the request ids of approval decisions (kept for the whole run of the program).
  [[nodiscard]] core::connection::RpcStub stub() const { return client(); }
  // The connector's returns of the node agent (after an outage, or a new one after a restart).
  [[nodiscard]] core::async::Stream<std::uint64_t> nodeAgentReturns() const;
  // A return waits for a new process to say whose account it holds.
  [[nodiscard]] bool nodeAgentReturnHeld() const;
  [[nodiscard]] const core::log::TaggedLogger& logger() const { return logger_; }
  [[nodiscard]] protocol::llm::RequestIdTable& approvalRequestIds() { return *approvalRequestIds_; }

 private:
  core::log::TaggedLogger logger_;
  bool initialized_ = false;
  std::unique_ptr<protocol::llm::RequestIdTable> approvalRequestIds_;
  std::unique_ptr<ThreadCollaborationGateway> threadCollaborationGateway_;
};

}  // namespace features::agent
