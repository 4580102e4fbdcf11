#include "features/plugins/presentation/plugin_status_watcher.h"

#include "core/connection/connection_providers.h"
#include "core/log/log.h"
#include "features/plugins/data/grpc_plugin_manager_gateway.h"

#include <algorithm>

namespace features::plugin_manager {

namespace {
const core::log::TaggedLogger& pluginStatusWatcherLogger() {
  static const core::log::TaggedLogger instance(QStringLiteral("PluginStatusWatcher"));
  return instance;
}
}  // namespace

PluginStatusMap PluginStatusWatcher::build() {
  ref().onDispose([this] {
    subscription_.cancel();
    retry_.cancel();
    ++generation_;
  });
  // A connection that comes back reopens the watch at once, whatever the delay still to run.
  ref().listen(core::connection::isConnectedProvider, [this](const bool* previous, const bool& next) {
    if (previous != nullptr && !*previous && next) {
      failures_ = 0;
      subscribe();
    }
  });
  subscribe();
  return {};
}

void PluginStatusWatcher::subscribe() {
  subscription_.cancel();
  retry_.cancel();
  const int generation = ++generation_;
  if (!ref().read(core::connection::isConnectedProvider)) {
    return;
  }
  try {
    auto stream = ref().read(pluginManagerGatewayProvider)->watchPluginStatus();
    subscription_ = stream.listen(
        [this, generation](const PluginStatusChange& event) {
          if (generation == generation_) {
            failures_ = 0;
            onEvent(event);
          }
        },
        [this, generation](std::exception_ptr) {
          if (generation == generation_) {
            onStreamFailed();
          }
        },
        [this, generation] {
          if (generation == generation_) {
            scheduleResubscribe();
          }
        });
  } catch (...) {
    onStreamFailed();
  }
}

void PluginStatusWatcher::onStreamFailed() {
  // Logged once per outage, not once per attempt.
  if (failures_ == 0) {
    pluginStatusWatcherLogger().w(QStringLiteral("plugin status watch failed; reopening with back-off"));
  }
  knownWorkerTypes_.clear();
  setState({});
  // The failed call's end follows; it must not schedule a second attempt.
  ++generation_;
  scheduleResubscribe();
}

void PluginStatusWatcher::scheduleResubscribe() {
  subscription_.cancel();
  if (retry_.isActive()) {
    return;
  }
  const auto delay = std::min(kLongestRetry, kFirstRetry * (1 << std::min(failures_, 5)));
  ++failures_;
  retry_ = core::async::singleShot(delay, [this] { subscribe(); });
}

void PluginStatusWatcher::onEvent(const PluginStatusChange& event) {
  const bool isNew = knownWorkerTypes_.insert(event.workerType).second;
  PluginStatusMap next = state();
  next[event.workerType] = event.currentStatus;
  setState(std::move(next));
  if (isNew || event.connectedEvent) {
    ref().invalidate(installedPluginsProvider);
  }
}

}  // namespace features::plugin_manager

namespace features::plugin_manager {

const core::state::NotifierProvider<PluginStatusWatcher> pluginStatusWatcherProvider(
    {.name = "pluginStatusWatcherProvider"});

}  // namespace features::plugin_manager
