// The software page: the detection count, the set-up guide, one card per component with its
// version, path, supply chain and install instructions, and an overview of all components.

#include "core/debug/mcp_debug_keys.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "features/environment/presentation/area_page_frame.h"
#include "features/environment/presentation/environment_pages.h"
#include "features/environment/presentation/software_provider.h"
#include "features/environment/presentation/software_repair_flow.h"
#include "features/environment/presentation/software_setup_guide.h"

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

ThemeColor cardFill() {
  return [](const QWidget* w) { return toQColor(ThemeContextX::theme(w).controls.card.fill); };
}

QWidget* detailRow(const QString& icon, const QString& label, const QString& value, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("environment_software_detail"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(Insets::none);
  line->setSpacing(Spacing::md);
  line->addWidget(iconLabel(icon, 16, mutedTextColor(), row));
  auto* name = styledLabel(label, {.role = TextRole::bodySmall, .color = mutedTextColor()}, row);
  name->setMinimumWidth(40);
  line->addWidget(name);
  line->addWidget(
      styledLabel(value, {.role = TextRole::bodySmall, .color = mutedTextColor(), .monospace = true, .wrap = true, .selectable = true},
                  row),
      1);
  return row;
}

QWidget* installMethod(const SoftwareItem& item, const QString& hostOs, const EnvironmentTexts& t, QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Spacing::none, Spacing::xs, Spacing::none, Spacing::none);
  column->setSpacing(Spacing::md);
  column->addWidget(styledLabel(environmentText(t, "environment.software.install_method", "安装方法"),
                                {.role = TextRole::labelLarge, .weight = 700}, holder));
  const QString guide = item.installGuideForPlatform(hostOs);
  auto* box = new EnvBox(withOpacity([](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerHighest); }, 0.5),
                         ThemeColor(), 8, holder);
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  auto* guideText = styledLabel(guide, {.role = TextRole::bodySmall, .monospace = true, .wrap = true, .selectable = true}, box);
  guideText->setObjectName(QStringLiteral("environment_software_guide_text"));
  boxLayout->addWidget(guideText);
  column->addWidget(box);
  auto* copy = iconTextButton(QStringLiteral("content_copy"),
                              environmentText(t, "environment.software.copy_install_guide", "复制安装指引"), "outlined", holder);
  copy->setObjectName(QStringLiteral("environment_software_copy_install_guide"));
  const QString guideCopied = environmentText(t, "environment.software.guide_copied", "安装指引已复制到剪贴板");
  QObject::connect(copy, &QPushButton::clicked, copy, [copy, guide, guideCopied] { copyWithFeedback(copy, guide, guideCopied); });
  column->addWidget(copy);
  if (!item.installUrl.isEmpty()) {
    auto* link = iconTextButton(QStringLiteral("open_in_new"),
                                environmentText(t, "environment.software.copy_download_link", "复制下载链接"), "outlined", holder);
    link->setObjectName(QStringLiteral("environment_software_copy_download_link"));
    const QString linkCopied = environmentText(t, "environment.software.download_link_copied", "下载链接已复制到剪贴板");
    QObject::connect(link, &QPushButton::clicked, link,
                     [link, url = item.installUrl, linkCopied] { copyWithFeedback(link, url, linkCopied); });
    column->addWidget(link);
  }
  return holder;
}

QWidget* softwareCard(const SoftwareItem& item, const QString& hostOs, const EnvironmentTexts& t,
                      const SoftwareRepair& repair) {
  auto* card = new EnvBox(cardFill(),
                          statusColor(item.detected ? &StatusVisualTheme::successBorder : &StatusVisualTheme::warningBorder), 12);
  card->setObjectName(core::debug::MCPDebugKeys::environmentSoftwareItem(item.name));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
  column->setSpacing(Spacing::md);
  auto* head = new QHBoxLayout;
  head->setSpacing(Spacing::mdPlus);
  head->addWidget(iconLabel(item.detected ? QStringLiteral("check_circle") : QStringLiteral("error"), 20,
                            statusColor(item.detected ? &StatusVisualTheme::success : &StatusVisualTheme::error), card));
  head->addWidget(styledLabel(item.detected ? environmentText(t, "environment.software.item_installed", "{name} 已安装",
                                                              {{QStringLiteral("name"), item.name}})
                                            : environmentText(t, "environment.software.item_missing", "{name} 未安装",
                                                              {{QStringLiteral("name"), item.name}}),
                              {.role = TextRole::titleSmall, .weight = 700, .wrap = true}, card),
                  1);
  const ThemeColor badgeColor =
      statusColor(!item.detected || item.versionOutdated ? &StatusVisualTheme::warning : &StatusVisualTheme::success);
  auto* badge = badgeLabel(softwareStatusLabel(item, t), badgeColor, 0.12, card);
  badge->setObjectName(QStringLiteral("environment_software_status"));
  head->addWidget(badge, 0, Qt::AlignTop);
  column->addLayout(head);
  if (item.detected) {
    column->addWidget(detailRow(QStringLiteral("code"), environmentText(t, "environment.software.version", "版本"),
                                item.version.isEmpty() ? environmentText(t, "environment.unknown", "未知") : item.version,
                                card));
    column->addWidget(detailRow(QStringLiteral("folder_open"), environmentText(t, "environment.software.path", "路径"),
                                item.execPath.isEmpty() ? environmentText(t, "environment.software.system_path", "系统 PATH")
                                                        : item.execPath,
                                card));
    if (item.versionOutdated) {
      auto* row = new QHBoxLayout;
      row->setSpacing(Spacing::md);
      const ThemeColor warning = statusColor(&StatusVisualTheme::warning);
      row->addWidget(iconLabel(QStringLiteral("warning"), 16, warning, card));
      row->addWidget(styledLabel(environmentText(t, "environment.software.outdated", "版本过低，推荐 ≥ {version}",
                                                 {{QStringLiteral("version"), item.minRecommendedVersion}}),
                                 {.role = TextRole::bodySmall, .color = warning, .wrap = true}, card),
                     1);
      column->addLayout(row);
    }
  }
  if (!item.licenseExpression.isEmpty() || !item.distributionPolicy.isEmpty()) {
    if (auto* manifest = softwareManifestDetails(item, t)) {
      column->addWidget(manifest);
    }
  }
  if (item.needsAction() && !item.componentId.isEmpty()) {
    column->addWidget(softwareRepairButton(item, t, repair));
  }
  if (!item.detected) {
    column->addWidget(installMethod(item, hostOs, t, card));
  }
  return card;
}

QWidget* overviewCard(const SoftwareInfo& info, const EnvironmentTexts& t) {
  auto* card = new EnvCard(environmentText(t, "environment.software.overview", "检测概览"));
  card->setObjectName(QStringLiteral("environment_software_overview"));
  for (const auto& item : info.items) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(Insets::none);
    line->setSpacing(Spacing::md);
    line->addWidget(iconLabel(item.detected ? QStringLiteral("check_circle") : QStringLiteral("cancel"), 18,
                              statusColor(item.detected ? &StatusVisualTheme::success : &StatusVisualTheme::error), row));
    line->addWidget(styledLabel(item.name, {.role = TextRole::bodyMedium}, row));
    if (item.detected && !item.version.isEmpty()) {
      line->addWidget(styledLabel(item.version, {.role = TextRole::bodySmall, .color = mutedTextColor(), .monospace = true}, row));
    }
    line->addStretch(1);
    card->addWidget(row);
  }
  return card;
}

QWidget* notReadyCard(const SoftwareInfo& info) {
  auto* card = new EnvBox(cardFill(), dividerColor(0.35), 12);
  card->setObjectName(QStringLiteral("environment_software_message"));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(Insets::all(Spacing::xl));
  row->setSpacing(Spacing::lg);
  auto* icon = iconLabel(info.state == SoftwareEnvironmentState::loginRequired ? QStringLiteral("lock") : QStringLiteral("info"), 22,
                         primaryColor(), card);
  icon->setObjectName(info.state == SoftwareEnvironmentState::loginRequired ? QStringLiteral("environment_software_lock")
                                                                            : QStringLiteral("environment_software_info"));
  row->addWidget(icon, 0, Qt::AlignTop);
  row->addWidget(styledLabel(info.message, {.role = TextRole::bodyMedium, .wrap = true}, card), 1);
  return card;
}

}  // namespace

SoftwareEnvPage::SoftwareEnvPage(QWidget* parent) : EnvironmentAreaPage("environment_software_page", parent) {}

// The content is still made again for every value, in the holder that the page keeps.
struct SoftwareEnvPage::Parts final {
  QVBoxLayout* holder = nullptr;
  QWidget* body = nullptr;
  std::function<void()> refresh;
};

SoftwareEnvPage::~SoftwareEnvPage() = default;

void SoftwareEnvPage::showArea(const EnvironmentTexts& t) {
  const auto value = watch(softwareEnvProvider);
  auto refreshNow = [target = QPointer<SoftwareEnvPage>(this)] {
    if (auto* scope = target ? target->scope() : nullptr) {
      (void)scope->read(softwareEnvProvider.notifier()).refresh();
    }
  };
  const SoftwareRepair repair = [refreshNow](QWidget* origin, QStringList ids) {
    (void)runSoftwareRepair(origin, std::move(ids), refreshNow);
  };
  showState(
      value, softwareEnvProvider, t,
      [this](auto refresh) {
        parts_ = std::make_unique<Parts>();
        parts_->refresh = refresh;
        auto* page = new QWidget;
        parts_->holder = new QVBoxLayout(page);
        parts_->holder->setContentsMargins(0, 0, 0, 0);
        return page;
      },
      [this, &t, repair](const SoftwareInfo& info) {
        const auto refresh = parts_->refresh;
        auto* column = new EnvPageColumn;
        const bool ready = info.state == SoftwareEnvironmentState::ready;
        column->add(pageHeader(
            {.icon = QStringLiteral("description"),
             .title = environmentText(t, "environment.software.page_title", "软件环境"),
             .subtitle = ready ? environmentText(t, "environment.software.detected_count", "{detected}/{total} 已安装",
                                                 {{QStringLiteral("detected"), info.detectedCount},
                                                  {QStringLiteral("total"), info.totalCount}})
                               : info.message,
             .refreshTooltip = environmentText(t, "environment.refresh", "Refresh"),
             .refreshKey = QStringLiteral("environment_software_refresh"),
             .refreshEnabled = info.state != SoftwareEnvironmentState::loginRequired,
             .onRefresh = refresh}));
        if (!ready) {
          column->add(notReadyCard(info));
        } else {
          column->add(softwareSetupGuide(info, t, repair, refresh));
          for (const auto& item : info.items) {
            column->add(softwareCard(item, info.os, t, repair));
          }
          column->add(overviewCard(info, t));
        }
        QWidget* next = column->wrap();
        if (parts_->body != nullptr) {
          parts_->body->hide();
          parts_->body->deleteLater();
        }
        parts_->body = next;
        parts_->holder->addWidget(next);
      },
      2);
}

}  // namespace features::environment
