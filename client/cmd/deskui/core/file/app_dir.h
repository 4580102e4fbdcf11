#pragma once

// The client's data directory and the paths in it that several areas share. The node
// agent writes its port and machine id here, so the layout is a contract with it:
// HOME/Library/Containers/<bundle id>/Data on every platform.

#include "core/file/data_folder.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace core::file {

class AppDir final {
 public:
  AppDir() = delete;

  // HOME, else USERPROFILE, else UserProfile (an empty variable counts as missing).
  [[nodiscard]] static std::optional<QString> homeDir();
  // The container data folder under the home folder, or the home folder itself when it
  // already is that folder (inside the application sandbox).
  [[nodiscard]] static std::optional<QString> basePath();
  [[nodiscard]] static std::optional<QString> tmpDir();
  [[nodiscard]] static std::optional<QString> logsDir();
  [[nodiscard]] static std::optional<QString> nodeAgentDir();
  [[nodiscard]] static std::optional<QString> nodeAgentPortFilePath();
  [[nodiscard]] static std::optional<QString> machineIdFilePath();
  [[nodiscard]] static std::optional<QString> legacyMachineIdFilePath();

  // Creates the data directory and its "tmp" folder, makes sure a file can be written in it and
  // opens the shared preferences there; none, creating nothing, without a home folder. A folder
  // that cannot be created or written raises DataDirectoryError (file_error.h).
  [[nodiscard]] static QCoro::Task<std::optional<QString>> ensureBasePath();

  // The port from the node agent's port file, 1 to 65535; none when the file is missing,
  // empty, not a decimal integer or out of range. Read failures are logged when asked.
  [[nodiscard]] static QCoro::Task<std::optional<int>> readNodeAgentPort(bool logErrors = true);
  // The trimmed machine id of the data directory's file, else of the legacy file in the home folder.
  [[nodiscard]] static QCoro::Task<std::optional<QString>> readMachineId();
};

// The port in a port file's text, by the rule of readNodeAgentPort.
[[nodiscard]] std::optional<int> parseNodeAgentPort(const QString& text);

}  // namespace core::file
