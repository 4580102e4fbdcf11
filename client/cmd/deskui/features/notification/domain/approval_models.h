#pragma once

// The pending approvals of agent runs as the client keeps them. Enum values carry the node
// agent's numbers, an unknown number kept as sent: the checks refuse the unspecified value only,
// and the words fall back to "unknown" for the rest.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace features::notification {

enum class ApprovalKind : int { unspecified = 0, terminalCommand = 1, toolCall = 2, lifecycleHook = 3 };

enum class ApprovalRiskLevel : int { unspecified = 0, low = 1, medium = 2, high = 3 };

enum class ApprovalCallSource : int { unspecified = 0, model = 1, coordinator = 2, subAgent = 3, runtime = 4 };

enum class ToolApprovalRiskReason : int {
  unspecified = 0,
  notWhitelisted = 1,
  ruleRequiresApproval = 2,
  shellControlSyntax = 3,
  pathOutsideWorkspace = 4,
  unrestrictedInterpreter = 5,
  executableWorkspaceContent = 6,
  networkAccess = 7,
  workspaceBoundaryUnproven = 8,
};

enum class AgentResourceKind : int {
  unknown = 0,
  fileSystem = 1,
  network = 2,
  integration = 3,
  device = 4,
  knowledge = 5,
  memory = 6,
  plugin = 7,
  compute = 8,
  collaboration = 9,
  localProcess = 10,
  transfer = 11,
};

// Sameness of accesses and reviews: every field and `encoded`, the deterministic encoding as
// received (empty when built by hand). For what came over the wire that is byte equality,
// unknown fields included.

// One resource an agent action touches.
struct AgentResourceAccess {
  AgentResourceKind resource = AgentResourceKind::unknown;
  // The access's operation number.
  int operation = 0;
  // File system and network: the scope's number.
  int scope = 0;
  // Integration and device: the kind's number.
  int kind = 0;
  QByteArray encoded;

  bool operator==(const AgentResourceAccess&) const = default;
};

struct AgentPermissionRule {
  std::optional<AgentResourceAccess> access;
};

enum class ParameterValidationKind : int { unspecified = 0, notApplicable = 1, boundedStructure = 2, hostPolicyAnalyzed = 3 };

struct ParameterSafetySummary {
  ParameterValidationKind validationKind = ParameterValidationKind::unspecified;
  quint32 topLevelFieldCount = 0;
  quint32 totalValueCount = 0;
  quint32 maximumDepth = 0;
  bool rawValuesExcluded = false;
  bool secretValuesExcluded = false;

  bool operator==(const ParameterSafetySummary&) const = default;
};

enum class HistoryIdentityScope : int { unspecified = 0, projectCapability = 1 };
enum class HistoryDecision : int { unspecified = 0, approved = 1, rejected = 2, cancelled = 3 };

struct HistoryEvidence {
  HistoryIdentityScope identityScope = HistoryIdentityScope::unspecified;
  quint32 approvedCount = 0;
  quint32 rejectedCount = 0;
  quint32 cancelledCount = 0;
  HistoryDecision latestDecision = HistoryDecision::unspecified;
  std::optional<QDateTime> latestResolvedAt;
  quint32 observationLimit = 0;
  bool advisoryOnly = false;

  bool operator==(const HistoryEvidence&) const = default;
};

enum class ReviewerKind : int { unspecified = 0, hostRules = 1, isolatedAgent = 2 };
enum class ReviewRecommendation : int { unspecified = 0, requireUserReview = 1, approve = 2, reject = 3 };

// The advisory review.
struct ApprovalReview {
  ReviewerKind reviewerKind = ReviewerKind::unspecified;
  ReviewRecommendation recommendation = ReviewRecommendation::unspecified;
  bool advisoryOnly = false;
  bool hostPolicyFinal = false;
  std::optional<ParameterSafetySummary> parameterSafety;
  std::optional<HistoryEvidence> historyEvidence;
  QByteArray encoded;

  bool operator==(const ApprovalReview&) const = default;
};

enum class LifecycleHookEventKind : int {
  unspecified = 0,
  sessionStarted = 1,
  sessionSuspending = 2,
  sessionResumed = 3,
  runStarted = 10,
  runCompleted = 11,
  runFailed = 12,
  runCancelled = 13,
  subAgentStarted = 20,
  subAgentCompleted = 21,
  subAgentFailed = 22,
  toolBeforeExecute = 30,
  toolCompleted = 31,
  toolFailed = 32,
  compactionStarted = 40,
  compactionCompleted = 41,
  compactionFailed = 42,
};

struct LifecycleHookApprovalDetails {
  QString invocationId;
  QString hookId;
  QString handlerId;
  LifecycleHookEventKind eventKind = LifecycleHookEventKind::unspecified;
  // The protocol's name of the event kind as the dialog shows it; empty for an unknown number.
  QString eventName;
  QList<AgentResourceAccess> requiredAccesses;
  QList<AgentPermissionRule> permissionEvaluations;
  std::optional<ApprovalReview> review;
};

// No equality on purpose: the same request sent again still reaches every listener.
struct ApprovalEvent {
  QString approvalId;
  QString command;
  QString workspace;
  ApprovalKind kind = ApprovalKind::unspecified;
  ApprovalRiskLevel riskLevel = ApprovalRiskLevel::unspecified;
  QString toolName;
  // Shown as sent; never parsed.
  QString arguments;
  ApprovalCallSource source = ApprovalCallSource::unspecified;
  QString runId;
  QString projectId;
  QString toolCallId;
  QString spaceId;
  QList<ToolApprovalRiskReason> riskReasons;
  QList<AgentResourceAccess> requiredAccesses;
  std::optional<ApprovalReview> review;
  std::optional<LifecycleHookApprovalDetails> lifecycleHook;
  // The node agent that raised it (NodeAgentConnector::nodeAgentInstance when it arrived; none:
  // not known). Its answer goes to that one only.
  std::optional<std::uint64_t> nodeAgent;
};

}  // namespace features::notification
