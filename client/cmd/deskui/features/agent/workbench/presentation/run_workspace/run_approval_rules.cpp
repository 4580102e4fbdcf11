/*
 * Decides what may be done with a run approval, what text describes it and how the user's answers
 * become typed input. The identity checks test that the evidence attached to an approval is
 * complete and consistent; canAutoApprove, approvalActionSet and approvalSubtitle build on them,
 * so an approval failing its check gets no actions and a refusal text. Deadline helpers take the
 * clock as a parameter, so the result depends on the arguments alone. collectAnswers turns the raw
 * question inputs into a list of answers through questionInputValue and the number parsers. The
 * functions hold no state between calls.
 */
#include "features/agent/workbench/presentation/run_workspace/run_approval_rules.h"

#include "core/config/feature_registry.h"
#include "core/i18n/i18n_providers.h"
#include "features/agent/workbench/data/run_workspace/run_workspace_wire.h"
#include "features/agent/workbench/presentation/models/run_approval_presentation.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

namespace features::agent::run_workspace {

namespace {

constexpr int kDigestBytes = 32;

// Tests the length only. An empty or truncated digest fails; the content is not compared with
// anything here.
bool isDigest(const QByteArray& bytes) { return bytes.size() == kDigestBytes; }

// The counts have to agree with the stated kind. notApplicable must report nothing at all, so a
// single counted field makes it fail, while the two analysed kinds need a depth of at least 1 but
// may report zero fields. An unspecified kind, or a summary that does not exclude raw and secret
// values, fails.
bool isTrustedParameterSafety(const RunApprovalParameterSafetySummary& s) {
  if (!s.rawValuesExcluded || !s.secretValuesExcluded) return false;
  switch (s.validationKind) {
    case RunApprovalParameterValidationKind::notApplicable:
      return s.topLevelFieldCount == 0 && s.totalValueCount == 0 && s.maximumDepth == 0;
    case RunApprovalParameterValidationKind::boundedStructure:
    case RunApprovalParameterValidationKind::hostPolicyAnalyzed: return s.maximumDepth > 0;
    case RunApprovalParameterValidationKind::unspecified: break;
  }
  return false;
}

// The counts and the latest decision must tell the same story. With 0 approved, 0 rejected and 0
// cancelled there may be neither a latest decision nor a time; with 2 approved both must be
// present. The observation limit must lie in 1 to 100, and the history must be marked as advisory.
bool isTrustedHistory(const RunApprovalHistoryEvidence& h) {
  if (h.observationLimit < 1 || h.observationLimit > 100 || !h.advisoryOnly) return false;
  const bool hasLatest = h.latestDecision != RunApprovalHistoryDecision::unspecified;
  if (h.approvedCount + h.rejectedCount + h.cancelledCount == 0) return !hasLatest && !h.latestResolvedAt;
  return hasLatest && h.latestResolvedAt.has_value();
}

QString n(qint64 value) { return QString::number(value); }

// Lets callers append optional parts as empty strings without leaving blank rows. Only whole
// entries are dropped; an empty line inside a multi-line entry stays.
QString joinNonEmptyLines(const QStringList& lines) {
  QStringList kept;
  for (const QString& line : lines) {
    if (!line.isEmpty()) kept.append(line);
  }
  return kept.join(QLatin1Char('\n'));
}

}  // namespace

// Both evidence parts must be present as well as valid: each optional is tested before it is
// dereferenced. toolSubtitle relies on this and reads them without a further check. A review that
// is not advisory, or does not leave the final word to the host policy, is refused.
bool isTrustedReview(const RunApprovalReview& r) {
  if (r.reviewerKind == RunApprovalReviewerKind::unspecified ||
      r.recommendation == RunApprovalReviewRecommendation::unspecified) {
    return false;
  }
  if (!r.advisoryOnly || !r.hostPolicyFinal) return false;
  return r.parameterSafety && isTrustedParameterSafety(*r.parameterSafety) && r.historyEvidence &&
         isTrustedHistory(*r.historyEvidence);
}

bool hasTrustedToolApprovalIdentity(const RunApproval& a) {
  if (!a.toolExecution) return false;
  const RunToolApprovalDetails& d = *a.toolExecution;
  // The empty test comes first, because two empty ids would otherwise count as a match.
  if (d.toolCallId.isEmpty() || d.toolCallId != a.relatedToolCallId) return false;
  if (d.toolName.isEmpty()) return false;
  if (d.approvalKind <= 0 || d.riskLevel <= 0 || d.callSource <= 0) return false;
  return d.review && isTrustedReview(*d.review);
}

// The accesses must be file system accesses to the project workspace, for write or delete, with no
// operation listed twice. The list therefore holds one or two entries: write and delete together
// pass, write twice does not, and neither does an empty list or an entry that cannot be read.
bool hasTrustedFileChangesApprovalIdentity(const RunApproval& a) {
  if (!a.fileChanges) return false;
  const RunFileChangesApprovalDetails& d = *a.fileChanges;
  if (!isDigest(d.reviewSha256) || d.totalFiles <= 0 || d.requiredAccesses.isEmpty()) return false;
  QSet<int> operations;
  for (const WireMessageCopy& copy : d.requiredAccesses) {
    const auto access = readResourceAccess(copy);
    if (!access || !access->isFileSystem || access->fileSystemScope != kFileSystemProjectWorkspace) return false;
    if (access->fileSystemOperation != kFileSystemWrite && access->fileSystemOperation != kFileSystemDelete) return false;
    if (operations.contains(access->fileSystemOperation)) return false;
    operations.insert(access->fileSystemOperation);
  }
  return true;
}

bool hasTrustedLifecycleHookApprovalIdentity(const RunApproval& a) {
  if (!a.lifecycleHook) return false;
  const RunLifecycleHookApprovalDetails& d = *a.lifecycleHook;
  if (d.invocationId.isEmpty() || d.hookId.isEmpty() || d.handlerId.isEmpty() ||
      d.eventKind == RunLifecycleHookEventKind::unspecified) {
    return false;
  }
  if (d.requiredAccesses.isEmpty() || !d.review || !isTrustedReview(*d.review)) return false;
  // Evaluations and required accesses are paired by position, so count and order must both match.
  // Two different accesses evaluated in swapped order fail, since each pair is compared by its
  // canonical bytes.
  const QList<WireMessageCopy>& evaluations = d.review->permissionEvaluations;
  if (evaluations.size() != d.requiredAccesses.size()) return false;
  for (int i = 0; i < evaluations.size(); ++i) {
    const auto evaluated = readPermissionRuleAccess(evaluations.at(i));
    const auto required = readResourceAccess(d.requiredAccesses.at(i));
    if (!evaluated || !required || *evaluated != required->canonicalBytes) return false;
  }
  return true;
}

// Ties the approval to one exact action: the action id must equal the related artifact id, the
// target must be set, and the account and permission profile revisions must be positive. The
// action, capability and profile digests must each have full length.
bool hasTrustedConnectorActionIdentity(const RunApproval& a) {
  if (!a.connectorAction) return false;
  const RunConnectorActionApprovalDetails& d = *a.connectorAction;
  if (d.actionId.isEmpty() || d.actionId != a.relatedArtifactId) return false;
  if (!isDigest(d.actionSha256) || d.integrationId.isEmpty()) return false;
  if (d.kind == 0 || d.operation == 0) return false;
  if (!readConnectorTarget(d.target).isSet()) return false;
  return d.accountRevision > 0 && isDigest(d.capabilitySha256) && d.permissionProfileRevision > 0 &&
         isDigest(d.permissionProfileSha256);
}

// Types without an evidence check pass through the default branch, so true does not mean that an
// approval may be acted on. Callers still choose by type afterwards; a new type that carries
// evidence needs its own case here.
bool passesIdentityGate(const RunApproval& a) {
  switch (a.type) {
    case RunApprovalType::toolExecution: return hasTrustedToolApprovalIdentity(a);
    case RunApprovalType::lifecycleHook: return hasTrustedLifecycleHookApprovalIdentity(a);
    case RunApprovalType::fileChanges: return hasTrustedFileChangesApprovalIdentity(a);
    case RunApprovalType::connectorAction: return hasTrustedConnectorActionIdentity(a);
    default: return true;
  }
}

// An allow list: a type not named here, such as runCost, dataProcessing or userInput, is refused
// by the default branch. agentStep needs only the pending status and a run id, while the four
// types with evidence must also pass their check.
bool canAutoApprove(const RunApproval& a) {
  if (a.status != RunApprovalStatus::pending || a.runId.isEmpty()) return false;
  switch (a.type) {
    case RunApprovalType::agentStep: return true;
    case RunApprovalType::fileChanges:
    case RunApprovalType::toolExecution:
    case RunApprovalType::lifecycleHook:
    case RunApprovalType::connectorAction: return passesIdentityGate(a);
    default: return false;
  }
}

// Both the creation time and the delay are needed; if either is missing the approval has no
// deadline and does not expire.
std::optional<QDateTime> autoResolutionDeadline(const RunApproval& a) {
  if (!a.createdAt || !a.autoResolveAfter) return std::nullopt;
  return a.createdAt->addMSecs(a.autoResolveAfter->count());
}

// The deadline itself already counts as expired, which agrees with autoResolutionRemainingSeconds
// returning 0 at that moment.
bool autoResolutionExpired(const RunApproval& a, const QDateTime& clock) {
  const auto deadline = autoResolutionDeadline(a);
  return deadline && !(clock < *deadline);
}

// Rounds up to whole seconds: 1 ms gives 1, 1000 ms gives 1 and 1001 ms gives 2. An open deadline
// thus never shows 0. A missing deadline also returns 0, so 0 alone does not prove expiry.
qint64 autoResolutionRemainingSeconds(const RunApproval& a, const QDateTime& clock) {
  const auto deadline = autoResolutionDeadline(a);
  if (!deadline) return 0;
  const qint64 ms = clock.msecsTo(*deadline);
  if (ms <= 0) return 0;
  return (ms + 999) / 1000;
}

// Returns the fully encoded address together with its host, or nothing. The address must parse
// strictly and name a host; https is accepted for any host, plain http only for the literal
// loopback address, so the name localhost over http is refused.
std::optional<AuthenticationLink> safeAuthenticationLink(const QString& raw) {
  const QString trimmed = raw.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const QUrl url(trimmed, QUrl::StrictMode);
  // User info is refused because text placed before the @ can look like the host to a reader.
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  const bool loopback = url.host() == QLatin1String("127.0.0.1");
  if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && loopback)) return std::nullopt;
  return AuthenticationLink{url.toString(QUrl::FullyEncoded), url.host()};
}

QString approvalTypeLabel(const TextTable& table, RunApprovalType type) {
  using T = RunApprovalType;
  switch (type) {
    case T::manual: return tr(table, "llm.approval.type.manual", "需要确认");
    case T::agentStep: return tr(table, "llm.approval.type.agent_step", "步骤确认");
    case T::fileChanges: return tr(table, "llm.approval.type.file_changes", "文件变更");
    case T::userInput: return tr(table, "llm.approval.type.user_input", "等待回答");
    case T::toolExecution: return tr(table, "llm.approval.type.tool_execution", "工具执行");
    case T::runCost:
    case T::runCostLimit: return tr(table, "llm.approval.type.run_cost", "费用确认");
    case T::dataProcessing: return tr(table, "llm.approval.type.data_processing", "数据处理");
    case T::lifecycleHook: return tr(table, "llm.approval.type.lifecycle_hook", "Lifecycle Hook 单次权限");
    case T::connectorAction: return tr(table, "connector.approval.title", "连接器逐动作审批");
    case T::unspecified: break;
  }
  // The switch has no default, so unspecified and values outside the enum both end at this label.
  return tr(table, "llm.approval.type.unknown", "未知审批");
}

QString approvalReviewReasonLabel(const TextTable& table, RunApprovalReviewReason reason) {
  struct Row {
    const char* key;
    const char* fallback;
  };
  // Indexed by the numeric value of the reason, so the rows must keep the order of the enum and a
  // new reason needs its row at the same position. A reason with value 3 takes the fourth row,
  // high_risk.
  static constexpr Row rows[] = {
      {"llm.approval.review.reason.permission_ask", "至少一项资源权限要求逐次确认"},
      {"llm.approval.review.reason.permission_deny", "宿主策略拒绝了所需资源"},
      {"llm.approval.review.reason.all_allowed", "所需资源均在当前 Permission Profile 范围内"},
      {"llm.approval.review.reason.high_risk", "宿主判定为高风险"},
      {"llm.approval.review.reason.medium_risk", "宿主判定为中风险"},
      {"llm.approval.review.reason.unknown_risk", "风险等级未知"},
      {"llm.approval.review.reason.policy_requires_user", "宿主策略要求用户作出最终决定"},
      {"llm.approval.review.reason.incomplete_evidence", "强类型权限证据不完整"},
      {"llm.approval.review.reason.parameter_evidence_incomplete", "宿主参数安全证据不完整"},
      {"llm.approval.review.reason.prior_rejections", "相同能力身份存在历史拒绝记录"},
      {"llm.approval.review.reason.isolated_agent_supports", "隔离评审器支持宿主建议"},
      {"llm.approval.review.reason.isolated_agent_requires_user", "隔离评审器要求用户确认"},
      {"llm.approval.review.reason.isolated_agent_opposes", "隔离评审器建议拒绝"},
      {"llm.approval.review.reason.isolated_agent_unavailable", "隔离评审器不可用，已仅采用宿主规则"},
  };
  const Row& row = rows[static_cast<int>(reason)];
  return tr(table, row.key, row.fallback);
}

QString approvalReviewRecommendationLabel(const TextTable& table, RunApprovalReviewRecommendation r) {
  switch (r) {
    case RunApprovalReviewRecommendation::requireUserReview: return tr(table, "llm.approval.review.require_user", "需要人工复核");
    case RunApprovalReviewRecommendation::approve: return tr(table, "llm.approval.review.approve", "建议批准");
    case RunApprovalReviewRecommendation::reject: return tr(table, "llm.approval.review.reject", "建议拒绝");
    case RunApprovalReviewRecommendation::unspecified: break;
  }
  return tr(table, "llm.approval.review.invalid", "审查结果无效");
}

QString parameterValidationLabel(const TextTable& table, RunApprovalParameterValidationKind kind) {
  switch (kind) {
    case RunApprovalParameterValidationKind::notApplicable:
      return tr(table, "llm.approval.review.parameter.not_applicable", "不适用");
    case RunApprovalParameterValidationKind::boundedStructure:
      return tr(table, "llm.approval.review.parameter.bounded_structure", "已通过有界结构解析");
    case RunApprovalParameterValidationKind::hostPolicyAnalyzed:
      return tr(table, "llm.approval.review.parameter.host_policy_analyzed", "已通过宿主策略分析");
    case RunApprovalParameterValidationKind::unspecified: break;
  }
  return tr(table, "llm.approval.review.invalid", "审查结果无效");
}

QString lifecycleHookEventLabel(const TextTable& table, RunLifecycleHookEventKind kind) {
  // Also indexed by enum value, so the order must follow RunLifecycleHookEventKind. Each name
  // serves twice, as the end of the translation key and as the fallback text: value 6 gives
  // runFailed and the key llm.lifecycle_hook.event.runFailed.
  static constexpr const char* names[] = {
      "unspecified",       "sessionStarted", "sessionSuspending", "sessionResumed",    "runStarted",
      "runCompleted",      "runFailed",      "runCancelled",      "subAgentStarted",   "subAgentCompleted",
      "subAgentFailed",    "toolBeforeExecute", "toolCompleted",  "toolFailed",        "compactionStarted",
      "compactionCompleted", "compactionFailed"};
  const QString name = QString::fromLatin1(names[static_cast<int>(kind)]);
  return core::i18n::tr(table, QStringLiteral("llm.lifecycle_hook.event.") + name, name);
}

QString approvalRiskLabel(const TextTable& table, RunApprovalRiskLevel risk) {
  switch (risk) {
    case RunApprovalRiskLevel::high: return tr(table, "llm.approval.risk.high", "高风险");
    case RunApprovalRiskLevel::low: return tr(table, "llm.approval.risk.low", "低风险");
    case RunApprovalRiskLevel::safe: return tr(table, "llm.approval.risk.safe", "安全");
    case RunApprovalRiskLevel::unspecified: break;
  }
  // An unspecified risk gives an empty string rather than a label for an unknown level.
  return {};
}

// Data processing keeps its fixed title even when the approval carries one of its own; other types
// fall back to the type label only when their title is empty.
QString approvalTitle(const TextTable& table, const RunApproval& a) {
  if (a.type == RunApprovalType::dataProcessing) return tr(table, "llm.approval.data_processing_title", "确认远端数据处理");
  return a.title.isEmpty() ? approvalTypeLabel(table, a.type) : a.title;
}

namespace {

// Dereferences the tool details, the review and both evidence parts without testing them, so it
// may be called only after hasTrustedToolApprovalIdentity has returned true, as approvalSubtitle
// does.
QString toolSubtitle(const TextTable& table, const RunApproval& a) {
  const RunToolApprovalDetails& d = *a.toolExecution;
  const RunApprovalReview& review = *d.review;
  const QString sep = QStringLiteral(": ");
  QStringList lines;
  lines.append(tr(table, "llm.approval.tool_name", "工具") + sep + d.toolName);
  lines.append(a.description);
  lines.append(tr(table, "llm.approval.review.title", "只读安全审查") + sep +
               approvalReviewRecommendationLabel(table, review.recommendation));
  lines.append(tr(table, "llm.approval.review.advisory", "该建议不会自动授权；Permission Profile 与你的决定始终优先。"));
  const auto& p = *review.parameterSafety;
  lines.append(tr(table, "llm.approval.review.parameter_summary",
                  "Parameter safety: {validation}; {fields} top-level fields, {values} bounded values. Raw and Secret values are excluded.",
                  {{"validation", parameterValidationLabel(table, p.validationKind)},
                   {"fields", n(p.topLevelFieldCount)},
                   {"values", n(p.totalValueCount)}}));
  const auto& h = *review.historyEvidence;
  lines.append(tr(table, "llm.approval.review.history_summary",
                  "Same capability history: {approved} approved, {rejected} rejected, {cancelled} cancelled. History is advisory only.",
                  {{"approved", n(h.approvedCount)}, {"rejected", n(h.rejectedCount)}, {"cancelled", n(h.cancelledCount)}}));
  QStringList reasons;
  for (const RunApprovalReviewReason reason : review.reasons) {
    reasons.append(QStringLiteral("• ") + approvalReviewReasonLabel(table, reason));
  }
  // With no reasons the join gives an empty string, which joinNonEmptyLines drops at the end.
  lines.append(reasons.join(QLatin1Char('\n')));
  // Guarded because the heading is not empty itself and would otherwise stand alone above no
  // reasons.
  if (!d.riskReasons.isEmpty()) {
    QStringList risk{tr(table, "notification.tool_approval.risk_reasons.title", "风险原因") + QStringLiteral(":")};
    for (const RunToolApprovalRiskReason reason : d.riskReasons) {
      risk.append(QStringLiteral("• ") + core::i18n::tr(table, runToolApprovalRiskReasonI18nKey(reason)));
    }
    lines.append(risk.join(QLatin1Char('\n')));
  }
  // Arguments, command and workspace are shown as received, so they are gathered last, each below
  // a heading that marks it as untrusted and apart from the host's own statements.
  QStringList untrusted;
  if (!d.arguments.isEmpty()) untrusted.append(tr(table, "llm.approval.tool_arguments", "不可信参数") + QStringLiteral(":\n") + d.arguments);
  if (!d.command.isEmpty()) untrusted.append(tr(table, "llm.approval.tool_command", "不可信命令") + QStringLiteral(":\n") + d.command);
  if (!d.workspace.isEmpty()) {
    untrusted.append(tr(table, "llm.approval.tool_workspace", "不可信工作目录") + QStringLiteral(":\n") + d.workspace);
  }
  lines.append(untrusted.join(QLatin1Char('\n')));
  return joinNonEmptyLines(lines);
}

// A registered feature's name wins; the labels in the quote line are used only when the registry
// has no entry for the ability.
QString quoteLineName(const RunCostQuoteLine& line, int language) {
  if (const auto feature = core::config::FeatureRegistry::instance().getFeatureByKey(line.abilityId)) return feature->name;
  return costAbilityName(line.abilityId, line.labels, language);
}

}  // namespace

// Repeats the identity check for each type that has one before reading its details, since those
// optionals may be empty. A failed check yields a refusal text instead of the approval's own
// description. Cases that break, and types without a case, show the plain description. language
// matters only for runCost and clock only for userInput.
QString approvalSubtitle(const TextTable& table, const RunApproval& a, int language, const QDateTime& clock) {
  const QString sep = QStringLiteral(": ");
  switch (a.type) {
    case RunApprovalType::connectorAction: {
      if (!hasTrustedConnectorActionIdentity(a)) {
        return tr(table, "connector.approval.invalid", "连接器动作绑定证据不完整，已禁止批准。");
      }
      return tr(table, "connector.approval.description", "{integration} 将对 {target} 执行一次受限动作；批准仅绑定此动作摘要。",
                {{"integration", a.connectorAction->integrationId},
                 {"target", readConnectorTarget(a.connectorAction->target).text()}});
    }
    case RunApprovalType::dataProcessing:
      return tr(table, "llm.approval.data_processing_description",
                "本轮可能把问题、必要上下文、所选引用或联网检索关键词发送到本机之外。该授权独立于积分审批，仅对本轮有效。");
    case RunApprovalType::fileChanges:
      if (!hasTrustedFileChangesApprovalIdentity(a)) {
        return tr(table, "llm.approval.file_changes_invalid", "文件变更审批证据不完整，已禁止批准。");
      }
      return tr(table, "llm.approval.file_changes_verified", "已绑定 {count} 个文件的审阅摘要；应用前会再次验证项目工作区写入/删除权限。",
                {{"count", n(a.fileChanges->totalFiles)}});
    case RunApprovalType::toolExecution:
      if (!hasTrustedToolApprovalIdentity(a)) return tr(table, "llm.approval.tool_invalid", "工具审批元数据不完整，已禁止批准。");
      return toolSubtitle(table, a);
    case RunApprovalType::lifecycleHook: {
      if (!hasTrustedLifecycleHookApprovalIdentity(a)) {
        return tr(table, "llm.approval.lifecycle_hook.invalid", "Lifecycle Hook 权限证据不完整，已禁止批准。");
      }
      const RunLifecycleHookApprovalDetails& d = *a.lifecycleHook;
      return QStringList{
          tr(table, "llm.approval.lifecycle_hook.once_only", "仅批准当前 invocation；不会修改 Permission Profile，也不会授权后续调用。"),
          tr(table, "llm.approval.lifecycle_hook.hook", "Hook") + sep + d.hookId,
          tr(table, "llm.approval.lifecycle_hook.handler", "受管处理器") + sep + d.handlerId,
          tr(table, "llm.approval.lifecycle_hook.event", "事件") + sep + lifecycleHookEventLabel(table, d.eventKind),
          tr(table, "llm.approval.lifecycle_hook.invocation", "Invocation") + sep + d.invocationId}
          .join(QLatin1Char('\n'));
    }
    case RunApprovalType::runCost: {
      if (!a.costQuote) break;
      // Quote lines are joined into a single row: subtotals of 30 and 12 appear as two names with
      // their amounts and a dot between them. The description goes above and the balance below.
      QStringList quoteLines;
      for (const RunCostQuoteLine& line : a.costQuote->lines) {
        quoteLines.append(quoteLineName(line, language) + sep + n(line.subtotal));
      }
      const QString balance = tr(table, "llm.approval.cost_balance", "可用 {available} / 上限 {max}",
                                 {{"available", n(a.costQuote->availableBalance)}, {"max", n(a.costQuote->approvedMaxAmount)}});
      return joinNonEmptyLines({a.description, quoteLines.join(QStringLiteral(" · ")), balance});
    }
    case RunApprovalType::userInput: {
      // Tested before the countdown, so a request from an MCP server shows its server and message
      // and no remaining time.
      if (a.mcpElicitation) {
        const QString server = a.mcpElicitation->serverId.isEmpty()
                                   ? QString()
                                   : tr(table, "llm.approval.mcp_server", "MCP server") + sep + a.mcpElicitation->serverId;
        return joinNonEmptyLines({server, a.mcpElicitation->message, a.description});
      }
      if (a.autoResolveAfter) {
        const QString countdown =
            autoResolutionExpired(a, clock)
                ? tr(table, "llm.user_question.auto_resolving", "Continuing without an answer…")
                : tr(table, "llm.user_question.auto_resolves_in", "Continues without an answer in {seconds}s",
                     {{"seconds", n(autoResolutionRemainingSeconds(a, clock))}});
        return joinNonEmptyLines({a.description, countdown});
      }
      break;
    }
    default: break;
  }
  return a.description;
}

// The status, the deadline and the identity check are tested before the type, so each of them can
// remove the actions whatever the type is. Types without a case, such as manual and runCostLimit,
// offer none.
ApprovalActionSet approvalActionSet(const RunApproval& a, const QDateTime& clock) {
  if (a.status != RunApprovalStatus::pending || autoResolutionExpired(a, clock)) return ApprovalActionSet::none;
  if (!passesIdentityGate(a)) return ApprovalActionSet::none;
  switch (a.type) {
    case RunApprovalType::runCost: return ApprovalActionSet::runCost;
    case RunApprovalType::dataProcessing: return ApprovalActionSet::dataProcessing;
    case RunApprovalType::userInput: return ApprovalActionSet::userInput;
    case RunApprovalType::agentStep:
    case RunApprovalType::fileChanges:
    case RunApprovalType::toolExecution:
    case RunApprovalType::lifecycleHook:
    case RunApprovalType::connectorAction: return ApprovalActionSet::standard;
    default: return ApprovalActionSet::none;
  }
}

// Compares the balance with the quoted total, not with the approved maximum. An equal balance is
// enough: 50 covers a total of 50, 49 does not. Without a quote the result is false.
bool costQuoteCovered(const RunApproval& a) {
  return a.costQuote && a.costQuote->availableBalance >= a.costQuote->totalAmount;
}

// Returns a new set and leaves chosen unchanged. With multi-select, B toggled on {A, B} gives {A}
// and toggled again restores it. With single select the label replaces the old choice, and
// choosing it twice keeps it chosen.
QSet<QString> toggledOptions(const QSet<QString>& chosen, const UserQuestionItem& question, const QString& label) {
  if (!question.multiSelect) return {label};
  QSet<QString> next = chosen;
  if (next.contains(label)) {
    next.remove(label);
  } else {
    next.insert(label);
  }
  return next;
}

bool isSecretQuestion(const UserQuestionItem& q) { return q.isSecret || q.inputKind == UserInputKind::secret; }

namespace {

// Accepts a whole decimal or 0x number with an optional sign: +42 gives 42, -0x1F gives -31, and
// 010 is read as 10 because the base is fixed. Text such as 12.0 matches neither pattern, and a
// value too large for 64 bits gives nothing rather than a clamped number.
std::optional<qint64> parseInteger(const QString& text) {
  static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
  static const QRegularExpression hex(QStringLiteral("^([+-]?)0[xX]([0-9a-fA-F]+)$"));
  bool ok = false;
  if (decimal.match(text).hasMatch()) {
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
  }
  if (const auto m = hex.match(text); m.hasMatch()) {
    // The sign is captured apart from the digits, so the digits are converted as a positive number
    // and negated afterwards.
    const qint64 value = m.captured(2).toLongLong(&ok, 16);
    if (!ok) return std::nullopt;
    return m.captured(1) == QLatin1String("-") ? -value : value;
  }
  return std::nullopt;
}

std::optional<double> parseNumber(const QString& text) {
  static const QRegularExpression number(
      QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
  if (text == QLatin1String("NaN")) return std::numeric_limits<double>::quiet_NaN();
  if (text == QLatin1String("Infinity") || text == QLatin1String("+Infinity")) return std::numeric_limits<double>::infinity();
  if (text == QLatin1String("-Infinity")) return -std::numeric_limits<double>::infinity();
  if (!number.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const double value = text.toDouble(&ok);
  return ok ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

// Turns one question's raw input into a value, or nothing when there is no usable answer. The
// result does not tell blank from malformed; collectAnswers works that out from the text.
std::optional<RunApprovalInputValue> questionInputValue(const UserQuestionItem& q, std::optional<bool> yesNo, bool typedMode,
                                                        const QString& text, const QStringList& sortedLabels) {
  // Outside typed mode the input kind is ignored. Entered text takes precedence over chosen
  // labels, and labels A and B without text become "A, B".
  if (!typedMode) {
    const QString legacy = text.isEmpty() ? sortedLabels.join(QStringLiteral(", ")) : text;
    if (legacy.isEmpty()) return std::nullopt;
    return RunLegacyTextInputValue{legacy};
  }
  switch (q.inputKind) {
    case UserInputKind::text:
      if (text.isEmpty()) return std::nullopt;
      return RunTextInputValue{text};
    case UserInputKind::secret:
      if (text.isEmpty()) return std::nullopt;
      return RunSecretInputValue{text};
    case UserInputKind::boolean:
      if (!yesNo) return std::nullopt;
      return RunBooleanInputValue{*yesNo};
    case UserInputKind::integer:
      if (const auto v = parseInteger(text)) return RunIntegerInputValue{*v};
      return std::nullopt;
    case UserInputKind::number:
      if (const auto v = parseNumber(text)) return RunNumberInputValue{*v};
      return std::nullopt;
    case UserInputKind::singleSelect:
      if (sortedLabels.isEmpty()) return std::nullopt;
      return RunTextInputValue{sortedLabels.first()};
    case UserInputKind::multiSelect:
      if (sortedLabels.isEmpty()) return std::nullopt;
      return RunSelectionsInputValue{sortedLabels};
    case UserInputKind::unspecified: break;
  }
  return std::nullopt;
}

// All or nothing: one unacceptable answer makes the whole result empty. Outside typed mode each
// question needs an answer; in typed mode an optional one may be left out. An approval without
// questions gives an empty list, which is different from no result.
std::optional<QList<RunApprovalAnswerInput>> collectAnswers(const RunApproval& approval, const QuestionInputs& inputs) {
  const bool typedMode = approval.mcpElicitation.has_value();
  QList<RunApprovalAnswerInput> answers;
  for (const UserQuestionItem& q : approval.questions) {
    QString text = inputs.texts.value(q.questionId);
    // A secret is passed on exactly as entered, since spaces at its ends may belong to it.
    if (!isSecretQuestion(q)) text = text.trimmed();
    QStringList labels = inputs.selections.value(q.questionId).values();
    // QSet has no defined order, so the labels are sorted to make the same choice give the same
    // answer each time.
    std::sort(labels.begin(), labels.end());
    // A missing entry stays distinct from an explicit no, so an untouched question is not sent as
    // false.
    const std::optional<bool> yesNo =
        inputs.yesNo.contains(q.questionId) ? std::optional<bool>(inputs.yesNo.value(q.questionId)) : std::nullopt;
    const auto value = questionInputValue(q, yesNo, typedMode, text, labels);
    // Separates a typing error from a blank field: for an optional integer, 12a stops the
    // collection while empty text only skips the question.
    const bool unreadableNumber = typedMode &&
                                  (q.inputKind == UserInputKind::integer || q.inputKind == UserInputKind::number) &&
                                  !text.isEmpty() && !value;
    if (!value) {
      if (!typedMode || q.constraints.required || unreadableNumber) return std::nullopt;
      continue;
    }
    answers.append(RunApprovalAnswerInput{q.questionId, *value});
  }
  return answers;
}

}  // namespace features::agent::run_workspace
