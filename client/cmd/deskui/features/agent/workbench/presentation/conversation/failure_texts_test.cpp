/*
 * Checks the complete sentences for run, workspace and tool failures, character by character. Most
 * expectations use an empty table and so pin down the Chinese fallbacks, while one test supplies
 * an English table to prove that translated parts and the translated template are used. A change
 * to a fallback text or to the grouping of codes therefore has to be repeated here.
 */
#include "features/agent/workbench/presentation/conversation/failure_texts.h"

#include <gtest/gtest.h>

namespace features::agent {
namespace {

// The origin is fixed because the sentences depend on the code and the recovery action alone.
AgentFailureInfo failure(int code, AgentRecoveryAction action, bool retryable = false) {
  return {.code = code, .origin = AgentFailureOrigin::network, .recoveryAction = action, .retryable = retryable};
}

TEST(FailureTexts, RunFailureNamesTheCauseTheAdviceAndTheDiagnosticId) {
  // The expected text is cause, space, advice, then the id. The rows cover a missing failure, the
  // folded codes 0 and 1, codes listed in the table and 7777, which is in no row.
  const struct {
    std::optional<AgentFailureInfo> failure;
    const char* expected;
  } cases[] = {
      {failure(2002, AgentRecoveryAction::checkNetwork),
       "暂时无法连接 AI 服务，已有内容会保留，请稍后重试 请检查网络连接后重试。（诊断编号：VT-2002）"},
      {std::nullopt, "AI 请求未能完成，已有内容会保留，请重试或联系支持 若问题持续，请联系支持并提供诊断编号。（诊断编号：VT-2000）"},
      // Success and unspecified are no cause of their own.
      {failure(1, AgentRecoveryAction::retryRun), "AI 请求未能完成，已有内容会保留，请重试或联系支持 请直接重试本轮任务。（诊断编号：VT-2000）"},
      {failure(0, AgentRecoveryAction::restartNodeAgent),
       "AI 请求未能完成，已有内容会保留，请重试或联系支持 请重启 Node Agent 后重试。（诊断编号：VT-2000）"},
      {failure(3005, AgentRecoveryAction::updateCredentials),
       "登录状态或模型凭据不可用，请检查配置后重试 请更新模型凭据后重试。（诊断编号：VT-3005）"},
      {failure(8000, AgentRecoveryAction::contactSupport),
       "当前额度或服务容量不足，请稍后重试或检查积分 若问题持续，请联系支持并提供诊断编号。（诊断编号：VT-8000）"},
      {failure(5006, AgentRecoveryAction::checkToolSettings),
       "当前版本暂不支持此请求，请检查版本范围说明 请检查工具或插件设置。（诊断编号：VT-5006）"},
      {failure(7777, AgentRecoveryAction::freeStorage),
       "AI 请求未能完成，已有内容会保留，请重试或联系支持 请释放本机存储空间后重试。（诊断编号：VT-7777）"},
  };
  for (const auto& c : cases) {
    // An empty TextTable has no translations, so the comparison is against the fallbacks.
    EXPECT_EQ(localizedStreamFailureMessage(TextTable{}, c.failure), QString::fromUtf8(c.expected));
  }
}

TEST(FailureTexts, TranslatedSentenceCarriesMessageAndCode) {
  // Holds just the three keys this path looks up: 4003 leads to the timeout text, retryRun to the
  // retry advice, and both are joined before they replace {message}.
  const core::i18n::I18nService table(
      {{QStringLiteral("llm.failure.timeout"), QStringLiteral("The AI request timed out.")},
       {QStringLiteral("llm.failure.action.retry"), QStringLiteral("Retry this turn.")},
       {QStringLiteral("llm.failure.with_diagnostic"), QStringLiteral("{message} (diagnostic id: {code})")}},
      core::i18n::LANGUAGE_EN_US);
  EXPECT_EQ(localizedStreamFailureMessage(table, failure(4003, AgentRecoveryAction::retryRun)),
            QStringLiteral("The AI request timed out. Retry this turn. (diagnostic id: VT-4003)"));
}

TEST(FailureTexts, WorkspaceAndToolFailures) {
  // One code for each branch: 6000 for the repository, 3006 for the permissions, then 1003 and a
  // missing code for the general text. The last two differ only in the id.
  EXPECT_EQ(localizedWorkspaceFailureMessage(TextTable{}, 6000),
            QStringLiteral("无法读取工作区 Git 仓库，请检查工作区设置（诊断编号：VT-6000）"));
  EXPECT_EQ(localizedWorkspaceFailureMessage(TextTable{}, 3006),
            QStringLiteral("无法访问工作区，请检查文件夹权限（诊断编号：VT-3006）"));
  EXPECT_EQ(localizedWorkspaceFailureMessage(TextTable{}, 1003),
            QStringLiteral("暂时无法读取工作区 Git 状态，请稍后重试（诊断编号：VT-1003）"));
  EXPECT_EQ(localizedWorkspaceFailureMessage(TextTable{}, std::nullopt),
            QStringLiteral("暂时无法读取工作区 Git 状态，请稍后重试（诊断编号：VT-2000）"));
  const QString tool = QStringLiteral("工具执行失败；本轮已有内容已保留，可检查工具配置后重试");
  EXPECT_EQ(localizedToolFailureMessage(TextTable{}, 4001), tool + QStringLiteral("（诊断编号：VT-4001）"));
  // A success code is folded to the internal error here too, so the id is VT-2000 and not VT-0001
  // or the like.
  EXPECT_EQ(localizedToolFailureMessage(TextTable{}, 1), tool + QStringLiteral("（诊断编号：VT-2000）"));
}

}  // namespace
}  // namespace features::agent
