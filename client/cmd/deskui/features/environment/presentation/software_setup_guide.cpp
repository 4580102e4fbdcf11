#include "features/environment/presentation/software_setup_guide.h"

#include "core/feedback/app_feedback_listener.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

namespace features::environment {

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

}  // namespace features::environment
