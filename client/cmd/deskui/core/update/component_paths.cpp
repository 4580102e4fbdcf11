/*
 * Derives paths from four inputs: executable path, environment, platform name and data directory.
 * Runtime copies, update state and process files hang below the data directory; shipped copies and
 * the install target follow from the platform and the executable. Nothing is cached, and the disk
 * is consulted only for the Linux "bundled" folder. A missing input or an unknown platform raises
 * an error instead of yielding a partial path.
 */
#include "core/update/component_paths.h"

#include "core/file/app_dir.h"
#include "core/update/update_errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace core::update {
namespace {

// Adds a slash before each part without normalising, so a base ending in "/" would give a double
// slash.
QString join(QString base, std::initializer_list<const char*> parts) {
  for (const char* part : parts) {
    base += QLatin1Char('/');
    base += QLatin1String(part);
  }
  return base;
}

// Works on the text alone: "/x/y" gives "/x", "/x" gives "/", and "x" gives an empty string. Only
// "/" separates, so Windows paths must come with forward slashes.
QString parentOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) {
    return QString();
  }
  return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

}  // namespace

ComponentPaths::ComponentPaths(QString executablePath, QMap<QString, QString> environment, QString platform,
                               std::optional<QString> dataDirectory)
    : executablePath_(std::move(executablePath)),
      environment_(std::move(environment)),
      platform_(std::move(platform)),
      dataDirectory_(std::move(dataDirectory)) {}

// An unset variable reads as empty, so callers treat unset and empty alike.
QString ComponentPaths::env(const QString& name) const { return environment_.value(name); }

QString ComponentPaths::dataDirectoryOrThrow() const {
  // An empty directory is refused as well; joined with a part it would give "/components", at the
  // root of the file system.
  if (!dataDirectory_ || dataDirectory_->isEmpty()) {
    throw StateError(QStringLiteral("无法确定客户端数据目录"));
  }
  return *dataDirectory_;
}

QString ComponentPaths::componentRoot() const { return join(dataDirectoryOrThrow(), {"components"}); }
QString ComponentPaths::nodeAgentPath() const { return join(componentRoot(), {"node_agent", "node_agent"}); }
QString ComponentPaths::updaterPath() const { return join(componentRoot(), {"updater", "updater"}); }
QString ComponentPaths::updateRoot(const QString& component) const {
  return join(componentRoot(), {"update"}) + QLatin1Char('/') + component;
}
QString ComponentPaths::updateStateFile(const QString& component) const {
  return updateRoot(component) + QStringLiteral("/state.json");
}
QString ComponentPaths::backgroundServiceDisabledMarker() const {
  return join(componentRoot(), {"node_agent", "background-service.disabled"});
}
// The pid and port files lie in node_agent directly below the data directory, not in the
// components/node_agent folder that holds the executable.
QString ComponentPaths::nodeAgentProcessFile() const { return join(dataDirectoryOrThrow(), {"node_agent", "pid"}); }
QString ComponentPaths::nodeAgentPortFile() const { return join(dataDirectoryOrThrow(), {"node_agent", "port"}); }

QString ComponentPaths::bundledDirectory() const {
  if (platform_ == QLatin1String("macos") || platform_ == QLatin1String("darwin")) {
    // Two levels up from Contents/MacOS/App is Contents, which gives Contents/Resources/bundled.
    return join(parentOf(parentOf(executablePath_)), {"Resources", "bundled"});
  }
  if (platform_ == QLatin1String("windows")) {
    return join(parentOf(executablePath_), {"resources", "bundled"});
  }
  if (platform_ == QLatin1String("linux")) {
    const QString appDir = env(QStringLiteral("APPDIR"));
    if (!appDir.isEmpty()) {
      return join(appDir, {"usr", "lib", "corvane", "bundled"});
    }
    // A package keeps its programs in "bundled" beside App; a plain build puts them right beside it.
    const QString bundled = join(parentOf(executablePath_), {"bundled"});
    // Looked up on each call, so the answer changes once the folder appears.
    return QFileInfo(bundled).isDir() ? bundled : parentOf(executablePath_);
  }
  throw UnsupportedOperationError(QStringLiteral("不支持的平台: ") + platform_);
}

QString ComponentPaths::bundledNodeAgentPath() const { return join(bundledDirectory(), {"node_agent"}); }
QString ComponentPaths::bundledUpdaterPath() const { return join(bundledDirectory(), {"updater"}); }

QString ComponentPaths::uiInstallTarget() const {
  if (platform_ == QLatin1String("macos") || platform_ == QLatin1String("darwin")) {
    // Three levels up from App.app/Contents/MacOS/App is App.app, the whole bundle.
    return parentOf(parentOf(parentOf(executablePath_)));
  }
  if (platform_ == QLatin1String("windows")) {
    return parentOf(executablePath_);
  }
  if (platform_ == QLatin1String("linux")) {
    const QString appImage = env(QStringLiteral("APPIMAGE"));
    if (appImage.isEmpty()) {
      throw StateError(QStringLiteral("当前 Linux 进程不是由 AppImage 启动"));
    }
    return QDir::cleanPath(appImage);
  }
  throw UnsupportedOperationError(QStringLiteral("不支持的平台: ") + platform_);
}

// Must test the same condition as the Linux branch of uiInstallTarget(). On an unknown platform it
// returns true, and uiInstallTarget() then throws UnsupportedOperationError.
bool ComponentPaths::hasUiInstallTarget() const {
  return platform_ != QLatin1String("linux") || !env(QStringLiteral("APPIMAGE")).isEmpty();
}

ComponentPaths ComponentPaths::current() {
  // A snapshot: later changes to the process environment do not reach the object.
  QMap<QString, QString> environment;
  const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
  for (const QString& key : system.keys()) {
    environment.insert(key, system.value(key));
  }
  return ComponentPaths(QCoreApplication::applicationFilePath(), std::move(environment), hostPlatform(),
                        file::AppDir::basePath());
}

}  // namespace core::update
