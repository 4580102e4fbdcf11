// The memory and disk pages.

#include "core/theme/theme_context.h"
#include "core/theme/spacing.h"
#include "core/utils/number_text.h"
#include "features/environment/presentation/area_page_frame.h"
#include "features/environment/presentation/environment_pages.h"
#include "features/environment/domain/environment_providers.h"

#include <QBoxLayout>
#include <QLabel>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::environment {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

QString percentText(double percent) { return core::utils::formatFixed(percent, 1) + QLatin1Char('%'); }

// A bar with its figure at the right.
QWidget* usageRow(double fraction, const QString& figure, ThemeColor color, int height, bool boldFigure) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xxs));
  line->setSpacing(Spacing::lg);
  auto* bar = new UsageBar(fraction, std::move(color), height, row);
  bar->setObjectName(QStringLiteral("environment_usage_bar"));
  line->addWidget(bar, 1);
  auto* text = styledLabel(figure, {.role = TextRole::bodyMedium, .weight = boldFigure ? 700 : 0, .monospace = true}, row);
  text->setObjectName(QStringLiteral("environment_usage_figure"));
  line->addWidget(text);
  return row;
}

QWidget* slotCard(const MemorySlotInfo& module, const EnvironmentTexts& t) {
  auto* card = new EnvBox([](const QWidget* w) { return toQColor(ThemeContextX::theme(w).controls.card.fill); },
                          dividerColor(0.35), 12);
  card->setObjectName(QStringLiteral("environment_memory_slot"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
  column->setSpacing(Spacing::sm);
  auto* first = new QHBoxLayout;
  first->setSpacing(Spacing::mdPlus);
  first->addWidget(iconLabel(QStringLiteral("sd_card"), 20, primaryColor(), card));
  first->addWidget(styledLabel(module.slot.isEmpty() ? environmentText(t, "environment.memory.module", "内存条") : module.slot,
                               {.role = TextRole::bodyMedium, .weight = 600}, card),
                   1);
  auto* size = badgeLabel(module.sizeFormatted(t), primaryColor(), 0.10, card);
  size->setObjectName(QStringLiteral("environment_memory_slot_size"));
  first->addWidget(size);
  column->addLayout(first);
  if (!module.memoryType.isEmpty() || module.speedMhz > 0) {
    auto* second = new QHBoxLayout;
    second->setSpacing(Spacing::lg);
    const LabelStyle chip{.role = TextRole::bodySmall, .color = mutedTextColor(), .monospace = true};
    if (!module.memoryType.isEmpty()) {
      second->addWidget(styledLabel(module.memoryType, chip, card));
    }
    if (module.speedMhz > 0) {
      second->addWidget(styledLabel(QString::number(module.speedMhz) + QStringLiteral(" MHz"), chip, card));
    }
    if (!module.manufacturer.isEmpty()) {
      second->addWidget(styledLabel(module.manufacturer, chip, card));
    }
    second->addStretch(1);
    column->addLayout(second);
  }
  return card;
}

// The colour and icon of a disk by its kind.
struct DiskLook final {
  ThemeColor color;
  QString icon;
};

DiskLook diskLook(const QString& diskType) {
  const QString type = diskType.toUpper();
  if (type == QLatin1String("NVME")) {
    return {[](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).tertiary); }, QStringLiteral("sd_storage")};
  }
  if (type == QLatin1String("SSD")) {
    return {statusColor(&core::theme::StatusVisualTheme::info), QStringLiteral("sd_storage")};
  }
  if (type == QLatin1String("HDD")) {
    return {statusColor(&core::theme::StatusVisualTheme::warning), QStringLiteral("album")};
  }
  return {statusColor(&core::theme::StatusVisualTheme::neutral), QStringLiteral("storage")};
}

QWidget* deviceCard(const DiskDevice& device, const EnvironmentTexts& t) {
  const DiskLook look = diskLook(device.diskType);
  auto* card = new EnvBox([](const QWidget* w) { return toQColor(ThemeContextX::theme(w).controls.card.fill); },
                          withOpacity(look.color, 0.30), 12);
  card->setObjectName(QStringLiteral("environment_disk_device"));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
  row->setSpacing(Spacing::lgPlus);
  row->addWidget(iconLabel(look.icon, 32, look.color, card));
  auto* middle = new QVBoxLayout;
  middle->setSpacing(Spacing::xxs);
  middle->addWidget(styledLabel(device.model.isEmpty() ? device.name : device.model,
                                {.role = TextRole::bodyLarge, .weight = 600, .wrap = true}, card));
  if (!device.model.isEmpty() && !device.name.isEmpty()) {
    middle->addWidget(
        styledLabel(device.name, {.role = TextRole::bodySmall, .color = mutedTextColor(), .monospace = true}, card));
  }
  row->addLayout(middle, 1);
  auto* right = new QVBoxLayout;
  right->setSpacing(Spacing::xs);
  auto* size = styledLabel(device.sizeFormatted(t), {.role = TextRole::titleSmall, .color = primaryColor(), .weight = 700}, card);
  size->setAlignment(Qt::AlignRight);
  right->addWidget(size, 0, Qt::AlignRight);
  auto* type = badgeLabel(device.diskType.isEmpty() ? environmentText(t, "environment.unknown", "未知") : device.diskType,
                          look.color, 0.12, card);
  type->setObjectName(QStringLiteral("environment_disk_type"));
  right->addWidget(type, 0, Qt::AlignRight);
  row->addLayout(right);
  return card;
}

QWidget* stat(const QString& caption, const QString& value, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xxs);
  column->addWidget(styledLabel(caption, {.role = TextRole::labelSmall, .color = mutedTextColor()}, box));
  column->addWidget(styledLabel(value, {.role = TextRole::bodyMedium, .monospace = true}, box));
  return box;
}

QWidget* partitionCard(const DiskPartition& p, const EnvironmentTexts& t) {
  auto* card = new EnvBox([](const QWidget* w) { return toQColor(ThemeContextX::theme(w).controls.card.fill); },
                          dividerColor(0.35), 12);
  card->setObjectName(QStringLiteral("environment_disk_partition"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
  column->setSpacing(Spacing::md);
  auto* first = new QHBoxLayout;
  auto* names = new QVBoxLayout;
  names->setSpacing(Spacing::xxs);
  auto* mount = styledLabel(p.mountPoint, {.role = TextRole::bodyLarge, .weight = 600, .monospace = true}, card);
  mount->setObjectName(QStringLiteral("environment_disk_mount_point"));
  names->addWidget(mount);
  names->addWidget(styledLabel(p.device + QStringLiteral("  •  ") + p.fsType,
                               {.role = TextRole::bodySmall, .color = mutedTextColor(), .monospace = true}, card));
  first->addLayout(names, 1);
  if (p.readOnly) {
    auto* badge = badgeLabel(environmentText(t, "environment.disk.readonly", "只读"),
                             statusColor(&core::theme::StatusVisualTheme::neutral), 0.16, card);
    badge->setObjectName(QStringLiteral("environment_disk_readonly"));
    first->addWidget(badge, 0, Qt::AlignTop);
  }
  column->addLayout(first);
  const double fraction = usageFraction(p.usagePercent);
  column->addWidget(usageRow(fraction, percentText(p.usagePercent), usageColor(fraction), 8, false));
  auto* stats = new QHBoxLayout;
  stats->setSpacing(Spacing::xxl);
  stats->addWidget(stat(environmentText(t, "environment.size.total", "总量"), p.totalFormatted(), card));
  stats->addWidget(stat(environmentText(t, "environment.size.used", "已用"), p.usedFormatted(), card));
  stats->addWidget(stat(environmentText(t, "environment.size.free", "可用"), p.freeFormatted(), card));
  stats->addStretch(1);
  column->addLayout(stats);
  return card;
}

}  // namespace

MemoryEnvPage::MemoryEnvPage(QWidget* parent) : EnvironmentAreaPage("environment_memory_page", parent) {}

QWidget* MemoryEnvPage::buildContent(const EnvironmentTexts& t) {
  return areaContent(*this, watch(memoryEnvProvider), memoryEnvProvider, t, [&t](const MemoryInfo& m, auto refresh) {
    auto* column = new EnvPageColumn;
    column->add(pageHeader({.icon = QStringLiteral("developer_board"),
                            .title = environmentText(t, "environment.memory.page_title", "内存信息"),
                            .subtitle = environmentText(t, "environment.memory.subtitle", "物理内存容量、使用率及内存条规格"),
                            .refreshTooltip = environmentText(t, "environment.refresh", "刷新"),
                            .onRefresh = refresh}));
    addErrorLine(column, m.errorMessage);

    auto* physical = new EnvCard(environmentText(t, "environment.memory.physical_card", "物理内存"));
    physical->setObjectName(QStringLiteral("environment_memory_physical"));
    const double fraction = usageFraction(m.usagePercent);
    physical->addWidget(usageRow(fraction, percentText(m.usagePercent), usageColor(fraction), 10, true));
    physical->addRow(environmentText(t, "environment.size.total", "总量"), m.totalFormatted());
    physical->addRow(environmentText(t, "environment.size.used", "已用"), m.usedFormatted());
    physical->addRow(environmentText(t, "environment.size.free", "可用"), m.availableFormatted());
    column->add(physical);

    if (m.swapTotalBytes > 0) {
      auto* swap = new EnvCard(environmentText(t, "environment.memory.swap_card", "交换分区 (Swap)"));
      swap->setObjectName(QStringLiteral("environment_memory_swap"));
      const double swapFraction =
          std::clamp(static_cast<double>(m.swapUsedBytes) / static_cast<double>(m.swapTotalBytes), 0.0, 1.0);
      // The swap figure is that of the clamped fraction, unlike the physical one.
      swap->addWidget(usageRow(swapFraction, percentText(swapFraction * 100), primaryColor(), 8, false));
      swap->addRow(environmentText(t, "environment.size.total", "总量"), m.swapTotalFormatted());
      swap->addRow(environmentText(t, "environment.size.used", "已用"), m.swapUsedFormatted());
      column->add(swap);
    }

    if (!m.memorySlots.isEmpty()) {
      column->add(sectionHeading(environmentText(t, "environment.memory.modules", "内存条 ({count} 根)",
                                                 {{QStringLiteral("count"), static_cast<qint64>(m.memorySlots.size())}})));
      for (const auto& module : m.memorySlots) {
        column->add(slotCard(module, t));
      }
    }
    return column->wrap();
  });
}

DiskEnvPage::DiskEnvPage(QWidget* parent) : EnvironmentAreaPage("environment_disk_page", parent) {}

QWidget* DiskEnvPage::buildContent(const EnvironmentTexts& t) {
  return areaContent(*this, watch(diskEnvProvider), diskEnvProvider, t, [&t](const DiskInfo& d, auto refresh) {
    auto* column = new EnvPageColumn;
    column->add(pageHeader({.icon = QStringLiteral("storage"),
                            .title = environmentText(t, "environment.disk.page_title", "磁盘信息"),
                            .subtitle = environmentText(t, "environment.disk.subtitle", "分区挂载点、文件系统及物理磁盘设备"),
                            .refreshTooltip = environmentText(t, "environment.refresh", "刷新"),
                            .onRefresh = refresh}));
    addErrorLine(column, d.errorMessage);
    if (!d.devices.isEmpty()) {
      column->add(sectionHeading(environmentText(t, "environment.disk.devices", "物理磁盘 ({count})",
                                                 {{QStringLiteral("count"), static_cast<qint64>(d.devices.size())}})));
      for (const auto& device : d.devices) {
        column->add(deviceCard(device, t));
      }
    }
    if (!d.partitions.isEmpty()) {
      column->add(sectionHeading(environmentText(t, "environment.disk.partitions", "磁盘分区 ({count})",
                                                 {{QStringLiteral("count"), static_cast<qint64>(d.partitions.size())}})));
      // Fullest first; the model keeps the node agent's order.
      auto sorted = d.partitions;
      std::stable_sort(sorted.begin(), sorted.end(),
                       [](const DiskPartition& a, const DiskPartition& b) { return a.usagePercent > b.usagePercent; });
      for (const auto& p : sorted) {
        column->add(partitionCard(p, t));
      }
    }
    return column->wrap();
  });
}

}  // namespace features::environment
