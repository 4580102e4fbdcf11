#include "core/update/updater_commands.h"

#include "core/update/component_paths.h"
#include "core/update/update_errors.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace core::update {

QString wireName(ClientComponent component) {
  return QString::fromLatin1(component == ClientComponent::uiTessel ? kDeskuiComponent : kNodeAgentComponent);
}

ComponentUpdateCheck ComponentUpdateCheck::fromUpdaterJson(ClientComponent component, const QString& currentVersion,
                                                           const QJsonObject& result) {
  const QJsonValue manifest = result.value(QLatin1String("manifest"));
  if (!manifest.isObject()) {
    throw FormatError(QStringLiteral("updater 缺少 manifest"));
  }
  const QJsonValue components = manifest.toObject().value(QLatin1String("components"));
  if (!components.isArray()) {
    throw FormatError(QStringLiteral("updater 缺少 components"));
  }
  const QString name = wireName(component);
  std::optional<QString> version;
  for (const QJsonValue& entry : components.toArray()) {
    if (!entry.isObject()) {
      continue;
    }
    const QJsonObject object = entry.toObject();
    const QJsonValue entryName = object.value(QLatin1String("name"));
    const QJsonValue entryVersion = object.value(QLatin1String("version"));
    if (entryName.isString() && entryName.toString() == name && entryVersion.isString()) {
      version = entryVersion.toString();
      break;
    }
  }
  const QJsonValue releaseId = manifest.toObject().value(QLatin1String("release_id"));
  const QJsonValue available = result.value(QLatin1String("available"));
  if (!version || !releaseId.isString() || !available.isBool()) {
    throw FormatError(QStringLiteral("updater 返回字段无效"));
  }
  return ComponentUpdateCheck{component, currentVersion, *version, available.toBool(), releaseId.toString()};
}

QStringList updaterOnlineArguments(const QString& subcommand, const UpdaterOnlineOptions& options) {
  return {subcommand,
          QStringLiteral("--base-url"),
          options.baseUrl,
          QStringLiteral("--channel"),
          options.channel,
          QStringLiteral("--component"),
          options.component,
          QStringLiteral("--current-version"),
          options.currentVersion,
          QStringLiteral("--install-root"),
          options.installRoot,
          QStringLiteral("--target-path"),
          options.targetPath};
}

QJsonObject updaterJsonObject(const QString& standardOutput) {
  // Wrapped in a list so that a top-level scalar decodes too and is refused as "not an object".
  QJsonParseError error{};
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray("[") + standardOutput.toUtf8() + QByteArray("]"), &error);
  if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1) {
    throw FormatError(QStringLiteral("updater 输出不是有效的 JSON: ") +
                      (error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("多个值")));
  }
  const QJsonValue value = document.array().first();
  if (!value.isObject()) {
    throw FormatError(QStringLiteral("updater 返回格式无效"));
  }
  return value.toObject();
}

QString installedVersionFromStatus(const QString& standardOutput) {
  try {
    const QJsonValue version = updaterJsonObject(standardOutput).value(QLatin1String("product_version"));
    if (version.isString() && !version.toString().trimmed().isEmpty()) {
      return version.toString();
    }
  } catch (const FormatError&) {
  }
  return QString::fromLatin1(kDefaultInstalledVersion);
}

}  // namespace core::update
