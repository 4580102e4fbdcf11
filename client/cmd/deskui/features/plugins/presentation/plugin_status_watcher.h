#pragma once

// The live run status of every plugin, fed by the node agent's status watch. The first event of a
// worker type and every connected event reload the installed list.
//
// The watch is reopened after a failure or its end (its 3600 s deadline is one) with a growing
// delay of 1, 2, 4, 8, 16 and then 30 s.
// Events do not start a new row, a clean stretch does; ten reopens in a row end the row with a
// notice and its retry, after which the watch goes on at the longest wait while signed in. The
// node agent back (after an outage or a restart) reopens it at once in a new row when it is not
// running, and its notice leaves once it follows again. A failure empties the map until the next
// events.

#include "core/async/clock.h"
#include "core/async/stream.h"
#include "core/connection/watch_reopener.h"
#include "core/paging/paging_failure_text.h"
#include "core/paging/reopen_policy.h"
#include "core/state/state.h"
#include "features/plugins/presentation/plugin_manager_providers.h"

#include <set>

namespace features::plugin_manager {

class PluginStatusWatcher final : public core::state::Notifier<PluginStatusMap> {
 public:
  static constexpr core::async::Duration kFirstRetry{1000};
  static constexpr core::async::Duration kLongestRetry{30000};
  static constexpr core::paging::ReopenSchedule kReopens{.first = kFirstRetry,
                                                         .longest = kLongestRetry,
                                                         .maxReopens = 10,
                                                         .cleanStretch = core::async::Duration(60000),
                                                         .growth = core::paging::ReopenGrowth::doubling};

  PluginStatusMap build() override;

  void onEvent(const PluginStatusChange& event);
  [[nodiscard]] bool isSubscribed() const { return subscription_.isActive(); }
  [[nodiscard]] int failuresInARow() const { return reopens_.policy().reopens(); }
  [[nodiscard]] bool hasStopped() const { return reopens_.ended(); }

 private:
  void subscribe(const core::connection::StreamKey& key);
  void scheduleResubscribe(core::paging::ReopenCause cause);
  void onStreamFailed();

  core::async::Subscription subscription_;
  std::set<WorkerType> knownWorkerTypes_;
  core::connection::WatchReopener reopens_{QStringLiteral("WatchPluginStatus"), kReopens};
  core::paging::WatchEndNotice endNotice_;
  // Bumped by each subscription so that the callbacks of an older one do nothing.
  int generation_ = 0;
};

extern const core::state::NotifierProvider<PluginStatusWatcher> pluginStatusWatcherProvider;

}  // namespace features::plugin_manager
