#pragma once

// Where the plugin channel manager learns worker run states in the running app: the installed list
// and the status watch of the plugin wrapper.

#include "core/connection/plugin_channel_manager.h"

namespace features::plugin_manager {

class PluginGrpcService;

class PluginGrpcStatusSource final : public core::connection::PluginStatusSource {
 public:
  explicit PluginGrpcStatusSource(PluginGrpcService& service) : service_(&service) {}

  QCoro::Task<vantrel::client::plugins::management::ListInstalledPluginsResponse> listInstalledPlugins() override;
  // Throws the wrapper's state error when the connector has no channel yet.
  core::async::Stream<vantrel::client::plugins::management::PluginStatusEvent> watchPluginStatus(
      const core::connection::StreamKey& key, std::vector<vantrel::client::common::WorkerType> workerTypes) override;

 private:
  PluginGrpcService* service_;
};

// Backs PluginChannelManager::instance() with the process-wide plugin wrapper. Start-up calls it
// once, before the manager is first initialised.
void installPluginChannelStatusSource();

}  // namespace features::plugin_manager
