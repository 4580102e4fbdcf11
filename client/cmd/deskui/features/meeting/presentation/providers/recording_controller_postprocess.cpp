// The refinement after a recording: started by a normal stop, shown and watched for the meeting
// that is open, controlled from the panel. One watch at a time; stale snapshots of the same
// operation generation are dropped by revision.

#include "features/meeting/presentation/providers/recording_controller.h"

#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "features/meeting/presentation/providers/meeting_providers.h"

#include <QUuid>

namespace features::meeting {

namespace {

const core::log::TaggedLogger& postprocessLog() {
  static const core::log::TaggedLogger log(QStringLiteral("MeetingRecording"));
  return log;
}

QString postprocessRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

bool isFinishedPostprocess(MeetingPostprocessState state) {
  return state == MeetingPostprocessState::completed || state == MeetingPostprocessState::failed ||
         state == MeetingPostprocessState::cancelled;
}

}  // namespace

void RecordingController::cancelPostprocessWatch() {
  ++postprocessWatch_;
  postprocessReopens_.stop();
  postprocessSubscription_.cancel();
}

void RecordingController::acceptPostprocess(const MeetingPostprocessSnapshot& snapshot) {
  if (disposed_) {
    return;
  }
  const auto shown = ref_.read(meetingPostprocessProvider);
  if (shown && shown->operationGeneration == snapshot.operationGeneration && snapshot.revision < shown->revision) {
    return;
  }
  ref_.read(meetingPostprocessProvider.notifier()).setState(std::make_shared<const MeetingPostprocessSnapshot>(snapshot));
}

QCoro::Task<void> RecordingController::startPostprocess(QString meetingId) {
  auto self = shared_from_this();
  StartPostprocessRequest request;
  request.requestId = postprocessRequestId();
  request.meetingId = meetingId;
  request.enableLlmCorrection = ref_.read(meetingLlmCorrectionProvider);
  request.targetLanguage = ref_.read(bilingualSubtitlesProvider) ? ref_.read(meetingTargetLanguageProvider) : QString();
  request.preferredTranslationEngine = ref_.read(meetingTranslationEngineProvider);
  auto service = gateway();
  const auto answer = co_await service->startPostprocess(std::move(request));
  if (!answer.error && answer.operation) {
    acceptPostprocess(*answer.operation);
    co_await watchPostprocess(*answer.operation);
    co_return;
  }
  setError(answer.error ? answer.error->publicFailure().safeFallbackMessage()
                        : text("meeting.postprocess.start_failed", "无法启动会议文字精修"));
}

QCoro::Task<void> RecordingController::loadPostprocess(QString meetingId) {
  auto self = shared_from_this();
  cancelPostprocessWatch();
  const int load = postprocessWatch_;
  if (!disposed_) ref_.read(meetingPostprocessProvider.notifier()).setState(nullptr);
  try {
    auto service = gateway();
    const auto answer = co_await service->getPostprocess(meetingId);
    // A load for another meeting started meanwhile: this answer is not shown.
    if (load != postprocessWatch_ || disposed_) co_return;
    if (!answer.error && answer.operation) {
      acceptPostprocess(*answer.operation);
      co_await watchPostprocess(*answer.operation);
    }
  } catch (...) {
    postprocessLog().w(QStringLiteral("读取会议会后任务失败"), core::log::LogError::of(std::current_exception()));
  }
}

QCoro::Task<void> RecordingController::watchPostprocess(MeetingPostprocessSnapshot snapshot) {
  cancelPostprocessWatch();
  if (disposed_) co_return;
  (void)snapshot;  // accepted before: the watch follows what is shown
  postprocessReopens_.restart();
  co_return;
}

void RecordingController::openPostprocessWatch(const core::connection::StreamKey& key) {
  postprocessSubscription_.cancel();
  const auto shown = ref_.read(meetingPostprocessProvider);
  if (disposed_ || !shown) {
    postprocessReopens_.stop();
    return;
  }
  WatchPostprocessRequest request{shown->operationId, shown->operationGeneration, shown->revision};
  std::weak_ptr<RecordingController> weak = shared_from_this();
  postprocessReopens_.opened();
  auto stream = gateway()->watchPostprocess(key, std::move(request));
  postprocessSubscription_ = stream.listen(
      [weak](const PostprocessEvent& event) {
        auto self = weak.lock();
        if (!self || self->disposed_) return;
        if (event.operation) {
          self->acceptPostprocess(*event.operation);
          if (event.operation->state == MeetingPostprocessState::completed) {
            self->ref_.invalidate(utteranceListProvider);
            // The refinement moves the meeting on (finalised): its row shows the status it now has.
            self->ref_.read(meetingListProvider.notifier()).refresh();
          }
        } else if (event.error) {
          self->setError(event.error->publicFailure().safeFallbackMessage());
        }
      },
      [weak](std::exception_ptr error) {
        if (auto self = weak.lock()) self->onPostprocessWatchEnd(error);
      },
      [weak] {
        if (auto self = weak.lock()) self->onPostprocessWatchEnd(nullptr);
      });
}

// An end with the refinement under way is said, so that it does not look followed while nothing
// moves it; it is the last step of the watch's row: past it the watch opens again every 30 s while
// the panel shows, and at once on the node agent's return or a sign-in.
void RecordingController::onPostprocessWatchEnd(const std::exception_ptr& error) {
  if (disposed_) return;
  if (error) postprocessLog().w(QStringLiteral("会后任务状态流中断"), core::log::LogError::of(error));
  const auto shown = ref_.read(meetingPostprocessProvider);
  if (!shown || isFinishedPostprocess(shown->state)) {
    postprocessReopens_.stop();
    return;
  }
  postprocessReopens_.hold();
  setError(text("meeting.postprocess.watch_lost", "会后精修的进度不再更新，重新打开会议可再次查看"));
}

QCoro::Task<void> RecordingController::controlPostprocess(MeetingPostprocessControlType type) {
  auto self = shared_from_this();
  const auto shown = ref_.read(meetingPostprocessProvider);
  if (!shown) {
    co_return;
  }
  ControlPostprocessRequest request{postprocessRequestId(), shown->operationId, shown->operationGeneration,
                                    shown->revision, type};
  std::exception_ptr failure;
  try {
    auto service = gateway();
    const auto answer = co_await service->controlPostprocess(std::move(request));
    if (answer.error) {
      throw answer.error->publicFailure();
    }
    if (answer.operation) {
      acceptPostprocess(*answer.operation);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    setVisibleError(failure);
  }
}

}  // namespace features::meeting
