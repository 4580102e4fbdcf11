/*
 * Passes the channel manager's two status queries straight to the plugin gRPC wrapper, and
 * registers a source bound to the wrapper's process-wide instance.
 */
#include "features/plugins/data/plugin_channel_status_source.h"

#include "features/plugins/data/plugin_grpc_service.h"

namespace features::plugin_manager {

QCoro::Task<pm::ListInstalledPluginsResponse> PluginGrpcStatusSource::listInstalledPlugins() {
  return service_->listInstalledPlugins();
}

core::async::Stream<pm::PluginStatusEvent> PluginGrpcStatusSource::watchPluginStatus(
    const core::connection::StreamKey& key, std::vector<WireWorkerType> workerTypes) {
  return service_->watchPluginStatus(key, workerTypes);
}

void installPluginChannelStatusSource() {
  // The source keeps only a pointer to the wrapper, so the wrapper must outlive it.
  core::connection::PluginChannelManager::installStatusSource(
      std::make_unique<PluginGrpcStatusSource>(PluginGrpcService::instance()));
}

}  // namespace features::plugin_manager
