/*
 * Supplies the read and write steps of a record store that keeps one worker type's runtime status,
 * and the rule for what a page displays. Both steps are free coroutines that get the gateway and
 * their other inputs as arguments. A read turns a missing status into an error, and a write builds
 * the new record from the status asked for and the preference in the answer.
 */
#include "features/plugins/presentation/plugin_runtime_store.h"

#include "core/services/state_error.h"
#include "features/plugins/data/grpc_plugin_manager_gateway.h"
#include "features/plugins/presentation/plugin_manager_providers.h"

namespace features::plugin_manager {

namespace {

// The parameters are taken by value so that the coroutine frame keeps the gateway and the text
// alive across the co_await.
QCoro::Task<PluginRuntimeStatus> readRuntime(std::shared_ptr<PluginManagerGateway> gateway, WorkerType workerType,
                                             QString unavailable) {
  auto status = co_await gateway->getPluginStatus(workerType);
  if (!status) throw core::services::StateError(unavailable);
  co_return *status;
}

QCoro::Task<PluginRuntimeStatus> writeDevicePreference(std::shared_ptr<PluginManagerGateway> gateway,
                                                       WorkerType workerType, PluginRuntimeStatus asked,
                                                       std::shared_ptr<QString> answerText) {
  const auto answer = co_await gateway->setDevicePreference(workerType, asked.devicePreference, isRunning(asked.status));
  // A call that completes can still be a refusal. Throwing here leaves answerText at the last
  // accepted answer.
  if (!answer.success || answer.reportedFailure) throw DevicePreferenceRefused(answer.message);
  *answerText = answer.message;
  PluginRuntimeStatus stored = asked;
  // An answer without a preference counts as agreement. If cpuPreferred was asked and gpuPreferred
  // comes back, the record says gpuPreferred and holds() finds the two different.
  stored.devicePreference = answer.preference.value_or(asked.devicePreference);
  co_return stored;
}

}  // namespace

std::optional<QString> PluginRuntimeStore::recordScope() {
  (void)ref().watch(pluginManagerGatewayProvider);
  return QString();
}

QCoro::Task<PluginRuntimeStatus> PluginRuntimeStore::readRecord() {
  return readRuntime(ref().read(pluginManagerGatewayProvider), workerType_,
                     pmProviderText(ref(), QStringLiteral("plugin_manager.runtime.status_unavailable"),
                                    QStringLiteral("无法读取插件的运行状态")));
}

QCoro::Task<PluginRuntimeStatus> PluginRuntimeStore::writeRecord(PluginRuntimeStatus status) {
  return writeDevicePreference(ref().read(pluginManagerGatewayProvider), workerType_, std::move(status), answerText_);
}

// A missing read wins over a record the store still holds. Otherwise the store wins: with
// automatic read and cpuPreferred being written, the page shows cpuPreferred.
std::optional<PluginRuntimeStatus> shownRuntimeStatus(const core::state::RecordState<PluginRuntimeStatus>& store,
                                                      const std::optional<PluginRuntimeStatus>& read) {
  // The provider says whether there is a status to show at all (none while disconnected).
  if (!read) return std::nullopt;
  if (const auto& shown = store.shown()) return *shown;
  return read;
}

}  // namespace features::plugin_manager

namespace features::plugin_manager {

const core::state::Family<core::state::NotifierProvider<PluginRuntimeStore>, WorkerType> pluginRuntimeStoreProvider(
    {.name = "pluginRuntimeStoreProvider"});

}  // namespace features::plugin_manager
