// The memory and disk pages.

#include "core/theme/app_style.h"
#include "core/theme/theme_context.h"
#include "core/theme/spacing.h"
#include "core/utils/number_text.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "features/environment/presentation/area_page_frame.h"
#include "features/environment/presentation/environment_pages.h"
#include "features/environment/domain/environment_providers.h"

#include <QBoxLayout>
#include <QLabel>

#include <algorithm>
#include <optional>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::environment {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// Takes a value already on the 0 to 100 scale, not a fraction. A caller that holds a fraction
// multiplies it by 100 first, as the swap row does.
QString percentText(double percent) { return core::utils::formatFixed(percent, 1) + QLatin1Char('%'); }

// A bar with its figure at the right.
class UsageRow final : public QWidget {
 public:
  // The row starts with an empty bar in the primary colour and a blank figure, and show() fills
  // both. It is made without a parent, so it must be added to a layout or card that adopts it. The
  // bar alone has a stretch factor, so it takes the width the figure leaves free.
  UsageRow(int height, bool boldFigure) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xxs));
    line->setSpacing(Spacing::lg);
    bar_ = new UsageBar(0, primaryColor(), height, this);
    bar_->setObjectName(QStringLiteral("environment_usage_bar"));
    line->addWidget(bar_, 1);
    figure_ = styledLabel({}, {.role = TextRole::bodyMedium, .weight = boldFigure ? 700 : 0, .monospace = true}, this);
    figure_->setObjectName(QStringLiteral("environment_usage_figure"));
    line->addWidget(figure_);
  }
  // Bar and text are set independently, so the caller must derive both from the same reading. The
  // colour comes in by value and is moved on to the bar.
  void show(double fraction, const QString& figure, ThemeColor color) {
    bar_->setFraction(fraction, std::move(color));
    core::widgets::setPlainText(figure_, figure);
  }

 private:
  UsageBar* bar_ = nullptr;
  QLabel* figure_ = nullptr;
};

// The fill is passed as a function of the widget, not as a fixed colour, so it follows whatever
// theme that widget sees when it is asked. The card has no parent yet, and each caller adds it to
// a layout straight away.
EnvBox* cardBox(ThemeColor border, const char* objectName) {
  auto* card = new EnvBox([](const QWidget* w) { return toQColor(ThemeContextX::theme(w).controls.card.fill); },
                          std::move(border), 12);
  card->setObjectName(QString::fromLatin1(objectName));
  return card;
}

// One memory module, kept while its slot stays.
class SlotCard final : public QWidget {
 public:
  // Builds the whole skeleton with blank texts, and show() fills it for each new reading. The row
  // and the card inside it carry separate object names, so either can be looked up on its own.
  explicit SlotCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("environment_memory_slot_row"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    auto* card = cardBox(dividerColor(0.35), "environment_memory_slot");
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
    column->setSpacing(Spacing::sm);
    auto* first = new QHBoxLayout;
    first->setSpacing(Spacing::mdPlus);
    first->addWidget(iconLabel(QStringLiteral("sd_card"), 20, primaryColor(), card));
    name_ = styledLabel({}, {.role = TextRole::bodyMedium, .weight = 600}, card);
    first->addWidget(name_, 1);
    size_ = badgeLabel({}, primaryColor(), 0.10, card);
    size_->setObjectName(QStringLiteral("environment_memory_slot_size"));
    first->addWidget(size_);
    column->addLayout(first);
    // The detail line is a widget of its own and not a bare layout, because show() hides it as a
    // whole and a layout has no visibility.
    second_ = new QWidget(card);
    auto* second = new QHBoxLayout(second_);
    second->setContentsMargins(Insets::none);
    second->setSpacing(Spacing::lg);
    const LabelStyle chip{.role = TextRole::bodySmall, .color = mutedTextColor(), .monospace = true};
    // Goes through the addresses of the three members, so each one is assigned here. The order of
    // the list is the order on screen: type, speed, maker.
    for (QLabel** label : {&type_, &speed_, &maker_}) {
      *label = styledLabel({}, chip, second_);
      second->addWidget(*label);
    }
    // The trailing stretch keeps the details packed to the left when some of them are hidden.
    second->addStretch(1);
    column->addWidget(second_);
  }

  // Writes every label on each call, hidden ones included, because the card is reused while its
  // key stays and must not keep a text from the previous reading.
  void show(const MemorySlotInfo& module, const EnvironmentTexts& t) {
    // A module that reports no slot name gets the generic caption instead of a blank title.
    core::widgets::setPlainText(name_, module.slot.isEmpty() ? environmentText(t, "environment.memory.module", "内存条") : module.slot);
    core::widgets::setPlainText(size_, module.sizeFormatted(t));
    // A type or a positive speed opens the detail line, and a maker alone does not. With type
    // "DDR4" and speed 0 the line shows the type, plus the maker if there is one.
    const bool details = !module.memoryType.isEmpty() || module.speedMhz > 0;
    second_->setVisible(details);
    core::widgets::setPlainText(type_, module.memoryType);
    type_->setVisible(!module.memoryType.isEmpty());
    core::widgets::setPlainText(speed_, QString::number(module.speedMhz) + QStringLiteral(" MHz"));
    // A speed of 0 counts as not reported, so the "0 MHz" just written never becomes visible.
    speed_->setVisible(module.speedMhz > 0);
    core::widgets::setPlainText(maker_, module.manufacturer);
    maker_->setVisible(!module.manufacturer.isEmpty());
  }

 private:
  QLabel* name_ = nullptr;
  QLabel* size_ = nullptr;
  QWidget* second_ = nullptr;
  QLabel* type_ = nullptr;
  QLabel* speed_ = nullptr;
  QLabel* maker_ = nullptr;
};

// The colour and icon of a disk by its kind.
struct DiskLook final {
  // A function of the widget, so the colour is looked up in the theme at the time of use and not
  // when the look is chosen.
  ThemeColor color;
  QString icon;
};

// Matches without regard to case, so "nvme" and "NVMe" both take the first branch. An empty or
// unlisted kind falls through to the neutral look, which is also what a card has before its first
// show().
DiskLook diskLook(const QString& diskType) {
  const QString type = diskType.toUpper();
  if (type == QLatin1String("NVME")) {
    return {[](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).tertiary); }, QStringLiteral("sd_storage")};
  }
  // Shares its icon with the NVMe branch, so colour is the only thing in the look that tells the
  // two apart.
  if (type == QLatin1String("SSD")) {
    return {statusColor(&core::theme::StatusVisualTheme::info), QStringLiteral("sd_storage")};
  }
  if (type == QLatin1String("HDD")) {
    return {statusColor(&core::theme::StatusVisualTheme::warning), QStringLiteral("album")};
  }
  return {statusColor(&core::theme::StatusVisualTheme::neutral), QStringLiteral("storage")};
}

// One physical disk, kept while its name stays; its kind gives the colours and the icon.
class DeviceCard final : public QWidget {
 public:
  // Wires border, icon and badge to the disk kind through one colour function, and leaves the
  // texts blank for show().
  explicit DeviceCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("environment_disk_device_row"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    // Captures the card itself and reads type_ at each call, so a change of kind reaches border,
    // icon and badge without rebuilding them. The function must not be kept by anything that
    // outlives this card.
    const ThemeColor color = [this](const QWidget* w) { return diskLook(type_).color(w); };
    card_ = cardBox(withOpacity(color, 0.30), "environment_disk_device");
    outer->addWidget(card_);
    auto* row = new QHBoxLayout(card_);
    row->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
    row->setSpacing(Spacing::lgPlus);
    // type_ is still empty here, so the icon starts as the neutral "storage" one. Unlike the
    // colour, the icon name is fixed at this point, which is why show() has to replace it by hand.
    icon_ = iconLabel(diskLook(type_).icon, 32, color, card_);
    row->addWidget(icon_);
    auto* middle = new QVBoxLayout;
    middle->setSpacing(Spacing::xxs);
    title_ = styledLabel({}, {.role = TextRole::bodyLarge, .weight = 600, .wrap = true}, card_);
    middle->addWidget(title_);
    name_ = styledLabel({}, {.role = TextRole::bodySmall, .color = mutedTextColor(), .monospace = true}, card_);
    middle->addWidget(name_);
    row->addLayout(middle, 1);
    auto* right = new QVBoxLayout;
    right->setSpacing(Spacing::xs);
    size_ = styledLabel({}, {.role = TextRole::titleSmall, .color = primaryColor(), .weight = 700}, card_);
    size_->setAlignment(Qt::AlignRight);
    right->addWidget(size_, 0, Qt::AlignRight);
    kind_ = badgeLabel({}, color, 0.12, card_);
    kind_->setObjectName(QStringLiteral("environment_disk_type"));
    right->addWidget(kind_, 0, Qt::AlignRight);
    row->addLayout(right);
  }

  void show(const DiskDevice& device, const EnvironmentTexts& t) {
    // Restyles only when the kind differs from the one on display. A new card given an empty kind
    // skips this, since the constructor already built that look.
    if (device.diskType != type_) {
      // Must be stored before the notification below, because the colour function reads type_ and
      // would otherwise still give the old kind's colour.
      type_ = device.diskType;
      setIconName(icon_, diskLook(type_).icon);
      // The colours follow the kind through the theme hooks.
      core::theme::notifyThemeChanged(card_);
      card_->update();
    }
    // The model is the title when there is one, and the device name stands in for it otherwise.
    core::widgets::setPlainText(title_, device.model.isEmpty() ? device.name : device.model);
    core::widgets::setPlainText(name_, device.name);
    // Hidden when the name already serves as the title. With model "Disk A" and name "sda" both
    // lines show, while with no model "sda" shows once, as the title.
    name_->setVisible(!device.model.isEmpty() && !device.name.isEmpty());
    core::widgets::setPlainText(size_, device.sizeFormatted(t));
    // The badge keeps the spelling that was reported, although the look is chosen from the
    // upper-case form. "nvme" is therefore shown as "nvme" in the NVMe colour.
    core::widgets::setPlainText(kind_, device.diskType.isEmpty() ? environmentText(t, "environment.unknown", "未知") : device.diskType);
  }

 private:
  QString type_;
  EnvBox* card_ = nullptr;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* size_ = nullptr;
  QLabel* kind_ = nullptr;
};

// A caption over a figure.
struct Stat final {
  QLabel* caption = nullptr;
  QLabel* value = nullptr;
};

// Adds the caption and value pair to the row and hands back pointers to the two labels. The labels
// belong to the box and the box to the parent, so a Stat owns nothing and can be copied freely.
Stat stat(QHBoxLayout* row, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xxs);
  Stat s{styledLabel({}, {.role = TextRole::labelSmall, .color = mutedTextColor()}, box),
         styledLabel({}, {.role = TextRole::bodyMedium, .monospace = true}, box)};
  column->addWidget(s.caption);
  column->addWidget(s.value);
  row->addWidget(box);
  return s;
}

// One partition, kept while its mount point stays.
class PartitionCard final : public QWidget {
 public:
  // Lays out names and read-only badge, then the usage row, then three figures. All texts stay
  // blank until show().
  explicit PartitionCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("environment_disk_partition_row"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    auto* card = cardBox(dividerColor(0.35), "environment_disk_partition");
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
    column->setSpacing(Spacing::md);
    auto* first = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->setSpacing(Spacing::xxs);
    mount_ = styledLabel({}, {.role = TextRole::bodyLarge, .weight = 600, .monospace = true}, card);
    mount_->setObjectName(QStringLiteral("environment_disk_mount_point"));
    names->addWidget(mount_);
    device_ = styledLabel({}, {.role = TextRole::bodySmall, .color = mutedTextColor(), .monospace = true}, card);
    names->addWidget(device_);
    // The stretch gives the names the spare width and so pushes the badge to the right edge, where
    // it is aligned with the mount point and not centred on both lines.
    first->addLayout(names, 1);
    readOnly_ = badgeLabel({}, statusColor(&core::theme::StatusVisualTheme::neutral), 0.16, card);
    readOnly_->setObjectName(QStringLiteral("environment_disk_readonly"));
    first->addWidget(readOnly_, 0, Qt::AlignTop);
    column->addLayout(first);
    // Made without a parent; adding it to the column on the next line makes the card its owner.
    usage_ = new UsageRow(8, false);
    column->addWidget(usage_);
    auto* stats = new QHBoxLayout;
    stats->setSpacing(Spacing::xxl);
    // The order of these three calls is the order on screen. Their captions are set in show(), so
    // they follow the texts passed with each update.
    total_ = stat(stats, card);
    used_ = stat(stats, card);
    free_ = stat(stats, card);
    stats->addStretch(1);
    column->addLayout(stats);
  }

  void show(const DiskPartition& p, const EnvironmentTexts& t) {
    core::widgets::setPlainText(mount_, p.mountPoint);
    // Joins device and file system in one line: "/dev/sda1" and "ext4" give "/dev/sda1  •  ext4".
    core::widgets::setPlainText(device_, p.device + QStringLiteral("  •  ") + p.fsType);
    core::widgets::setPlainText(readOnly_, environmentText(t, "environment.disk.readonly", "只读"));
    readOnly_->setVisible(p.readOnly);
    // Bar length and colour both come from the fraction, while the figure prints the reported
    // percentage itself.
    const double fraction = usageFraction(p.usagePercent);
    usage_->show(fraction, percentText(p.usagePercent), usageColor(fraction));
    core::widgets::setPlainText(total_.caption, environmentText(t, "environment.size.total", "总量"));
    core::widgets::setPlainText(total_.value, p.totalFormatted());
    core::widgets::setPlainText(used_.caption, environmentText(t, "environment.size.used", "已用"));
    core::widgets::setPlainText(used_.value, p.usedFormatted());
    core::widgets::setPlainText(free_.caption, environmentText(t, "environment.size.free", "可用"));
    core::widgets::setPlainText(free_.value, p.freeFormatted());
  }

 private:
  QLabel* mount_ = nullptr;
  QLabel* device_ = nullptr;
  QLabel* readOnly_ = nullptr;
  UsageRow* usage_ = nullptr;
  Stat total_;
  Stat used_;
  Stat free_;
};

// A heading and the keyed cards under it, in a column of their own.
template <class Card>
struct CardSection final {
  // Its parent is the holder made in build(), and show() uses that link to reach the section as a
  // whole.
  QLabel* heading = nullptr;
  QVBoxLayout* rows = nullptr;
  // Optional because the list needs a layout that exists only once build() has run. show()
  // dereferences it unchecked, so build() must come first.
  std::optional<core::widgets::KeyedRowList<Card>> cards;

  // The holder is made without a parent and handed to the column at the end. The heading goes into
  // the layout before the card list is set up, so it stands first.
  void build(EnvPageColumn* column) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(Spacing::xl);
    heading = sectionHeading({}, holder);
    layout->addWidget(heading);
    rows = layout;
    cards.emplace(layout);
    column->add(holder);
  }
  template <class Items, class KeyOf>
  void show(const Items& items, const QString& title, KeyOf keyOf, const EnvironmentTexts& t) {
    // Hides the whole holder for an empty list, so no heading is left above nothing. The sync
    // below still runs in that case.
    heading->parentWidget()->setVisible(!items.isEmpty());
    core::widgets::setPlainText(heading, title);
    QWidget* host = heading->parentWidget();
    // The key decides which card belongs to which item. Card must therefore offer a constructor
    // taking a parent widget and a show(item, texts), because the two functions passed here call
    // exactly those.
    cards->sync(items, keyOf, [host](const auto&) { return new Card(host); },
                [&t](Card& card, const auto& item) { card.show(item, t); });
  }
};

}  // namespace

// Handles into the widget tree of the page. The raw pointers own nothing; the widgets belong to
// their Qt parents, so a Parts is useful only as long as the tree it was built with.
struct MemoryEnvPage::Parts final {
  QWidget* header = nullptr;
  std::optional<EnvErrorLine> error;
  EnvCard* physical = nullptr;
  UsageRow* physicalUsage = nullptr;
  QList<EnvCard::Row> physicalRows;
  EnvCard* swap = nullptr;
  UsageRow* swapUsage = nullptr;
  QList<EnvCard::Row> swapRows;
  CardSection<SlotCard> modules;
};

MemoryEnvPage::MemoryEnvPage(QWidget* parent) : EnvironmentAreaPage("environment_memory_page", parent) {}
// Defaulted here and not in the header, because destroying parts_ needs the complete Parts type.
MemoryEnvPage::~MemoryEnvPage() = default;

// Hands showState two functions: one builds the widgets and stores them in parts_, the other fills
// them from a MemoryInfo. The second relies on parts_, so anything it touches has to be created in
// the first.
void MemoryEnvPage::showArea(const EnvironmentTexts& t) {
  showState(
      watch(memoryEnvProvider), memoryEnvProvider, t,
      [&](auto refresh) {
        // A rebuild starts with fresh Parts, so no pointer from an earlier tree remains among the
        // handles.
        parts_ = std::make_unique<Parts>();
        auto* column = new EnvPageColumn;
        parts_->header = pageHeader({.icon = QStringLiteral("developer_board"), .onRefresh = refresh});
        column->add(parts_->header);
        parts_->error.emplace(column);
        parts_->physical = new EnvCard(environmentText(t, "environment.memory.physical_card", "物理内存"));
        parts_->physical->setObjectName(QStringLiteral("environment_memory_physical"));
        parts_->physicalUsage = new UsageRow(10, true);
        parts_->physical->addWidget(parts_->physicalUsage);
        // The rows are added blank and later addressed by index: 0 is total, 1 is used, 2 is free.
        // The count here must cover the indexes used in the update below.
        for (int i = 0; i < 3; ++i) parts_->physicalRows << parts_->physical->addRow({}, {});
        column->add(parts_->physical);
        parts_->swap = new EnvCard(environmentText(t, "environment.memory.swap_card", "交换分区 (Swap)"));
        parts_->swap->setObjectName(QStringLiteral("environment_memory_swap"));
        parts_->swapUsage = new UsageRow(8, false);
        parts_->swap->addWidget(parts_->swapUsage);
        // Swap has two rows, 0 for total and 1 for used.
        for (int i = 0; i < 2; ++i) parts_->swapRows << parts_->swap->addRow({}, {});
        column->add(parts_->swap);
        parts_->modules.build(column);
        return column->wrap();
      },
      [&](const MemoryInfo& m) {
        // Title, subtitle and tooltip are set on every update, so they follow the current texts.
        // The refresh action is bound once, in the builder.
        updatePageHeader(parts_->header,
                         {.icon = QStringLiteral("developer_board"),
                          .title = environmentText(t, "environment.memory.page_title", "内存信息"),
                          .subtitle = environmentText(t, "environment.memory.subtitle", "物理内存容量、使用率及内存条规格"),
                          .refreshTooltip = environmentText(t, "environment.refresh", "刷新")});
        parts_->error->show(m.errorMessage);
        parts_->physical->setTitle(environmentText(t, "environment.memory.physical_card", "物理内存"));
        const double fraction = usageFraction(m.usagePercent);
        parts_->physicalUsage->show(fraction, percentText(m.usagePercent), usageColor(fraction));
        parts_->physicalRows[0].show(environmentText(t, "environment.size.total", "总量"), m.totalFormatted());
        parts_->physicalRows[1].show(environmentText(t, "environment.size.used", "已用"), m.usedFormatted());
        // The row captioned as free shows the available amount of the reading.
        parts_->physicalRows[2].show(environmentText(t, "environment.size.free", "可用"), m.availableFormatted());
        // A machine without swap has a total of 0 and gets no swap card at all.
        parts_->swap->setVisible(m.swapTotalBytes > 0);
        // Also guards the division below against a total of 0. The texts left in the hidden card
        // do not matter, as they are rewritten before it shows again.
        if (m.swapTotalBytes > 0) {
          parts_->swap->setTitle(environmentText(t, "environment.memory.swap_card", "交换分区 (Swap)"));
          // Both counts become double before the division, since whole numbers would give 0 for
          // nearly every reading. 512 MiB used of 2048 MiB gives 0.25 and a figure of 25.0%. The
          // clamp holds the result at 1 if used exceeds total.
          const double swapFraction =
              std::clamp(static_cast<double>(m.swapUsedBytes) / static_cast<double>(m.swapTotalBytes), 0.0, 1.0);
          // The swap figure is that of the clamped fraction, unlike the physical one.
          parts_->swapUsage->show(swapFraction, percentText(swapFraction * 100), primaryColor());
          parts_->swapRows[0].show(environmentText(t, "environment.size.total", "总量"), m.swapTotalFormatted());
          parts_->swapRows[1].show(environmentText(t, "environment.size.used", "已用"), m.swapUsedFormatted());
        }
        // Cards are matched by slot, so a module swapped for another in the same slot refills the
        // existing card. Two modules give the built-in title "内存条 (2 根)".
        parts_->modules.show(m.memorySlots,
                             environmentText(t, "environment.memory.modules", "内存条 ({count} 根)",
                                             {{QStringLiteral("count"), static_cast<qint64>(m.memorySlots.size())}}),
                             [](const MemorySlotInfo& module) { return module.slot; }, t);
      });
}

// Same role as the memory page's Parts. It holds no usage rows, because each partition card has
// its own.
struct DiskEnvPage::Parts final {
  QWidget* header = nullptr;
  std::optional<EnvErrorLine> error;
  CardSection<DeviceCard> devices;
  CardSection<PartitionCard> partitions;
};

DiskEnvPage::DiskEnvPage(QWidget* parent) : EnvironmentAreaPage("environment_disk_page", parent) {}
DiskEnvPage::~DiskEnvPage() = default;

// Works in the same two steps as the memory page: build the tree once, then fill it from each
// DiskInfo.
void DiskEnvPage::showArea(const EnvironmentTexts& t) {
  showState(
      watch(diskEnvProvider), diskEnvProvider, t,
      [&](auto refresh) {
        parts_ = std::make_unique<Parts>();
        auto* column = new EnvPageColumn;
        parts_->header = pageHeader({.icon = QStringLiteral("storage"), .onRefresh = refresh});
        column->add(parts_->header);
        parts_->error.emplace(column);
        // The order of the two build calls puts the physical disks above the partitions.
        parts_->devices.build(column);
        parts_->partitions.build(column);
        return column->wrap();
      },
      [&](const DiskInfo& d) {
        updatePageHeader(parts_->header,
                         {.icon = QStringLiteral("storage"),
                          .title = environmentText(t, "environment.disk.page_title", "磁盘信息"),
                          .subtitle = environmentText(t, "environment.disk.subtitle", "分区挂载点、文件系统及物理磁盘设备"),
                          .refreshTooltip = environmentText(t, "environment.refresh", "刷新")});
        parts_->error->show(d.errorMessage);
        // The key joins name and model, so another disk under a reused name gets a card of its
        // own. The U+001F separator keeps the two parts apart: "sda" with "1X" and "sda1" with "X"
        // would otherwise give the same key.
        parts_->devices.show(d.devices,
                             environmentText(t, "environment.disk.devices", "物理磁盘 ({count})",
                                             {{QStringLiteral("count"), static_cast<qint64>(d.devices.size())}}),
                             [](const DiskDevice& device) { return device.name + QChar(0x1f) + device.model; }, t);
        // Fullest first; the model keeps the node agent's order.
        auto sorted = d.partitions;
        // Sorts a copy, and stably, so partitions with equal usage keep their given order and do
        // not trade places between refreshes. Usages 40, 90, 40 become 90, then the first 40, then
        // the second.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const DiskPartition& a, const DiskPartition& b) { return a.usagePercent > b.usagePercent; });
        // Keyed by mount point, so a card stays with its partition when a change in usage moves it
        // to another place. The count is the same for the sorted copy and the original.
        parts_->partitions.show(sorted,
                                environmentText(t, "environment.disk.partitions", "磁盘分区 ({count})",
                                                {{QStringLiteral("count"), static_cast<qint64>(d.partitions.size())}}),
                                [](const DiskPartition& p) { return p.mountPoint; }, t);
      });
}

}  // namespace features::environment
