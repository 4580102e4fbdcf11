#pragma once

// The client's form of one run event and of the payload records it carries. These are plain
// values: the chat session state folds them into the assistant message, the timeline and the run
// workspace show them. Nothing here knows the wire protocol.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace features::agent {

// A public error code number (the common ErrorCode of the protocol); never 0 or 1 where a record
// says it holds a failure.
using PublicErrorCode = int;
inline constexpr PublicErrorCode kInternalErrorCode = 2000;

enum class StreamPhase {
  init,
  intentRouting,
  intentResult,
  ragRetrieving,
  ragDone,
  ragSkipped,
  toolCollecting,
  llmStreaming,
  llmDelta,
  toolCalling,
  toolResult,
  completed,
  error,
  cancelled,
  interrupted,
  connectionInterrupted,
  planning,
  planReady,
  stepStart,
  stepDone,
  reflecting,
  awaitingApproval,
  awaitingUserInput,
  webSearching,
  webSearchDone,
  fileChangesReady,
  heartbeat,
  subAgentDispatching,
  subAgentProgress,
  subAgentCompleted,
  subAgentSummarizing,
  contextWindowUpdated,
  operationalNotice,
  toolSourceReadiness,
  routeInvalidation,
};

// The member name ("llmDelta"), as reports and logs write a phase.
[[nodiscard]] QString streamPhaseName(StreamPhase phase);

enum class AgentFailureOrigin { orchestration, modelProvider, network, hostStorage, toolSource, configuration };

enum class AgentRecoveryAction {
  retryRun,
  checkProviderSettings,
  updateCredentials,
  checkPermissions,
  checkNetwork,
  freeStorage,
  checkToolSettings,
  restartNodeAgent,
  contactSupport,
};

struct AgentFailureInfo final {
  PublicErrorCode code = kInternalErrorCode;
  AgentFailureOrigin origin = AgentFailureOrigin::orchestration;
  AgentRecoveryAction recoveryAction = AgentRecoveryAction::contactSupport;
  bool retryable = false;

  bool operator==(const AgentFailureInfo&) const = default;
};

enum class ToolCallSource { unspecified, model, coordinator, subAgent, runtime };
enum class ToolCallOutcome { unspecified, completed, blocked, failed, aborted };
enum class TerminalProcessState { unspecified, running, exited, terminated, orphaned };
enum class TerminalIsolationMode { unspecified, dangerFullAccess, readOnly, workspaceWrite };
enum class TerminalMode { unspecified, pipe, pty };

// What the client keeps of a terminal tool result; the output itself arrives only as the
// result's text form.
struct TerminalToolResult final {
  bool success = false;
  TerminalProcessState processState = TerminalProcessState::unspecified;
  TerminalIsolationMode isolationMode = TerminalIsolationMode::unspecified;
  TerminalMode terminalMode = TerminalMode::unspecified;
  int rows = 0;
  int columns = 0;

  bool operator==(const TerminalToolResult&) const = default;
};

// Payload markers: they tell only that the event carried that payload.
struct ToolProgress final {
  bool operator==(const ToolProgress&) const = default;
};
struct IntentRouteResult final {
  bool operator==(const IntentRouteResult&) const = default;
};
struct UserQuestion final {
  bool operator==(const UserQuestion&) const = default;
};
struct OperationalNotice final {
  bool operator==(const OperationalNotice&) const = default;
};
struct ToolSourceReadiness final {
  bool operator==(const ToolSourceReadiness&) const = default;
};

struct ToolCallInfo final {
  QString id;
  QString name;
  QString arguments;
  QString result;
  bool resultTruncated = false;
  qint64 resultOriginalBytes = 0;
  bool success = false;
  qint64 durationMs = 0;
  std::optional<PublicErrorCode> failureCode;
  ToolCallSource source = ToolCallSource::unspecified;
  ToolCallOutcome outcome = ToolCallOutcome::unspecified;
  bool handlerExecuted = false;
  bool replayed = false;
  std::optional<ToolProgress> progress;
  std::optional<TerminalToolResult> terminal;

  bool operator==(const ToolCallInfo&) const = default;
};

struct ToolCallDelta final {
  int index = 0;
  QString id;
  QString name;

  bool operator==(const ToolCallDelta&) const = default;
};

struct SubAgentInfo final {
  QString agentId;
  int agentIndex = 0;
  int totalAgents = 0;
  QString description;
  int toolUseCount = 0;
  int tokenCount = 0;
  QString lastActivity;
  QString summary;
  bool success = false;

  bool operator==(const SubAgentInfo&) const = default;
};

struct UsageInfo final {
  int promptTokens = 0;
  int completionTokens = 0;
  int totalTokens = 0;

  bool operator==(const UsageInfo&) const = default;
};

// A copy of an opaque peer-to-peer route identity (of a knowledge base or of a file's content);
// the client passes it on unchanged and never makes one.
struct P2PRouteId final {
  quint32 algorithmVersion = 0;
  quint32 keyEpoch = 0;
  QByteArray digest;

  bool operator==(const P2PRouteId&) const = default;
};

struct ReferenceFile final {
  QString spaceId;
  std::optional<P2PRouteId> knowledgeBaseRouteId;
  std::optional<P2PRouteId> fileContentRouteId;
  QString fileName;
  QStringList providerPeerIds;

  bool operator==(const ReferenceFile&) const = default;
};

struct ReferenceChunk final {
  QString title;
  QString content;
  double score = 0.0;
  QString source;
  std::optional<ReferenceFile> file;

  bool operator==(const ReferenceChunk&) const = default;
};

struct RAGResultInfo final {
  QList<ReferenceChunk> references;

  bool operator==(const RAGResultInfo&) const = default;
};

struct WebSearchResultItem final {
  QString title;
  QString url;
  QString snippet;

  bool operator==(const WebSearchResultItem&) const = default;
};

struct WebSearchResult final {
  QList<WebSearchResultItem> results;
  // The protocol's value name, for example "WEB_SEARCH_PROVIDER_DUCKDUCKGO".
  QString provider;
  qint64 tookMs = 0;

  bool operator==(const WebSearchResult&) const = default;
};

// delete_ stands for the protocol's DELETE (a keyword here).
enum class FileChangeAction { unspecified, write, append, delete_, move, copy, mkdir };

struct FileChangeItem final {
  QString path;
  FileChangeAction action = FileChangeAction::unspecified;
  QString destination;
  QString oldContent;
  QString newContent;
  QString unifiedDiff;
  bool isBinary = false;
  qint64 oldSize = 0;
  qint64 newSize = 0;

  bool operator==(const FileChangeItem&) const = default;
};

struct FileChangeset final {
  QString projectId;
  QList<FileChangeItem> changes;
  int totalFiles = 0;
  QString unifiedDiff;
  QString gitLog;

  bool operator==(const FileChangeset&) const = default;
};

struct AgentStepInfo final {
  int stepNumber = 0;
  int totalSteps = 0;
  QString description;
  QString thought;
  QString resultSummary;
  qint64 tookMs = 0;

  bool operator==(const AgentStepInfo&) const = default;
};

enum class AgentPlanStepStatus { unspecified, pending, running, completed, failed, skipped };

struct AgentPlanStep final {
  int stepNumber = 0;
  QString description;
  QString toolName;
  AgentPlanStepStatus status = AgentPlanStepStatus::unspecified;
  QList<int> dependsOn;
  bool readOnly = false;
  QString expectedOutput;

  bool operator==(const AgentPlanStep&) const = default;
};

struct AgentPlan final {
  QString objective;
  QList<AgentPlanStep> steps;
  bool needClarification = false;
  QStringList clarificationQuestions;
  QStringList assumptions;
  QStringList successCriteria;

  bool operator==(const AgentPlan&) const = default;
};

enum class ArtifactStorageKind { unspecified, workspaceFile, nodeManagedToolOutput };

struct ArtifactInfo final {
  QString artifactId;
  QString kind;
  QString title;
  QString mimeType;
  QString format;
  QString documentId;
  QString path;
  QString absPath;
  QString dirAbsPath;
  QString draftPath;
  QString draftAbsPath;
  qint64 sizeBytes = 0;
  bool exists = false;
  bool previewable = false;
  QString textPreview;
  ArtifactStorageKind storageKind = ArtifactStorageKind::unspecified;
  bool contentAvailable = false;
  int readPageMaxBytes = 0;
  QString sourceToolCallId;
  QString sourceToolName;

  bool operator==(const ArtifactInfo&) const = default;
};

enum class RunCancellationReason {
  unspecified,
  userRequested,
  approvalRejected,
  approvalCancelled,
  budgetDeclined,
  dataProcessingDeclined,
  superseded,
};

struct RunCancellation final {
  RunCancellationReason reason = RunCancellationReason::unspecified;

  bool operator==(const RunCancellation&) const = default;
};

struct RunInterruption final {
  bool canRegenerate = false;

  bool operator==(const RunInterruption&) const = default;
};

struct StreamEvent final {
  StreamPhase phase = StreamPhase::init;
  QString contentDelta;
  QString reasoningDelta;
  QString finalContent;
  QString finalReasoning;
  QString messageId;
  QString providerId;
  std::optional<AgentFailureInfo> failure;
  // The receiver clears the message it builds: a run (or a replay of one) starts.
  bool isRunStart = false;
  std::optional<IntentRouteResult> intentRouteResult;
  std::optional<RAGResultInfo> ragResult;
  std::optional<ToolCallInfo> toolCallInfo;
  std::optional<QList<ToolCallInfo>> messageToolCalls;
  std::optional<ToolCallDelta> toolCallDelta;
  QList<ArtifactInfo> artifacts;
  std::optional<UsageInfo> usage;
  std::optional<AgentPlan> agentPlan;
  std::optional<AgentStepInfo> agentStep;
  std::optional<WebSearchResult> webSearchResult;
  std::optional<FileChangeset> fileChangeset;
  std::optional<SubAgentInfo> subAgentInfo;
  std::optional<UserQuestion> userQuestion;
  std::optional<OperationalNotice> operationalNotice;
  std::optional<ToolSourceReadiness> toolSourceReadiness;
  std::optional<RunCancellation> cancellation;
  std::optional<RunInterruption> interruption;

  bool operator==(const StreamEvent&) const = default;

  // The fixed events that are not mapped from the wire.
  [[nodiscard]] static StreamEvent routeInvalidationEvent();
  // Opens a snapshot replay: the receiver clears the message and rebuilds it from event 1.
  [[nodiscard]] static StreamEvent snapshotResetEvent();
  // Once per outage of the event watch; code is the public code of the transport failure.
  [[nodiscard]] static StreamEvent connectionInterruptedEvent(PublicErrorCode code);
};

}  // namespace features::agent
