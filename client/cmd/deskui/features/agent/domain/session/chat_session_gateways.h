#pragma once

// What the chat session state needs of the node agent, in the client's own types. The data layer
// implements these over the agent runtime gateway; tests give fakes through
// chatSessionGatewaysProvider. Failures are raised as the gateway raises them (public failures);
// describeFailure turns any of them into what the user may see.

#include "core/async/stream.h"
#include "core/connection/stream_key.h"
#include "core/state/state.h"
#include "features/agent/domain/gateways/execution_route_gateway.h"
#include "features/agent/domain/gateways/goal_gateway.h"
#include "features/agent/domain/models/chat_message.h"
#include "features/agent/domain/models/chat_project.h"
#include "features/agent/domain/models/goal_runtime.h"
#include "features/agent/domain/models/project_memory.h"
#include "features/agent/domain/models/reasoning_config.h"
#include "features/agent/domain/models/run_approval.h"
#include "features/agent/domain/models/run_info.h"
#include "features/agent/domain/models/run_plan.h"
#include "features/agent/domain/models/run_stream.h"
#include "features/agent/domain/models/run_workspace.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>

namespace features::agent {

enum class ThreadLifecycle { unspecified, active, archived, deleted };

// What the thread is doing, as the node agent reports it.
enum class ThreadRunStatus { unspecified, idle, active, waitingUser, completed, failed, cancelled };

// The node agent's action numbers; unspecified is never sent.
enum class ThreadLifecycleAction : int { unspecified = 0, archive = 1, unarchive = 2, pin = 3, unpin = 4, deleteThread = 5, restore = 6 };

// One thread as the chat reads it; encoded is the thread's deterministic wire form, compared to
// tell an identical repeat from a conflicting one.
struct ChatThread final {
  QString threadId;
  QString projectId;
  QString parentThreadId;
  bool isUserThread = false;
  QString title;
  qint64 version = 0;
  int messageCount = 0;
  qint64 totalTokens = 0;
  std::optional<QDateTime> lastMessageAt;
  std::optional<QDateTime> updatedAt;
  ThreadLifecycle lifecycle = ThreadLifecycle::unspecified;
  bool isPinned = false;
  std::optional<QDateTime> pinnedAt;
  ThreadRunStatus status = ThreadRunStatus::unspecified;
  int unreadCollaborationCount = 0;
  QByteArray encoded;

  bool operator==(const ChatThread&) const = default;
};

// An uploaded chat file: the name the timeline shows and the wire form passed on unchanged.
struct ChatAttachment final {
  QString name;
  QByteArray encoded;

  bool operator==(const ChatAttachment&) const = default;
};

struct ChatRunStart final {
  std::optional<QList<ChatAttachment>> attachments;
  RunCollaborationMode collaborationMode = RunCollaborationMode::execute;
  std::optional<GoalRuntime> selectedGoal;
  RunInputBinding inputBinding;
  RunReasoningEffort reasoningEffort = RunReasoningEffort::automatic;
  QString clientRequestId;
  QStringList selectedSkillIds;
  QStringList selectedToolIds;
  QList<RunSkillSecretInput> skillSecretInputs;
  QString threadId;
  QString userMessage;
  bool webSearchEnabled = false;
};

// One stored message of a page; mapped is none when the timeline hides it.
struct StoredChatMessage final {
  QString id;
  QByteArray encoded;
  std::optional<ChatMessage> mapped;
};

struct StoredMessagePage final {
  QList<StoredChatMessage> messages;
  QString nextPageToken;
};

// One project of a list page, mapped without a thread, with its wire form.
struct ProjectSnapshot final {
  ChatProject project;
  QByteArray encoded;
};

struct ProjectPage final {
  bool success = true;
  // Of an unsuccessful page: the public failure of its error, none when it carries none.
  std::exception_ptr failure;
  QList<ProjectSnapshot> projects;
  QString nextPageToken;
};

enum class ProjectWorkspaceDisposition { keep, deleteManaged };
enum class ProjectPurgeStatus { unspecified, prepared, running, completed, blocked, partial, failed };

// Resource kinds, outcomes and blocker kinds keep the node agent's numbers: the screens name
// them by number.
struct ProjectPurgeResource final {
  int kind = 0;
  int outcome = 0;
  quint64 deletedItems = 0;

  bool operator==(const ProjectPurgeResource&) const = default;
};

struct ProjectPurgeBlocker final {
  int kind = 0;
  quint32 count = 0;

  bool operator==(const ProjectPurgeBlocker&) const = default;
};

struct ProjectPurgeReport final {
  ProjectPurgeStatus status = ProjectPurgeStatus::unspecified;
  QString projectId;
  QList<ProjectPurgeResource> resources;
  QList<ProjectPurgeBlocker> blockers;
  bool retryRequired = false;

  bool operator==(const ProjectPurgeReport&) const = default;
};

class ChatRunGateway {
 public:
  virtual ~ChatRunGateway() = default;
  // The secret inputs are wiped on every path.
  virtual QCoro::Task<RunStreamSession> startRunStream(ChatRunStart start) = 0;
  // At once: the snapshot is replayed first (opening with a reset event), then live events.
  virtual RunStreamSession resumeRunStream(QString runId) = 0;
  virtual QCoro::Task<RunStreamSession> regenerateRunStream(QString requestId, QList<RunSkillSecretInput> secrets,
                                                            QString sourceRunId) = 0;
  virtual QCoro::Task<> cancelRun(QString runId) = 0;
  virtual QCoro::Task<RunInfo> getRunInfo(QString runId) = 0;
  virtual QCoro::Task<QList<RunInfo>> listRuns(int pageSize, QString threadId) = 0;
  virtual QCoro::Task<QList<SkillSecretInputRequirement>> getRunSkillSecretRequirements(QString sourceRunId) = 0;

  // The run workspace views.
  virtual QCoro::Task<RunWorkspace> getRunWorkspace(QString runId) = 0;
  virtual QCoro::Task<RunPlan> getRunPlan(QString runId) = 0;
  virtual QCoro::Task<RunCostSummary> getRunCostSummary(QString runId) = 0;
  virtual QCoro::Task<QList<RunPlanRevisionSummary>> listRunPlanRevisions(QString runId) = 0;
  virtual QCoro::Task<RunRuntimeMetricsSummary> getRunRuntimeMetricsSummary(QString threadId) = 0;
  virtual QCoro::Task<QList<RunApproval>> listPendingRunApprovals(QString projectId) = 0;
  virtual QCoro::Task<ProjectConceptGraph> getProjectConceptGraph(QString projectId) = 0;
  // An empty trust list means every level.
  virtual QCoro::Task<QList<ProjectMemory>> listProjectMemories(QString projectId, QList<ProjectMemoryStatus> statuses,
                                                                QList<ProjectMemoryTrust> trustLevels,
                                                                bool includeExpired, int pageSize) = 0;
  // The signal watch, one call at a time, each opened with the key of the caller's row: the events
  // after `afterSequence` as signals; a gap ends the call with RunWatchGap, its end or a failure as
  // they came.
  virtual core::async::Stream<RunWatchSignal> watchRun(const core::connection::StreamKey& key, QString runId,
                                                       qint64 afterSequence) = 0;
  // The snapshot validated after a gap: one `resynced` signal with its through-sequence, then the end.
  virtual core::async::Stream<RunWatchSignal> resyncRun(const core::connection::StreamKey& key, QString runId) = 0;

  // Guidance into a running run.
  virtual QCoro::Task<QList<RunGuidanceRuntime>> listRunGuidance(QString runId) = 0;
  virtual QCoro::Task<RunGuidanceRuntime> guideRun(QString runId, QString content, RunGuidanceRuntimeMode mode,
                                                   std::optional<QList<ChatAttachment>> attachments) = 0;
};

class ChatThreadGateway {
 public:
  virtual ~ChatThreadGateway() = default;
  // One page; an unsuccessful answer is raised as its public failure.
  virtual QCoro::Task<StoredMessagePage> listMessages(QString threadId, std::optional<QString> pageToken) = 0;
  virtual QCoro::Task<> rateMessage(QString messageId, int rating, QString threadId) = 0;
  // True when the node agent reports the clearing completed.
  virtual QCoro::Task<bool> clearThreadMessages(qint64 expectedVersion, QString requestId, QString threadId) = 0;
  // Active root user threads, in the node agent's order.
  virtual QCoro::Task<QList<ChatThread>> listUserThreads(QString projectId) = 0;
  virtual QCoro::Task<QList<ChatThread>> listThreadTree(QString projectId) = 0;
  virtual QCoro::Task<QList<ChatThread>> getThreadAncestry(QString threadId) = 0;
  virtual QCoro::Task<ChatThread> createUserThread(QString projectId, QString requestId, QString title) = 0;
  virtual QCoro::Task<ChatThread> renameThread(QString threadId, qint64 expectedVersion, QString title) = 0;
  // The new thread holds the source's messages up to and including throughMessageId.
  virtual QCoro::Task<ChatThread> forkThread(QString requestId, QString sourceThreadId, QString throughMessageId,
                                             QString title) = 0;
  // The thread as the node agent committed the action.
  virtual QCoro::Task<ChatThread> mutateThreadLifecycle(ThreadLifecycleAction action, qint64 expectedVersion,
                                                        QString requestId, QString threadId) = 0;
};

class ChatProjectGateway {
 public:
  virtual ~ChatProjectGateway() = default;
  // 50 a page, archived excluded; an unsuccessful page is answered, transport failures raised.
  virtual QCoro::Task<ProjectPage> listProjects(QString pageToken) = 0;
  // One project as the node agent holds it; raises the public failure of a refusal.
  virtual QCoro::Task<ChatProject> getProject(QString projectId) = 0;
  // Each raises the public failure of a refusal; a refused change is never reported as done.
  virtual QCoro::Task<ChatProject> createProject(QString providerId, QString title, QString workspacePath) = 0;
  virtual QCoro::Task<ChatProject> updateProjectTitle(QString projectId, QString title) = 0;
  virtual QCoro::Task<ChatProject> updateProjectProvider(QString projectId, QString providerId) = 0;
  virtual QCoro::Task<ProjectPurgeReport> deleteProject(QString projectId, QString requestId,
                                                        ProjectWorkspaceDisposition disposition) = 0;
  virtual QCoro::Task<ChatProject> resolveVoiceInteractionProject(QString expectedSpaceId, QString providerId,
                                                                  QString requestId) = 0;
};

// How failures read for the user, and the one kind the send path tells apart.
class ChatFailureDescriber {
 public:
  virtual ~ChatFailureDescriber() = default;
  [[nodiscard]] virtual QString publicMessage(const std::exception_ptr& error) const = 0;
  // A failure the node agent reports as not found (the project or thread is gone).
  [[nodiscard]] virtual bool isNotFound(const std::exception_ptr& error) const = 0;
};

struct ChatSessionGateways final {
  std::shared_ptr<ChatRunGateway> runs;
  std::shared_ptr<ChatThreadGateway> threads;
  std::shared_ptr<ChatProjectGateway> projects;
  std::shared_ptr<ChatFailureDescriber> failures;
  std::shared_ptr<GoalGateway> goals;
  std::shared_ptr<ExecutionRouteGateway> routes;

  bool operator==(const ChatSessionGateways&) const = default;
};

// The process-wide gateways over the agent runtime; defined by the chat session data library.
[[nodiscard]] ChatSessionGateways processChatSessionGateways();

extern const core::state::Provider<ChatSessionGateways> chatSessionGatewaysProvider;

}  // namespace features::agent
