#pragma once

// What the about section changes of the client's runtime: the updates of the client and the
// node agent, and whether the node agent runs as a system background service.

#include "core/state/state.h"
#include "core/update/updater_commands.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>

namespace features::settings {

class ClientRuntimeGateway {
 public:
  virtual ~ClientRuntimeGateway() = default;

  // This build names a release address.
  [[nodiscard]] virtual bool isUpdateEnabled() const = 0;
  // This copy of the client can replace itself (on Linux only when it runs from an AppImage).
  [[nodiscard]] virtual bool canUpdateClient() const = 0;
  // The client's own version, as built.
  [[nodiscard]] virtual QString clientVersion() const = 0;
  // One result per component the updater checked; raises when the check cannot be made or read.
  virtual QCoro::Task<QList<core::update::ComponentUpdateCheck>> checkAll() = 0;
  // "1.0.0" when unknown; never raises.
  virtual QCoro::Task<QString> installedNodeAgentVersion() = 0;
  // Stops the node agent, updates it and starts it again; raises when the update failed.
  virtual QCoro::Task<> applyNodeAgent() = 0;
  // Hands the client's update to a detached updater and ends the process; raises (and keeps the
  // process) when the updater cannot take it.
  virtual void applyClientAndExit() = 0;
  virtual QCoro::Task<bool> isBackgroundServiceEnabled() = 0;
  // Restarts the node agent in the chosen mode; on failure the previous mode is back and it raises.
  virtual QCoro::Task<> setBackgroundServiceEnabled(bool enabled) = 0;
};

// Over the process-wide update service and node-agent supervisor.
[[nodiscard]] std::shared_ptr<ClientRuntimeGateway> makeClientRuntimeGateway();

extern const core::state::Provider<std::shared_ptr<ClientRuntimeGateway>> clientRuntimeGatewayProvider;

// The components with an update, the node agent's first: its update is applied in place, whereas
// the client's ends this process.
[[nodiscard]] QList<core::update::ComponentUpdateCheck> availableUpdatesInOrder(
    const QList<core::update::ComponentUpdateCheck>& checks);

}  // namespace features::settings
