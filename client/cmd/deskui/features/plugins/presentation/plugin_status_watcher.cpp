#include "features/plugins/presentation/plugin_status_watcher.h"

#include "core/connection/connection_providers.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/paging/paging_failure_text.h"
#include "features/account/auth/domain/auth_status_provider.h"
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
    reopens_.stop();
    ++generation_;
  });
  reopens_.setHooks({.open =
                         [this, alive = token()](const core::connection::StreamKey& key) {
                           if (alive.isCurrent()) subscribe(key);
                         },
                     .back =
                         [this, alive = token()] {
                           if (alive.isCurrent())
                             endNotice_.withdraw(ref().read(core::feedback::appFeedbackProvider.notifier()));
                         }});
  // The run states of the profile's plugins: nothing is asked of a new process before it says
  // whose account it holds, nor signed out.
  reopens_.followSession(ref());
  // The first connect is no return: a watch that waited for the connection opens once it is up.
  ref().listen(core::connection::isConnectedProvider, [this](const bool* previous, const bool& next) {
    if (previous != nullptr && !*previous && next && !reopens_.running()) {
      reopens_.restart();
    }
  });
  reopens_.restart();
  return {};
}

void PluginStatusWatcher::subscribe(const core::connection::StreamKey& key) {
  subscription_.cancel();
  const int generation = ++generation_;
  if (!ref().read(core::connection::isConnectedProvider)) {
    reopens_.hold();
    return;
  }
  reopens_.opened();
  try {
    auto stream = ref().read(pluginManagerGatewayProvider)->watchPluginStatus(key);
    subscription_ = stream.listen(
        [this, generation](const PluginStatusChange& event) {
          if (generation == generation_) {
            reopens_.delivered();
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
            scheduleResubscribe(core::paging::ReopenCause::ended);
          }
        });
  } catch (...) {
    onStreamFailed();
  }
}

void PluginStatusWatcher::onStreamFailed() {
  knownWorkerTypes_.clear();
  setState({});
  // The failed call's end follows; it must not schedule a second attempt.
  ++generation_;
  scheduleResubscribe(core::paging::ReopenCause::failed);
  // Logged once per row, not once per attempt.
  if (reopens_.policy().firstOfRow()) {
    pluginStatusWatcherLogger().w(QStringLiteral("plugin status watch failed; reopening with back-off"));
  }
}

void PluginStatusWatcher::scheduleResubscribe(core::paging::ReopenCause cause) {
  subscription_.cancel();
  // The plugin pages depend on the map: past the end of a row it is tried again at the longest
  // wait while a page shows it.
  if (const auto failure = reopens_.reopen(cause)) {
    pluginStatusWatcherLogger().w(QStringLiteral("plugin status watch given up"), core::log::LogError::of(failure));
    endNotice_.tell(ref().read(core::feedback::appFeedbackProvider.notifier()), ref().read(core::i18n::effectiveI18nProvider),
                    failure, [this, alive = token()] {
                      // Once followed again the notice is stale.
                      if (alive.isCurrent() && reopens_.ended()) reopens_.restart();
                    });
  }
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
