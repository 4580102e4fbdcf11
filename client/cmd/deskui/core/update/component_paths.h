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
  // On Linux: the AppImage when started from one, else the executable's folder (a plain build
  // ships App and its programs in one folder, which an update replaces as a whole).
  [[nodiscard]] QString uiInstallTarget() const;

 private:
  [[nodiscard]] QString dataDirectoryOrThrow() const;
  [[nodiscard]] QString env(const QString& name) const;

  QString executablePath_;
  QMap<QString, QString> environment_;
  QString platform_;
  std::optional<QString> dataDirectory_;
};

}  // namespace core::update
