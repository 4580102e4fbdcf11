/*
 * Builds the failure sentences shown to the user from a numeric error code and, for runs, a
 * recovery action. The code is first normalised, then mapped to a key with its fallback,
 * translated through the table and finally wrapped in a template that adds the diagnostic id. The
 * overloads taking a widget find the table at that widget and hand over to the overloads taking a
 * table. Without a table the built-in Chinese fallbacks are used, so a sentence still comes out.
 */
#include "features/agent/workbench/presentation/conversation/failure_texts.h"

#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"

#include <QSet>

namespace features::agent {
namespace {

// Both pointers refer to string literals, which live as long as the program, so a Text can be
// copied and returned without owning anything.
struct Text final {
  const char* key;
  const char* fallback;
};

// Unspecified (0) and success (1) are no failure worth a code of their own.
int normalised(std::optional<PublicErrorCode> code) {
  // A missing code is folded in with them, so the later steps have a code to show in each case:
  // nullopt, 0 and 1 all get the id of the internal error.
  if (!code || *code == 0 || *code == 1) return kInternalErrorCode;
  return *code;
}

QString lookup(const TextTable& table, const Text& text) {
  return core::i18n::tr(table, QString::fromLatin1(text.key), QString::fromUtf8(text.fallback));
}

QString withDiagnostic(const TextTable& table, const char* key, const QString& message, int code) {
  // visible-text-ok: the fallback of the key passed in, the message followed by its diagnostic id
  return core::i18n::tr(table, QString::fromLatin1(key), message + QStringLiteral("（诊断编号：{code}）"),
                        {{QStringLiteral("message"), message},
                         {QStringLiteral("code"), core::services::stableDiagnosticId(code)}});
}

Text runMessage(int code) {
  // Built once, on the first call. The first row containing the code wins, so a code belongs in
  // one row only; 4003 stands with the timeouts although its neighbours 4002 and 4004 are
  // connection failures.
  static const struct {
    QSet<int> codes;
    Text text;
  } table[] = {
      {{1003, 3004, 3005}, {"llm.failure.authentication", "登录状态或模型凭据不可用，请检查配置后重试"}},
      {{1004, 3006}, {"llm.failure.permission_denied", "当前账号无权完成此请求，请检查权限或积分"}},
      {{2004, 4003}, {"llm.failure.timeout", "AI 请求超时，已有内容会保留，请稍后重试"}},
      {{4000, 4001, 4002, 4004, 4005, 2002}, {"llm.failure.connection", "暂时无法连接 AI 服务，已有内容会保留，请稍后重试"}},
      {{1007, 2005, 6004, 8000}, {"llm.failure.resource_exhausted", "当前额度或服务容量不足，请稍后重试或检查积分"}},
      {{1005, 6000, 5000}, {"llm.failure.not_found", "请求的模型或资源不存在，请检查配置后重试"}},
      {{1000, 1001, 1002, 1008, 1009, 1010}, {"llm.failure.invalid_request", "请求配置无效，请检查当前项目和模型设置"}},
      {{2001, 5006}, {"llm.failure.unsupported", "当前版本暂不支持此请求，请检查版本范围说明"}},
  };
  for (const auto& row : table) {
    if (row.codes.contains(code)) return row.text;
  }
  // A code in no row gets the general sentence but keeps its own id: 7777 reads as an internal
  // failure and still ends in VT-7777.
  return {"llm.failure.internal", "AI 请求未能完成，已有内容会保留，请重试或联系支持"};
}

Text advice(AgentRecoveryAction action) {
  switch (action) {
    case AgentRecoveryAction::retryRun: return {"llm.failure.action.retry", "请直接重试本轮任务。"};
    case AgentRecoveryAction::checkProviderSettings:
      return {"llm.failure.action.provider_settings", "请检查模型与 Provider 设置。"};
    case AgentRecoveryAction::updateCredentials: return {"llm.failure.action.credentials", "请更新模型凭据后重试。"};
    case AgentRecoveryAction::checkPermissions: return {"llm.failure.action.permissions", "请检查账号、文件或空间权限。"};
    case AgentRecoveryAction::checkNetwork: return {"llm.failure.action.network", "请检查网络连接后重试。"};
    case AgentRecoveryAction::freeStorage: return {"llm.failure.action.storage", "请释放本机存储空间后重试。"};
    case AgentRecoveryAction::checkToolSettings: return {"llm.failure.action.tool_settings", "请检查工具或插件设置。"};
    case AgentRecoveryAction::restartNodeAgent: return {"llm.failure.action.restart", "请重启 Node Agent 后重试。"};
    case AgentRecoveryAction::contactSupport: break;
  }
  // Reached for contactSupport and for a value outside the enumerators. The switch has no default,
  // so a compiler can warn when a new action is not handled.
  return {"llm.failure.action.support", "若问题持续，请联系支持并提供诊断编号。"};
}

TextTable tableAt(const QWidget* context) {
  auto* scope = context ? core::state::findScope(context) : nullptr;
  // No widget or no scope above it means no table, and the caller falls back to the built-in
  // texts.
  if (!scope) return std::nullopt;
  try {
    return scope->read(core::i18n::effectiveI18nProvider);
  } catch (...) {
    // A failure to read the language must not hide the failure being reported, so it is treated
    // like a missing table.
    return std::nullopt;
  }
}

}  // namespace

QString localizedStreamFailureMessage(const TextTable& table, const std::optional<AgentFailureInfo>& failure) {
  const int code = normalised(failure ? std::optional<PublicErrorCode>(failure->code) : std::nullopt);
  // Without failure details there is no advice to follow, so the user is sent to support.
  const auto action = failure ? failure->recoveryAction : AgentRecoveryAction::contactSupport;
  // Cause and advice are translated separately and joined by a space. For 2002 with checkNetwork
  // this gives the connection sentence, then the network advice, and the template adds VT-2002.
  const QString body = lookup(table, runMessage(code)) + QLatin1Char(' ') + lookup(table, advice(action));
  return withDiagnostic(table, "llm.failure.with_diagnostic", body, code);
}

QString localizedWorkspaceFailureMessage(const TextTable& table, std::optional<PublicErrorCode> code) {
  const int c = normalised(code);
  // The general text stands unless one of the two checks below replaces it. Their codes do not
  // overlap, so the order of the checks does not matter; 1003 matches neither and keeps this text.
  Text text{"llm.workspace.failure.internal", "暂时无法读取工作区 Git 状态，请稍后重试"};
  if (c == 1004 || c == 3006) text = {"llm.workspace.failure.permission_denied", "无法访问工作区，请检查文件夹权限"};
  if (c == 1005 || c == 6000) {
    text = {"llm.workspace.failure.repository_unavailable", "无法读取工作区 Git 仓库，请检查工作区设置"};
  }
  return withDiagnostic(table, "llm.workspace.failure.with_diagnostic", lookup(table, text), c);
}

QString localizedToolFailureMessage(const TextTable& table, std::optional<PublicErrorCode> code) {
  // The code does not choose the wording here, it only changes the id at the end.
  const QString message =
      lookup(table, {"llm.tool_failure.message", "工具执行失败；本轮已有内容已保留，可检查工具配置后重试"});
  return withDiagnostic(table, "llm.tool_failure.with_diagnostic", message, normalised(code));
}

QString localizedStreamFailureMessage(const QWidget* context, const std::optional<AgentFailureInfo>& failure) {
  return localizedStreamFailureMessage(tableAt(context), failure);
}
QString localizedWorkspaceFailureMessage(const QWidget* context, std::optional<PublicErrorCode> code) {
  return localizedWorkspaceFailureMessage(tableAt(context), code);
}
QString localizedToolFailureMessage(const QWidget* context, std::optional<PublicErrorCode> code) {
  return localizedToolFailureMessage(tableAt(context), code);
}

}  // namespace features::agent
