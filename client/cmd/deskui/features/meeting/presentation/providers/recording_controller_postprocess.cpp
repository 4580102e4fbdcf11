// The refinement after a recording: started by a normal stop, shown and watched for the meeting
// that is open, controlled from the panel. One watch at a time; stale snapshots of the same
// operation generation are dropped by revision.

#include "features/meeting/presentation/providers/recording_controller.h"

#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "features/meeting/presentation/providers/meeting_providers.h"

#include <QUuid>

namespace features::meeting {

namespace {

const core::log::TaggedLogger& postprocessLog() {
  static const core::log::TaggedLogger log(QStringLiteral("MeetingRecording"));
  return log;
}

std::string postprocessRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

}  // namespace

void RecordingController::cancelPostprocessWatch() {
  ++postprocessWatch_;
  postprocessSubscription_.cancel();
}

void RecordingController::acceptPostprocess(const pb::MeetingPostprocessSnapshot& snapshot) {
  if (disposed_) {
    return;
  }
  const auto shown = ref_.read(meetingPostprocessProvider);
  if (shown && shown->operation_generation() == snapshot.operation_generation() &&
      snapshot.revision() < shown->revision()) {
    return;
  }
  ref_.read(meetingPostprocessProvider.notifier()).setState(std::make_shared<const pb::MeetingPostprocessSnapshot>(snapshot));
}

QCoro::Task<void> RecordingController::startPostprocess(QString meetingId) {
  auto self = shared_from_this();
  pb::StartMeetingPostprocessRequest request;
  request.set_request_id(postprocessRequestId());
  request.set_meeting_id(meetingId.toStdString());
  request.set_enable_llm_correction(ref_.read(meetingLlmCorrectionProvider));
  request.set_target_language(ref_.read(bilingualSubtitlesProvider) ? ref_.read(meetingTargetLanguageProvider).toStdString()
                                                                    : std::string());
  request.set_preferred_translation_engine(static_cast<pb::MeetingTranslationEngine>(ref_.read(meetingTranslationEngineProvider)));
  auto service = gateway();
  const auto answer = co_await service->startPostprocess(std::move(request));
  if (!answer.has_error() && answer.has_operation()) {
    acceptPostprocess(answer.operation());
    co_await watchPostprocess(answer.operation());
    co_return;
  }
  setError(answer.has_error() ? core::services::publicErrorMessage(answer.error())
                              : text("meeting.postprocess.start_failed", "无法启动会议文字精修"));
}

QCoro::Task<void> RecordingController::loadPostprocess(QString meetingId) {
  auto self = shared_from_this();
  cancelPostprocessWatch();
  const int load = postprocessWatch_;
  if (!disposed_) ref_.read(meetingPostprocessProvider.notifier()).setState(nullptr);
  pb::GetMeetingPostprocessRequest request;
  request.set_meeting_id(meetingId.toStdString());
  try {
    auto service = gateway();
    const auto answer = co_await service->getPostprocess(std::move(request));
    // A load for another meeting started meanwhile: this answer is not shown.
    if (load != postprocessWatch_ || disposed_) co_return;
    if (!answer.has_error() && answer.has_operation()) {
      acceptPostprocess(answer.operation());
      co_await watchPostprocess(answer.operation());
    }
  } catch (...) {
    postprocessLog().w(QStringLiteral("读取会议会后任务失败"), core::log::LogError::of(std::current_exception()));
  }
}

QCoro::Task<void> RecordingController::watchPostprocess(pb::MeetingPostprocessSnapshot snapshot) {
  cancelPostprocessWatch();
  if (disposed_) co_return;
  pb::WatchMeetingPostprocessRequest request;
  request.set_operation_id(snapshot.operation_id());
  request.set_operation_generation(snapshot.operation_generation());
  request.set_after_revision(snapshot.revision());
  std::weak_ptr<RecordingController> weak = shared_from_this();
  auto stream = gateway()->watchPostprocess(std::move(request));
  postprocessSubscription_ = stream.listen([weak](const pb::MeetingPostprocessEvent& event) {
    auto self = weak.lock();
    if (!self || self->disposed_) return;
    if (event.has_operation()) {
      self->acceptPostprocess(event.operation());
      if (event.operation().state() == pb::MEETING_POSTPROCESS_STATE_COMPLETED) {
        self->ref_.invalidate(utteranceListProvider);
      }
    } else if (event.has_error()) {
      self->setError(core::services::publicErrorMessage(event.error()));
    }
  });
  co_return;
}

QCoro::Task<void> RecordingController::controlPostprocess(pb::MeetingPostprocessControlType type) {
  auto self = shared_from_this();
  const auto shown = ref_.read(meetingPostprocessProvider);
  if (!shown) {
    co_return;
  }
  pb::ControlMeetingPostprocessRequest request;
  request.set_request_id(postprocessRequestId());
  request.set_operation_id(shown->operation_id());
  request.set_operation_generation(shown->operation_generation());
  request.set_expected_revision(shown->revision());
  request.set_type(type);
  std::exception_ptr failure;
  try {
    auto service = gateway();
    const auto answer = co_await service->controlPostprocess(std::move(request));
    if (answer.has_error()) {
      throw core::services::commonPublicFailureFromError(answer.error());
    }
    if (answer.has_operation()) {
      acceptPostprocess(answer.operation());
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    setVisibleError(failure);
  }
}

}  // namespace features::meeting
