#include "features/environment/presentation/software_setup_guide.h"

#include "core/feedback/app_feedback_listener.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/wrap_layout.h"
#include "features/environment/presentation/environment_widgets.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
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

ThemeColor surfaceHighest(double opacity) {
  return withOpacity([](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerHighest); }, opacity);
}

QWidget* capabilityChip(const CapabilityGroup& group, QWidget* parent) {
  const ThemeColor color = statusColor(group.ready ? &StatusVisualTheme::success : &StatusVisualTheme::warning);
  auto* chip = new EnvBox(withOpacity(color, 0.10), withOpacity(color, 0.28), 14, parent);
  chip->setObjectName(QStringLiteral("environment_software_capability"));
  chip->setProperty("ready", group.ready);
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(10, 5, 12, 5);
  row->setSpacing(Spacing::sm);
  row->addWidget(iconLabel(group.icon, 14, color, chip));
  row->addWidget(styledLabel(group.label, {.role = TextRole::labelMedium, .color = color, .weight = 600}, chip));
  return chip;
}

QWidget* actionList(const QList<SoftwareItem>& items, const EnvironmentTexts& t, QWidget* parent) {
  auto* box = new EnvBox(surfaceHighest(0.45), ThemeColor(), 8, parent);
  box->setObjectName(QStringLiteral("environment_software_actions"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
  column->setSpacing(Spacing::sm);
  column->addWidget(styledLabel(environmentText(t, "environment.software.todo", "需要处理"),
                                {.role = TextRole::bodyMedium, .weight = 700}, box));
  for (const auto& item : items) {
    auto* row = new QHBoxLayout;
    row->setSpacing(Spacing::md);
    row->addWidget(iconLabel(item.detected ? QStringLiteral("upgrade") : QStringLiteral("download"), 17,
                             statusColor(&StatusVisualTheme::warning), box));
    auto* text = styledLabel(softwareActionText(item, t), {.role = TextRole::bodyMedium, .wrap = true}, box);
    text->setObjectName(QStringLiteral("environment_software_action"));
    row->addWidget(text, 1);
    column->addLayout(row);
  }
  return box;
}

}  // namespace

QList<CapabilityGroup> softwareCapabilityGroups(const SoftwareInfo& info, const EnvironmentTexts& t) {
  const auto byName = [&info](std::initializer_list<const char*> names) {
    return std::all_of(names.begin(), names.end(),
                       [&info](const char* n) { return isSoftwareReady(info.findByName(QString::fromLatin1(n))); });
  };
  const auto byId = [&info](std::initializer_list<const char*> ids) {
    return std::all_of(ids.begin(), ids.end(),
                       [&info](const char* id) { return isSoftwareReady(info.findByComponentId(QString::fromLatin1(id))); });
  };
  return {
      {environmentText(t, "environment.software.capability_mcp", "MCP 自动安装"), QStringLiteral("extension"),
       byName({"Node.js", "npm", "Python", "pip"})},
      {environmentText(t, "environment.software.capability_mermaid", "Mermaid 图表"), QStringLiteral("account_tree"),
       byName({"Node.js", "npm", "Mermaid CLI"})},
      {environmentText(t, "environment.software.capability_documents", "文档转换"), QStringLiteral("description"),
       byName({"LibreOffice"})},
      {environmentText(t, "environment.software.capability_media", "音视频处理"), QStringLiteral("movie"),
       byId({"package-manager", "ffmpeg", "ffprobe", "ffmpeg-libavutil", "ffmpeg-libavcodec", "ffmpeg-libavformat",
             "ffmpeg-libavdevice", "ffmpeg-libavfilter", "ffmpeg-libswscale", "ffmpeg-libswresample"})},
  };
}

QString softwareStatusLabel(const SoftwareItem& item, const EnvironmentTexts& t) {
  if (!item.detected) {
    return environmentText(t, "environment.software.status_missing", "未安装");
  }
  if (item.hasRuntimeDependencyIssue()) {
    return environmentText(t, "environment.software.status_runtime_issue", "运行依赖异常");
  }
  return item.versionOutdated ? environmentText(t, "environment.software.status_outdated", "建议升级")
                              : environmentText(t, "environment.software.status_ready", "已就绪");
}

QString softwareActionText(const SoftwareItem& item, const EnvironmentTexts& t) {
  const core::i18n::I18nArgs name{{QStringLiteral("name"), item.name}};
  if (!item.detected) {
    return environmentText(t, "environment.software.action_install", "安装 {name}", name);
  }
  if (item.hasRuntimeDependencyIssue()) {
    return environmentText(t, "environment.software.action_repair", "修复 {name} 及其运行依赖", name);
  }
  if (item.minRecommendedVersion.isEmpty()) {
    return environmentText(t, "environment.software.action_upgrade", "升级 {name}", name);
  }
  return environmentText(t, "environment.software.action_upgrade_to", "升级 {name} 到 {version} 或更高版本",
                         {{QStringLiteral("name"), item.name}, {QStringLiteral("version"), item.minRecommendedVersion}});
}

QString allInstallGuidesText(const SoftwareInfo& info, const EnvironmentTexts& t) {
  QStringList blocks;
  for (const auto& item : info.actionRequiredSoftware()) {
    QStringList lines{QStringLiteral("# ") + item.name + QStringLiteral(" - ") + softwareStatusLabel(item, t)};
    if (!item.minRecommendedVersion.isEmpty()) {
      lines << environmentText(t, "environment.software.recommended_version", "推荐版本: >= {version}",
                               {{QStringLiteral("version"), item.minRecommendedVersion}});
    }
    lines << item.installGuideForPlatform(info.os);
    blocks << lines.join(QLatin1Char('\n'));
  }
  return blocks.join(QStringLiteral("\n\n"));
}

QList<std::pair<QString, QString>> softwareManifestEntries(const SoftwareItem& item, const EnvironmentTexts& t) {
  QList<std::pair<QString, QString>> entries;
  const auto add = [&entries](const QString& label, const QString& value) {
    if (!value.isEmpty()) {
      entries.append({label, value});
    }
  };
  add(environmentText(t, "environment.software.license", "许可证"), item.licenseExpression);
  add(environmentText(t, "environment.software.upstream", "上游来源"), item.officialSourceUrl);
  add(environmentText(t, "environment.software.package_manager", "包管理器"), item.packageManager);
  add(environmentText(t, "environment.software.package_id", "包 ID"), item.packageIdentifier);
  add(environmentText(t, "environment.software.dependencies", "直接依赖"), item.dependencyComponentIds.join(QStringLiteral(", ")));
  return entries;
}

QString softwareRepairLabel(const SoftwareItem& item, const EnvironmentTexts& t) {
  if (item.componentId == QLatin1String("package-manager")) {
    return environmentText(t, "environment.software.repair_package_manager", "优先处理包管理器");
  }
  return item.detected ? environmentText(t, "environment.software.repair", "修复/升级")
                       : environmentText(t, "environment.software.install", "安装");
}

void copyWithFeedback(QWidget* origin, const QString& text, const QString& message) {
  QGuiApplication::clipboard()->setText(text);
  core::feedback::showSuccess(origin, message);
}

QWidget* softwareManifestDetails(const SoftwareItem& item, const EnvironmentTexts& t) {
  const auto entries = softwareManifestEntries(item, t);
  if (entries.isEmpty() && item.distributionPolicy.isEmpty()) {
    return nullptr;
  }
  auto* box = new EnvBox(surfaceHighest(0.40), ThemeColor(), 8);
  box->setObjectName(QStringLiteral("environment_software_manifest"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  column->setSpacing(Spacing::xs);
  column->addWidget(styledLabel(environmentText(t, "environment.software.manifest", "供应链清单"),
                                {.role = TextRole::labelLarge, .weight = 700}, box));
  const LabelStyle small{.role = TextRole::bodySmall, .wrap = true, .selectable = true};
  for (const auto& [label, value] : entries) {
    column->addWidget(styledLabel(label + QStringLiteral(": ") + value, small, box));
  }
  if (item.kind == SoftwareComponentKind::executable || item.kind == SoftwareComponentKind::runtimeLibrary) {
    auto* runtime = item.runtimeDependenciesVerified
                        ? styledLabel(environmentText(t, "environment.software.runtime_verified", "运行依赖: 已通过版本命令验证"),
                                      {.role = TextRole::bodySmall, .color = statusColor(&StatusVisualTheme::success)}, box)
                        : styledLabel(environmentText(t, "environment.software.runtime_unverified",
                                                      "运行依赖: 未验证或命令无法启动"),
                                      {.role = TextRole::bodySmall, .color = statusColor(&StatusVisualTheme::warning)}, box);
    runtime->setObjectName(QStringLiteral("environment_software_runtime"));
    column->addWidget(runtime);
  }
  if (!item.distributionPolicy.isEmpty()) {
    column->addWidget(styledLabel(item.distributionPolicy, small, box));
  }
  if (!item.packageSources.isEmpty()) {
    QStringList sources;
    for (const auto& source : item.packageSources) {
      sources << (source.url.isEmpty() ? source.name : source.name + QStringLiteral(" (") + source.url + QLatin1Char(')'));
    }
    column->addWidget(styledLabel(environmentText(t, "environment.software.sources", "候选源: {sources}",
                                                  {{QStringLiteral("sources"), sources.join(QStringLiteral(" -> "))}}),
                                  small, box));
  }
  return box;
}

QPushButton* softwareRepairButton(const SoftwareItem& item, const EnvironmentTexts& t, const SoftwareRepair& repair) {
  auto* button = iconTextButton(QStringLiteral("build"), softwareRepairLabel(item, t), "tonal");
  button->setObjectName(QStringLiteral("environment_software_repair"));
  QObject::connect(button, &QPushButton::clicked, button, [button, repair, id = item.componentId] {
    if (repair) {
      repair(button, {id});
    }
  });
  return button;
}

QWidget* softwareSetupGuide(const SoftwareInfo& info, const EnvironmentTexts& t, const SoftwareRepair& repair,
                            const std::function<void()>& refresh) {
  const bool issues = info.hasSoftwareIssues();
  const ThemeColor tone = statusColor(issues ? &StatusVisualTheme::warning : &StatusVisualTheme::success);
  auto* card = new EnvBox([](const QWidget* w) { return toQColor(ThemeContextX::theme(w).controls.card.fill); },
                          statusColor(issues ? &StatusVisualTheme::warningBorder : &StatusVisualTheme::successBorder), 12);
  card->setObjectName(QStringLiteral("environment_software_guide"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(Spacing::xl, Spacing::lgPlus, Spacing::xl, Spacing::xl);
  column->setSpacing(Spacing::lg);
  auto* head = new QHBoxLayout;
  head->setSpacing(Spacing::lg);
  head->addWidget(iconLabel(issues ? QStringLiteral("construction") : QStringLiteral("verified"), 24, tone, card), 0,
                  Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xxs);
  auto* title = styledLabel(issues ? environmentText(t, "environment.software.guide_title", "环境准备向导")
                                   : environmentText(t, "environment.software.guide_ready_title", "环境已就绪"),
                            {.role = TextRole::titleSmall, .weight = 700}, card);
  title->setObjectName(QStringLiteral("environment_software_guide_title"));
  texts->addWidget(title);
  texts->addWidget(styledLabel(
      issues ? environmentText(t, "environment.software.guide_issues",
                               "部分工具依赖缺失或版本偏低，MCP 工具自动安装、文档转换和图表渲染可能受影响。")
             : environmentText(t, "environment.software.guide_ready",
                               "关键软件依赖已满足，MCP 工具安装和文档处理能力可以正常使用。"),
      {.role = TextRole::bodySmall, .color = mutedTextColor(), .wrap = true}, card));
  head->addLayout(texts, 1);
  column->addLayout(head);

  auto* chips = new QWidget(card);
  auto* wrap = new core::widgets::WrapLayout(chips, 8, 8);
  wrap->setContentsMargins(Insets::none);
  for (const auto& group : softwareCapabilityGroups(info, t)) {
    wrap->addWidget(capabilityChip(group, chips));
  }
  column->addWidget(chips);

  const auto todo = info.actionRequiredSoftware();
  if (!todo.isEmpty()) {
    column->addWidget(actionList(todo, t, card));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Spacing::lg);
    auto* copy = iconTextButton(QStringLiteral("content_copy"),
                                environmentText(t, "environment.software.copy_all_guides", "复制全部指引"), "outlined", card);
    copy->setObjectName(QStringLiteral("environment_software_copy_guide"));
    const QString guides = allInstallGuidesText(info, t);
    const QString copied = environmentText(t, "environment.software.guide_copied", "安装指引已复制到剪贴板");
    QObject::connect(copy, &QPushButton::clicked, copy, [copy, guides, copied] { copyWithFeedback(copy, guides, copied); });
    buttons->addWidget(copy, 1);
    auto* installAll = iconTextButton(QStringLiteral("auto_fix_high"),
                                      environmentText(t, "environment.software.auto_install", "一键安装/修复"), "filled", card);
    installAll->setObjectName(QStringLiteral("environment_software_install_all"));
    QStringList ids;
    for (const auto& item : todo) {
      if (!item.componentId.isEmpty()) {
        ids << item.componentId;
      }
    }
    QObject::connect(installAll, &QPushButton::clicked, installAll, [installAll, repair, ids] {
      if (repair) {
        repair(installAll, ids);
      }
    });
    buttons->addWidget(installAll, 1);
    column->addLayout(buttons);
    auto* again = iconTextButton(QStringLiteral("refresh"), environmentText(t, "environment.retry", "重新检测"), "outlined", card);
    again->setObjectName(QStringLiteral("environment_software_detect_again"));
    QObject::connect(again, &QPushButton::clicked, again, [refresh] {
      if (refresh) {
        refresh();
      }
    });
    column->addWidget(again);
  }
  return card;
}

}  // namespace features::environment
