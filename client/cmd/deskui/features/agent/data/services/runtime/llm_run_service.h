#pragma once

// The run operations of the agent gateway: project memory, the run stream of a chat turn and the
// lighter run watch, run details and lists, attachments, approvals, plans, the run workspace with
// its cost and metrics, and sub-agent control.

#include "core/async/lifetime.h"
#include "core/async/stream.h"
#include "core/connection/stream_key.h"
#include "core/paging/reopen_policy.h"
#include "features/agent/domain/gateways/run_gateways.h"
#include "features/agent/domain/models/goal_runtime.h"
#include "features/agent/domain/models/project_memory.h"
#include "features/agent/domain/models/reasoning_config.h"
#include "features/agent/domain/models/run_approval.h"
#include "features/agent/domain/models/run_info.h"
#include "features/agent/domain/models/run_plan.h"
#include "features/agent/domain/models/run_stream.h"
#include "features/agent/domain/models/run_workspace.h"
#include "vantrel/facade/llm/chat.pb.h"
#include "vantrel/facade/llm/runs.pb.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace features::agent {

namespace llm_pb = ::vantrel::facade::llm;
class LLMGrpcService;

// What listProjectMemories asks for beyond the project.
struct ProjectMemoryQuery final {
  bool includeExpired = false;
  int pageSize = 50;
  QList<ProjectMemoryStatus> statuses{ProjectMemoryStatus::active};
  QList<ProjectMemoryTrust> trustLevels;  // empty: every level
};

// The inputs of one chat turn's run, in the order the chat session state names them.
struct StartRunInput final {
  std::optional<QList<llm_pb::Attachment>> attachments;
  RunCollaborationMode collaborationMode = RunCollaborationMode::execute;
  // Only an active goal without an active run.
  std::optional<GoalRuntime> selectedGoal;
  RunInputBinding inputBinding;
  RunReasoningEffort reasoningEffort = RunReasoningEffort::automatic;
  QString clientRequestId;
  QStringList selectedSkillIds;
  QStringList selectedToolIds;
  // Wiped (every byte zero) when the start call is over, on every path.
  QList<RunSkillSecretInput> skillSecretInputs;
  QString threadId;
  QString userMessage;
  bool webSearchEnabled = false;  // the agent capability settings' web search switch
};

class LLMRunService final : public RunListGateway,
                            public RunApprovalResolutionGateway,
                            public RunSubAgentControlGateway {
 public:
  static constexpr std::chrono::seconds kWatchDeadline{10800};
  static constexpr std::chrono::milliseconds kReconnectStep{200};
  static constexpr std::chrono::milliseconds kLongOutageWait{5000};
  // Every row of reopens below ends its watch at its cap; only a clean stretch of the stream (this
  // long with no reopen asked) starts a new row, never one good event.
  static constexpr std::chrono::seconds kCleanStretch{30};
  // The event watch after an outage: 200 ms more each time up to 1 s, then 5 s, 25 in a row.
  static constexpr core::paging::ReopenSchedule kOutageReopens{.first = kReconnectStep,
                                                               .step = kReconnectStep,
                                                               .longest = kLongOutageWait,
                                                               .longestFrom = 6,
                                                               .maxReopens = 25,
                                                               .cleanStretch = kCleanStretch};
  // Snapshot replays after gaps: the first at once, then 200 ms more each time, 10 in a row.
  static constexpr core::paging::ReopenSchedule kGapReplays{.first = std::chrono::milliseconds(0),
                                                            .step = kReconnectStep,
                                                            .longest = kLongOutageWait,
                                                            .maxReopens = 10,
                                                            .cleanStretch = kCleanStretch};
  // A replay that failed (a broken snapshot) is tried twice more, then its failure ends the watch.
  static constexpr core::paging::ReopenSchedule kFailedReplays{.first = kReconnectStep,
                                                               .step = kReconnectStep,
                                                               .longest = kLongOutageWait,
                                                               .maxReopens = 2,
                                                               .cleanStretch = kCleanStretch};

  explicit LLMRunService(LLMGrpcService& gateway) : gateway_(gateway) {}

  // The run operations of LLMGrpcService::instance().
  [[nodiscard]] static LLMRunService& instance();

  // Project memory.
  QCoro::Task<ProjectMemoryPage> listProjectMemoriesPage(QString projectId, std::optional<ProjectMemoryCursor> cursor,
                                                         bool includeExpired, int pageSize,
                                                         QList<ProjectMemoryStatus> statuses,
                                                         QList<ProjectMemoryTrust> trustLevels);
  QCoro::Task<QList<ProjectMemory>> listProjectMemories(QString projectId, ProjectMemoryQuery query = {});
  QCoro::Task<> forgetProjectMemory(ProjectMemory memory, QString projectId);
  QCoro::Task<ProjectMemory> setProjectMemoryTrust(ProjectMemory memory, QString projectId);
  QCoro::Task<ProjectMemory> revokeProjectMemory(ProjectMemory memory, QString projectId);
  QCoro::Task<ProjectMemoryCorrectionResult> correctProjectMemory(QString correctedText, ProjectMemory memory,
                                                                  QString projectId);
  QCoro::Task<ProjectMemoryImportPreview> previewProjectMemoryImport(QByteArray bytes, QString projectId);
  QCoro::Task<QList<ProjectMemory>> importProjectMemories(ProjectMemoryImportPreview preview, QString projectId);
  QCoro::Task<ProjectMemoryIndexRebuildReport> rebuildProjectMemoryIndex(QString projectId);
  QCoro::Task<ProjectConceptGraph> getProjectConceptGraph(QString projectId);

  // The run of a chat turn.
  QCoro::Task<RunStreamSession> startRunStream(StartRunInput input);
  // At once: nothing is called before the events are listened to; the whole snapshot is replayed
  // first, then the live events follow.
  [[nodiscard]] RunStreamSession resumeRunStream(QString runId);
  QCoro::Task<RunStreamSession> regenerateRunStream(QString requestId, QList<RunSkillSecretInput> skillSecretInputs,
                                                    QString sourceRunId);
  QCoro::Task<> cancelRun(QString runId);
  // The signal watch's one call, opened now with the caller's key (its row's): a signal per event in
  // sequence after `afterSequence`. A gap ends it with RunWatchGap; its clean end, a transient failure
  // (a raw GrpcStatusError) or any other failure (logged, the service base's public failure) as they came.
  [[nodiscard]] core::async::Stream<RunWatchSignal> watchRun(const core::connection::StreamKey& key, QString runId,
                                                             std::int64_t afterSequence = 0);
  // The snapshot validated after a gap, opened now with the caller's key: one `resynced` signal with
  // the through-sequence, then the end; a broken snapshot ends it with its failure.
  [[nodiscard]] core::async::Stream<RunWatchSignal> resyncRun(const core::connection::StreamKey& key, QString runId);

  // Run details and lists.
  QCoro::Task<RunInfo> getRunInfo(QString runId);
  QCoro::Task<QList<RunInfo>> listRuns(int pageSize, QString threadId);
  // RunListGateway: 20 a page.
  QCoro::Task<QList<RunInfo>> listRuns(QString threadId) override { return listRuns(20, std::move(threadId)); }

  // Uploads one file as a client stream of 256 KiB chunks, read as the call asks for them.
  QCoro::Task<llm_pb::Attachment> uploadRunAttachment(llm_pb::AttachmentKind kind, QString mimeType, QString name,
                                                      QString path, QString projectId, qint64 sizeBytes);

  // Approvals.
  QCoro::Task<QList<RunApproval>> listPendingRunApprovals(QString projectId);
  QCoro::Task<RunApproval> resolveRunApproval(QString approvalId, RunApprovalDecision decision, QString projectId,
                                              QString runId, QList<RunApprovalAnswerInput> answers) override;

  // Plans.
  QCoro::Task<RunPlan> getRunPlan(QString runId);
  QCoro::Task<QList<RunPlanRevisionSummary>> listRunPlanRevisions(QString runId);

  // The run workspace, its cost and the thread's runtime counters.
  QCoro::Task<RunWorkspace> getRunWorkspace(QString runId);
  QCoro::Task<RunCostSummary> getRunCostSummary(QString runId);
  QCoro::Task<RunRuntimeMetricsSummary> getRunRuntimeMetricsSummary(QString threadId);

  // Sub-agents, skill secret requirements and artifacts.
  QCoro::Task<RunSubAgent> interruptRunSubAgent(QString requestId, QString runId, QString subAgentId) override;
  QCoro::Task<> guideRunSubAgent(QString content, qint64 expectedRunVersion, QString requestId, QString runId,
                                 QString subAgentId) override;
  QCoro::Task<QList<SkillSecretInputRequirement>> getRunSkillSecretRequirements(QString sourceRunId);
  // The canonical path of the file, or of its folder when containingFolder.
  QCoro::Task<QString> resolveRunArtifactAccess(QString artifactId, bool containingFolder);

  [[nodiscard]] LLMGrpcService& gateway() const { return gateway_; }

 private:
  LLMGrpcService& gateway_;
  // Expires with this service: an answer that arrives later must not read its members.
  core::async::Lifetime lifetime_;
};

// Reads every page of a thread's runs strictly: canonical run ids, equal duplicates only, page
// tokens that advance. fetch asks for the page of a token, check fails an unusable page.
QCoro::Task<QList<RunInfo>> collectCanonicalRunPages(
    std::function<QCoro::Task<llm_pb::ListRunsResponse>(QString)> fetch,
    std::function<void(const llm_pb::ListRunsResponse&)> check);

}  // namespace features::agent
