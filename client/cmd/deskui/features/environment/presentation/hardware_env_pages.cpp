// The operating-system and CPU pages.

#include "core/widgets/wrap_layout.h"
#include "core/theme/spacing.h"
#include "features/environment/presentation/area_page_frame.h"
#include "features/environment/presentation/environment_pages.h"
#include "features/environment/domain/environment_providers.h"
#include "features/environment/presentation/environment_widgets.h"
#include "features/environment/presentation/os_logo.h"

#include <QLabel>

using core::theme::Insets;

namespace features::environment {

namespace {

QString orUnknown(const QString& value, const EnvironmentTexts& t) {
  return value.isEmpty() ? environmentText(t, "environment.unknown", "未知") : value;
}

}  // namespace

OsEnvPage::OsEnvPage(QWidget* parent) : EnvironmentAreaPage("environment_os_page", parent) {}

QWidget* OsEnvPage::buildContent(const EnvironmentTexts& t) {
  return areaContent(*this, watch(osEnvProvider), osEnvProvider, t, [&t](const OsInfo& os, auto refresh) {
    auto* column = new EnvPageColumn;
    column->add(pageHeader({.icon = osIconName(os.os),
                            .title = environmentText(t, "environment.os.page_title", "操作系统"),
                            .subtitle = os.distroPretty.isEmpty()
                                            ? environmentText(t, "environment.os.unknown_system", "未知系统")
                                            : os.distroPretty,
                            .refreshTooltip = environmentText(t, "environment.refresh", "Refresh"),
                            .onRefresh = refresh}));
    addErrorLine(column, os.errorMessage);

    auto* system = new EnvCard(environmentText(t, "environment.os.system_card", "系统信息"));
    system->addRow(environmentText(t, "environment.os.system", "系统"), os.distroPretty.isEmpty() ? os.os : os.distroPretty);
    system->addRow(environmentText(t, "environment.os.distro_version", "发行版本"), orUnknown(os.distroVersion, t));
    system->addRow(environmentText(t, "environment.os.kernel", "内核版本"), orUnknown(os.kernelVersion, t));
    system->addRow(environmentText(t, "environment.os.hostname", "主机名"), orUnknown(os.hostname, t));
    system->addRow(environmentText(t, "environment.os.arch", "架构"), orUnknown(os.arch, t));
    column->add(system);

    auto* running = new EnvCard(environmentText(t, "environment.os.running_card", "运行状态"));
    running->addRow(environmentText(t, "environment.os.uptime", "运行时间"), os.uptimeFormatted(t));
    running->addRow(environmentText(t, "environment.os.users", "登录用户"),
                    os.loggedInUsers < 0 ? environmentText(t, "environment.unknown", "未知")
                                         : environmentText(t, "environment.os.user_count", "{count} 人",
                                                           {{QStringLiteral("count"), os.loggedInUsers}}));
    running->addRow(environmentText(t, "environment.os.timezone", "时区"),
                    os.timezone + QStringLiteral("  (UTC") + os.timezoneOffsetFormatted() + QLatin1Char(')'));
    running->addRow(environmentText(t, "environment.os.locale", "Language"), orUnknown(os.locale, t));
    column->add(running);
    return column->wrap();
  });
}

CpuEnvPage::CpuEnvPage(QWidget* parent) : EnvironmentAreaPage("environment_cpu_page", parent) {}

QWidget* CpuEnvPage::buildContent(const EnvironmentTexts& t) {
  return areaContent(*this, watch(cpuEnvProvider), cpuEnvProvider, t, [&t](const CpuInfo& cpu, auto refresh) {
    auto* column = new EnvPageColumn;
    column->add(pageHeader({.icon = QStringLiteral("memory"),
                            .title = environmentText(t, "environment.cpu.page_title", "CPU 信息"),
                            .subtitle = environmentText(t, "environment.cpu.subtitle", "处理器型号、核心数、频率及缓存信息"),
                            .refreshTooltip = environmentText(t, "environment.refresh", "Refresh"),
                            .onRefresh = refresh}));
    addErrorLine(column, cpu.errorMessage);

    auto* processor = new EnvCard(environmentText(t, "environment.cpu.processor_card", "处理器"));
    processor->addRow(environmentText(t, "environment.cpu.model", "型号"), orUnknown(cpu.model, t));
    processor->addRow(environmentText(t, "environment.os.arch", "架构"), orUnknown(cpu.arch, t));
    processor->addRow(environmentText(t, "environment.cpu.physical_cores", "物理核心"),
                      environmentText(t, "environment.cpu.core_count", "{count} 核",
                                      {{QStringLiteral("count"), cpu.physicalCores}}));
    processor->addRow(environmentText(t, "environment.cpu.logical_cores", "逻辑核心"),
                      environmentText(t, "environment.cpu.thread_count", "{count} 线程",
                                      {{QStringLiteral("count"), cpu.logicalCores}}));
    processor->addRow(environmentText(t, "environment.cpu.base_frequency", "基础频率"), cpu.baseFreqFormatted(t));
    processor->addRow(environmentText(t, "environment.cpu.max_frequency", "最大频率"), cpu.maxFreqFormatted(t));
    column->add(processor);

    auto* caches = new EnvCard(environmentText(t, "environment.cpu.cache_card", "缓存"));
    caches->addRow(environmentText(t, "environment.cpu.l1d", "L1 数据缓存"), cpu.l1dFormatted(t));
    caches->addRow(environmentText(t, "environment.cpu.l1i", "L1 指令缓存"), cpu.l1iFormatted(t));
    caches->addRow(environmentText(t, "environment.cpu.l2", "L2 缓存"), cpu.l2Formatted(t));
    caches->addRow(environmentText(t, "environment.cpu.l3", "L3 缓存"), cpu.l3Formatted(t));
    column->add(caches);

    if (!cpu.features.isEmpty()) {
      auto* flags = new EnvCard(environmentText(t, "environment.cpu.features_card", "特性标志（{count}）",
                                                {{QStringLiteral("count"), static_cast<qint64>(cpu.features.size())}}));
      auto* chips = new QWidget;
      chips->setObjectName(QStringLiteral("environment_cpu_features"));
      auto* wrap = new core::widgets::WrapLayout(chips, 6, 6);
      wrap->setContentsMargins(Insets::none);
      for (const QString& feature : cpu.features) {
        auto* chip = badgeLabel(feature, mutedTextColor(), 0.10, chips, true);
        wrap->addWidget(chip);
      }
      flags->addWidget(chips);
      column->add(flags);
    }
    return column->wrap();
  });
}

}  // namespace features::environment
