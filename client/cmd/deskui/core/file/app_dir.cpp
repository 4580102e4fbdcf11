#include "core/file/app_dir.h"

#include "core/file/file_error.h"
#include "core/log/log.h"
#include "core/persistence/preferences_store.h"
#include "core/utils/number_text.h"
#include "core/utils/text_rules.h"

#include <QDir>
#include <QFile>

namespace core::file {
namespace {

std::optional<QString> join(const std::optional<QString>& base, std::initializer_list<const char*> parts) {
  if (!base) {
    return std::nullopt;
  }
  QString path = *base;
  for (const char* part : parts) {
    path = QDir(path).filePath(QString::fromUtf8(part));
  }
  return path;
}

// The whole text of a file, or none when it does not exist. Other failures are raised.
std::optional<QString> readText(const QString& path) {
  QFile file(path);
  if (!file.exists()) {
    return std::nullopt;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    throw FileError(QStringLiteral("cannot read ") + path);
  }
  return QString::fromUtf8(file.readAll());
}

std::optional<QString> readTrimmedId(const std::optional<QString>& path) {
  if (!path) {
    return std::nullopt;
  }
  try {
    const auto text = readText(*path);
    if (!text) {
      return std::nullopt;
    }
    QString id = utils::trimmed(*text);
    if (id.isEmpty()) {
      return std::nullopt;
    }
    return id;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<QString> AppDir::homeDir() {
  for (const char* name : {"HOME", "USERPROFILE", "UserProfile"}) {
    const QString value = qEnvironmentVariable(name);
    if (!value.isEmpty()) {
      return value;
    }
  }
  return std::nullopt;
}

std::optional<QString> AppDir::basePath() {
  const auto home = homeDir();
  if (!home) {
    return std::nullopt;
  }
  const QString normal = QDir::cleanPath(*home);
  const QStringList container = {QStringLiteral("Library"), QStringLiteral("Containers"),
                                 QString::fromUtf8(kBundleIdentifier), QStringLiteral("Data")};
  const QStringList parts = normal.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (parts.size() >= container.size() && parts.mid(parts.size() - container.size()) == container) {
    return normal;
  }
  return join(normal, {"Library", "Containers", kBundleIdentifier, "Data"});
}

std::optional<QString> AppDir::tmpDir() { return join(basePath(), {"tmp"}); }
std::optional<QString> AppDir::logsDir() { return join(basePath(), {"logs"}); }
std::optional<QString> AppDir::nodeAgentDir() { return join(basePath(), {"node_agent"}); }
std::optional<QString> AppDir::nodeAgentPortFilePath() { return join(basePath(), {"node_agent", "port"}); }
std::optional<QString> AppDir::machineIdFilePath() { return join(basePath(), {"machine_id"}); }
std::optional<QString> AppDir::legacyMachineIdFilePath() {
  const auto home = homeDir();
  return home ? join(QDir::cleanPath(*home), {"machine_id"}) : std::nullopt;
}

QCoro::Task<std::optional<QString>> AppDir::ensureBasePath() {
  const auto base = basePath();
  if (!base) {
    co_return std::nullopt;
  }
  for (const QString& folder : {*base, *tmpDir()}) {
    if (!QDir().mkpath(folder)) {
      throw FileError(QStringLiteral("cannot create ") + folder);
    }
  }
  auto& preferences = persistence::PreferencesStore::shared();
  if (preferences.filePath().isEmpty()) {
    persistence::PreferencesStore::openShared(*base);
  }
  co_return base;
}

std::optional<int> parseNodeAgentPort(const QString& text) {
  const auto value = utils::parseInt(utils::trimmed(text));
  if (!value || *value < 1 || *value > 65535) {
    return std::nullopt;
  }
  return int(*value);
}

QCoro::Task<std::optional<int>> AppDir::readNodeAgentPort(bool logErrors) {
  const auto path = nodeAgentPortFilePath();
  if (!path) {
    co_return std::nullopt;
  }
  try {
    const auto text = readText(*path);
    co_return text ? parseNodeAgentPort(*text) : std::nullopt;
  } catch (const std::exception& e) {
    if (logErrors) {
      log::Log::w(QStringLiteral("[AppDir] readNodeAgentPort failed"), log::LogError::of(e));
    }
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> AppDir::readMachineId() {
  if (auto id = readTrimmedId(machineIdFilePath())) {
    co_return id;
  }
  co_return readTrimmedId(legacyMachineIdFilePath());
}

}  // namespace core::file
