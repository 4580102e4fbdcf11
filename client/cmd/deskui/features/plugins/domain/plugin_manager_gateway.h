#pragma once

// The plugin manager's way to the node agent's plugin status, control and market services, in
// the client's models. One implementation over the plugin wrapper; fakes in tests.
//
// Calls that fail on the wire throw the wrapper's public failure (or its state error without a
// channel); lists, plans, details and acceptances throw the CommonPublicFailure of an answer that
// reports a failure. Control, uninstall, rollback and preference calls answer as they were told.

#include "core/async/stream.h"
#include "core/connection/stream_key.h"
#include "features/plugins/domain/plugin_models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace features::plugin_manager {

class PluginManagerGateway {
 public:
  virtual ~PluginManagerGateway() = default;

  virtual QCoro::Task<QList<ListedInstalledPlugin>> listInstalledPlugins() = 0;
  // None when the answer reports a failure.
  virtual QCoro::Task<std::optional<PluginRuntimeStatus>> getPluginStatus(WorkerType workerType) = 0;
  // The events of every plugin; throws when the call cannot be opened.
  [[nodiscard]] virtual core::async::Stream<PluginStatusChange> watchPluginStatus(
      const core::connection::StreamKey& key) = 0;

  // The whole catalogue page by page, accepted only as one consistent snapshot (state errors
  // name what broke); keyword: searched by the node agent.
  virtual QCoro::Task<QList<MarketPlugin>> listMarketPlugins(std::optional<QString> keyword) = 0;
  virtual QCoro::Task<MarketPluginDetails> getMarketPluginDetails(QString pluginId) = 0;
  virtual QCoro::Task<PluginInstallPlan> getInstallPlan(MarketPlugin plugin, PluginDevicePreference preference,
                                                        QString userId) = 0;
  // Throws when the call cannot be opened; transport failures arrive as the stream's error.
  [[nodiscard]] virtual core::async::Stream<PluginInstallProgress> installPlugin(
      const MarketPlugin& plugin, PluginDevicePreference preference,
      const std::optional<PluginGPUInstallConfirmation>& confirmation) = 0;
  virtual QCoro::Task<PluginOperationAnswer> uninstallPlugin(QString pluginId, WorkerType workerType) = 0;
  virtual QCoro::Task<PluginOperationAnswer> startPlugin(WorkerType workerType, QString pluginId) = 0;
  virtual QCoro::Task<PluginOperationAnswer> stopPlugin(WorkerType workerType, QString pluginId) = 0;
  virtual QCoro::Task<PluginOperationAnswer> restartPlugin(WorkerType workerType, QString pluginId) = 0;
  virtual QCoro::Task<PluginOperationAnswer> rollbackPlugin(QString pluginId, bool restartIfRunning,
                                                            WorkerType workerType) = 0;
  virtual QCoro::Task<PluginOperationAnswer> setDevicePreference(WorkerType workerType,
                                                                 PluginDevicePreference preference,
                                                                 bool restartIfRunning) = 0;
  virtual QCoro::Task<QList<PluginGPUAcceptanceAuditRecord>> listGPUAcceptances(QString pluginId,
                                                                                QString userId) = 0;
  // Whether the answer carried the revoked record.
  virtual QCoro::Task<bool> revokeGPUAcceptance(QString acceptanceId, QString requestId, QString userId) = 0;
};

}  // namespace features::plugin_manager
