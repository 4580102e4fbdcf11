/*
 * Describes what a run asks of the user and carries back what the user answers. RunApproval is the
 * root: it holds the fields common to the requests and, in optionals, the details of particular
 * kinds such as a tool execution or a connector action. Protocol parts that the client does not
 * interpret stay as encoded bytes or plain numbers. The answer goes the other way, as a
 * RunApprovalDecision with a list of RunApprovalAnswerInput, from which canonicalResolutionText
 * derives the key of the resolution.
 */
#pragma once

// A request of a running run to the user (an approval or questions), in the client's form, and
// the answers that resolve it.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <variant>

namespace features::agent {

// A protocol message that the client keeps unchanged without reading it (an access, a rule, a
// connector target): its encoded bytes, decoded by the data layer when it must be sent again.
struct WireMessageCopy final {
  // Equality compares the encoding, not the meaning: one message encoded in two ways counts as two
  // different values.
  QByteArray bytes;

  bool operator==(const WireMessageCopy&) const = default;
};

// A text in one language, carried unchanged from the protocol (its Language number and text).
struct LocalizedText final {
  int language = 0;
  QString text;

  bool operator==(const LocalizedText&) const = default;
};

enum class RunApprovalType {
  unspecified,
  manual,
  agentStep,
  fileChanges,
  userInput,
  toolExecution,
  runCost,
  runCostLimit,
  dataProcessing,
  lifecycleHook,
  connectorAction,
};
enum class RunApprovalStatus { unspecified, pending, approving, approved, rejected, cancelled, answered };
enum class RunApprovalRiskLevel { unspecified, safe, low, high };
// Has no unspecified value, and a value-initialized decision is approve. Set it explicitly
// wherever it is stored.
enum class RunApprovalDecision { approve, reject, cancel, answer };
enum class UserInputKind { unspecified, text, secret, boolean, integer, number, singleSelect, multiSelect };
enum class MCPElicitationMode { unspecified, form, urlAuthentication };
enum class RunLifecycleHookEventKind {
  unspecified,
  sessionStarted,
  sessionSuspending,
  sessionResumed,
  runStarted,
  runCompleted,
  runFailed,
  runCancelled,
  subAgentStarted,
  subAgentCompleted,
  subAgentFailed,
  toolBeforeExecute,
  toolCompleted,
  toolFailed,
  compactionStarted,
  compactionCompleted,
  compactionFailed,
};
// Has no unspecified value, so a number that matches no reason has no neutral enumerator to map
// to.
enum class RunToolApprovalRiskReason {
  notWhitelisted,
  ruleRequiresApproval,
  shellControlSyntax,
  pathOutsideWorkspace,
  unrestrictedInterpreter,
  executableWorkspaceContent,
  networkAccess,
  workspaceBoundaryUnproven,
};
enum class RunApprovalReviewerKind { unspecified, hostRules, isolatedAgent };
enum class RunApprovalReviewRecommendation { unspecified, requireUserReview, approve, reject };
enum class RunApprovalReviewReason {
  permissionAsk,
  permissionDeny,
  allRequiredAccessAllowed,
  highRisk,
  mediumRisk,
  unknownRisk,
  policyRequiresUser,
  incompleteEvidence,
  parameterEvidenceIncomplete,
  priorRejections,
  isolatedAgentSupports,
  isolatedAgentRequiresUser,
  isolatedAgentOpposes,
  isolatedAgentUnavailable,
};
enum class RunApprovalParameterValidationKind { unspecified, notApplicable, boundedStructure, hostPolicyAnalyzed };
enum class RunApprovalHistoryDecision { unspecified, approved, rejected, cancelled };

// The word becomes part of canonicalResolutionText, so changing one changes the key of each
// resolution with that decision. It is not a text to translate.
[[nodiscard]] QString runApprovalDecisionName(RunApprovalDecision decision);

struct RunApprovalParameterSafetySummary final {
  RunApprovalParameterValidationKind validationKind = RunApprovalParameterValidationKind::unspecified;
  qint64 topLevelFieldCount = 0;
  qint64 totalValueCount = 0;
  qint64 maximumDepth = 0;
  // False by default, so a summary claims that raw values were left out only once this is set. The
  // same holds for secretValuesExcluded.
  bool rawValuesExcluded = false;
  bool secretValuesExcluded = false;

  bool operator==(const RunApprovalParameterSafetySummary&) const = default;
};

struct RunApprovalHistoryEvidence final {
  qint64 approvedCount = 0;
  qint64 rejectedCount = 0;
  qint64 cancelledCount = 0;
  RunApprovalHistoryDecision latestDecision = RunApprovalHistoryDecision::unspecified;
  // Independent of latestDecision: nothing here guarantees a time when a decision is present, so
  // test the optional first.
  std::optional<QDateTime> latestResolvedAt;
  qint64 observationLimit = 0;
  bool advisoryOnly = false;

  bool operator==(const RunApprovalHistoryEvidence&) const = default;
};

struct RunApprovalReview final {
  RunApprovalReviewerKind reviewerKind = RunApprovalReviewerKind::unspecified;
  RunApprovalReviewRecommendation recommendation = RunApprovalReviewRecommendation::unspecified;
  QList<RunApprovalReviewReason> reasons;
  QList<WireMessageCopy> permissionEvaluations;  // AgentPermissionRule
  // This and hostPolicyFinal start false, so a default-built review asserts neither.
  bool advisoryOnly = false;
  bool hostPolicyFinal = false;
  // Absent differs from a present summary whose counts are all 0; the same goes for
  // historyEvidence.
  std::optional<RunApprovalParameterSafetySummary> parameterSafety;
  std::optional<RunApprovalHistoryEvidence> historyEvidence;

  bool operator==(const RunApprovalReview&) const = default;
};

struct RunToolApprovalDetails final {
  QString toolCallId;
  QString toolName;
  int approvalKind = 0;
  // Not a RunApprovalRiskLevel, which RunApproval holds in its own riskLevel. Nothing here maps
  // one to the other, so do not cast between them.
  int riskLevel = 0;   // the wire ToolRiskLevel number, unchanged
  int callSource = 0;  // the wire ToolCallSource number, unchanged
  QString arguments;   // the text form of the tool arguments
  QString command;
  QString workspace;
  QList<RunToolApprovalRiskReason> riskReasons;
  std::optional<RunApprovalReview> review;

  bool operator==(const RunToolApprovalDetails&) const = default;
};

struct RunLifecycleHookApprovalDetails final {
  QString invocationId;
  QString hookId;
  QString handlerId;
  RunLifecycleHookEventKind eventKind = RunLifecycleHookEventKind::unspecified;
  QList<WireMessageCopy> requiredAccesses;  // AgentResourceAccess
  std::optional<RunApprovalReview> review;

  bool operator==(const RunLifecycleHookApprovalDetails&) const = default;
};

struct RunFileChangesApprovalDetails final {
  QByteArray reviewSha256;
  QList<WireMessageCopy> requiredAccesses;  // AgentResourceAccess
  int totalFiles = 0;

  bool operator==(const RunFileChangesApprovalDetails&) const = default;
};

struct RunConnectorActionApprovalDetails final {
  QString actionId;
  QByteArray actionSha256;
  QString integrationId;
  int kind = 0;       // wire AgentIntegrationKind
  int operation = 0;  // wire AgentIntegrationOperation
  // Not optional: a default-built record has a target with empty bytes, not an absent one.
  WireMessageCopy target;  // ConnectorActionTarget
  qint64 accountRevision = 0;
  QByteArray capabilitySha256;
  qint64 permissionProfileRevision = 0;
  QByteArray permissionProfileSha256;

  bool operator==(const RunConnectorActionApprovalDetails&) const = default;
};

struct RunCostQuoteLine final {
  QString abilityId;
  QList<LocalizedText> labels;
  qint64 subtotal = 0;

  bool operator==(const RunCostQuoteLine&) const = default;
};

struct RunCostQuote final {
  QList<RunCostQuoteLine> lines;
  // Stored beside the lines, not summed from them. Nothing in this struct keeps the total in step
  // with the subtotals.
  qint64 totalAmount = 0;
  qint64 approvedMaxAmount = 0;
  qint64 availableBalance = 0;

  bool operator==(const RunCostQuote&) const = default;
};

struct UserOption final {
  QString label;

  bool operator==(const UserOption&) const = default;
};

// Each bound is absent when the wire did not carry it.
struct UserInputConstraints final {
  bool required = false;
  // Test whether the bound is present, not whether it is nonzero: a bound of 0 is a real one. As a
  // maxLength, 0 would allow only empty text, while an absent maxLength sets no limit.
  std::optional<qint64> minLength;
  std::optional<qint64> maxLength;
  // Integer bounds are kept apart from the double ones because a double cannot hold every 64-bit
  // integer: 9007199254740993 would become 9007199254740992.
  std::optional<qint64> minimumInteger;
  std::optional<qint64> maximumInteger;
  std::optional<double> minimumNumber;
  std::optional<double> maximumNumber;

  bool operator==(const UserInputConstraints&) const = default;
};

struct UserQuestionItem final {
  QString questionId;
  QString question;
  QList<UserOption> options;
  // inputKind has values of its own for multiple selection and for secrets. Neither this flag nor
  // isSecret is derived from it here.
  bool multiSelect = false;
  bool isSecret = false;
  UserInputKind inputKind = UserInputKind::unspecified;
  UserInputConstraints constraints;

  bool operator==(const UserQuestionItem&) const = default;
};

struct MCPElicitationContext final {
  MCPElicitationMode mode = MCPElicitationMode::unspecified;
  QString serverId;
  QString message;
  QString authenticationUrl;

  bool operator==(const MCPElicitationContext&) const = default;
};

struct RunApproval final {
  QString approvalId;
  QString projectId;
  QString runId;
  RunApprovalType type = RunApprovalType::unspecified;
  RunApprovalStatus status = RunApprovalStatus::unspecified;
  RunApprovalRiskLevel riskLevel = RunApprovalRiskLevel::unspecified;
  QString title;
  QString description;
  QList<UserQuestionItem> questions;
  QString relatedToolCallId;
  QString relatedArtifactId;
  std::optional<RunCostQuote> costQuote;
  // The type field does not enforce which of these details is present, so test the optional itself
  // before reading it, even when type names the matching kind.
  std::optional<RunToolApprovalDetails> toolExecution;
  std::optional<RunLifecycleHookApprovalDetails> lifecycleHook;
  std::optional<RunFileChangesApprovalDetails> fileChanges;
  std::optional<RunConnectorActionApprovalDetails> connectorAction;
  std::optional<MCPElicitationContext> mcpElicitation;
  // A span, not a moment. Absent differs from zero milliseconds.
  std::optional<std::chrono::milliseconds> autoResolveAfter;
  std::optional<QDateTime> createdAt;

  bool operator==(const RunApproval&) const = default;
};

// The input values are separate structs, although three of them hold just a QString, so that the
// variant can tell text, secret and legacy text apart by type.
struct RunTextInputValue final {
  QString text;
};
// Holds the secret itself. canonicalResolutionText masks it, but other code that reads the field
// sees it in full.
struct RunSecretInputValue final {
  QString text;
};
struct RunBooleanInputValue final {
  bool value = false;
};
struct RunIntegerInputValue final {
  qint64 value = 0;
};
struct RunNumberInputValue final {
  double value = 0.0;
};
// Kept in the order given; the canonical text sorts a copy and leaves this list alone.
struct RunSelectionsInputValue final {
  QStringList values;
};
struct RunLegacyTextInputValue final {
  QString text;
};
using RunApprovalInputValue = std::variant<RunTextInputValue, RunSecretInputValue, RunBooleanInputValue,
                                           RunIntegerInputValue, RunNumberInputValue, RunSelectionsInputValue,
                                           RunLegacyTextInputValue>;

// A default-built answer holds the variant's first alternative, a RunTextInputValue with empty
// text, which canonicalResolutionText writes as "5:text:". There is no operator==, as the input
// values have none either.
struct RunApprovalAnswerInput final {
  QString questionId;
  RunApprovalInputValue value;
};

// The idempotency key of a resolution: approval, decision, the (empty) note and the answers sorted
// by question id, each part as "<UTF-16 length>:<text>" joined by "|". A secret enters only as
// "secret:[protected]".
[[nodiscard]] QString canonicalResolutionText(const QString& approvalId, RunApprovalDecision decision,
                                              QList<RunApprovalAnswerInput> answers);

}  // namespace features::agent
