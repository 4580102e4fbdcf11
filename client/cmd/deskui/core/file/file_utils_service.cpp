#include "core/file/file_utils_service.h"

#include "core/log/log.h"

#include <QFileInfo>

namespace core::file {
namespace {

const log::TaggedLogger& fileUtilsServiceLogger() {
  static const log::TaggedLogger instance(QStringLiteral("FileUtils"));
  return instance;
}

}  // namespace

QString openResultTypeName(OpenResult::Type type) {
  switch (type) {
    case OpenResult::Type::done:
      return QStringLiteral("done");
    case OpenResult::Type::fileNotFound:
      return QStringLiteral("fileNotFound");
    case OpenResult::Type::noAppToOpen:
      return QStringLiteral("noAppToOpen");
    case OpenResult::Type::permissionDenied:
      return QStringLiteral("permissionDenied");
    case OpenResult::Type::error:
      return QStringLiteral("error");
  }
  return QStringLiteral("error");
}

FileUtilsService::FileUtilsService(std::unique_ptr<PlatformShell> shell) : shell_(std::move(shell)) {}

FileUtilsService& FileUtilsService::instance() {
  static FileUtilsService service(makePlatformShell());
  return service;
}

QCoro::Task<bool> FileUtilsService::openFile(QString path) {
  fileUtilsServiceLogger().i(QStringLiteral("openFile: ") + path);
  try {
    const OpenResult result = co_await shell_->openWithDefaultApp(path);
    fileUtilsServiceLogger().d(QStringLiteral("openFile result: type=%1 message=%2")
                   .arg(openResultTypeName(result.type), result.message));
    co_return result.type == OpenResult::Type::done;
  } catch (const std::exception& e) {
    fileUtilsServiceLogger().w(QStringLiteral("openFile 默认打开方式失败，尝试备选方案"), log::LogError::of(e));
  }
  try {
    const QUrl uri = QUrl::fromLocalFile(path);
    if (co_await shell_->canLaunchUrl(uri)) {
      co_return co_await shell_->launchUrl(uri);
    }
    co_return false;
  } catch (const std::exception& e) {
    fileUtilsServiceLogger().e(QStringLiteral("openFile 备选方案也失败"), log::LogError::of(e));
  }
  co_return false;
}

QCoro::Task<bool> FileUtilsService::openFolder(QString path) {
  fileUtilsServiceLogger().i(QStringLiteral("openFolder: ") + path);
  co_return co_await openFolderPath(QFileInfo(path).path(), true);
}

QCoro::Task<bool> FileUtilsService::openDirectory(QString path) {
  fileUtilsServiceLogger().i(QStringLiteral("openDirectory: ") + path);
  co_return co_await openFolderPath(path, false);
}

QCoro::Task<bool> FileUtilsService::openFolderPath(QString folder, bool explain) {
  try {
    const QUrl uri = QUrl::fromLocalFile(folder);
    if (co_await shell_->canLaunchUrl(uri)) {
      if (explain) {
        fileUtilsServiceLogger().d(QStringLiteral("使用 URL 启动器打开文件夹"));
      }
      co_return co_await shell_->launchUrl(uri);
    }
    if (explain) {
      fileUtilsServiceLogger().d(QStringLiteral("URL 启动器不可用，使用系统 open 命令"));
    }
    const QStringList arguments{folder};
    co_return co_await shell_->runOpenCommand(arguments) == 0;
  } catch (const std::exception& e) {
    fileUtilsServiceLogger().e(explain ? QStringLiteral("openFolder 失败") : QStringLiteral("openDirectory 失败"),
               log::LogError::of(e));
  }
  co_return false;
}

QCoro::Task<bool> FileUtilsService::revealInExplorer(QString path) {
  fileUtilsServiceLogger().i(QStringLiteral("revealInExplorer: ") + path);
  fileUtilsServiceLogger().d(QStringLiteral("使用 macOS open -R 命令"));
  try {
    const QStringList arguments{QStringLiteral("-R"), path};
    const int code = co_await shell_->runOpenCommand(arguments);
    fileUtilsServiceLogger().d(QStringLiteral("open -R exit code: %1").arg(code));
    co_return code == 0;
  } catch (const std::exception& e) {
    fileUtilsServiceLogger().e(QStringLiteral("revealInExplorer 失败"), log::LogError::of(e));
  }
  co_return false;
}

QCoro::Task<bool> FileUtilsService::openUrl(QString url) {
  fileUtilsServiceLogger().i(QStringLiteral("openUrl: ") + url);
  try {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid()) {
      throw std::invalid_argument("unparsable URL");
    }
    if (co_await shell_->canLaunchUrl(parsed)) {
      co_return co_await shell_->launchUrl(parsed);
    }
    fileUtilsServiceLogger().w(QStringLiteral("无法打开 URL: ") + url);
    co_return false;
  } catch (const std::exception& e) {
    fileUtilsServiceLogger().e(QStringLiteral("openUrl 失败"), log::LogError::of(e));
  }
  co_return false;
}

}  // namespace core::file
