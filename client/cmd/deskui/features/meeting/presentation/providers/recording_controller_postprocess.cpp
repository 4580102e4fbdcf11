// The post-processing belongs to the session (meeting_postprocess_follow.h); the recorder's panel
// reaches it through these.

#include "features/meeting/presentation/providers/recording_controller.h"

#include "features/meeting/presentation/providers/meeting_postprocess_follow.h"

namespace features::meeting {

QCoro::Task<void> RecordingController::loadPostprocess(QString meetingId) {
  auto self = shared_from_this();
  if (disposed_) co_return;
  co_await ref_.read(meetingPostprocessFollowProvider.notifier()).load(std::move(meetingId));
}

QCoro::Task<void> RecordingController::controlPostprocess(MeetingPostprocessControlType type) {
  auto self = shared_from_this();
  if (disposed_) co_return;
  co_await ref_.read(meetingPostprocessFollowProvider.notifier()).control(type);
}

}  // namespace features::meeting
