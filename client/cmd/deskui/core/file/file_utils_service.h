#pragma once

// Hands files, folders and links to the operating system. Every operation answers
// whether it worked and logs under the tag "FileUtils"; none raises.

#include "core/file/platform_shell.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace core::file {

class FileUtilsService final {
 public:
  explicit FileUtilsService(std::unique_ptr<PlatformShell> shell);

  // The service of the running client, on the platform's shell.
  [[nodiscard]] static FileUtilsService& instance();

  QCoro::Task<bool> openFile(QString path);
  // Opens the folder that contains the file.
  QCoro::Task<bool> openFolder(QString path);
  QCoro::Task<bool> openDirectory(QString path);
  // Shows the file selected in the file manager.
  QCoro::Task<bool> revealInExplorer(QString path);
  QCoro::Task<bool> openUrl(QString url);

 private:
  QCoro::Task<bool> openFolderPath(QString folder, bool explain);

  std::unique_ptr<PlatformShell> shell_;
};

}  // namespace core::file
