#pragma once

// Where the client keeps its private, updatable copies of the node agent and the updater, where the
// shipped copies lie, and what an update of the client replaces. Every path joins its parts with "/".

#include <QMap>
#include <QString>

#include <optional>

namespace core::update {

// The wire names by which the updater knows the two updatable components.
inline constexpr const char* kNodeAgentComponent = "node_agent";
inline constexpr const char* kDeskuiComponent = "deskui";

// The platform name of this build ("linux", "macos", ...).
[[nodiscard]] QString hostPlatform();

class ComponentPaths final {
 public:
  ComponentPaths(QString executablePath, QMap<QString, QString> environment, QString platform,
                 std::optional<QString> dataDirectory);

  // Built from the running executable, the process environment, this build's platform and the
  // client's data directory.
  [[nodiscard]] static ComponentPaths current();

  [[nodiscard]] const QString& executablePath() const { return executablePath_; }
  [[nodiscard]] const QMap<QString, QString>& environment() const { return environment_; }
  [[nodiscard]] const QString& platform() const { return platform_; }
  [[nodiscard]] const std::optional<QString>& dataDirectory() const { return dataDirectory_; }

  // These fail with StateError "无法确定客户端数据目录" without a data directory.
  [[nodiscard]] QString componentRoot() const;
  [[nodiscard]] QString nodeAgentPath() const;
  [[nodiscard]] QString updaterPath() const;
  [[nodiscard]] QString updateRoot(const QString& component) const;
  [[nodiscard]] QString updateStateFile(const QString& component) const;
  [[nodiscard]] QString backgroundServiceDisabledMarker() const;
  [[nodiscard]] QString nodeAgentProcessFile() const;
  [[nodiscard]] QString nodeAgentPortFile() const;

  // These fail with UnsupportedOperationError "不支持的平台: ..." on a platform without a rule.
  [[nodiscard]] QString bundledDirectory() const;
  [[nodiscard]] QString bundledNodeAgentPath() const;
  [[nodiscard]] QString bundledUpdaterPath() const;
  // What an update of the client replaces. On Linux only an AppImage can be replaced: without
  // one this fails with StateError "当前 Linux 进程不是由 AppImage 启动", so that an update never
  // takes the folder of a plain build (and every program beside App) for the client.
  [[nodiscard]] QString uiInstallTarget() const;
  // False exactly where uiInstallTarget fails with that state error.
  [[nodiscard]] bool hasUiInstallTarget() const;

 private:
  [[nodiscard]] QString dataDirectoryOrThrow() const;
  [[nodiscard]] QString env(const QString& name) const;

  QString executablePath_;
  QMap<QString, QString> environment_;
  QString platform_;
  std::optional<QString> dataDirectory_;
};

}  // namespace core::update
