#pragma once

// How the LAN watches (peers, P2P status, compute status) are reopened: 5, 10, 20, 40, 60, 60 … s
// after each break (a break whose error and end both come waits the longer wait), ten reopens at
// most without a clean minute between them; then, while its page shows, the user is told, what it
// showed kept, and the watch goes on every 60 s beside the notice until it is back (the notice then
// leaves); the notice's retry, a refresh, a rebuild or the node agent back (after an outage or a
// restart) start it again at once in a new row. A LAN page not shown ends its row quietly: its
// notice shows only there, and the page shown again opens the watch at once.

#include "core/async/clock.h"
#include "core/async/lifetime.h"
#include "core/connection/watch_reopener.h"
#include "core/paging/paging_failure_text.h"
#include "core/paging/reopen_policy.h"
#include "core/state/state.h"

#include <exception>
#include <functional>

namespace features::lan_sharing {

inline constexpr core::paging::ReopenSchedule kLanWatchReopens{.first = core::async::Duration(5000),
                                                               .longest = core::async::Duration(60000),
                                                               .maxReopens = 10,
                                                               .cleanStretch = core::async::Duration(60000),
                                                               .growth = core::paging::ReopenGrowth::doubling};

// One LAN watch's reopens: the schedule above, a second reopen asked while one waits replacing it.
[[nodiscard]] inline core::connection::WatchReopener lanWatchReopener(const QString& stream) {
  return core::connection::WatchReopener(stream, kLanWatchReopens, core::connection::PendingWait::replaced);
}

// Tells the user through the app's feedback that a watch is no longer followed, and logs it; the
// notice offers `retry` when given, and leaves through `notice` once the watch is back.
void tellLanWatchEnded(core::state::Ref& ref, core::paging::WatchEndNotice& notice, const std::exception_ptr& failure,
                       std::function<void()> retry = {});
// A build of a LAN watch's notifier: its reopens start afresh, `reopen` opens it again (after a wait,
// on the node agent's return, on the retry) while `alive`, and its end notice leaves once it is back.
void startLanWatchReopens(core::state::Ref& ref, core::connection::WatchReopener& reopens,
                          core::paging::WatchEndNotice& notice, core::async::LifetimeToken alive,
                          std::function<void(const core::connection::StreamKey&)> reopen);

}  // namespace features::lan_sharing
