/*
 * Builds a Markdown diagnostic report from a chat's messages, with optional run timing, cost and
 * metrics sections. buildDiagnosticExport writes the header, then the sections the options and
 * data allow, then each message in list order. The writers append to one Report passed by
 * reference, so the order of calls is the order of the text. Message contents, tool arguments,
 * results and paths go through diagnosticText, which applies four replacement rules in a fixed
 * order.
 */
#include "features/agent/domain/services/diagnostic_export.h"

#include "core/async/clock.h"

#include <QRegularExpression>
#include <QStringList>

namespace features::agent {

namespace {

// ECMAScript's \s: tab, line breaks, the space separators and the byte-order mark.
#define WS "\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}"
// Holds only the inside of a character class, like WS, so that the patterns can combine it with
// other characters or negate it.
#define WORD "A-Za-z0-9_"
// \b with ASCII word characters, before a word character and after one.
#define WORD_START "(?<![" WORD "])(?=[" WORD "])"
// The first alternative matches where a word begins, the second where one ends. Both are
// zero-width, so the neighbouring character stays in the text.
#define BOUNDARY "(?:(?<![" WORD "])(?=[" WORD "])|(?<=[" WORD "])(?![" WORD "]))"

// The letter pairs make the word match in any case. Each rule is a function-local static, compiled
// at its first use and reused by later calls.
const QRegularExpression& bearerRule() {
  static const QRegularExpression re(QStringLiteral(WORD_START "[Bb][Ee][Aa][Rr][Ee][Rr][" WS "]+[A-Za-z0-9._~+/=-]+"));
  return re;
}

// "sk-", the common prefix of AI providers' secret API keys.
const QRegularExpression& secretKeyRule() {
  // The leading boundary keeps ordinary words out: in "task-12345678" the "sk" follows a letter,
  // so nothing matches. At least eight characters must follow the prefix, so "sk-abc" stays as
  // well.
  static const QRegularExpression re(QStringLiteral(BOUNDARY "sk-[A-Za-z0-9_-]{8,}" BOUNDARY));
  return re;
}

// Group 1 keeps the key as it was written. The key must be a whole word, so "tokens: 12" is left
// alone. The value ends at white space, a comma or a semicolon: "password=x;user=b" becomes
// "password=<redacted>;user=b".
const QRegularExpression& keyValueRule() {
  static const QRegularExpression re(QStringLiteral(
      BOUNDARY "([Aa][Pp][Ii][_-]?[Kk][Ee][Yy]|[Tt][Oo][Kk][Ee][Nn]|[Ss][Ee][Cc][Rr][Ee][Tt]|[Pp][Aa][Ss][Ss][Ww][Oo][Rr][Dd])" BOUNDARY
      "[" WS "]*[:=][" WS "]*[^" WS ",;]+"));
  return re;
}

// Needs a root, at least one directory and a last segment, which group 1 keeps. "/home/u/log.txt"
// becomes "<path>/log.txt", while "/tmp" has no directory part and stays.
const QRegularExpression& pathRule() {
  static const QRegularExpression re(
      QStringLiteral("(?:[A-Za-z]:\\\\|/)(?:[^" WS "/\\\\]+[/\\\\])+([^" WS "/\\\\]+)"));
  return re;
}

#undef WS
#undef WORD
#undef WORD_START
#undef BOUNDARY

// Two of these names use underscores, unlike the phase names, so one message can show
// "awaiting_approval" as its status and "awaitingApproval" as its phase.
QString statusText(MessageStatus status) {
  switch (status) {
    case MessageStatus::pending: return QStringLiteral("pending");
    case MessageStatus::streaming: return QStringLiteral("streaming");
    case MessageStatus::completed: return QStringLiteral("completed");
    case MessageStatus::error: return QStringLiteral("error");
    case MessageStatus::cancelled: return QStringLiteral("cancelled");
    case MessageStatus::awaitingApproval: return QStringLiteral("awaiting_approval");
    case MessageStatus::awaitingUserInput: return QStringLiteral("awaiting_user_input");
  }
  return QStringLiteral("pending");
}

// Local time without a UTC offset, so the text alone does not tell the time zone.
QString exportTime() {
  const QDateTime local = core::async::now().toLocalTime();
  // QDateTime keeps milliseconds only, so the microsecond digits are always zero and left out.
  return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

class Report {
 public:
  void line(const QString& text = {}) {
    out_ += text;
    out_ += QLatin1Char('\n');
  }
  // Labels are narrow literals with Chinese text, so they must be decoded as UTF-8; a Latin-1
  // conversion would garble them.
  void item(const char* label, const QString& value) { line(QString::fromUtf8(label) + value); }
  void item(const char* label, qint64 value) { item(label, QString::number(value)); }
  [[nodiscard]] const QString& text() const { return out_; }

 private:
  QString out_;
};

// Like the other section writers, it starts with a blank line, so a section can be left out
// without disturbing the layout around it. The caller decides whether it is written.
void writeTiming(Report& r, const RunExecutionTiming& t) {
  r.line();
  r.line(QStringLiteral("## Run 运行时健康（宿主强类型计数）"));
  r.line();
  r.item("- 总耗时：", QString::number(t.totalDurationMs) + QStringLiteral(" ms"));
  r.item("- 首次输出：", QString::number(t.timeToFirstOutputMs) + QStringLiteral(" ms"));
  r.item("- 模型请求：", t.modelRequestCount);
  r.item("- 模型重试：", t.modelRetryCount);
  r.item("- 模型恢复：", t.modelRecoveryCount);
  r.item("- 工具调用：", t.toolCallCount);
  r.item("- 工具阻止：", t.toolBlockedCount);
  r.item("- 工具失败：", t.toolFailedCount);
  r.item("- 工具重放：", t.toolReplayedCount);
  r.item("- 压缩尝试：", t.compactionAttemptCount);
  r.item("- 压缩失败：", t.compactionFailureCount);
  r.item("- 延迟工具激活：", t.deferredToolActivationCount);
  r.item("- 输入 Token：", t.promptTokenCount);
  r.item("- 输出 Token：", t.completionTokenCount);
  r.item("- 总 Token：", t.totalTokenCount);
  r.item("- 沙箱拒绝：", t.sandboxDenialCount);
  r.item("- 重启恢复决议：", restartRecoveryDecisionName(t.restartRecoveryDecision));
}

// Amounts are printed as the bare integers of the summary, without a unit, and are not
// recalculated from the cost lines.
void writeCost(Report& r, const RunCostSummary& c) {
  r.line();
  r.line(QStringLiteral("## Run 费用（权威结算汇总）"));
  r.line();
  r.item("- 预留：", c.reservedAmount);
  r.item("- 已结算：", c.committedAmount);
  r.item("- 已释放：", c.releasedAmount);
  r.item("- 未收取：", c.uncollectedAmount);
  r.item("- 结算状态：", runCostSettlementStateName(c.settlementState));
}

void writeMetrics(Report& r, const RunRuntimeMetricsSummary& m) {
  r.line();
  r.line(QStringLiteral("## 项目运行健康（有界强类型聚合）"));
  r.line();
  // Joined as text and not divided, so 3 of 20 prints as "3/20" and a maxRuns of zero does no
  // harm.
  r.item("- 聚合 Run：", QString::number(m.runCount) + QLatin1Char('/') + QString::number(m.maxRuns));
  r.item("- 总 Token：", m.totalTokenCount);
  r.item("- 模型请求：", m.modelRequestCount);
  r.item("- 模型重试：", m.modelRetryCount);
  r.item("- 模型恢复：", m.modelRecoveryCount);
  r.item("- 工具调用：", m.toolCallCount);
  r.item("- 工具阻止：", m.toolBlockedCount);
  r.item("- 工具失败：", m.toolFailedCount);
  r.item("- 沙箱拒绝：", m.sandboxDenialCount);
  r.item("- 重启恢复：", m.restartResumedCount);
  r.item("- 上下文存档中断：", m.restartCheckpointUnavailableCount);
  r.item("- 禁止重放：", m.restartUnsafeToReplayCount);
  r.item("- 需重新安全输入：", m.restartSecretInputRequiredCount);
}

// The heading with role and id is written whatever the options say, so with all three off a
// message still leaves one heading. Each option then adds its own block, independent of the
// others.
void writeMessage(Report& r, const ChatMessage& m, const DiagnosticExportOptions& options) {
  r.line();
  r.line(QStringLiteral("## ") + messageRoleName(m.role) + QStringLiteral(" · ") + m.id);
  if (options.visibleMessages) {
    r.line();
    r.line(diagnosticText(m.content));
  }
  if (options.executionState) {
    r.line();
    r.item("- 状态：", statusText(m.status));
    r.item("- 阶段：", m.currentPhase ? streamPhaseName(*m.currentPhase) : QStringLiteral("unknown"));
    r.item("- Provider：", diagnosticText(m.providerId));
    // The reported total wins when usage is present. Otherwise the two counts are added with a
    // missing one as zero: 120 prompt tokens and no completion count give 120. The cast widens the
    // first term before the addition.
    r.item("- Token：", m.usage ? m.usage->totalTokens : qint64(m.promptTokens.value_or(0)) + m.completionTokens.value_or(0));
    if (m.errorMessage && !m.errorMessage->isEmpty()) {
      r.item("- 错误：", diagnosticText(*m.errorMessage));
    }
    // A present result is reported even with zero references, which shows that retrieval ran and
    // found nothing. An empty artifact list gets no line.
    if (m.ragResult) {
      r.item("- RAG 引用：", m.ragResult->references.size());
    }
    if (!m.artifacts.isEmpty()) {
      r.item("- Artifact：", m.artifacts.size());
    }
  }
  if (options.internalTrace) {
    if (!m.thinkingContent.isEmpty()) {
      r.line();
      r.line(QStringLiteral("### Thinking"));
      r.line(diagnosticText(m.thinkingContent));
    }
    for (const auto& call : m.toolCalls) {
      r.line();
      r.line(QStringLiteral("### Tool · ") + call.name);
      r.item("- 参数：", diagnosticText(call.arguments));
      r.item("- 结果：", diagnosticText(call.result));
    }
    for (const auto& artifact : m.artifacts) {
      r.line();
      r.line(QStringLiteral("### Artifact · ") + artifact.title);
      r.item("- 路径：", diagnosticText(artifact.path));
      r.item("- 大小：", QString::number(artifact.sizeBytes) + QStringLiteral(" bytes"));
    }
  }
}

}  // namespace

// Works on a copy, so the message keeps its original text. Fields reach the report masked only
// where a writer calls this, so a new free-text field needs the call too.
QString diagnosticText(const QString& text) {
  if (text.isEmpty()) {
    return text;
  }
  QString out = text;
  // Must run before the key-value rule. "token: Bearer abc" first becomes "token: Bearer
  // <redacted>" and then "token=<redacted> <redacted>". In the opposite order the key-value rule
  // would take "Bearer" as the value and leave "abc" in the report.
  out.replace(bearerRule(), QStringLiteral("Bearer <redacted>"));
  out.replace(secretKeyRule(), QStringLiteral("<redacted-secret>"));
  out.replace(keyValueRule(), QStringLiteral("\\1=<redacted>"));
  out.replace(pathRule(), QStringLiteral("<path>/\\1"));
  return out;
}

// No option switches the masking off; the options only choose what is written. With executionState
// off, the timing, cost and metrics sections are skipped even when their data is given.
QString buildDiagnosticExport(const std::optional<RunCostSummary>& costSummary,
                              const std::optional<RunExecutionTiming>& executionTiming,
                              const QList<ChatMessage>& messages, const DiagnosticExportOptions& options,
                              const QString& projectId, const QString& projectName,
                              const std::optional<RunRuntimeMetricsSummary>& runtimeMetrics) {
  Report r;
  r.line(QStringLiteral("# AI 工作台诊断报告"));
  r.line();
  r.item("- 项目：", diagnosticText(projectName));
  r.item("- 项目 ID：", diagnosticText(projectId));
  r.item("- 导出时间：", exportTime());
  r.line(QStringLiteral("- 敏感信息脱敏：已启用（不可关闭）"));
  if (options.executionState && executionTiming) {
    writeTiming(r, *executionTiming);
  }
  if (options.executionState && costSummary && costSummary->hasActivity()) {
    writeCost(r, *costSummary);
  }
  // Without a counted run the section would be a column of zeros, so it is left out.
  if (options.executionState && runtimeMetrics && runtimeMetrics->runCount > 0) {
    writeMetrics(r, *runtimeMetrics);
  }
  for (const auto& message : messages) {
    writeMessage(r, message, options);
  }
  return r.text();
}

}  // namespace features::agent
