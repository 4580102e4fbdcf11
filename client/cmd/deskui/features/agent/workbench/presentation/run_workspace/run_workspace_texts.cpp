/*
 * Turns the state of a run into what its workspace shows: translated lines, icon names, tones and
 * a few yes or no answers. Translated words go through tr, which takes a key and a Chinese
 * fallback. Small functions map one enum or number to a word, and larger ones combine those words
 * into subtitles, badges and fact lines, often joined by a middle dot. An empty string commonly
 * means "nothing to show", and several callers rely on joinNonEmpty to drop it. The functions keep
 * no state between calls, so the same data, table and environment give the same text.
 */
#include "features/agent/workbench/presentation/run_workspace/run_workspace_texts.h"

#include "core/config/feature_registry.h"
#include "core/i18n/i18n_providers.h"
#include "core/i18n/language.h"
#include "core/services/public_failure.h"
#include "features/agent/workbench/presentation/conversation/failure_texts.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace features::agent::run_workspace {

using core::i18n::I18nArgs;

// Keys are plain ASCII, so Latin-1 reads them unchanged. The fallbacks hold Chinese and have to be
// read as UTF-8, or each of their bytes would become a character of its own.
QString tr(const TextTable& table, const char* key, const char* fallback, const I18nArgs& args) {
  return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

namespace {

// Plain digits without grouping, whatever the locale: 1234567 stays "1234567".
QString n(qint64 value) { return QString::number(value); }

// Keeps the order of the parts and puts the separator between kept ones alone: "a", "", "b" gives
// "a · b" with the dot, and a list of empty parts gives an empty string. A part made of blanks is
// kept, so callers trim where that matters.
QString joinNonEmpty(const QStringList& parts, const QString& separator) {
  QStringList kept;
  for (const QString& p : parts) {
    if (!p.isEmpty()) kept.append(p);
  }
  return kept.join(separator);
}

const QString kDot = QStringLiteral(" · ");

// Holds pointers to literals, which lets the tables below be constexpr; the lookup in the text
// table happens when a row is read.
struct TextRow {
  const char* key;
  const char* fallback;
};

// The text of rows[index]; an index the table does not hold reads as its first row.
template <std::size_t N>
QString rowText(const TextTable& table, const TextRow (&rows)[N], int index) {
  // N comes from the array's type, so a row added to a table widens the accepted range by itself.
  // With four rows, index 3 gives the last one, while 4 and -1 give the first.
  const TextRow& row = rows[index >= 0 && static_cast<std::size_t>(index) < N ? index : 0];
  return tr(table, row.key, row.fallback);
}

}  // namespace

// ---- Panel ------------------------------------------------------------------------------------

Tone runStatusTone(const QString& status) {
  // Both the enum's full name and the short lower-case word are accepted, and the comparison is
  // exact, so "Completed" would match neither.
  if (status == QLatin1String("RUN_STATUS_COMPLETED") || status == QLatin1String("completed")) return Tone::success;
  if (status == QLatin1String("RUN_STATUS_FAILED") || status == QLatin1String("failed")) return Tone::error;
  // An interrupted run and one that waits for its user share the warning tone.
  if (status == QLatin1String("RUN_STATUS_INTERRUPTED") || status == QLatin1String("interrupted") ||
      status == QLatin1String("RUN_STATUS_WAITING_USER") || status == QLatin1String("waiting_user")) {
    return Tone::warning;
  }
  // A status that matched nothing, the empty one included, gets the same tone as a run in
  // progress.
  return Tone::primary;
}

// A status that is present is shown raw and untranslated; an empty one is taken for a running run,
// in line with the tone it gets above.
QString runStatusTooltip(const TextTable& table, const QString& status) {
  return status.isEmpty() ? tr(table, "llm.run_workspace.running", "运行中") : status;
}

// The limit itself is not compact: 599 is, 600 is not.
bool isCompactTileWidth(int width) { return width < 600; }

// The badge takes 28 percent of the tile, held between 72 and 104: a tile 320 wide gives 89.6,
// rounded to 90, one 200 wide gives 56 and is raised to 72, and one 600 wide gives 168 and is cut
// to 104. The cast to int is needed because std::clamp wants its three arguments of one type.
int tileBadgeColumnWidth(int tileWidth) {
  return std::clamp(static_cast<int>(std::lround(tileWidth * 0.28)), 72, 104);
}

// Only an empty title is replaced; one made of blanks is returned as it is.
QString tileTitle(const TextTable& table, const QString& title) {
  return title.isEmpty() ? tr(table, "llm.untitled", "未命名") : title;
}

// Label and count go through a template, so a translation can change their order or the sign
// between them.
QString metricChipText(const TextTable& table, const QString& label, qint64 count) {
  return tr(table, "llm.run_workspace.metric_value", "{label} {count}", {{"label", label}, {"count", n(count)}});
}

// ---- Plan -------------------------------------------------------------------------------------

QHash<QString, RunPlanAttempt> latestAttempts(const RunPlan& plan) {
  // insert replaces the value of a key already there, so the last attempt listed for a node wins:
  // failed followed by succeeded leaves succeeded. That makes it the latest only while
  // plan.attempts runs from old to new. A node without attempts has no entry.
  QHash<QString, RunPlanAttempt> latest;
  for (const RunPlanAttempt& attempt : plan.attempts) latest.insert(attempt.nodeId, attempt);
  return latest;
}

// What the attempt reports goes before the node's own status: a node still marked ready whose
// attempt is running reads as running. Without an attempt, or with one whose outcome is
// unspecified, the node's status stands.
RunPlanNodeStatus effectiveNodeStatus(const RunPlanNode& node, const std::optional<RunPlanAttempt>& attempt) {
  if (attempt) {
    switch (attempt->outcome) {
      case RunPlanAttemptOutcome::succeeded: return RunPlanNodeStatus::succeeded;
      case RunPlanAttemptOutcome::failed: return RunPlanNodeStatus::failed;
      case RunPlanAttemptOutcome::cancelled: return RunPlanNodeStatus::cancelled;
      case RunPlanAttemptOutcome::skipped: return RunPlanNodeStatus::skipped;
      case RunPlanAttemptOutcome::running: return RunPlanNodeStatus::running;
      case RunPlanAttemptOutcome::unspecified: break;
    }
  }
  return node.status;
}

QString planStatusLabel(const TextTable& table, RunPlanNodeStatus status) {
  using S = RunPlanNodeStatus;
  // Each status has its own case and there is no default, so a compiler that checks enum switches
  // can point out a status added later.
  switch (status) {
    case S::pending: return tr(table, "llm.run_plan.status.pending", "待开始");
    case S::ready: return tr(table, "llm.run_plan.status.ready", "可执行");
    case S::running: return tr(table, "llm.run_plan.status.running", "进行中");
    case S::waitingApproval: return tr(table, "llm.run_plan.status.waiting_approval", "等待批准");
    case S::waitingUser: return tr(table, "llm.run_plan.status.waiting_user", "等待用户");
    case S::blocked: return tr(table, "llm.run_plan.status.blocked", "受阻");
    case S::succeeded: return tr(table, "llm.run_plan.status.succeeded", "已完成");
    case S::failed: return tr(table, "llm.run_plan.status.failed", "失败");
    case S::cancelRequested: return tr(table, "llm.run_plan.status.cancel_requested", "正在取消");
    case S::cancelled: return tr(table, "llm.run_plan.status.cancelled", "已取消");
    case S::skipped: return tr(table, "llm.run_plan.status.skipped", "已跳过");
    case S::notApplicable: return tr(table, "llm.run_plan.status.not_applicable", "不适用");
    case S::resultStale: return tr(table, "llm.run_plan.status.result_stale", "结果需复核");
    case S::compensationRequired: return tr(table, "llm.run_plan.status.compensation_required", "需要补偿处理");
    case S::superseded: return tr(table, "llm.run_plan.status.superseded", "已被新步骤替代");
    case S::unspecified: break;
  }
  // Reached by the unspecified status and by a number cast to the enum that matches no enumerator.
  return tr(table, "common.unknown", "未知");
}

// Several statuses share an icon, so the icon alone does not tell them apart; planStatusLabel has
// a text for each.
QString planStatusIcon(RunPlanNodeStatus status) {
  using S = RunPlanNodeStatus;
  switch (status) {
    case S::succeeded: return QStringLiteral("check_circle_outlined");
    case S::failed: return QStringLiteral("error_outline");
    case S::running: return QStringLiteral("play_circle_outlined");
    case S::waitingApproval:
    case S::waitingUser: return QStringLiteral("pause_circle_outlined");
    // Three different reasons for a person to look at the step, drawn with one warning sign.
    case S::blocked:
    case S::resultStale:
    case S::compensationRequired: return QStringLiteral("warning_amber_outlined");
    case S::superseded: return QStringLiteral("history_toggle_off_outlined");
    case S::cancelled:
    case S::cancelRequested: return QStringLiteral("cancel_outlined");
    case S::skipped:
    case S::notApplicable: return QStringLiteral("skip_next_outlined");
    case S::pending:
    case S::ready:
    case S::unspecified: break;
  }
  // Steps that have not started, and unspecified ones, get the clock.
  return QStringLiteral("schedule_outlined");
}

QString planAssigneeLabel(const TextTable& table, RunPlanAssigneeKind kind) {
  using K = RunPlanAssigneeKind;
  switch (kind) {
    case K::currentAgent: return tr(table, "llm.run_plan.assignee.current", "当前 Agent");
    case K::childAgent: return tr(table, "llm.run_plan.assignee.child", "子 Agent");
    case K::collaborator: return tr(table, "llm.run_plan.assignee.collaborator", "协作会话");
    case K::plugin: return tr(table, "llm.run_plan.assignee.plugin", "本地能力");
    case K::lanProvider: return tr(table, "llm.run_plan.assignee.lan", "局域网能力");
    case K::cloudProvider: return tr(table, "llm.run_plan.assignee.cloud", "云端能力");
    case K::user: return tr(table, "llm.run_plan.assignee.user", "用户");
    case K::unspecified: break;
  }
  // Empty rather than "unknown", so that planNodeSubtitle leaves the assignee out of its line
  // altogether.
  return {};
}

// The same table as the plan revision dialog's, so that both name a source alike.
QString planRevisionSourceLabel(const TextTable& table, RunPlanRevisionSource source) {
  using S = RunPlanRevisionSource;
  switch (source) {
    case S::initialPlanning: return tr(table, "llm.run_plan.source.initial", "初始规划");
    case S::userGuidance: return tr(table, "llm.run_plan.source.user_guidance", "用户纠正");
    case S::goalUpdate: return tr(table, "llm.run_plan.source.goal_update", "目标更新");
    case S::parentGuidance: return tr(table, "llm.run_plan.source.parent_guidance", "父 Agent 指导");
    case S::childReport: return tr(table, "llm.run_plan.source.child_report", "子 Agent 回报");
    case S::collaboratorReport: return tr(table, "llm.run_plan.source.collaborator_report", "协作会话回报");
    case S::permissionChange: return tr(table, "llm.run_plan.source.permission_change", "权限变化");
    case S::approvalDecision: return tr(table, "llm.run_plan.source.approval", "审批结果");
    case S::providerChange: return tr(table, "llm.run_plan.source.provider", "执行能力变化");
    case S::checkpoint: return tr(table, "llm.run_plan.source.checkpoint", "检查点恢复");
    case S::toolResult: return tr(table, "llm.run_plan.source.result", "执行结果");
    case S::recovery: return tr(table, "llm.run_plan.source.recovery", "恢复对账");
    case S::unspecified: break;
  }
  // A source is part of the plan's subtitle template, so an unspecified one needs a word here; an
  // empty text would leave the dot with nothing after it.
  return tr(table, "common.unknown", "未知");
}

// A stale or interrupted reconciliation is shown as an error and one under revision as ongoing
// work; any other status, including one added later, stays in the muted tone.
Tone reconciliationTone(RunPlanReconciliationStatus status) {
  switch (status) {
    case RunPlanReconciliationStatus::stale:
    case RunPlanReconciliationStatus::interrupted: return Tone::error;
    case RunPlanReconciliationStatus::revising: return Tone::primary;
    default: return Tone::onSurfaceVariant;
  }
}

// Revision 3 caused by user guidance reads "第 3 版 · 用户纠正" with the fallback texts.
QString planSubtitle(const TextTable& table, const RunPlan& plan) {
  return tr(table, "llm.run_plan.revision", "第 {revision} 版 · {source}",
            {{"revision", n(plan.revision)}, {"source", planRevisionSourceLabel(table, plan.source)}});
}

QString planNodeSubtitle(const TextTable& table, const RunPlanNode& node, const std::optional<RunPlanAttempt>& attempt) {
  // Up to three parts, in the order summary, assignee, result. The result is trimmed so that one
  // of blanks only is dropped, and a node without an attempt contributes an empty part, dropped as
  // well.
  return joinNonEmpty({node.summary, planAssigneeLabel(table, node.assigneeKind),
                       attempt ? attempt->resultSummary.trimmed() : QString()},
                      kDot);
}

// ---- Metrics ----------------------------------------------------------------------------------

QString formatBytes(qint64 bytes) {
  // Units step by 1024: 1023 gives "1023 B", 1536 gives "1.5 KiB" and 5242880 gives "5.0 MiB". A
  // negative number falls into this first branch and is printed as bytes.
  if (bytes < 1024) return n(bytes) + QStringLiteral(" B");
  if (bytes < 1048576) return QString::number(static_cast<double>(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KiB");
  // The largest unit used, so 2 GiB reads "2048.0 MiB".
  return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MiB");
}

// Precision shrinks as the time grows: 850 gives "850 ms", 1000 gives "1.00 s" and 12340 gives
// "12.3 s". Longer times stay in seconds, so a minute and a half reads "90.0 s".
QString durationLabel(qint64 milliseconds) {
  if (milliseconds < 1000) return n(milliseconds) + QStringLiteral(" ms");
  const double seconds = static_cast<double>(milliseconds) / 1000.0;
  return QString::number(seconds, 'f', seconds < 10.0 ? 2 : 1) + QStringLiteral(" s");
}

// Trimmed before it is measured, so blanks around the id do not use up any of the eight
// characters; an id of eight or fewer comes back whole.
QString shortWindowId(const QString& windowId) {
  const QString trimmed = windowId.trimmed();
  return trimmed.size() > 8 ? trimmed.left(8) : trimmed;
}

namespace {

// Without a table these read as the billing service's own fixed Chinese words.
QString settlementStateText(const TextTable& table, RunCostSettlementState state) {
  switch (state) {
    case RunCostSettlementState::reserved: return tr(table, "llm.run_workspace.settlement.reserved", "待结算");
    case RunCostSettlementState::committed: return tr(table, "llm.run_workspace.settlement.committed", "已结算");
    case RunCostSettlementState::released: return tr(table, "llm.run_workspace.settlement.released", "已释放");
    case RunCostSettlementState::partial: return tr(table, "llm.run_workspace.settlement.partial", "部分结算");
    case RunCostSettlementState::uncollected: return tr(table, "llm.run_workspace.settlement.uncollected", "未收");
    case RunCostSettlementState::unspecified: break;
  }
  // An unspecified state is worded as having no final charge, not as unknown.
  return tr(table, "llm.run_workspace.settlement.unspecified", "无费用终态");
}

}  // namespace

QString settlementLine(const TextTable& table, RunCostSettlementState state, qint64 reserved, qint64 committed,
                       qint64 released, qint64 uncollected) {
  // The three amounts are shown even when they are zero. A committed charge with 100 reserved, 80
  // committed and 20 released reads "已结算 · 预留 100 · 已结算 80 · 已释放 20".
  QString line = tr(table, "llm.run_workspace.settlement_line", "{state} · 预留 {reserved} · 已结算 {committed} · 已释放 {released}",
                    {{"state", settlementStateText(table, state)},
                     {"reserved", n(reserved)},
                     {"committed", n(committed)},
                     {"released", n(released)}});
  // The uncollected amount is added only when there is one; its leading dot is part of the
  // translated text, so no separator is put in here. With 5 left over the line ends in " · 未收 5".
  if (uncollected >= 1) {
    line += tr(table, "llm.run_workspace.settlement_uncollected", " · 未收 {amount}", {{"amount", n(uncollected)}});
  }
  return line;
}

// settlementLine takes four amounts of the same type in a row, so a swapped pair would still
// compile; they have to stay in the order reserved, committed, released, uncollected.
QString costSummaryLine(const TextTable& table, const RunCostSummary& s) {
  return settlementLine(table, s.settlementState, s.reservedAmount, s.committedAmount, s.releasedAmount,
                        s.uncollectedAmount);
}

// Goes by the state alone and does not look at uncollectedAmount.
bool costSummaryLineIsError(const RunCostSummary& s) {
  return s.settlementState == RunCostSettlementState::partial || s.settlementState == RunCostSettlementState::uncollected;
}

// One line of the bill is worded exactly like the whole summary, because both go through
// settlementLine.
QString costLineSettlement(const TextTable& table, const RunCostLine& l) {
  return settlementLine(table, l.settlementState, l.reservedAmount, l.committedAmount, l.releasedAmount,
                        l.uncollectedAmount);
}

// The amount is not tested here, so the caller decides whether the warning applies; zero would be
// put into the sentence like any other number.
QString costUncollectedWarning(const TextTable& table, qint64 amount) {
  // ERROR_CODE_CREDIT_SETTLEMENT_UNCOLLECTED
  return tr(table, "llm.run_workspace.cost_uncollected",
            "本轮服务已完成，但有 {amount} 积分尚未结算。系统会自动补结算，请勿为处理费用而重复执行；如长时间未恢复，请携带诊断编号 {code} 联系支持。",
            {{"amount", n(amount)}, {"code", core::services::stableDiagnosticId(8009)}});
}

// Three sources for a name, in order: the feature registered under this id, the labels that came
// with the cost data, and the id itself.
QString costAbilityName(const QString& abilityId, const QList<LocalizedText>& labels, int language) {
  if (const auto feature = core::config::FeatureRegistry::instance().getFeatureByKey(abilityId)) return feature->name;
  // With no labels there is nothing to resolve, and the id is shown as it is.
  if (labels.isEmpty()) return abilityId;
  std::vector<std::pair<core::i18n::Language, QString>> entries;
  // Labels store their language as a number, so it is cast to the enum the resolver works with; a
  // number outside the enum is not filtered out here.
  for (const LocalizedText& label : labels) entries.emplace_back(static_cast<core::i18n::Language>(label.language), label.text);
  return core::i18n::resolveLocalizedText(entries, static_cast<core::i18n::Language>(language), abilityId);
}

// Items and bytes appear only when above zero: 3 items and 2048 bytes give "3 项 · 2.0 KiB", and a
// line without either gives an empty string.
QString costUsageLine(const TextTable& table, const RunCostLine& line) {
  QStringList parts;
  if (line.usageItems > 0) parts.append(tr(table, "llm.run_workspace.cost_usage_items", "{count} 项", {{"count", n(line.usageItems)}}));
  if (line.usageBytes > 0) parts.append(formatBytes(line.usageBytes));
  return parts.join(kDot);
}

// Gives the share for a progress bar or similar, from 0 to 1. A whole of zero or less gives 0
// instead of a division by zero.
double fractionOf(qint64 part, qint64 whole) {
  if (whole <= 0) return 0.0;
  // Converted to double before dividing, since 30 / 120 in integers would be 0 and not 0.25. The
  // clamp holds 150 of 100 at 1.0 and a negative part at 0.0.
  return std::clamp(static_cast<double>(part) / static_cast<double>(whole), 0.0, 1.0);
}

// The limit shown is the one prepared for the history, not the model's whole window, which
// contextWindowDetail lists separately.
QString contextWindowSummary(const TextTable& table, const RunContextWindow& w) {
  return tr(table, "llm.run_workspace.context_window.summary", "{used} / {limit} Tokens",
            {{"used", n(w.estimatedHistoryTokens)}, {"limit", n(w.preparedHistoryLimit)}});
}

QString contextWindowDetail(const TextTable& table, const RunContextWindow& w) {
  QStringList parts;
  // The source of the figures comes first and is stated even when unspecified, unlike the
  // lifecycle further down, which is then left out.
  switch (w.metadataSource) {
    case RunContextWindowMetadataSource::verifiedProvider:
      parts.append(tr(table, "llm.run_workspace.context_window.verified_provider", "AI 服务已验证"));
      break;
    case RunContextWindowMetadataSource::conservativeFallback:
      parts.append(tr(table, "llm.run_workspace.context_window.conservative_fallback", "宿主保守边界"));
      break;
    case RunContextWindowMetadataSource::unspecified: parts.append(tr(table, "common.unknown", "未知")); break;
  }
  // A model window of zero or less is treated as not known and skipped, while the two limits after
  // it are listed whatever their value.
  if (w.modelContextWindow > 0) {
    parts.append(tr(table, "llm.run_workspace.context_window.model_limit", "模型窗口 {count}", {{"count", n(w.modelContextWindow)}}));
  }
  parts.append(tr(table, "llm.run_workspace.context_window.compact_limit", "自动压缩阈值 {count}", {{"count", n(w.autoCompactLimit)}}));
  parts.append(tr(table, "llm.run_workspace.context_window.recent_target", "近期上下文目标 {count}",
                  {{"count", n(w.recentHistoryTarget)}}));
  switch (w.lifecycle) {
    case RunContextWindowLifecycle::initial:
      parts.append(tr(table, "llm.run_workspace.context_window.initial", "初始窗口"));
      break;
    case RunContextWindowLifecycle::checkpointRestored:
      parts.append(tr(table, "llm.run_workspace.context_window.checkpoint_restored", "已恢复整理后的上下文"));
      break;
    case RunContextWindowLifecycle::checkpointCreated:
      parts.append(tr(table, "llm.run_workspace.context_window.checkpoint_created", "本轮已整理上下文"));
      break;
    // Adds no part, so the line does not show an "unknown" for the lifecycle.
    case RunContextWindowLifecycle::unspecified: break;
  }
  // The pair of ids is shown only when the current one is set. A first window has no predecessor,
  // and the dash keeps the arrow from pointing at nothing: "窗口 1a2b3c4d ← -".
  if (!w.windowId.isEmpty()) {
    const QString previous = w.previousWindowId.isEmpty() ? QStringLiteral("-") : shortWindowId(w.previousWindowId);
    parts.append(tr(table, "llm.run_workspace.context_window.identity", "窗口 {current} ← {previous}",
                    {{"current", shortWindowId(w.windowId)}, {"previous", previous}}));
  }
  // Put last, after the figures it refers to.
  if (w.compressionRecommended) {
    parts.append(tr(table, "llm.run_workspace.context_window.compression_recommended", "已达到后台压缩阈值"));
  }
  return parts.join(kDot);
}

// Four outcomes of a restart: one resumed run and three different reasons for an interrupted one.
QString restartDecisionLabel(const TextTable& table, RunRestartRecoveryDecision decision) {
  using D = RunRestartRecoveryDecision;
  switch (decision) {
    case D::resumedFromCheckpoint: return tr(table, "llm.run_workspace.timing.restart_resumed", "已从上下文存档恢复");
    case D::interruptedCheckpointUnavailable:
      return tr(table, "llm.run_workspace.timing.restart_checkpoint_unavailable", "上下文存档不可用，已中断");
    case D::interruptedUnsafeToReplay:
      return tr(table, "llm.run_workspace.timing.restart_unsafe_to_replay", "不可安全重放，已中断");
    case D::interruptedSecretInputRequired:
      return tr(table, "llm.run_workspace.timing.restart_secret_input_required", "需要重新安全输入，已中断");
    case D::unspecified: break;
  }
  // An unspecified decision means here that no restart had to be decided on, so it reads "not
  // applicable" and not "unknown".
  return tr(table, "llm.run_workspace.timing.restart_not_applicable", "不适用");
}

// A total of 12340 ms and a first output after 850 ms read "总计 12.3 s · 首次输出 850 ms".
QString timingSummary(const TextTable& table, const RunExecutionTiming& t) {
  return tr(table, "llm.run_workspace.timing.summary", "总计 {total} · 首次输出 {first}",
            {{"total", durationLabel(t.totalDurationMs)}, {"first", durationLabel(t.timeToFirstOutputMs)}});
}

// Returns the same six phases in a fixed order, zero durations included, so a caller that wants to
// hide empty phases has to filter them. The durations stay raw numbers, which leaves their
// formatting to the caller.
QList<TimingPhase> timingPhases(const TextTable& table, const RunExecutionTiming& t) {
  return {
      {tr(table, "llm.run_workspace.timing.before_model", "模型调用前"), t.beforeFirstModelRequestMs},
      {tr(table, "llm.run_workspace.timing.model_sampling", "模型生成"), t.modelSamplingMs},
      {tr(table, "llm.run_workspace.timing.tool_blocking", "工具执行"), t.toolBlockingMs},
      {tr(table, "llm.run_workspace.timing.concurrent", "模型与工具并发"), t.concurrentModelToolMs},
      {tr(table, "llm.run_workspace.timing.between_models", "模型调用间编排"), t.betweenModelRequestsMs},
      {tr(table, "llm.run_workspace.timing.after_model", "末次模型调用后"), t.afterLastModelRequestMs},
  };
}

// Builds four lines: requests, tokens, health and runtime decisions. Counts of zero are printed
// too, so the number of lines does not depend on the data.
QStringList timingCountLines(const TextTable& table, const RunExecutionTiming& t) {
  // Arguments are matched to the placeholders by name. Their order in these lists is therefore
  // free, but a name that differs from its placeholder would leave that placeholder without a
  // value.
  return {
      tr(table, "llm.run_workspace.timing.counts", "模型请求 {requests} · 重试 {retries} · 工具 {tools}",
         {{"requests", n(t.modelRequestCount)}, {"retries", n(t.modelRetryCount)}, {"tools", n(t.toolCallCount)}}),
      tr(table, "llm.run_workspace.timing.token_counts", "Token 输入 {prompt} · 输出 {completion} · 总计 {total}",
         {{"prompt", n(t.promptTokenCount)}, {"completion", n(t.completionTokenCount)}, {"total", n(t.totalTokenCount)}}),
      tr(table, "llm.run_workspace.timing.health_counts",
         "恢复 {recoveries} · 工具阻止 {blocked} · 工具失败 {failed} · 重放 {replayed} · 延迟激活 {deferred_tool_activations} · 压缩 {compactions}/{compaction_failures}",
         {{"recoveries", n(t.modelRecoveryCount)},
          {"blocked", n(t.toolBlockedCount)},
          {"failed", n(t.toolFailedCount)},
          {"replayed", n(t.toolReplayedCount)},
          {"compactions", n(t.compactionAttemptCount)},
          {"compaction_failures", n(t.compactionFailureCount)},
          {"deferred_tool_activations", n(t.deferredToolActivationCount)}}),
      tr(table, "llm.run_workspace.timing.runtime_decisions", "沙箱拒绝 {sandbox_denials} · 重启决议 {restart_decision}",
         {{"sandbox_denials", n(t.sandboxDenialCount)},
          {"restart_decision", restartDecisionLabel(table, t.restartRecoveryDecision)}}),
  };
}

// Seven finished runs with a maximum of twenty read "最近 7/20 次终态运行".
QString runtimeMetricsSummary(const TextTable& table, const RunRuntimeMetricsSummary& s) {
  return tr(table, "llm.run_workspace.runtime_metrics.summary", "最近 {runs}/{limit} 次终态运行",
            {{"runs", n(s.runCount)}, {"limit", n(s.maxRuns)}});
}

// The counterpart of timingCountLines for the figures gathered over several runs. It uses keys of
// its own, so a wording changed in one has to be changed in the other as well.
QStringList runtimeMetricsLines(const TextTable& table, const RunRuntimeMetricsSummary& s) {
  return {
      tr(table, "llm.run_workspace.runtime_metrics.tokens", "Token 输入 {prompt} · 输出 {completion} · 总计 {total}",
         {{"prompt", n(s.promptTokenCount)}, {"completion", n(s.completionTokenCount)}, {"total", n(s.totalTokenCount)}}),
      tr(table, "llm.run_workspace.runtime_metrics.model_health", "模型请求 {requests} · 重试 {retries} · 恢复 {recoveries}",
         {{"requests", n(s.modelRequestCount)}, {"retries", n(s.modelRetryCount)}, {"recoveries", n(s.modelRecoveryCount)}}),
      tr(table, "llm.run_workspace.runtime_metrics.tool_health", "工具 {calls} · 阻止 {blocked} · 失败 {failed} · 沙箱拒绝 {sandbox}",
         {{"calls", n(s.toolCallCount)},
          {"blocked", n(s.toolBlockedCount)},
          {"failed", n(s.toolFailedCount)},
          {"sandbox", n(s.sandboxDenialCount)}}),
      tr(table, "llm.run_workspace.runtime_metrics.restart_health",
         "重启恢复 {resumed} · 存档中断 {checkpoint} · 禁止重放 {unsafe} · 需重新安全输入 {secret}",
         {{"resumed", n(s.restartResumedCount)},
          {"checkpoint", n(s.restartCheckpointUnavailableCount)},
          {"unsafe", n(s.restartUnsafeToReplayCount)},
          {"secret", n(s.restartSecretInputRequiredCount)}}),
  };
}

// ---- Tool calls, artifacts, sources, concepts ---------------------------------------------------

namespace {

// A call without terminal data is not a running terminal; the presence test has to come first,
// because the optional part may not be read when it is empty.
bool terminalRunning(const RunToolCall& call) {
  return call.terminal && call.terminal->processState == TerminalProcessState::running;
}

}  // namespace

// The order of the tests is the priority. A terminal process still running comes first, because it
// can outlive the call that started it, so a call with a completed outcome may still show the sync
// icon.
QString toolCallIcon(const RunToolCall& call) {
  if (terminalRunning(call)) return QStringLiteral("sync");
  if (call.outcome == ToolCallOutcome::blocked) return QStringLiteral("shield");
  if (call.outcome == ToolCallOutcome::aborted) return QStringLiteral("cancel");
  // A missing success flag is enough for the error icon, whatever the outcome says. Blocked and
  // aborted calls are tested before it, since they would otherwise show as errors whenever success
  // is false.
  if (call.outcome == ToolCallOutcome::failed || !call.success) return QStringLiteral("error");
  return QStringLiteral("build");
}

// A call without a tool name is listed by its id.
QString toolCallTitle(const RunToolCall& call) { return call.toolName.isEmpty() ? call.toolCallId : call.toolName; }

QString toolSourceLabel(const TextTable& table, ToolCallSource source) {
  switch (source) {
    case ToolCallSource::model: return tr(table, "llm.tool.source.model", "模型调用");
    case ToolCallSource::coordinator: return tr(table, "llm.tool.source.coordinator", "协调器调用");
    case ToolCallSource::subAgent: return tr(table, "llm.tool.source.sub_agent", "子 Agent 调用");
    case ToolCallSource::runtime: return tr(table, "llm.tool.source.runtime", "运行时调用");
    case ToolCallSource::unspecified: break;
  }
  // An unspecified source gives an empty text, which toolCallSubtitle drops.
  return {};
}

// Names how far the terminal was allowed to reach: the full host, reading only, or writing within
// the workspace.
QString terminalIsolationLabel(const TextTable& table, TerminalIsolationMode mode) {
  switch (mode) {
    case TerminalIsolationMode::dangerFullAccess:
      return tr(table, "llm.tool.terminal_isolation.danger_full_access", "完整主机权限");
    case TerminalIsolationMode::readOnly: return tr(table, "llm.tool.terminal_isolation.read_only", "只读隔离");
    case TerminalIsolationMode::workspaceWrite:
      return tr(table, "llm.tool.terminal_isolation.workspace_write", "工作区写入隔离");
    case TerminalIsolationMode::unspecified: break;
  }
  // No label for an unspecified mode, so the subtitle says nothing about isolation instead of
  // claiming one.
  return {};
}

// Returns the one remark that matters most, since each test ends the function: the state of the
// terminal process first, then how the call ended, and a shortened result last.
QString toolCallDetail(const TextTable& table, const RunToolCall& call) {
  if (terminalRunning(call)) return tr(table, "llm.tool.terminal_process_running", "后台终端进程仍在执行");
  // An orphaned process is reported even if the call itself completed, because the terminal it
  // left behind can no longer be followed.
  if (call.terminal && call.terminal->processState == TerminalProcessState::orphaned) {
    return tr(table, "llm.tool.terminal_process_orphaned", "Node Agent 已重启，无法安全续接此前的终端进程");
  }
  if (call.outcome == ToolCallOutcome::blocked) {
    return tr(table, "llm.tool.blocked", "{name} 已被宿主安全策略阻止", {{"name", call.toolName}});
  }
  if (call.outcome == ToolCallOutcome::aborted) {
    return tr(table, "llm.tool.aborted", "{name} 调用已取消", {{"name", call.toolName}});
  }
  // Blocked and aborted calls have already returned. A completed or unspecified outcome counts as
  // a failure too when success is false: completed without success gives the localized failure
  // message, completed with success goes on to the next test.
  if (call.outcome == ToolCallOutcome::failed ||
      ((call.outcome == ToolCallOutcome::completed || call.outcome == ToolCallOutcome::unspecified) && !call.success)) {
    return localizedToolFailureMessage(table, call.failureCode);
  }
  // Reached by calls without a failure, so the note about a cut result does not hide an error
  // message. It gives the size before the cut.
  if (call.resultTruncated) {
    return tr(table, "llm.tool.result_truncated", "结果已按边界截断（原始 {bytes} 字节）",
              {{"bytes", n(call.resultOriginalBytes)}});
  }
  // An ordinary success has nothing to add, and the empty text is dropped from the subtitle.
  return {};
}

// Collects the parts freely, empty ones included, and leaves it to joinNonEmpty to drop them. The
// order is source, isolation, terminal size, replay note, detail.
QString toolCallSubtitle(const TextTable& table, const RunToolCall& call) {
  QStringList parts;
  parts.append(toolSourceLabel(table, call.source));
  if (call.terminal) {
    parts.append(terminalIsolationLabel(table, call.terminal->isolationMode));
    // The size is shown for a pseudo-terminal only. Columns come before rows in the text, so 40
    // rows and 120 columns read "PTY 120×40"; the placeholders are named, so the order of the
    // arguments does not matter.
    if (call.terminal->terminalMode == TerminalMode::pty) {
      parts.append(tr(table, "llm.tool.terminal_mode.pty", "PTY {columns}×{rows}",
                      {{"rows", n(call.terminal->rows)}, {"columns", n(call.terminal->columns)}}));
    }
  }
  if (call.replayed) parts.append(tr(table, "llm.tool.replayed", "{name} 已从执行日志恢复", {{"name", call.toolName}}));
  parts.append(toolCallDetail(table, call));
  return joinNonEmpty(parts, kDot);
}

QString toolCallBadge(const TextTable& table, const RunToolCall& call) {
  // The lambdas keep one wording for words that both switches use, and a text is looked up only
  // when its branch is taken.
  const auto running = [&] { return tr(table, "llm.tool.outcome.running", "执行中"); };
  const auto completed = [&] { return tr(table, "llm.tool.outcome.completed", "已完成"); };
  const auto blocked = [&] { return tr(table, "llm.tool.outcome.blocked", "已阻止"); };
  const auto failed = [&] { return tr(table, "llm.tool.outcome.failed", "失败"); };
  const auto aborted = [&] { return tr(table, "llm.tool.outcome.aborted", "已取消"); };
  // Tested before the outcome, as in toolCallIcon, so that badge and icon agree on a terminal that
  // is still running.
  if (terminalRunning(call)) return running();
  // The outcome, once specified, settles the badge; the status is consulted only without one. A
  // call with an unspecified outcome and the status pending thus reads "等待执行".
  switch (call.outcome) {
    case ToolCallOutcome::completed: return completed();
    case ToolCallOutcome::blocked: return blocked();
    case ToolCallOutcome::failed: return failed();
    case ToolCallOutcome::aborted: return aborted();
    case ToolCallOutcome::unspecified: break;
  }
  switch (call.status) {
    case RunToolCallStatus::pending: return tr(table, "llm.tool.outcome.pending", "等待执行");
    case RunToolCallStatus::running: return running();
    case RunToolCallStatus::completed: return completed();
    case RunToolCallStatus::failed: return failed();
    case RunToolCallStatus::blocked: return blocked();
    case RunToolCallStatus::aborted: return aborted();
    case RunToolCallStatus::unspecified: break;
  }
  // Neither the outcome nor the status said anything.
  return tr(table, "llm.tool.outcome.unknown", "状态未知");
}

// Title first, then the final path, then the draft path. With all three empty the result is empty,
// since no placeholder is put in.
QString artifactTitle(const ArtifactInfo& a) {
  if (!a.title.isEmpty()) return a.title;
  return a.path.isEmpty() ? a.draftPath : a.path;
}

// An artifact that has a path is shown under it; the draft path stands in until then.
QString artifactSubtitle(const ArtifactInfo& a) { return a.path.isEmpty() ? a.draftPath : a.path; }

QString instructionKindLabel(const TextTable& table, RunInstructionSourceKind kind) {
  using K = RunInstructionSourceKind;
  switch (kind) {
    case K::platformPolicy: return tr(table, "llm.run_workspace.instruction_kind.platform_policy", "平台策略");
    case K::projectInstructions: return tr(table, "llm.run_workspace.instruction_kind.project_instructions", "项目指令");
    case K::goal: return tr(table, "llm.run_workspace.instruction_kind.goal", "目标");
    case K::skillBundle: return tr(table, "llm.run_workspace.instruction_kind.skill_bundle", "已选择技能");
    case K::persona: return tr(table, "llm.run_workspace.instruction_kind.persona", "身份与个性化");
    case K::unspecified: break;
  }
  // Unlike the empty labels used in joined lines, an unspecified kind gets a word, so the place
  // where it is shown is not left blank.
  return tr(table, "common.unknown", "未知");
}

QString instructionSourceFirstLine(const TextTable& table, const RunInstructionSource& s) {
  QString trust;
  switch (s.trustLevel) {
    case RunInstructionTrustLevel::platform: trust = tr(table, "llm.run_workspace.instruction_trust.platform", "平台"); break;
    case RunInstructionTrustLevel::userConfigured:
      trust = tr(table, "llm.run_workspace.instruction_trust.user_configured", "用户配置");
      break;
    case RunInstructionTrustLevel::unspecified: trust = tr(table, "common.unknown", "未知"); break;
  }
  // The size is the effective content's, in exact bytes rather than through formatBytes: a
  // platform source of 2048 bytes that was cut reads "平台 · 2048 B · 已截断".
  QString line = trust + kDot + n(s.effectiveContentBytes) + QStringLiteral(" B");
  if (s.truncated) line += kDot + tr(table, "llm.run_workspace.instruction_truncated", "已截断");
  return line;
}

// The digest is given in full, where routeReceiptFacts shortens the one it shows.
QString instructionSourceDigestLine(const RunInstructionSource& s) {
  return QStringLiteral("SHA-256 ") + s.effectiveContentSha256;
}

// Types are compared exactly and in lower case; any other type gets the plain circle.
QString conceptIcon(const QString& type) {
  if (type == QLatin1String("file")) return QStringLiteral("description");
  if (type == QLatin1String("task")) return QStringLiteral("checklist");
  if (type == QLatin1String("decision")) return QStringLiteral("gavel");
  if (type == QLatin1String("term")) return QStringLiteral("label");
  return QStringLiteral("circle");
}

// Built once for a graph, so that naming the two ends of each edge is a hash lookup and not a
// search through the nodes. If an id occurs twice, the later node's label is kept.
QHash<QString, QString> conceptLabels(const ProjectConceptGraph& graph) {
  QHash<QString, QString> labels;
  for (const ProjectConceptNode& node : graph.nodes) labels.insert(node.nodeId, node.label);
  return labels;
}

// An end whose node is not in the map is shown by its id, so an edge that points outside the graph
// still reads "label → id". The fallback applies to a missing key, not to a node whose label is
// empty.
QString conceptEdgeTitle(const ProjectConceptEdge& edge, const QHash<QString, QString>& labels) {
  return labels.value(edge.sourceId, edge.sourceId) + QStringLiteral(" → ") + labels.value(edge.targetId, edge.targetId);
}

// The evidence says more than the address it came from, so the address appears only when there is
// no evidence.
QString conceptEdgeSubtitle(const ProjectConceptEdge& edge) {
  return edge.evidence.isEmpty() ? edge.sourceUri : edge.evidence;
}

// The edge's own label goes before its general type.
QString conceptEdgeBadge(const ProjectConceptEdge& edge) { return edge.label.isEmpty() ? edge.type : edge.label; }

// ---- Execution routes ---------------------------------------------------------------------------

QString routeLabel(const TextTable& table, RouteReceiptKind kind) {
  switch (kind) {
    case RouteReceiptKind::pending: return tr(table, "llm.execution_routes.route.pending", "等待路由");
    case RouteReceiptKind::local: return tr(table, "llm.execution_routes.route.local", "本机执行");
    case RouteReceiptKind::lan: return tr(table, "llm.execution_routes.route.lan", "局域网执行");
    // The shared computing route has two kinds, one still waiting for a node and one executing,
    // and the labels keep them apart.
    case RouteReceiptKind::explicitDhtPending:
      return tr(table, "llm.execution_routes.route.explicitDhtPending", "显式共享算力（等待节点）");
    case RouteReceiptKind::dht: return tr(table, "llm.execution_routes.route.dht", "共享算力执行");
  }
  // Reached only by a number that matches no enumerator.
  return {};
}

QString routeIcon(RouteReceiptKind kind) {
  switch (kind) {
    case RouteReceiptKind::pending: return QStringLiteral("hourglass_empty");
    case RouteReceiptKind::local: return QStringLiteral("computer");
    case RouteReceiptKind::lan: return QStringLiteral("lan");
    case RouteReceiptKind::explicitDhtPending: return QStringLiteral("hourglass_top");
    case RouteReceiptKind::dht: return QStringLiteral("hub");
  }
  // An unmatched kind borrows the icon of the shared computing route, while routeLabel gives it no
  // text.
  return QStringLiteral("hub");
}

QString routeStateLabel(const TextTable& table, RouteReceiptState state) {
  // The enum's number is the row's index, so the rows have to stay in the order of
  // RouteReceiptState. A state inserted in the middle of the enum without its row here would shift
  // the text of those after it.
  static constexpr TextRow rows[] = {{"llm.execution_routes.state.resolved", "已解析"}, {"llm.execution_routes.state.reserving", "正在预留资源"}, {"llm.execution_routes.state.running", "执行中"},
                                 {"llm.execution_routes.state.succeeded", "已完成"}, {"llm.execution_routes.state.failed", "失败"},           {"llm.execution_routes.state.cancelled", "已取消"},
                                 {"llm.execution_routes.state.timedOut", "已超时"},  {"llm.execution_routes.state.resultUnknown", "结果未知"}};
  return rowText(table, rows, static_cast<int>(state));
}

// The first row means that there was nothing to clean up, which differs from a cleanup that has
// completed.
QString routeCleanupLabel(const TextTable& table, RouteCleanupState state) {
  static constexpr TextRow rows[] = {{"llm.execution_routes.cleanup.none", "不适用"}, {"llm.execution_routes.cleanup.pending", "进行中"}, {"llm.execution_routes.cleanup.completed", "已完成"}, {"llm.execution_routes.cleanup.failed", "失败"}};
  return rowText(table, rows, static_cast<int>(state));
}

// Separates a shared run that costs nothing from one without any charge: the first is a price of
// zero, the second means that charging does not apply. The callers below leave out the second.
QString routeChargeLabel(const TextTable& table, RouteDhtChargeDisposition charge) {
  static constexpr TextRow rows[] = {{"llm.execution_routes.charge.notApplicable", "不适用"}, {"llm.execution_routes.charge.zeroPrice", "零价共享算力"}, {"llm.execution_routes.charge.paid", "付费共享算力"}};
  return rowText(table, rows, static_cast<int>(charge));
}

// Says how far the route had come when it failed. The rows run from validation through the three
// kinds of resolution to the receipt, and the cast uses that order as the index.
QString routeStageLabel(const TextTable& table, RouteFailureStage stage) {
  static constexpr TextRow rows[] = {{"llm.execution_routes.stage.none", "未指定"},
                                 {"llm.execution_routes.stage.validation", "校验"},
                                 {"llm.execution_routes.stage.authority", "权限"},
                                 {"llm.execution_routes.stage.localResolution", "本机解析"},
                                 {"llm.execution_routes.stage.lanResolution", "局域网解析"},
                                 {"llm.execution_routes.stage.dhtResolution", "共享算力解析"},
                                 {"llm.execution_routes.stage.reservation", "资源预留"},
                                 {"llm.execution_routes.stage.invocation", "调用"},
                                 {"llm.execution_routes.stage.receipt", "回执"},
                                 {"llm.execution_routes.stage.cancellation", "取消"}};
  return rowText(table, rows, static_cast<int>(stage));
}

// Says why a route failed, and is shown together with the stage. "None" is the first row, and the
// receipt functions below test for it, so they do not print it as a reason.
QString routeReasonLabel(const TextTable& table, RouteFailureReason reason) {
  static constexpr TextRow rows[] = {{"llm.execution_routes.reason.none", "无"},
                                 {"llm.execution_routes.reason.invalidRequest", "请求无效"},
                                 {"llm.execution_routes.reason.policyDenied", "策略拒绝"},
                                 {"llm.execution_routes.reason.authorityChanged", "身份或空间已变化"},
                                 {"llm.execution_routes.reason.localUnavailable", "本机不可用"},
                                 {"llm.execution_routes.reason.lanUnavailable", "局域网不可用"},
                                 {"llm.execution_routes.reason.dhtUnavailable", "共享算力不可用"},
                                 {"llm.execution_routes.reason.sensitiveRouteForbidden", "敏感数据禁止远程路由"},
                                 {"llm.execution_routes.reason.timeout", "超时"},
                                 {"llm.execution_routes.reason.cancelled", "已取消"},
                                 {"llm.execution_routes.reason.requestConflict", "请求冲突"},
                                 {"llm.execution_routes.reason.resultUnknown", "结果未知"},
                                 {"llm.execution_routes.reason.internal", "内部错误"},
                                 {"llm.execution_routes.reason.resourceExhausted", "资源已耗尽"},
                                 {"llm.execution_routes.reason.noSlot", "没有可用槽位"},
                                 {"llm.execution_routes.reason.circuitOpen", "节点熔断中"}};
  return rowText(table, rows, static_cast<int>(reason));
}

// Words a failure to read the receipts, not a failure of the route itself, which routeReasonLabel
// covers.
QString routeFailureLabel(const TextTable& table, const std::optional<ExecutionRouteFailureCode>& code) {
  using C = ExecutionRouteFailureCode;
  // A failure without a code is treated as an internal one and gets the general text after the
  // switch.
  switch (code.value_or(C::internal)) {
    case C::transport: return tr(table, "llm.execution_routes.read_failure.transport", "Node Agent 连接不可用");
    case C::protocolViolation: return tr(table, "llm.execution_routes.read_failure.protocolViolation", "回执完整性校验失败");
    case C::authorityChanged: return tr(table, "llm.execution_routes.read_failure.authorityChanged", "身份或空间已变化");
    case C::notFound: return tr(table, "llm.execution_routes.read_failure.notFound", "Run 或回执不存在");
    case C::timeout: return tr(table, "llm.execution_routes.read_failure.timeout", "读取回执超时");
    case C::unavailable: return tr(table, "llm.execution_routes.read_failure.unavailable", "路由审计暂不可用");
    case C::internal: break;
  }
  return tr(table, "llm.execution_routes.read_failure.internal", "无法读取权威回执");
}

namespace {

// Shared by the accessible label and the fact list, so both word the cleanup alike.
QString cleanupLine(const TextTable& table, const ExecutionRouteReceiptView& r) {
  return tr(table, "llm.execution_routes.cleanup", "资源清理：{state}", {{"state", routeCleanupLabel(table, r.cleanupState)}});
}

}  // namespace

// Puts into one sentence what the tile spreads over title, subtitle and facts. Full-width commas
// join the parts in place of dots: a local run that succeeded and was cleaned up reads
// "本机执行，已完成，资源清理：已完成".
QString routeReceiptAccessibleLabel(const TextTable& table, const ExecutionRouteReceiptView& r) {
  const QString comma = QStringLiteral("，");
  QStringList parts{routeLabel(table, r.kind), routeStateLabel(table, r.state), cleanupLine(table, r)};
  // Stage and reason are given only for an actual failure; otherwise the label would end in "not
  // specified" and "none".
  if (r.failureReason != RouteFailureReason::none) {
    parts.append(routeStageLabel(table, r.failureStage) + comma + routeReasonLabel(table, r.failureReason));
  }
  if (r.dhtChargeDisposition != RouteDhtChargeDisposition::notApplicable) {
    // Charged units come before the maximum: a paid run that used 3 of 10 adds "付费共享算力，3/10".
    parts.append(routeChargeLabel(table, r.dhtChargeDisposition) + comma + n(r.chargedCreditUnits) + QLatin1Char('/') +
                 n(r.dhtMaxCreditUnits));
  }
  return parts.join(comma);
}

QStringList routeReceiptSubtitleParts(const TextTable& table, const ExecutionRouteReceiptView& r) {
  QStringList parts{routeStateLabel(table, r.state),
                    tr(table, "llm.execution_routes.revision", "版本 {revision}", {{"revision", n(r.revision)}})};
  // The credit figures depend on a maximum of at least one, the charge label below on the
  // disposition. A zero-price run with a maximum of zero therefore shows its label without "0/0".
  if (r.dhtMaxCreditUnits >= 1) {
    parts.append(tr(table, "llm.execution_routes.credits", "电量 {used}/{max}",
                    {{"used", n(r.chargedCreditUnits)}, {"max", n(r.dhtMaxCreditUnits)}}));
  }
  if (r.dhtChargeDisposition != RouteDhtChargeDisposition::notApplicable) {
    parts.append(routeChargeLabel(table, r.dhtChargeDisposition));
  }
  // Returned as separate parts, so the caller chooses how to join or wrap them.
  return parts;
}

// Lists the cleanup first, the failure second if there was one, and then the time limits, the data
// limits and the audit line, which are present for each receipt. The list has four or five
// entries, so the place of the limits is not fixed.
QStringList routeReceiptFacts(const TextTable& table, const ExecutionRouteReceiptView& r) {
  QStringList facts{cleanupLine(table, r)};
  if (r.failureReason != RouteFailureReason::none) {
    facts.append(tr(table, "llm.execution_routes.failure", "失败：{stage} · {reason}",
                    {{"stage", routeStageLabel(table, r.failureStage)}, {"reason", routeReasonLabel(table, r.failureReason)}}));
  }
  const RouteResourceLimits& l = r.resourceLimits;
  // These are the limits the route was given, not what it used, and they are printed in raw
  // milliseconds so that they can be compared directly.
  facts.append(tr(table, "llm.execution_routes.time_budget", "时间上限：排队 {queue} ms · 执行 {execution} ms · CPU {cpu} ms",
                  {{"queue", n(l.maxQueueMilliseconds)},
                   {"execution", n(l.maxExecutionMilliseconds)},
                   {"cpu", n(l.maxCpuMilliseconds)}}));
  facts.append(tr(table, "llm.execution_routes.byte_budget", "数据上限：请求 {request} B · 响应 {response} B · GPU {gpu} B",
                  {{"request", n(l.maxRequestBytes)}, {"response", n(l.maxResponseBytes)}, {"gpu", n(l.maxGpuMemoryBytes)}}));
  // The first twelve characters of the digest are enough to recognise a receipt by eye; left()
  // returns a shorter digest whole.
  facts.append(tr(table, "llm.execution_routes.audit", "尝试 {attempts} · 回执 {digest}",
                  {{"attempts", n(r.attempts.size())}, {"digest", r.receiptSha256.left(12)}}));
  return facts;
}

// ---- Sub-agents ---------------------------------------------------------------------------------

namespace {

// The three statuses after which a sub-agent does no more work. isSubAgentActive and
// subAgentVisibleSummary both rely on this test.
bool isTerminalSubAgent(RunSubAgentStatus s) {
  return s == RunSubAgentStatus::completed || s == RunSubAgentStatus::failed || s == RunSubAgentStatus::cancelled;
}

}  // namespace

bool isSubAgentActive(const RunSubAgent& a) {
  // Interrupting or guiding addresses a sub-agent by these two ids, so without them it is not
  // offered as active, whatever its status.
  if (a.runId.isEmpty() || a.subAgentId.isEmpty()) return false;
  // Has to come before the flag at the end: a completed sub-agent that still carries backgrounded
  // = true is over and must not get its buttons back.
  if (isTerminalSubAgent(a.status)) return false;
  if (a.status == RunSubAgentStatus::pending || a.status == RunSubAgentStatus::running ||
      a.status == RunSubAgentStatus::backgrounded) {
    return true;
  }
  // Left for a status outside those named above, such as an unspecified one; the flag then
  // decides.
  return a.backgrounded;
}

// The guidance call carries the expected run version, so a version of zero or less rules it out.
// Interrupting sends no version and needs only isSubAgentActive.
bool canGuideSubAgent(const RunSubAgent& a, qint64 expectedRunVersion) {
  return isSubAgentActive(a) && expectedRunVersion > 0;
}

// The goal says most about the task, the role comes next. Both are trimmed before the test, so a
// goal of blanks gives way to the role.
QString subAgentTitle(const TextTable& table, const RunSubAgent& a) {
  if (const QString goal = a.goal.trimmed(); !goal.isEmpty()) return goal;
  if (const QString role = a.role.trimmed(); !role.isEmpty()) return role;
  return tr(table, "llm.run_workspace.untitled_sub_agent", "未命名子任务");
}

QString subAgentStatusLabel(const TextTable& table, const RunSubAgent& a) {
  // Final statuses are settled first, so the background flag cannot hide that a sub-agent has
  // finished.
  switch (a.status) {
    case RunSubAgentStatus::completed: return tr(table, "llm.run_workspace.sub_agent_status.completed", "已完成");
    case RunSubAgentStatus::failed: return tr(table, "llm.run_workspace.sub_agent_status.failed", "失败");
    case RunSubAgentStatus::cancelled: return tr(table, "llm.run_workspace.sub_agent_status.cancelled", "已取消");
    default: break;
  }
  // The flag goes before pending and running: a running sub-agent in the background reads "后台运行",
  // not "运行中".
  if (a.backgrounded) return tr(table, "llm.run_workspace.sub_agent_status.backgrounded", "后台运行");
  if (a.status == RunSubAgentStatus::pending) return tr(table, "llm.run_workspace.sub_agent_status.pending", "等待中");
  if (a.status == RunSubAgentStatus::running) return tr(table, "llm.run_workspace.sub_agent_status.running", "运行中");
  return tr(table, "llm.run_workspace.sub_agent_status.unknown", "状态未知");
}

QString subAgentVisibleSummary(const TextTable& table, const RunSubAgent& a) {
  // Once it is over, the summary is the result and the last activity is out of date. An empty
  // summary stays empty here, since "waiting for progress" would be wrong for finished work.
  if (isTerminalSubAgent(a.status)) return a.summary.trimmed();
  // While it works, the latest activity is the freshest news; the summary and then the waiting
  // text fill in when there is none.
  if (const QString activity = a.lastActivity.trimmed(); !activity.isEmpty()) return activity;
  if (const QString summary = a.summary.trimmed(); !summary.isEmpty()) return summary;
  return tr(table, "llm.run_workspace.sub_agent_waiting_progress", "等待进度更新");
}

// ---- Connector actions --------------------------------------------------------------------------

QString hexOf(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()); }

QString connectorStateLabel(const TextTable& table, int state) {
  // The number at the end of a key equals the row's index, so a row can be checked against its
  // state at a glance. A state above 7 or below 0 reads as the first row, "未知".
  static constexpr TextRow rows[] = {{"connector.action_state.0", "未知"},     {"connector.action_state.1", "已准备"},
                                 {"connector.action_state.2", "等待审批"}, {"connector.action_state.3", "执行中"},
                                 {"connector.action_state.4", "已完成"},   {"connector.action_state.5", "失败"},
                                 {"connector.action_state.6", "已取消"},   {"connector.action_state.7", "已失联"}};
  return rowText(table, rows, state);
}

QString connectorStateIcon(int state) {
  switch (state) {
    case kConnectorSucceeded: return QStringLiteral("check_circle_outlined");
    case kConnectorRunning: return QStringLiteral("sync");
    case kConnectorCancelled: return QStringLiteral("cancel_outlined");
    case kConnectorOrphaned: return QStringLiteral("link_off_outlined");
    case kConnectorFailed: return QStringLiteral("error_outline");
    // Covers the states before the action runs, prepared and waiting for approval, as well as any
    // number not named above.
    default: return QStringLiteral("pending_outlined");
  }
}

QString connectorOperationLabel(const TextTable& table, int operation) {
  // Built like the state table, with the index at the end of the key; an operation outside 0 to 6
  // reads as not specified.
  static constexpr TextRow rows[] = {{"connector.operation.0", "未指定操作"}, {"connector.operation.1", "读取"},
                                 {"connector.operation.2", "创建"},       {"connector.operation.3", "更新"},
                                 {"connector.operation.4", "删除"},       {"connector.operation.5", "发送"},
                                 {"connector.operation.6", "调用"}};
  return rowText(table, rows, operation);
}

// hasBrowserOrigin decides which of the two identifies the target, not whether browserOrigin is
// empty, so a set flag with an empty origin gives the label without a value.
QString connectorTargetLabel(const TextTable& table, const ConnectorTargetView& target) {
  if (target.hasBrowserOrigin) {
    return tr(table, "connector.actions.origin", "来源：{value}", {{"value", target.browserOrigin}});
  }
  return tr(table, "connector.actions.resource", "资源：{value}", {{"value", target.resourceId}});
}

// A prepared action can start at once; one waiting for approval can start only after the approval
// was given, so the state alone is not enough to decide.
bool connectorCanStart(const ConnectorActionRecordView& r) {
  return r.action.state == kConnectorPrepared ||
         (r.action.state == kConnectorWaitingApproval && r.approvalState == kConnectorApprovalApproved);
}

// Possible until the action has ended, and without regard to the approval: even one still waiting
// for it can be withdrawn.
bool connectorCanCancel(const ConnectorActionRecordView& r) {
  return r.action.state == kConnectorPrepared || r.action.state == kConnectorWaitingApproval ||
         r.action.state == kConnectorRunning;
}

QString auditEventTime(qint64 micros) {
  // Rounds down, also before 1970, where plain integer division would round towards zero. -1500
  // gives -((1500 + 999) / 1000) = -2 and not -1, which keeps the remainder below from turning
  // negative.
  const qint64 millis = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
  // Lies between 0 and 999 thanks to the rounding above: 1234567 leaves 1234567 - 1234000 = 567,
  // and -1500 leaves -1500 + 2000 = 500.
  const int subMillis = static_cast<int>(micros - millis * 1000);
  // The instant is counted in UTC and then shown in the machine's time zone; the text carries no
  // offset, so it reads as local time.
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC).toLocalTime();
  QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  // QDateTime stops at milliseconds, so the three further digits are appended as text. The padding
  // matters: 5 has to become "005", or .234 would turn into .2345 instead of .234005. With no
  // remainder the time keeps three decimals.
  if (subMillis != 0) text += QStringLiteral("%1").arg(subMillis, 3, 10, QLatin1Char('0'));
  return text;
}

// Gives the id of the latest step the action took: cancelling comes after starting, and starting
// after the request, so the ids are tried in reverse order. An action that was started and then
// cancelled shows the cancel id.
QString auditEventRequestId(const ConnectorActionView& s) {
  if (!s.cancelRequestId.isEmpty()) return s.cancelRequestId;
  if (!s.startRequestId.isEmpty()) return s.startRequestId;
  return s.requestId;
}

}  // namespace features::agent::run_workspace
