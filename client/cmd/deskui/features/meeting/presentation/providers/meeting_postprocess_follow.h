#pragma once

// The refinement after a recording, held by the session: started by a normal stop, shown and
// followed for the meeting that is open, controlled from the panel. One watch at a time; stale
// snapshots of the same operation generation are dropped by revision. A sign-out or another
// sign-in builds it anew: its watch ends with what it showed (meetingPostprocessProvider).

#include "core/async/stream.h"
#include "core/connection/watch_reopener.h"
#include "core/state/state.h"
#include "features/meeting/domain/meeting_gateway.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <exception>

namespace features::meeting {

// Its state counts the loads and starts, each of which replaces what is followed.
class MeetingPostprocessFollow final : public core::state::Notifier<int> {
 public:
  int build() override;

  // After a normal stop of the meeting's recording.
  QCoro::Task<void> start(QString meetingId);
  // The refinement of the meeting that opens, if there is one.
  QCoro::Task<void> load(QString meetingId);
  QCoro::Task<void> control(MeetingPostprocessControlType type);
  // Shows none and follows none (a new recording starts).
  void clear();

 private:
  void accept(const MeetingPostprocessSnapshot& snapshot);
  void follow();
  void openWatch(const core::connection::StreamKey& key);
  void onWatchEnd(const std::exception_ptr& error);
  void cancelWatch();
  void setError(QString text);

  // An end of the watch while the refinement runs is the last step of its row: the watch opens again
  // from the revision shown every 30 s while its panel shows, and at once on the node agent's return
  // or a sign-in.
  core::connection::WatchReopener reopens_{QStringLiteral("WatchMeetingPostprocess"),
                                           {.first = std::chrono::seconds(30),
                                            .longest = std::chrono::seconds(30),
                                            .maxReopens = 0,
                                            .cleanStretch = std::chrono::seconds(30)}};
};

extern const core::state::NotifierProvider<MeetingPostprocessFollow> meetingPostprocessFollowProvider;

}  // namespace features::meeting
