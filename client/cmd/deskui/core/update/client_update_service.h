#pragma once

// Drives the updater program for the two updatable components: checks, the node agent's update
// with its restart, and the hand-over of the client's own update to a detached updater.

#include "core/update/component_paths.h"
#include "core/update/updater_commands.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <functional>

namespace core::update {

class NodeAgentSupervisor;

class ClientUpdateService final {
 public:
  // The channel every check and apply names, and the client version of a build that names none.
  static constexpr const char* kChannel = "testing";
  static constexpr const char* kDefaultClientVersion = "1.0.0";

  // This build's own version (the project's); what the client checks and updates from, so that an
  // installed update is not offered again.
  [[nodiscard]] static QString clientVersion();

  // exitProcess ends the client after the client update has been handed over (std::exit by default).
  ClientUpdateService(ComponentPaths paths, NodeAgentSupervisor& supervisor, QString releaseBaseUrl,
                      std::function<void(int)> exitProcess = {});
  ClientUpdateService(const ClientUpdateService&) = delete;
  ClientUpdateService& operator=(const ClientUpdateService&) = delete;

  // On this build's release base URL and the process-wide supervisor.
  [[nodiscard]] static ClientUpdateService& instance();

  // True when the release base URL, trimmed, is not empty.
  [[nodiscard]] bool isEnabled() const;
  // The client first, the node agent second; StateError "当前构建未配置更新地址" when not configured.
  // A client without an install target is left out: only the node agent is checked.
  QCoro::Task<QList<ComponentUpdateCheck>> checkAll();
  QCoro::Task<ComponentUpdateCheck> check(ClientComponent component, QString currentVersion);
  // The node agent version the updater has installed; "1.0.0" on any failure.
  QCoro::Task<QString> installedVersion();
  // Stops the node agent, applies its update and starts it again, also when the update failed.
  QCoro::Task<> applyNodeAgent();
  // Starts a detached updater that waits for this process, installs and relaunches, then ends the
  // process with exit code 0. Without an install target it starts nothing, keeps the process and
  // raises the StateError of ComponentPaths::uiInstallTarget; check() of the client does the same.
  void applyTesselAndExit();

  // The command line of the client update (for the detached start).
  [[nodiscard]] QStringList tesselApplyArguments(qint64 ownPid) const;

 private:
  [[nodiscard]] UpdaterOnlineOptions optionsFor(ClientComponent component, const QString& currentVersion) const;
  [[nodiscard]] QString targetOf(ClientComponent component) const;

  ComponentPaths paths_;
  NodeAgentSupervisor* supervisor_;
  QString releaseBaseUrl_;
  std::function<void(int)> exitProcess_;
};

}  // namespace core::update
