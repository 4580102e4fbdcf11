// The operating-system and CPU pages.

#include "core/widgets/keyed_rows.h"
#include "core/widgets/wrap_layout.h"
#include "core/theme/spacing.h"
#include "features/environment/presentation/area_page_frame.h"
#include "features/environment/presentation/environment_pages.h"
#include "features/environment/domain/environment_providers.h"
#include "features/environment/presentation/environment_widgets.h"
#include "features/environment/presentation/os_logo.h"

#include <QLabel>

#include <optional>

using core::theme::Insets;

namespace features::environment {

namespace {

// Shared by both pages. It tests for emptiness only, so numeric fields need a check of their own,
// as the user count has.
QString orUnknown(const QString& value, const EnvironmentTexts& t) {
  return value.isEmpty() ? environmentText(t, "environment.unknown", "未知") : value;
}

}  // namespace

// Handles created by the build step of showArea and used by its fill step. The struct deletes none
// of the widgets it points to. The error line is optional because it can be constructed only once
// the column exists.
struct OsEnvPage::Parts final {
  QWidget* header = nullptr;
  std::optional<EnvErrorLine> error;
  EnvCard* system = nullptr;
  EnvCard* running = nullptr;
  QList<EnvCard::Row> systemRows;
  QList<EnvCard::Row> runningRows;
};

OsEnvPage::OsEnvPage(QWidget* parent) : EnvironmentAreaPage("environment_os_page", parent) {}
// Defined here, below Parts, because destroying the smart pointer parts_ needs the complete type.
OsEnvPage::~OsEnvPage() = default;

namespace {

// An empty distroPretty gives the unknown-system text here, while the first row of the system card
// falls back to os.os instead.
HeaderSpec osHeader(const OsInfo& os, const EnvironmentTexts& t) {
  return {.icon = osIconName(os.os),
          .title = environmentText(t, "environment.os.page_title", "操作系统"),
          .subtitle = os.distroPretty.isEmpty() ? environmentText(t, "environment.os.unknown_system", "未知系统")
                                                : os.distroPretty,
          .refreshTooltip = environmentText(t, "environment.refresh", "Refresh")};
}

}  // namespace

// Works in two steps: the first lambda builds the widgets with blank rows, the second writes an
// OsInfo into them. The second dereferences what the first stored in parts_, so it must not run
// before a build. Both capture by reference and depend on the caller's texts while they run.
void OsEnvPage::showArea(const EnvironmentTexts& t) {
  showState(
      watch(osEnvProvider), osEnvProvider, t,
      [&](auto refresh) {
        // A fresh Parts empties the row lists. Appending to the old lists would leave indexes 0 to
        // 4 pointing at rows of the earlier build.
        parts_ = std::make_unique<Parts>();
        auto* column = new EnvPageColumn;
        parts_->header = pageHeader({.icon = QStringLiteral("desktop_windows"), .onRefresh = refresh});
        column->add(parts_->header);
        parts_->error.emplace(column);
        parts_->system = new EnvCard(environmentText(t, "environment.os.system_card", "系统信息"));
        // The count must match the indexes the fill step uses, sys[0] to sys[4]. Labels and values
        // stay blank until then.
        for (int i = 0; i < 5; ++i) parts_->systemRows << parts_->system->addRow({}, {});
        column->add(parts_->system);
        parts_->running = new EnvCard(environmentText(t, "environment.os.running_card", "运行状态"));
        for (int i = 0; i < 4; ++i) parts_->runningRows << parts_->running->addRow({}, {});
        column->add(parts_->running);
        return column->wrap();
      },
      [&](const OsInfo& os) {
        updatePageHeader(parts_->header, osHeader(os, t));
        parts_->error->show(os.errorMessage);
        // Titles and labels are written again on each fill, not just the values, so they follow
        // the texts passed in this time.
        parts_->system->setTitle(environmentText(t, "environment.os.system_card", "系统信息"));
        const auto& sys = parts_->systemRows;
        sys[0].show(environmentText(t, "environment.os.system", "系统"), os.distroPretty.isEmpty() ? os.os : os.distroPretty);
        sys[1].show(environmentText(t, "environment.os.distro_version", "发行版本"), orUnknown(os.distroVersion, t));
        sys[2].show(environmentText(t, "environment.os.kernel", "内核版本"), orUnknown(os.kernelVersion, t));
        sys[3].show(environmentText(t, "environment.os.hostname", "主机名"), orUnknown(os.hostname, t));
        sys[4].show(environmentText(t, "environment.os.arch", "架构"), orUnknown(os.arch, t));
        parts_->running->setTitle(environmentText(t, "environment.os.running_card", "运行状态"));
        const auto& run = parts_->runningRows;
        run[0].show(environmentText(t, "environment.os.uptime", "运行时间"), os.uptimeFormatted(t));
        // A negative count means unknown; zero is a real value and reads "0 人".
        run[1].show(environmentText(t, "environment.os.users", "登录用户"),
                    os.loggedInUsers < 0 ? environmentText(t, "environment.unknown", "未知")
                                         : environmentText(t, "environment.os.user_count", "{count} 人",
                                                           {{QStringLiteral("count"), os.loggedInUsers}}));
        // Adds no sign of its own, so the offset text has to bring one: "Asia/Tokyo" with "+09:00"
        // becomes "Asia/Tokyo  (UTC+09:00)".
        run[2].show(environmentText(t, "environment.os.timezone", "时区"),
                    os.timezone + QStringLiteral("  (UTC") + os.timezoneOffsetFormatted() + QLatin1Char(')'));
        run[3].show(environmentText(t, "environment.os.locale", "Language"), orUnknown(os.locale, t));
      });
}

// Plays the same role as the OS page's Parts. The chips member manages a varying number of feature
// badges, unlike the fixed row lists, and is optional because it needs the wrap layout first.
struct CpuEnvPage::Parts final {
  QWidget* header = nullptr;
  std::optional<EnvErrorLine> error;
  EnvCard* processor = nullptr;
  EnvCard* caches = nullptr;
  EnvCard* flags = nullptr;
  QList<EnvCard::Row> processorRows;
  QList<EnvCard::Row> cacheRows;
  std::optional<core::widgets::KeyedRows> chips;
};

CpuEnvPage::CpuEnvPage(QWidget* parent) : EnvironmentAreaPage("environment_cpu_page", parent) {}
CpuEnvPage::~CpuEnvPage() = default;

// Follows the same build-then-fill scheme as the OS page, with an extra card whose content varies
// in number with the CPU's features.
void CpuEnvPage::showArea(const EnvironmentTexts& t) {
  showState(
      watch(cpuEnvProvider), cpuEnvProvider, t,
      [&](auto refresh) {
        parts_ = std::make_unique<Parts>();
        auto* column = new EnvPageColumn;
        parts_->header = pageHeader({.icon = QStringLiteral("memory"), .onRefresh = refresh});
        column->add(parts_->header);
        parts_->error.emplace(column);
        parts_->processor = new EnvCard(environmentText(t, "environment.cpu.processor_card", "处理器"));
        // Six rows for p[0] to p[5] in the fill step; the cache card below likewise needs four for
        // c[0] to c[3].
        for (int i = 0; i < 6; ++i) parts_->processorRows << parts_->processor->addRow({}, {});
        column->add(parts_->processor);
        parts_->caches = new EnvCard(environmentText(t, "environment.cpu.cache_card", "缓存"));
        for (int i = 0; i < 4; ++i) parts_->cacheRows << parts_->caches->addRow({}, {});
        column->add(parts_->caches);
        // The zero is a placeholder until the fill step sets the real count.
        parts_->flags = new EnvCard(environmentText(t, "environment.cpu.features_card", "特性标志（{count}）",
                                                    {{QStringLiteral("count"), qint64(0)}}));
        auto* chips = new QWidget;
        // The fill step finds this widget by its object name, so both strings must stay identical;
        // otherwise findChild returns null.
        chips->setObjectName(QStringLiteral("environment_cpu_features"));
        auto* wrap = new core::widgets::WrapLayout(chips, 6, 6);
        wrap->setContentsMargins(Insets::none);
        parts_->flags->addWidget(chips);
        parts_->chips.emplace(wrap);
        column->add(parts_->flags);
        return column->wrap();
      },
      [&](const CpuInfo& cpu) {
        // Carries no onRefresh: the refresh callback is handed over once, when the build step
        // creates the header.
        updatePageHeader(parts_->header,
                         {.icon = QStringLiteral("memory"),
                          .title = environmentText(t, "environment.cpu.page_title", "CPU 信息"),
                          .subtitle = environmentText(t, "environment.cpu.subtitle", "处理器型号、核心数、频率及缓存信息"),
                          .refreshTooltip = environmentText(t, "environment.refresh", "Refresh")});
        parts_->error->show(cpu.errorMessage);
        parts_->processor->setTitle(environmentText(t, "environment.cpu.processor_card", "处理器"));
        const auto& p = parts_->processorRows;
        p[0].show(environmentText(t, "environment.cpu.model", "型号"), orUnknown(cpu.model, t));
        p[1].show(environmentText(t, "environment.os.arch", "架构"), orUnknown(cpu.arch, t));
        // The count goes into the text as it is: physicalCores of 8 reads "8 核", and logicalCores
        // of 16 reads "16 线程" in the next row.
        p[2].show(environmentText(t, "environment.cpu.physical_cores", "物理核心"),
                  environmentText(t, "environment.cpu.core_count", "{count} 核", {{QStringLiteral("count"), cpu.physicalCores}}));
        p[3].show(environmentText(t, "environment.cpu.logical_cores", "逻辑核心"),
                  environmentText(t, "environment.cpu.thread_count", "{count} 线程", {{QStringLiteral("count"), cpu.logicalCores}}));
        p[4].show(environmentText(t, "environment.cpu.base_frequency", "基础频率"), cpu.baseFreqFormatted(t));
        p[5].show(environmentText(t, "environment.cpu.max_frequency", "最大频率"), cpu.maxFreqFormatted(t));
        parts_->caches->setTitle(environmentText(t, "environment.cpu.cache_card", "缓存"));
        const auto& c = parts_->cacheRows;
        c[0].show(environmentText(t, "environment.cpu.l1d", "L1 数据缓存"), cpu.l1dFormatted(t));
        c[1].show(environmentText(t, "environment.cpu.l1i", "L1 指令缓存"), cpu.l1iFormatted(t));
        c[2].show(environmentText(t, "environment.cpu.l2", "L2 缓存"), cpu.l2Formatted(t));
        c[3].show(environmentText(t, "environment.cpu.l3", "L3 缓存"), cpu.l3Formatted(t));
        // Without features the whole card is hidden, yet its title and keys are still updated, so
        // no badges of an earlier CpuInfo are left as the current keys.
        parts_->flags->setVisible(!cpu.features.isEmpty());
        parts_->flags->setTitle(environmentText(t, "environment.cpu.features_card", "特性标志（{count}）",
                                                {{QStringLiteral("count"), static_cast<qint64>(cpu.features.size())}}));
        // Serves both as the key list and as the source of the badge texts, so index i means the
        // same entry in both. The builder captures this local by reference and may therefore run
        // only during the setKeys call.
        const QStringList features = cpu.features;
        auto* host = parts_->flags->findChild<QWidget*>(QStringLiteral("environment_cpu_features"));
        parts_->chips->setKeys(features, [&features, host](qsizetype i) {
          return badgeLabel(features[i], mutedTextColor(), 0.10, host, true);
        });
      });
}

}  // namespace features::environment
