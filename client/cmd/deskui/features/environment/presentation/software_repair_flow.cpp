#include "features/environment/presentation/software_repair_flow.h"

#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/state/consumer.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/page_flow.h"
#include "features/environment/presentation/environment_pages.h"
#include "features/environment/presentation/software_install_flow_helpers.h"
#include "features/environment/presentation/software_install_progress_dialog.h"
#include "features/environment/presentation/software_provider.h"

#include <QWidget>

namespace features::environment {

namespace {

using core::widgets::AppDialog;

// A confirmation whose barrier does not dismiss it; true only for the confirm button.
QCoro::Task<bool> confirm(QWidget* context, QString title, QString message, QString confirmLabel, QString cancelLabel) {
  auto* dialog = AppDialog::confirm(context, title, message, confirmLabel, {.cancelLabel = cancelLabel});
  const auto result = co_await AppDialog::result(dialog);
  co_return result.value_or(false);
}

// The page a flow started from: the environment area that holds its origin.
QWidget* pageOf(QWidget* origin) {
  for (auto* w = origin; w != nullptr; w = w->parentWidget()) {
    if (dynamic_cast<EnvironmentAreaPage*>(w) != nullptr) return w;
  }
  return origin;
}

QCoro::Task<void> runFlow(QPointer<QWidget> context, QStringList componentIds, std::function<void()> onFinished) {
  auto* scope = core::state::findScope(context);
  if (scope == nullptr) {
    co_return;
  }
  // An answer that comes after the sign-out or after the page was left opens and runs nothing.
  const core::widgets::PageFlow flow(pageOf(context));
  const auto goesOn = [&] { return context && flow.holds(); };
  const EnvironmentTexts t = scope->read(core::i18n::effectiveI18nProvider);
  const auto gateway = scope->read(softwareEnvironmentGatewayProvider);
  if (componentIds.isEmpty()) {
    core::feedback::showInfo(context, environmentText(t, "environment.software.flow.nothing_to_do", "当前没有需要安装或修复的软件"));
    co_return;
  }
  const SoftwareInstallPlan plan = co_await gateway->getSoftwareInstallPlan(componentIds);
  if (!goesOn()) {
    co_return;
  }
  if (!plan.success) {
    core::feedback::showError(context, plan.errorMessage.isEmpty()
                                           ? environmentText(t, "environment.software.flow.plan_failed", "无法生成修复计划")
                                           : plan.errorMessage);
    co_return;
  }
  QStringList userActions;
  bool needsUser = false;
  for (const auto& step : plan.steps) {
    if (step.kind == SoftwareInstallStepKind::userAction) {
      needsUser = true;
      if (!step.description.isEmpty()) {
        userActions << step.description;
      }
    }
  }
  if (needsUser) {
    core::feedback::showWarning(context, userActions.isEmpty() ? environmentText(t, "environment.software.flow.manual",
                                                                          "该组件需要按官方指引手动处理")
                                                               : userActions.join(QLatin1Char('\n')));
    co_return;
  }
  const auto steps = runnableSteps(plan.steps);
  if (steps.isEmpty()) {
    core::feedback::showInfo(context, environmentText(t, "environment.software.flow.already_ready", "当前组件已经就绪"));
    co_return;
  }
  QList<SoftwareRegistryEndpoint> overrides;
  if (const auto types = registryTypesForSteps(steps); !types.isEmpty()) {
    const auto readiness = co_await ensureRegistryReady(context, gateway, types, t);
    if (!goesOn() || !readiness.ready) {
      co_return;
    }
    overrides = readiness.endpoints;
  }
  const bool confirmed = co_await confirm(context, environmentText(t, "environment.software.flow.confirm_title", "执行安装/修复"),
                                          planMessage(steps, t),
                                          environmentText(t, "environment.software.flow.confirm", "开始修复"),
                                          environmentText(t, "environment.software.flow.cancel", "取消"));
  if (!goesOn() || !confirmed) {
    co_return;
  }
  // The ids the flow was given, not the steps: the node agent plans again.
  auto retry = [context, componentIds, onFinished] {
    if (context) {
      (void)runSoftwareRepair(context, componentIds, onFinished);
    }
  };
  auto* dialog = new SoftwareInstallProgressDialog(
      context, gateway, {.componentIds = componentIds, .registryOverrides = overrides, .onFinished = onFinished,
                         .onRetry = retry, .texts = t});
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  co_await AppDialog::result(dialog);
}

}  // namespace

QCoro::Task<RegistryReadiness> ensureRegistryReady(QPointer<QWidget> context,
                                                   std::shared_ptr<SoftwareEnvironmentGateway> gateway,
                                                   QList<SoftwareRegistryType> types, EnvironmentTexts t) {
  const RegistryReadiness notReady{false, {}};
  const core::widgets::PageFlow flow(pageOf(context));
  const auto goesOn = [&] { return context && flow.holds(); };
  const auto official = co_await gateway->checkSoftwareRegistry(types, false);
  if (!goesOn()) {
    co_return notReady;
  }
  if (!official.hasFailure) {
    co_return RegistryReadiness{true, {}};
  }
  const bool tryMirrors = co_await confirm(
      context, environmentText(t, "environment.software.flow.network_title", "网络连通性较差"),
      environmentText(t, "environment.software.flow.network_message", "官方 npm/PyPI 源连通失败，是否临时切换到国内镜像源重新检测？"),
      environmentText(t, "environment.software.flow.try_mirrors", "切换镜像检测"), environmentText(t, "environment.software.flow.cancel", "取消"));
  if (!goesOn() || !tryMirrors) {
    co_return notReady;
  }
  const auto mirrors = co_await gateway->checkSoftwareRegistry(types, true);
  if (!goesOn()) {
    co_return notReady;
  }
  if (mirrors.hasFailure) {
    core::feedback::showError(context, registryFailureMessage(mirrors.results, t));
    co_return notReady;
  }
  QList<SoftwareRegistryEndpoint> endpoints;
  for (const auto& result : mirrors.results) {
    if (!result.endpoint.url.isEmpty()) {
      endpoints.append(result.endpoint);
    }
  }
  const bool keep = co_await confirm(
      context, environmentText(t, "environment.software.flow.save_title", "保存镜像加速"),
      environmentText(t, "environment.software.flow.save_message", "镜像源连通性检查通过。是否保存为后续自动安装默认源？"),
      environmentText(t, "environment.software.flow.save", "保存"), environmentText(t, "environment.software.flow.this_time", "仅本次使用"));
  if (!goesOn()) {
    co_return notReady;
  }
  if (keep) {
    const auto saved = co_await gateway->saveSoftwareRegistryConfig(endpoints);
    if (!goesOn()) {
      co_return notReady;
    }
    if (saved.success) {
      core::feedback::showSuccess(context, environmentText(t, "environment.software.mirror_saved", "镜像配置已保存"));
    } else {
      core::feedback::showWarning(context, saved.errorMessage.isEmpty()
                                               ? environmentText(t, "environment.software.flow.save_failed", "镜像配置保存失败")
                                               : saved.errorMessage);
    }
  }
  co_return RegistryReadiness{true, endpoints};
}

QCoro::Task<void> runSoftwareRepair(QPointer<QWidget> context, QStringList componentIds,
                                    std::function<void()> onFinished) {
  const core::widgets::PageFlow flow(pageOf(context));
  try {
    co_await runFlow(context, std::move(componentIds), std::move(onFinished));
  } catch (...) {
    core::log::TaggedLogger(QStringLiteral("SoftwareRepair"))
        .w(QStringLiteral("software repair flow stopped"), core::log::LogError::of(std::current_exception()));
    if (auto* scope = context && flow.holds() ? core::state::findScope(context) : nullptr) {
      const EnvironmentTexts t = scope->read(core::i18n::effectiveI18nProvider);
      core::feedback::showError(context, environmentText(t, "environment.software.flow.unreachable",
                                                         "无法连接本地处理服务，请稍后重试"));
    }
  }
}

}  // namespace features::environment
