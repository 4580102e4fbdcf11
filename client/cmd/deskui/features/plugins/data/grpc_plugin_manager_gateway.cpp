/*
 * Adapts the plugin RPC wrapper to the domain's gateway interface: a method turns domain values
 * into protobuf arguments, awaits or maps the service's answer, and hands back domain values. A
 * failure reported inside a response takes one of several routes. Reads mostly throw through
 * throwReportedFailure, control operations fold it into a PluginOperationAnswer through answerOf,
 * a status read yields an empty optional, and install progress carries it as text. The gateway's
 * one piece of state is a pointer to the service, which it doesn't own, so the service has to
 * outlive the gateway and the calls made through it.
 */
#include "features/plugins/data/grpc_plugin_manager_gateway.h"

#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "core/services/state_error.h"
#include "features/plugins/data/market_paging.h"
#include "features/plugins/data/plugin_conversions.h"
#include "features/plugins/data/plugin_grpc_service.h"
#include "protocol/common/wire.h"

namespace features::plugin_manager {

namespace {

using core::services::commonPublicFailureFromError;
using core::services::hasFailure;
using protocol::common::fromStd;

// For calls whose result has no place for a failure: the error embedded in a response that did
// arrive becomes an exception. Call it before reading the payload, since fields of a failed
// response may be just protobuf defaults.
template <class Response>
void throwReportedFailure(const Response& response) {
  if (hasFailure(response)) {
    throw commonPublicFailureFromError(response.error());
  }
}

// For calls whose result can describe its own failure: nothing is thrown, so callers have to
// inspect the answer. success and message are copied as sent, and reportedFailure is filled
// independently of them. Fields that belong to one operation, such as activeVersion and
// preference, stay at their defaults for the caller to fill.
template <class Response>
PluginOperationAnswer answerOf(const Response& response) {
  PluginOperationAnswer answer;
  answer.success = response.success();
  answer.message = fromStd(response.message());
  if (hasFailure(response)) {
    answer.reportedFailure = core::services::safePublicMessage(response.error());
  }
  return answer;
}

class GrpcPluginManagerGateway final : public PluginManagerGateway {
 public:
  explicit GrpcPluginManagerGateway(PluginGrpcService& service) : service_(&service) {}

  QCoro::Task<QList<ListedInstalledPlugin>> listInstalledPlugins() override {
    const auto response = co_await service_->listInstalledPlugins();
    throwReportedFailure(response);
    QList<ListedInstalledPlugin> listed;
    for (const auto& entry : response.plugins()) {
      // An entry without info is still listed; the second member records the absence, which the
      // converted plugin alone might not show.
      listed.append({installedPluginFromPb(entry), entry.has_info()});
    }
    co_return listed;
  }

  QCoro::Task<std::optional<PluginRuntimeStatus>> getPluginStatus(WorkerType workerType) override {
    const auto response = co_await service_->getPluginStatus(workerTypeToPb(workerType));
    // Unlike the other reads, a reported failure isn't thrown here: the caller gets an empty
    // optional and has to treat it as no known status.
    if (hasFailure(response)) {
      co_return std::nullopt;
    }
    co_return runtimeStatusFromPb(response.status());
  }

  // The third member is true for the CONNECTED event type alone; any other type gives false,
  // whatever the current status says. The mapping captures nothing, so it doesn't tie the stream
  // to this gateway object.
  core::async::Stream<PluginStatusChange> watchPluginStatus(const core::connection::StreamKey& key) override {
    return service_->watchPluginStatus(key).map([](const pm::PluginStatusEvent& event) {
      return PluginStatusChange{workerTypeFromPb(event.worker_type()), PluginRunStatusX::fromPb(event.current_status()),
                                event.event_type() == pm::PLUGIN_STATUS_EVENT_TYPE_CONNECTED};
    });
  }

  QCoro::Task<QList<MarketPlugin>> listMarketPlugins(std::optional<QString> keyword) override {
    auto* service = service_;
    // Captures the service pointer and a copy of the keyword instead of this, so a page request
    // needs nothing from the gateway itself.
    auto fetch = [service, keyword](int page, int pageSize) {
      return service->listMarketPlugins(keyword, page, pageSize);
    };
    // Gives the page collector the same failure rule as the other reads: a reported failure leaves
    // as an exception, so no partial list is returned from here.
    auto check = [](const pm::ListMarketPluginsResponse& response) { throwReportedFailure(response); };
    const auto entries = co_await collectMarketPluginPages(fetch, check);
    QList<MarketPlugin> plugins;
    plugins.reserve(static_cast<qsizetype>(entries.size()));
    for (const auto& entry : entries) {
      plugins.append(marketPluginFromPb(entry));
    }
    co_return plugins;
  }

  QCoro::Task<MarketPluginDetails> getMarketPluginDetails(QString pluginId) override {
    const auto response = co_await service_->getMarketPluginDetails(pluginId);
    // Comes before the presence check so that a failure the service explains isn't replaced by the
    // generic error for a missing entry.
    throwReportedFailure(response);
    // Protobuf returns a default instance for an unset message, so without this check a missing
    // entry would be converted as a plugin with empty fields.
    if (!response.has_plugin()) {
      throw core::services::StateError(QStringLiteral("插件详情缺少权威条目"));
    }
    MarketPluginDetails details;
    details.plugin = marketPluginFromPb(response.plugin());
    // The answer must be about the plugin that was asked for: a request for "a" answered with "b"
    // throws instead of showing b's details under a's page.
    if (details.plugin.info.pluginId != pluginId) {
      throw core::services::StateError(QStringLiteral("插件详情 canonical identity 漂移"));
    }
    details.readme = fromStd(response.readme());
    for (const auto& dependency : response.dependencies()) {
      details.dependencies.append(
          {workerTypeFromPb(dependency.worker_type()), fromStd(dependency.version_requirement())});
    }
    co_return details;
  }

  // The plugin and user id are taken by value because a coroutine keeps such copies in its frame,
  // valid across the await. The entry's version and worker type go along with its id, and
  // installPlugin sends the same three, so the plan and the installation name the same target.
  QCoro::Task<PluginInstallPlan> getInstallPlan(MarketPlugin plugin, PluginDevicePreference preference,
                                                QString userId) override {
    const auto response =
        co_await service_->getPluginInstallPlan(plugin.info.pluginId, devicePreferenceToPb(preference), userId,
                                                plugin.info.version, workerTypeToPb(plugin.info.workerType));
    throwReportedFailure(response);
    co_return installPlanFromPb(response);
  }

  core::async::Stream<PluginInstallProgress> installPlugin(
      const MarketPlugin& plugin, PluginDevicePreference preference,
      const std::optional<PluginGPUInstallConfirmation>& confirmation) override {
    // Stays empty without a confirmation, so the service can tell that none was given from one
    // with default fields.
    std::optional<pm::PluginGPUAcceptanceConfirmation> gpu;
    if (confirmation) {
      gpu = confirmationToPb(*confirmation);
    }
    return service_
        ->installPlugin(plugin.info.pluginId, devicePreferenceToPb(preference), gpu, plugin.info.version,
                        workerTypeToPb(plugin.info.workerType))
        .map([](const pm::InstallPluginProgress& message) {
          PluginInstallProgress progress;
          progress.progress = message.progress();
          progress.message = fromStd(message.message());
          progress.completed = message.completed();
          // A failure arrives as an ordinary progress item, not as an exception, so consumers have
          // to look at failureMessage on each item as well as at completed.
          if (hasFailure(message)) {
            progress.failureMessage = core::services::safePublicMessage(message.error());
          }
          return progress;
        });
  }

  QCoro::Task<PluginOperationAnswer> uninstallPlugin(QString pluginId, WorkerType workerType) override {
    // The awaited response is a temporary that lives until the end of this full expression;
    // answerOf copies what it needs, so nothing refers to it afterwards. The three operations
    // below rely on the same.
    co_return answerOf(co_await service_->uninstallPlugin(pluginId, workerTypeToPb(workerType)));
  }
  QCoro::Task<PluginOperationAnswer> startPlugin(WorkerType workerType, QString pluginId) override {
    co_return answerOf(co_await service_->startPlugin(workerTypeToPb(workerType), pluginId));
  }
  QCoro::Task<PluginOperationAnswer> stopPlugin(WorkerType workerType, QString pluginId) override {
    co_return answerOf(co_await service_->stopPlugin(workerTypeToPb(workerType), pluginId));
  }
  QCoro::Task<PluginOperationAnswer> restartPlugin(WorkerType workerType, QString pluginId) override {
    co_return answerOf(co_await service_->restartPlugin(workerTypeToPb(workerType), pluginId));
  }

  QCoro::Task<PluginOperationAnswer> rollbackPlugin(QString pluginId, bool restartIfRunning,
                                                    WorkerType workerType) override {
    const auto response = co_await service_->rollbackPlugin(pluginId, restartIfRunning, workerTypeToPb(workerType));
    auto answer = answerOf(response);
    // Read whether or not the rollback succeeded; a version the service left unset arrives as an
    // empty string.
    answer.activeVersion = fromStd(response.active_version());
    co_return answer;
  }

  QCoro::Task<PluginOperationAnswer> setDevicePreference(WorkerType workerType, PluginDevicePreference preference,
                                                         bool restartIfRunning) override {
    const auto response = co_await service_->setPluginDevicePreference(
        workerTypeToPb(workerType), devicePreferenceToPb(preference), restartIfRunning);
    auto answer = answerOf(response);
    // An unspecified preference is left out of the answer instead of being converted, so it can't
    // pass for a choice the service confirmed.
    if (response.preference() != pm::PLUGIN_DEVICE_PREFERENCE_UNSPECIFIED) {
      answer.preference = devicePreferenceFromPb(response.preference());
    }
    co_return answer;
  }

  QCoro::Task<QList<PluginGPUAcceptanceAuditRecord>> listGPUAcceptances(QString pluginId, QString userId) override {
    const auto response = co_await service_->listGPUAcceptances(pluginId, userId);
    throwReportedFailure(response);
    QList<PluginGPUAcceptanceAuditRecord> records;
    for (const auto& record : response.records()) {
      records.append(auditRecordFromPb(record));
    }
    co_return records;
  }

  // True means the response carried a record. False means that no failure was reported but no
  // record came back either; a reported failure throws.
  QCoro::Task<bool> revokeGPUAcceptance(QString acceptanceId, QString requestId, QString userId) override {
    const auto response = co_await service_->revokeGPUAcceptance(acceptanceId, requestId, userId);
    throwReportedFailure(response);
    co_return response.has_record();
  }

 private:
  // Not owned; set from a reference at construction, so never null.
  PluginGrpcService* service_;
};

}  // namespace

std::shared_ptr<PluginManagerGateway> makeGrpcPluginManagerGateway(PluginGrpcService& service) {
  return std::make_shared<GrpcPluginManagerGateway>(service);
}

// The gateway keeps just the address obtained by this dereference, so the service held by
// managerGrpcServiceProvider must stay alive while the gateway is in use.
const core::state::Provider<std::shared_ptr<PluginManagerGateway>> pluginManagerGatewayProvider(
    [](core::state::Ref& ref) { return makeGrpcPluginManagerGateway(*ref.watch(managerGrpcServiceProvider)); },
    {.name = "pluginManagerGatewayProvider"});

}  // namespace features::plugin_manager
