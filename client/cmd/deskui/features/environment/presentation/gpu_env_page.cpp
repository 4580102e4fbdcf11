// The GPU page: the status banner, a card per vendor with a status row per component and
// guidance with a link for what is missing, and a card per device with memory and metrics.

#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/app_style.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/outside_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/environment/presentation/area_page_frame.h"
#include "features/environment/presentation/environment_pages.h"
#include "features/environment/domain/environment_providers.h"
#include "features/environment/presentation/gpu_guidance.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <optional>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::environment {

namespace {

using core::theme::StatusVisualTheme;
using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// Vendor brand colours; an unknown vendor takes the theme's neutral status colour.
ThemeColor vendorColor(GpuVendor vendor) {
  // The brand colours ignore the widget they are asked for, so they stay the same under every
  // theme. fromRgba reads its argument as 0xAARRGGBB, and the leading FF makes each one opaque.
  // Only the unknown vendor leaves the switch and gets a colour that follows the theme.
  switch (vendor) {
    case GpuVendor::nvidia: return [](const QWidget*) { return QColor::fromRgba(0xFF76B900); };
    case GpuVendor::amd: return [](const QWidget*) { return QColor::fromRgba(0xFFED1C24); };
    case GpuVendor::intel: return [](const QWidget*) { return QColor::fromRgba(0xFF0071C5); };
    case GpuVendor::apple: return [](const QWidget*) { return QColor::fromRgba(0xFF555555); };
    case GpuVendor::unknown: break;
  }
  return statusColor(&StatusVisualTheme::neutral);
}

// The theme is looked up when the function is called, not when it is made, so a card built under
// one theme takes the fill of the next one.
ThemeColor cardFill() {
  return [](const QWidget* w) { return toQColor(ThemeContextX::theme(w).controls.card.fill); };
}

// The colour is fixed by the vendor given here, while the text can be replaced later. Both callers
// build the badge with an empty text table and set the real wording in their show().
QLabel* vendorBadge(GpuVendor vendor, const EnvironmentTexts& t, QWidget* parent) {
  auto* badge = badgeLabel(gpuVendorBadgeText(vendor, t), vendorColor(vendor), 0.12, parent);
  badge->setObjectName(QStringLiteral("environment_gpu_vendor_badge"));
  return badge;
}

// Takes a pointer so that the returned function reads the tone as it is at each call; a copy would
// freeze the colour at the tone held when the widgets were built. The pointed-to tone must outlive
// every widget that uses the function, which holds for GpuBanner because it passes its own member.
ThemeColor toneColor(const GpuBannerTone* tone) {
  return [tone](const QWidget* w) {
    const auto member = *tone == GpuBannerTone::good      ? &StatusVisualTheme::success
                        : *tone == GpuBannerTone::warning ? &StatusVisualTheme::warning
                                                          : &StatusVisualTheme::error;
    return statusColor(member)(w);
  };
}

QString toneIcon(GpuBannerTone tone) {
  return tone == GpuBannerTone::good      ? QStringLiteral("check_circle")
         : tone == GpuBannerTone::warning ? QStringLiteral("warning")
                                          : QStringLiteral("error");
}

// The summary of what was found, in the colour of its tone.
class GpuBanner final : public QWidget {
 public:
  GpuBanner() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    const ThemeColor color = toneColor(&tone_);
    // Fill and border are shares of the same tone colour, so a change of tone_ recolours both
    // without building a new box.
    box_ = new EnvBox(withOpacity(color, 0.10), withOpacity(color, 0.35), 12, this);
    box_->setObjectName(QStringLiteral("environment_gpu_banner"));
    outer->addWidget(box_);
    auto* row = new QHBoxLayout(box_);
    row->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
    row->setSpacing(Spacing::lg);
    icon_ = iconLabel(toneIcon(tone_), 24, color, box_);
    row->addWidget(icon_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xs);
    summary_ = styledLabel({}, {.role = TextRole::bodyLarge, .color = color, .weight = 600, .wrap = true}, box_);
    summary_->setObjectName(QStringLiteral("environment_gpu_summary"));
    texts->addWidget(summary_);
    // The message comes from the reading and can be of any length, so it uses the label that shows
    // the start and gives the rest on request.
    message_ = styledOutsideLabel({.role = TextRole::bodySmall, .color = mutedTextColor(), .wrap = true}, box_);
    message_->setObjectName(QStringLiteral("environment_error_message"));
    texts->addWidget(message_);
    // The stretch of 1 gives the texts all spare width and pushes the platform label to the right
    // end.
    row->addLayout(texts, 1);
    platform_ = styledLabel({}, {.role = TextRole::bodySmall, .color = mutedTextColor(), .monospace = true}, box_);
    row->addWidget(platform_, 0, Qt::AlignTop);
  }

  void show(const GpuEnvironment& env, const EnvironmentTexts& t) {
    const GpuBannerTone tone = gpuBannerTone(env);
    // Set on every call, outside the branch below: when the first reading has the tone error,
    // tone_ already holds error, the branch is skipped and the property would otherwise never be
    // set.
    box_->setProperty("tone", tone == GpuBannerTone::good ? "good" : tone == GpuBannerTone::warning ? "warning" : "error");
    // The icon and colours are touched only when the tone differs. A first reading with the tone
    // error needs nothing here, because the constructor has already drawn that state.
    if (tone != tone_) {
      // Must be stored before the theme notification, since the colour functions read tone_
      // through the pointer given to toneColor.
      tone_ = tone;
      setIconName(icon_, toneIcon(tone));
      // The colours follow the tone through the theme hooks.
      core::theme::notifyThemeChanged(box_);
      box_->update();
    }
    core::widgets::setPlainText(summary_, gpuStatusSummary(env, t));
    message_->setText(env.errorMessage);
    // Hidden when there is no message, so the layout leaves no empty line under the summary.
    message_->setVisible(!env.errorMessage.isEmpty());
    core::widgets::setPlainText(platform_, env.os + QStringLiteral(" / ") + env.arch);
  }

 private:
  // The starting value is also what the constructor draws, which lets show() compare against it
  // from the first reading on.
  GpuBannerTone tone_ = GpuBannerTone::error;
  EnvBox* box_ = nullptr;
  QLabel* icon_ = nullptr;
  QLabel* summary_ = nullptr;
  core::widgets::OutsideTextLabel* message_ = nullptr;
  QLabel* platform_ = nullptr;
};

// One component of a vendor: its state, value and, while it is missing, the light-bulb box with
// the guide text and "前往下载".
class GpuRowView final : public QWidget {
 public:
  // parent owns the row, while page is only where a click on the link starts its search for the
  // state scope.
  GpuRowView(QWidget* page, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("environment_gpu_row"));
    column_ = new QVBoxLayout(this);
    column_->setSpacing(Spacing::sm);
    auto* line = new QHBoxLayout;
    line->setSpacing(Spacing::mdPlus);
    // The icon drawn here has to match the initial state_, because show() redraws it only when the
    // state changes. The colour goes through stateColor() on each request, so it follows state_
    // rather than the value held during construction.
    icon_ = iconLabel(QStringLiteral("cancel"), 18, [this](const QWidget* w) { return stateColor()(w); }, this);
    line->addWidget(icon_);
    label_ = styledLabel({}, {.role = TextRole::bodyMedium, .weight = 500}, this);
    label_->setFixedWidth(140);
    line->addWidget(label_);
    value_ = styledLabel({}, {.role = TextRole::bodyMedium, .color = mutedTextColor(), .monospace = true, .wrap = true}, this);
    value_->setObjectName(QStringLiteral("environment_gpu_row_value"));
    line->addWidget(value_, 1);
    column_->addLayout(line);

    // Made without a parent; the row becomes its parent once the layout holding the box is added
    // to column_.
    guide_ = new EnvBox(statusColor(&StatusVisualTheme::warningBackground), statusColor(&StatusVisualTheme::warningBorder), 8);
    guide_->setObjectName(QStringLiteral("environment_gpu_guide"));
    auto* row = new QHBoxLayout(guide_);
    row->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::md));
    row->setSpacing(Spacing::md);
    row->addWidget(iconLabel(QStringLiteral("lightbulb"), 16, statusColor(&StatusVisualTheme::warning), guide_), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xs);
    guideText_ = styledOutsideLabel({.role = TextRole::bodySmall, .wrap = true}, guide_);
    texts->addWidget(guideText_);
    // The label stays empty until show() sets the translated text.
    link_ = iconTextButton(QStringLiteral("open_in_new"), {}, "text", guide_);
    link_->setObjectName(QStringLiteral("environment_gpu_guide_link"));
    link_->setLayoutDirection(Qt::RightToLeft);  // the icon after the label
    QFont underlined = link_->font();
    underlined.setUnderline(true);
    link_->setFont(underlined);
    // Opens the link the row shows now.
    QObject::connect(link_, &QPushButton::clicked, link_, [link = link_, target = QPointer<QWidget>(page)] {
      // The QPointer turns null when the page is destroyed, so a late click does nothing, and
      // neither does a click on a page without a scope. The address is read from the button's
      // property at the moment of the click, so this one connection serves every link show()
      // stores later.
      if (auto* scope = target ? core::state::findScope(target) : nullptr) {
        // Whether the platform could open it is its own business: nothing to show either way.
        (void)scope->read(gpuGuideLinkOpenerProvider)(link->property("url").toString());
      }
    });
    texts->addWidget(link_, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);
    auto* indent = new QHBoxLayout;
    indent->setContentsMargins(28, 0, 0, 0);
    indent->addWidget(guide_);
    column_->addLayout(indent);
  }

  void show(const GpuInfoRow& r, const EnvironmentTexts& t) {
    setProperty("state", static_cast<int>(r.state));
    // The gap of 6 belongs to the row itself and is left out on the last one, so the card does not
    // end with extra space.
    column_->setContentsMargins(0, 0, 0, r.last ? 0 : 6);
    if (r.state != state_) {
      // Stored before the notification below, because the icon's colour function reads state_ when
      // the theme hook asks for it.
      state_ = r.state;
      setIconName(icon_, state_ == GpuInfoState::available     ? QStringLiteral("check_circle")
                         : state_ == GpuInfoState::unavailable ? QStringLiteral("cancel")
                                                               : QStringLiteral("info"));
      core::theme::notifyThemeChanged(icon_);
    }
    core::widgets::setPlainText(label_, r.label);
    core::widgets::setPlainText(value_, r.value);
    // The box as a whole depends on showsGuide(); inside it the text and the link are shown or
    // hidden separately, as either can be empty.
    guide_->setVisible(r.showsGuide());
    guideText_->setText(r.guideText);
    guideText_->setVisible(!r.guideText.isEmpty());
    link_->setVisible(!r.guideLink.isEmpty());
    link_->setProperty("url", r.guideLink);
    // Lets the user see the address before opening it.
    core::widgets::setPlainToolTip(link_, r.guideLink);
    // A push button treats a single & as a shortcut marker, so the translated text is escaped to
    // appear as written.
    const QString open = core::widgets::escapeMnemonics(environmentText(t, "environment.gpu.open_link", "前往下载"));
    // text() returns the string as it was set, escapes included, so the comparison has to use the
    // escaped form.
    if (link_->text() != open) link_->setText(open);
  }

 private:
  // Follows the same three cases as the icon choice in show(): check_circle with success, cancel
  // with error, and info with the primary colour for the remaining state. Change the two together.
  [[nodiscard]] ThemeColor stateColor() const {
    return state_ == GpuInfoState::available     ? statusColor(&StatusVisualTheme::success)
           : state_ == GpuInfoState::unavailable ? statusColor(&StatusVisualTheme::error)
                                                 : primaryColor();
  }

  GpuInfoState state_ = GpuInfoState::unavailable;
  QVBoxLayout* column_ = nullptr;
  QLabel* icon_ = nullptr;
  QLabel* label_ = nullptr;
  QLabel* value_ = nullptr;
  EnvBox* guide_ = nullptr;
  core::widgets::OutsideTextLabel* guideText_ = nullptr;
  QPushButton* link_ = nullptr;
};

// A vendor's card, kept while the vendor is listed; its rows keyed by their label.
class GpuVendorView final : public QWidget {
 public:
  // The vendor is fixed for the life of the view because the border and badge colours are chosen
  // from it here. Title, badge wording and rows arrive with show().
  GpuVendorView(GpuVendor vendor, QWidget* page) : vendor_(vendor), page_(page) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    // NVIDIA cards take the plain divider border; other vendors get their own colour at 60 %.
    auto* box = new EnvBox(cardFill(), vendor == GpuVendor::nvidia ? dividerColor(0.35) : withOpacity(vendorColor(vendor), 0.6), 12, this);
    box->setObjectName(QStringLiteral("environment_gpu_vendor_card"));
    // Uses an empty text table rather than the one passed to show(), so the property stays the
    // same whichever translation is displayed.
    box->setProperty("vendor", gpuVendorBadgeText(vendor, {}));
    outer->addWidget(box);
    box_ = box;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
    column->setSpacing(Spacing::mdPlus);
    auto* head = new QHBoxLayout;
    head->setSpacing(Spacing::mdPlus);
    badge_ = vendorBadge(vendor, {}, box);
    head->addWidget(badge_);
    title_ = styledLabel({}, {.role = TextRole::titleSmall, .weight = 700}, box);
    head->addWidget(title_, 1);
    column->addLayout(head);
    rows_.emplace(column);
  }

  void show(const GpuVendorCard& card, const EnvironmentTexts& t) {
    core::widgets::setPlainText(badge_, gpuVendorBadgeText(vendor_, t));
    core::widgets::setPlainText(title_, card.title);
    // The label is a row's identity: a new value or state under the same label updates the
    // existing widget, while a changed label counts as a different row. The factory ignores the
    // row's data because show() fills it in.
    rows_->sync(card.rows, [](const GpuInfoRow& r) { return r.label; },
                [this](const GpuInfoRow&) { return new GpuRowView(page_, box_); },
                [&t](GpuRowView& row, const GpuInfoRow& r) { row.show(r, t); });
  }

 private:
  GpuVendor vendor_;
  // Not used by the card itself, only handed to its rows for the link's scope lookup.
  QWidget* page_;
  QWidget* box_ = nullptr;
  QLabel* badge_ = nullptr;
  QLabel* title_ = nullptr;
  // Optional because the list needs the card's column layout, which exists only once the
  // constructor body has made it.
  std::optional<core::widgets::KeyedRowList<GpuRowView>> rows_;
};

// A caption and a figure beside an icon, shown while the device reports it.
struct MetricChip final {
  // Plain pointers into the widget tree, which owns the widgets through their parents. The struct
  // can therefore be copied freely, as happens when it is stored in chips_.
  QWidget* chip = nullptr;
  QLabel* label = nullptr;
  QLabel* value = nullptr;
  void show(const std::optional<QString>& figure, const QString& caption) const {
    chip->setVisible(figure.has_value());
    core::widgets::setPlainText(label, caption + QStringLiteral(": "));
    // Without a figure the previous text stays on the hidden label and is overwritten when the
    // next figure arrives.
    if (figure) core::widgets::setPlainText(value, *figure);
  }
};

MetricChip metricChip(const QString& icon, QWidget* parent) {
  auto* chip = new QWidget(parent);
  chip->setObjectName(QStringLiteral("environment_gpu_metric"));
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::sm);
  row->addWidget(iconLabel(icon, 14, mutedTextColor(), chip));
  // Aggregate initialisation fills the members in declaration order: chip, label, value.
  MetricChip m{chip, styledLabel({}, {.role = TextRole::bodySmall, .color = mutedTextColor()}, chip),
               styledLabel({}, {.role = TextRole::bodySmall, .weight = 600, .monospace = true}, chip)};
  row->addWidget(m.label);
  row->addWidget(m.value);
  return m;
}

// Used ÷ total: success below 71 %, warning to 90 %, error from 91 %.
ThemeColor memoryBarColor(int percent) {
  // The highest bound is tested first and the order matters: 95 would also pass the test for 71
  // and come out as a warning. 70 is still success, 71 and 90 are warnings, and 91 is an error.
  return statusColor(percent >= 91   ? &StatusVisualTheme::error
                     : percent >= 71 ? &StatusVisualTheme::warning
                                     : &StatusVisualTheme::success);
}

// One device, kept while its index, vendor and name stay; its figures set on every reading.
class GpuDeviceView final : public QWidget {
 public:
  // Only the vendor is needed up front, because it fixes the badge colour. Everything else starts
  // empty and is filled by show().
  explicit GpuDeviceView(GpuVendor vendor) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    auto* box = new EnvBox(cardFill(), dividerColor(0.35), 12, this);
    box->setObjectName(QStringLiteral("environment_gpu_device"));
    outer->addWidget(box);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
    column->setSpacing(Spacing::mdPlus);
    auto* head = new QHBoxLayout;
    head->setSpacing(Spacing::md);
    index_ = badgeLabel({}, primaryColor(), 0.12, box);
    head->addWidget(index_);
    vendor_ = vendorBadge(vendor, {}, box);
    head->addWidget(vendor_);
    name_ = styledLabel({}, {.role = TextRole::bodyLarge, .weight = 600, .wrap = true}, box);
    head->addWidget(name_, 1);
    capability_ = badgeLabel({}, mutedTextColor(), 0.10, box, true);
    capability_->setObjectName(QStringLiteral("environment_gpu_capability"));
    head->addWidget(capability_);
    column->addLayout(head);

    auto* memory = new QHBoxLayout;
    memory->setSpacing(Spacing::lg);
    memoryCaption_ = styledLabel({}, {.role = TextRole::bodyMedium, .weight = 500}, box);
    memory->addWidget(memoryCaption_);
    bar_ = new UsageBar(0, memoryBarColor(0), 8, box);
    bar_->setObjectName(QStringLiteral("environment_usage_bar"));
    memory->addWidget(bar_, 1);
    figure_ = styledLabel({}, {.role = TextRole::bodySmall, .monospace = true}, box);
    figure_->setObjectName(QStringLiteral("environment_usage_figure"));
    memory->addWidget(figure_);
    column->addLayout(memory);

    metrics_ = new QWidget(box);
    auto* wrap = new core::widgets::WrapLayout(metrics_, 18, 8);
    wrap->setContentsMargins(Insets::none);
    // The order is a contract with show(), which addresses the chips by position: 0 utilization, 1
    // temperature, 2 power, 3 fan.
    for (const char* icon : {"speed", "thermostat", "bolt", "toys"}) {
      chips_.append(metricChip(QString::fromLatin1(icon), metrics_));
      wrap->addWidget(chips_.last().chip);
    }
    column->addWidget(metrics_);
  }

  void show(const GpuDeviceInfo& d, const EnvironmentTexts& t) {
    core::widgets::setPlainText(index_, QStringLiteral("GPU ") + QString::number(d.index));
    core::widgets::setPlainText(vendor_, gpuVendorBadgeText(d.vendor, t));
    core::widgets::setPlainText(name_, d.name);
    capability_->setVisible(!d.computeCapability.isEmpty());
    // The prefix is added for NVIDIA only, so a capability of 8.6 reads "CC 8.6". With an empty
    // capability the text would be the bare prefix, which is why the badge is hidden in that case.
    core::widgets::setPlainText(capability_, (d.vendor == GpuVendor::nvidia ? QStringLiteral("CC ") : QString()) + d.computeCapability);
    core::widgets::setPlainToolTip(capability_, gpuCapabilityTooltip(d.vendor, t));
    const int percent = d.memoryUsedPercent();
    core::widgets::setPlainText(memoryCaption_, d.vendor == GpuVendor::apple
                                                    ? environmentText(t, "environment.gpu.unified_memory", "统一内存")
                                                    : environmentText(t, "environment.gpu.vram", "显存"));
    // Less than one used byte counts as no usage figure: the bar stays empty and the text beside
    // it gives only the total. Otherwise the percentage sets both length and colour, so 72 fills
    // 0.72 of the bar in the warning colour. Dividing by 100.0 keeps the fraction, which integer
    // division would cut to 0.
    bar_->setFraction(d.memoryUsedBytes < 1 ? 0.0 : percent / 100.0, memoryBarColor(percent));
    core::widgets::setPlainText(figure_, d.memoryUsedBytes < 1
                                             ? d.memoryTotalFormatted()
                                             : d.memoryUsedFormatted() + QStringLiteral(" / ") + d.memoryTotalFormatted() +
                                                   QStringLiteral(" (") + QString::number(percent) + QStringLiteral("%)"));
    // Tests whether a value was reported, not whether it is above zero, so a utilization of 0 is
    // shown as "0%" and only a missing one hides the chip.
    const auto figure = [](const std::optional<qint64>& v, const QString& unit) -> std::optional<QString> {
      return v ? std::optional<QString>(QString::number(*v) + unit) : std::nullopt;
    };
    chips_[0].show(figure(d.gpuUtilization, QStringLiteral("%")), environmentText(t, "environment.gpu.utilization", "GPU 利用率"));
    chips_[1].show(figure(d.temperature, QStringLiteral("°C")), environmentText(t, "environment.gpu.temperature", "温度"));
    std::optional<QString> power;
    // A draw of 120 with a limit of 350 reads "120W / 350W", and without a limit "120W". A limit
    // alone shows nothing.
    if (d.powerWatts) {
      power = d.powerLimitWatts ? QString::number(*d.powerWatts) + QStringLiteral("W / ") + QString::number(*d.powerLimitWatts) +
                                      QLatin1Char('W')
                                : QString::number(*d.powerWatts) + QLatin1Char('W');
    }
    chips_[2].show(power, environmentText(t, "environment.gpu.power", "功耗"));
    // Unlike the other figures, a fan speed of 0 is treated as not reported and hides the chip.
    chips_[3].show(d.fanSpeed && *d.fanSpeed > 0 ? figure(d.fanSpeed, QStringLiteral("%")) : std::nullopt,
                   environmentText(t, "environment.gpu.fan", "风扇"));
    // Repeats the conditions of the four chips, so a change to one of them must be made here too.
    // Asking the chips with isVisible() would not work, since it returns false for a child whose
    // parent is hidden.
    metrics_->setVisible(d.gpuUtilization || d.temperature || d.powerWatts || (d.fanSpeed && *d.fanSpeed > 0));
  }

 private:
  QLabel* index_ = nullptr;
  QLabel* vendor_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* capability_ = nullptr;
  QLabel* memoryCaption_ = nullptr;
  UsageBar* bar_ = nullptr;
  QLabel* figure_ = nullptr;
  QWidget* metrics_ = nullptr;
  QList<MetricChip> chips_;
};

// The enum's number serves as the key, so it does not depend on the translation. It identifies a
// vendor card and is one part of a device's key.
QString vendorKey(GpuVendor vendor) { return QString::number(static_cast<int>(vendor)); }

}  // namespace

// The pieces of the built page that a new reading updates. The widget pointers do not own
// anything; the page's widget tree does. The two lists are optional because each needs a layout
// that is made during the build.
struct GpuEnvPage::Parts final {
  QWidget* header = nullptr;
  GpuBanner* banner = nullptr;
  std::optional<core::widgets::KeyedRowList<GpuVendorView>> vendors;
  QLabel* devicesHeading = nullptr;
  std::optional<core::widgets::KeyedRowList<GpuDeviceView>> devices;
};

GpuEnvPage::GpuEnvPage(QWidget* parent) : EnvironmentAreaPage("environment_gpu_page", parent) {}
// Defined here, where Parts is a complete type, because destroying parts_ needs its full
// definition.
GpuEnvPage::~GpuEnvPage() = default;

// Hands showState two functions: the first builds the widgets and returns the page, the second
// writes a reading into them. The second relies on parts_, so the build has to come first.
void GpuEnvPage::showArea(const EnvironmentTexts& t) {
  showState(
      watch(gpuEnvironmentProvider), gpuEnvironmentProvider, t,
      [this](auto refresh) {
        // Replaced as a whole on each build, so no pointer or list from an earlier set of widgets
        // is left in use.
        parts_ = std::make_unique<Parts>();
        auto* column = new EnvPageColumn;
        // Only the icon and the refresh action are given here. The action has to be set now
        // because updatePageHeader keeps the one the header was made with; the texts follow with
        // the reading.
        parts_->header = pageHeader({.icon = QStringLiteral("monitor"), .onRefresh = refresh});
        column->add(parts_->header);
        parts_->banner = new GpuBanner;
        column->add(parts_->banner);
        auto* vendors = new QWidget;
        auto* vendorColumn = new QVBoxLayout(vendors);
        vendorColumn->setContentsMargins(Insets::none);
        vendorColumn->setSpacing(Spacing::xl);
        parts_->vendors.emplace(vendorColumn);
        column->add(vendors);
        auto* devices = new QWidget;
        auto* deviceColumn = new QVBoxLayout(devices);
        deviceColumn->setContentsMargins(Insets::none);
        deviceColumn->setSpacing(Spacing::xl);
        // The heading lives in the same container as the device cards, so hiding that container
        // removes both at once.
        parts_->devicesHeading = sectionHeading({}, devices);
        deviceColumn->addWidget(parts_->devicesHeading);
        parts_->devices.emplace(deviceColumn);
        column->add(devices);
        return column->wrap();
      },
      [this, &t](const GpuEnvironment& env) {
        // No onRefresh is passed, as the header keeps its own. refreshEnabled is left at its
        // default of true, so showing a reading also leaves the button enabled.
        updatePageHeader(parts_->header,
                         {.icon = QStringLiteral("monitor"),
                          .title = environmentText(t, "environment.gpu.title", "GPU 环境检测"),
                          .subtitle = environmentText(
                              t, "environment.gpu.subtitle",
                              "检测 NVIDIA / AMD / Intel / Apple Silicon 显卡、驱动及加速运行时环境，图片处理、OCR、AI "
                              "推理等插件均可受益于 GPU 加速"),
                          .refreshTooltip = environmentText(t, "environment.retry", "重新检测")});
        parts_->banner->show(env, t);
        const auto cards = gpuVendorCards(env, t);
        // Keyed by vendor, so a card and its rows survive a new reading as long as the vendor is
        // still listed. The page itself is passed along for the guide links.
        parts_->vendors->sync(cards, [](const GpuVendorCard& c) { return vendorKey(c.vendor); },
                              [this](const GpuVendorCard& c) { return new GpuVendorView(c.vendor, this); },
                              [&t](GpuVendorView& view, const GpuVendorCard& c) { view.show(c, t); });
        // The heading's parent is the container of the whole device section, so without a GPU
        // neither the heading nor any card is shown.
        parts_->devicesHeading->parentWidget()->setVisible(env.hasAnyGpu());
        // The count fills the placeholder in the text, so two devices give "GPU 设备 (2)".
        core::widgets::setPlainText(parts_->devicesHeading,
                                    environmentText(t, "environment.gpu.devices", "GPU 设备 ({count})",
                                                    {{QStringLiteral("count"), static_cast<qint64>(env.gpus.size())}}));
        // Without a GPU the list is given no devices at all, rather than keeping cards inside the
        // hidden container.
        const QList<GpuDeviceInfo> shown = env.hasAnyGpu() ? env.gpus : QList<GpuDeviceInfo>{};
        // Index, vendor and name together identify a device. The vendor must be part of the key
        // because the view fixes its badge colour when it is made. The separator character keeps
        // the parts apart: without it, index 1 with vendor 10 and index 11 with vendor 0 would
        // both start with "110".
        parts_->devices->sync(
            shown,
            [](const GpuDeviceInfo& d) { return QString::number(d.index) + QChar(0x1f) + vendorKey(d.vendor) + QChar(0x1f) + d.name; },
            [](const GpuDeviceInfo& d) { return new GpuDeviceView(d.vendor); },
            [&t](GpuDeviceView& view, const GpuDeviceInfo& d) { view.show(d, t); });
      });
}

}  // namespace features::environment
