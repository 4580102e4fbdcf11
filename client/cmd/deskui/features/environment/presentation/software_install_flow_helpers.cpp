/*
 * Builds the texts of the installation flow from plan steps and registry check results.
 * planMessage formats each step through stepCommandLine, which the progress dialog also calls for
 * its log, so a command reads the same when it is confirmed and when it runs.
 */
#include "features/environment/presentation/software_install_flow_helpers.h"

namespace features::environment {

QString stepCommandLine(const SoftwareInstallStep& step) {
  return step.command + QLatin1Char(' ') + step.args.join(QLatin1Char(' '));
}

QString planMessage(const QList<SoftwareInstallStep>& steps, const EnvironmentTexts& t) {
  QStringList lines;
  lines << environmentText(t, "environment.software.flow.plan_intro", "本地处理服务将执行以下安装步骤：") << QString();
  for (const auto& step : steps) {
    lines << QStringLiteral("- ") + step.title + QStringLiteral(": ") + stepCommandLine(step);
  }
  lines << QString() << environmentText(t, "environment.software.flow.plan_warning", "安装会修改本机开发环境，请确认后继续。");
  return lines.join(QLatin1Char('\n'));
}

QString registryFailureMessage(const QList<SoftwareRegistryCheckResult>& results, const EnvironmentTexts& t) {
  QStringList lines;
  for (const auto& result : results) {
    if (!result.reachable) {
      // The endpoint's own error text wins; the generic reason only fills in for an empty one.
      const QString reason = result.errorMessage.isEmpty()
                                 ? environmentText(t, "environment.software.flow.connect_failed", "连接失败")
                                 : result.errorMessage;
      lines << result.endpoint.name + QStringLiteral(": ") + reason;
    }
  }
  // Empty when the list is empty or each endpoint in it was reachable, so the caller still gets a
  // message to show.
  if (lines.isEmpty()) {
    return environmentText(t, "environment.software.flow.mirror_check_failed", "镜像源连通性检查失败");
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace features::environment
