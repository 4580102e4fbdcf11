// The GPU page: the status banner, a card per vendor with a status row per component and
// guidance with a link for what is missing, and a card per device with memory and metrics.

#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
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
  switch (vendor) {
    case GpuVendor::nvidia: return [](const QWidget*) { return QColor::fromRgba(0xFF76B900); };
    case GpuVendor::amd: return [](const QWidget*) { return QColor::fromRgba(0xFFED1C24); };
    case GpuVendor::intel: return [](const QWidget*) { return QColor::fromRgba(0xFF0071C5); };
    case GpuVendor::apple: return [](const QWidget*) { return QColor::fromRgba(0xFF555555); };
    case GpuVendor::unknown: break;
  }
  return statusColor(&StatusVisualTheme::neutral);
}

ThemeColor cardFill() {
  return [](const QWidget* w) { return toQColor(ThemeContextX::theme(w).controls.card.fill); };
}

QLabel* vendorBadge(GpuVendor vendor, const EnvironmentTexts& t, QWidget* parent) {
  auto* badge = badgeLabel(gpuVendorBadgeText(vendor, t), vendorColor(vendor), 0.12, parent);
  badge->setObjectName(QStringLiteral("environment_gpu_vendor_badge"));
  return badge;
}

QWidget* banner(const GpuEnvironment& env, const EnvironmentTexts& t) {
  const GpuBannerTone tone = gpuBannerTone(env);
  const auto member = tone == GpuBannerTone::good      ? &StatusVisualTheme::success
                      : tone == GpuBannerTone::warning ? &StatusVisualTheme::warning
                                                       : &StatusVisualTheme::error;
  const ThemeColor color = statusColor(member);
  auto* box = new EnvBox(withOpacity(color, 0.10), withOpacity(color, 0.35), 12);
  box->setObjectName(QStringLiteral("environment_gpu_banner"));
  box->setProperty("tone", tone == GpuBannerTone::good ? "good" : tone == GpuBannerTone::warning ? "warning" : "error");
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
  row->setSpacing(Spacing::lg);
  const QString icon = tone == GpuBannerTone::good ? QStringLiteral("check_circle")
                       : tone == GpuBannerTone::warning ? QStringLiteral("warning")
                                                        : QStringLiteral("error");
  row->addWidget(iconLabel(icon, 24, color, box), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xs);
  auto* summary = styledLabel(gpuStatusSummary(env, t), {.role = TextRole::bodyLarge, .color = color, .weight = 600, .wrap = true}, box);
  summary->setObjectName(QStringLiteral("environment_gpu_summary"));
  texts->addWidget(summary);
  if (!env.errorMessage.isEmpty()) {
    auto* message = styledLabel(env.errorMessage, {.role = TextRole::bodySmall, .color = mutedTextColor(), .wrap = true}, box);
    message->setObjectName(QStringLiteral("environment_error_message"));
    texts->addWidget(message);
  }
  row->addLayout(texts, 1);
  row->addWidget(styledLabel(env.os + QStringLiteral(" / ") + env.arch,
                             {.role = TextRole::bodySmall, .color = mutedTextColor(), .monospace = true}, box),
                 0, Qt::AlignTop);
  return box;
}

// The light-bulb box under a row: the guide text and, with a link, "前往下载".
QWidget* inlineGuide(const GpuInfoRow& r, const EnvironmentTexts& t, QWidget* page) {
  auto* box = new EnvBox(statusColor(&StatusVisualTheme::warningBackground), statusColor(&StatusVisualTheme::warningBorder), 8);
  box->setObjectName(QStringLiteral("environment_gpu_guide"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::md));
  row->setSpacing(Spacing::md);
  row->addWidget(iconLabel(QStringLiteral("lightbulb"), 16, statusColor(&StatusVisualTheme::warning), box), 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(Spacing::xs);
  if (!r.guideText.isEmpty()) {
    column->addWidget(styledLabel(r.guideText, {.role = TextRole::bodySmall, .wrap = true}, box));
  }
  if (!r.guideLink.isEmpty()) {
    auto* link = iconTextButton(QStringLiteral("open_in_new"), environmentText(t, "environment.gpu.open_link", "前往下载"),
                                "text", box);
    link->setObjectName(QStringLiteral("environment_gpu_guide_link"));
    link->setProperty("url", r.guideLink);
    core::widgets::setPlainToolTip(link, r.guideLink);
    link->setLayoutDirection(Qt::RightToLeft);  // the icon after the label
    QFont underlined = link->font();
    underlined.setUnderline(true);
    link->setFont(underlined);
    QObject::connect(link, &QPushButton::clicked, link, [url = r.guideLink, target = QPointer<QWidget>(page)] {
      if (auto* scope = target ? core::state::findScope(target) : nullptr) {
        // Whether the platform could open it is its own business: nothing to show either way.
        (void)scope->read(gpuGuideLinkOpenerProvider)(url);
      }
    });
    column->addWidget(link, 0, Qt::AlignLeft);
  }
  row->addLayout(column, 1);
  return box;
}

QWidget* infoRow(const GpuInfoRow& r, const EnvironmentTexts& t, QWidget* page) {
  auto* holder = new QWidget;
  holder->setObjectName(QStringLiteral("environment_gpu_row"));
  holder->setProperty("state", static_cast<int>(r.state));
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, r.last ? 0 : 6);
  column->setSpacing(Spacing::sm);
  auto* line = new QHBoxLayout;
  line->setSpacing(Spacing::mdPlus);
  const auto& [icon, color] =
      r.state == GpuInfoState::available     ? std::pair{QStringLiteral("check_circle"), statusColor(&StatusVisualTheme::success)}
      : r.state == GpuInfoState::unavailable ? std::pair{QStringLiteral("cancel"), statusColor(&StatusVisualTheme::error)}
                                             : std::pair{QStringLiteral("info"), primaryColor()};
  line->addWidget(iconLabel(icon, 18, color, holder));
  auto* label = styledLabel(r.label, {.role = TextRole::bodyMedium, .weight = 500}, holder);
  label->setFixedWidth(140);
  line->addWidget(label);
  auto* value = styledLabel(r.value, {.role = TextRole::bodyMedium, .color = mutedTextColor(), .monospace = true, .wrap = true}, holder);
  value->setObjectName(QStringLiteral("environment_gpu_row_value"));
  line->addWidget(value, 1);
  column->addLayout(line);
  if (r.showsGuide()) {
    auto* guide = inlineGuide(r, t, page);
    auto* indent = new QHBoxLayout;
    indent->setContentsMargins(28, 0, 0, 0);
    indent->addWidget(guide);
    column->addLayout(indent);
  }
  return holder;
}

QWidget* vendorCard(const GpuVendorCard& card, const EnvironmentTexts& t, QWidget* page) {
  auto* box = new EnvBox(cardFill(), card.vendor == GpuVendor::nvidia ? dividerColor(0.35) : withOpacity(vendorColor(card.vendor), 0.6), 12);
  box->setObjectName(QStringLiteral("environment_gpu_vendor_card"));
  box->setProperty("vendor", gpuVendorBadgeText(card.vendor, {}));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
  column->setSpacing(Spacing::mdPlus);
  auto* head = new QHBoxLayout;
  head->setSpacing(Spacing::mdPlus);
  head->addWidget(vendorBadge(card.vendor, t, box));
  head->addWidget(styledLabel(card.title, {.role = TextRole::titleSmall, .weight = 700}, box), 1);
  column->addLayout(head);
  for (const auto& r : card.rows) {
    column->addWidget(infoRow(r, t, page));
  }
  return box;
}

QWidget* metricChip(const QString& icon, const QString& label, const QString& value, QWidget* parent) {
  auto* chip = new QWidget(parent);
  chip->setObjectName(QStringLiteral("environment_gpu_metric"));
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::sm);
  row->addWidget(iconLabel(icon, 14, mutedTextColor(), chip));
  row->addWidget(styledLabel(label + QStringLiteral(": "), {.role = TextRole::bodySmall, .color = mutedTextColor()}, chip));
  row->addWidget(styledLabel(value, {.role = TextRole::bodySmall, .weight = 600, .monospace = true}, chip));
  return chip;
}

// Used ÷ total: success below 71 %, warning to 90 %, error from 91 %.
ThemeColor memoryBarColor(int percent) {
  return statusColor(percent >= 91   ? &StatusVisualTheme::error
                     : percent >= 71 ? &StatusVisualTheme::warning
                                     : &StatusVisualTheme::success);
}

QWidget* deviceCard(const GpuDeviceInfo& d, const EnvironmentTexts& t) {
  auto* box = new EnvBox(cardFill(), dividerColor(0.35), 12);
  box->setObjectName(QStringLiteral("environment_gpu_device"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
  column->setSpacing(Spacing::mdPlus);
  auto* head = new QHBoxLayout;
  head->setSpacing(Spacing::md);
  head->addWidget(badgeLabel(QStringLiteral("GPU ") + QString::number(d.index), primaryColor(), 0.12, box));
  head->addWidget(vendorBadge(d.vendor, t, box));
  head->addWidget(styledLabel(d.name, {.role = TextRole::bodyLarge, .weight = 600, .wrap = true}, box), 1);
  if (!d.computeCapability.isEmpty()) {
    auto* capability = badgeLabel(
        (d.vendor == GpuVendor::nvidia ? QStringLiteral("CC ") : QString()) + d.computeCapability, mutedTextColor(), 0.10,
        box, true);
    capability->setObjectName(QStringLiteral("environment_gpu_capability"));
    core::widgets::setPlainToolTip(capability, gpuCapabilityTooltip(d.vendor, t));
    head->addWidget(capability);
  }
  column->addLayout(head);

  const int percent = d.memoryUsedPercent();
  auto* memory = new QHBoxLayout;
  memory->setSpacing(Spacing::lg);
  memory->addWidget(styledLabel(d.vendor == GpuVendor::apple ? environmentText(t, "environment.gpu.unified_memory", "统一内存")
                                                             : environmentText(t, "environment.gpu.vram", "显存"),
                                {.role = TextRole::bodyMedium, .weight = 500}, box));
  auto* bar = new UsageBar(d.memoryUsedBytes < 1 ? 0.0 : percent / 100.0, memoryBarColor(percent), 8, box);
  bar->setObjectName(QStringLiteral("environment_usage_bar"));
  memory->addWidget(bar, 1);
  const QString figure = d.memoryUsedBytes < 1 ? d.memoryTotalFormatted()
                                               : d.memoryUsedFormatted() + QStringLiteral(" / ") + d.memoryTotalFormatted() +
                                                     QStringLiteral(" (") + QString::number(percent) + QStringLiteral("%)");
  auto* figureLabel = styledLabel(figure, {.role = TextRole::bodySmall, .monospace = true}, box);
  figureLabel->setObjectName(QStringLiteral("environment_usage_figure"));
  memory->addWidget(figureLabel);
  column->addLayout(memory);

  auto* metrics = new QWidget(box);
  auto* wrap = new core::widgets::WrapLayout(metrics, 18, 8);
  wrap->setContentsMargins(Insets::none);
  if (d.gpuUtilization) {
    wrap->addWidget(metricChip(QStringLiteral("speed"), environmentText(t, "environment.gpu.utilization", "GPU 利用率"),
                               QString::number(*d.gpuUtilization) + QLatin1Char('%'), metrics));
  }
  if (d.temperature) {
    wrap->addWidget(metricChip(QStringLiteral("thermostat"), environmentText(t, "environment.gpu.temperature", "温度"),
                               QString::number(*d.temperature) + QStringLiteral("°C"), metrics));
  }
  if (d.powerWatts) {
    const QString power = d.powerLimitWatts ? QString::number(*d.powerWatts) + QStringLiteral("W / ") +
                                                  QString::number(*d.powerLimitWatts) + QLatin1Char('W')
                                            : QString::number(*d.powerWatts) + QLatin1Char('W');
    wrap->addWidget(metricChip(QStringLiteral("bolt"), environmentText(t, "environment.gpu.power", "功耗"), power, metrics));
  }
  if (d.fanSpeed && *d.fanSpeed > 0) {
    wrap->addWidget(metricChip(QStringLiteral("toys"), environmentText(t, "environment.gpu.fan", "风扇"),
                               QString::number(*d.fanSpeed) + QLatin1Char('%'), metrics));
  }
  if (wrap->count() > 0) {
    column->addWidget(metrics);
  } else {
    metrics->deleteLater();
  }
  return box;
}

}  // namespace

// The content is still made again for every value, in the holder that the page keeps.
struct GpuEnvPage::Parts final {
  QVBoxLayout* holder = nullptr;
  QWidget* body = nullptr;
  std::function<void()> refresh;
};

GpuEnvPage::GpuEnvPage(QWidget* parent) : EnvironmentAreaPage("environment_gpu_page", parent) {}
GpuEnvPage::~GpuEnvPage() = default;

void GpuEnvPage::showArea(const EnvironmentTexts& t) {
  showState(
      watch(gpuEnvironmentProvider), gpuEnvironmentProvider, t,
      [this](auto refresh) {
        parts_ = std::make_unique<Parts>();
        parts_->refresh = refresh;
        auto* page = new QWidget;
        parts_->holder = new QVBoxLayout(page);
        parts_->holder->setContentsMargins(Insets::none);
        return page;
      },
      [this, &t](const GpuEnvironment& env) {
        auto* column = new EnvPageColumn;
        column->add(pageHeader(
            {.icon = QStringLiteral("monitor"),
             .title = environmentText(t, "environment.gpu.title", "GPU 环境检测"),
             .subtitle = environmentText(
                 t, "environment.gpu.subtitle",
                 "检测 NVIDIA / AMD / Intel / Apple Silicon 显卡、驱动及加速运行时环境，图片处理、OCR、AI "
                 "推理等插件均可受益于 GPU 加速"),
             .refreshTooltip = environmentText(t, "environment.retry", "重新检测"),
             .onRefresh = parts_->refresh}));
        column->add(banner(env, t));
        for (const auto& card : gpuVendorCards(env, t)) {
          column->add(vendorCard(card, t, this));
        }
        if (env.hasAnyGpu()) {
          column->add(sectionHeading(environmentText(t, "environment.gpu.devices", "GPU 设备 ({count})",
                                                     {{QStringLiteral("count"), static_cast<qint64>(env.gpus.size())}})));
          for (const auto& device : env.gpus) {
            column->add(deviceCard(device, t));
          }
        }
        QWidget* next = column->wrap();
        if (parts_->body != nullptr) {
          parts_->body->hide();
          parts_->body->deleteLater();
        }
        parts_->body = next;
        parts_->holder->addWidget(next);
      });
}

}  // namespace features::environment
