#include "features/meeting/presentation/providers/meeting_postprocess_follow.h"

#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "core/state/session.h"
#include "features/meeting/presentation/providers/meeting_providers.h"
#include "features/meeting/presentation/providers/recording_providers.h"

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

int MeetingPostprocessFollow::build() {
  reopens_.setHooks({.open = [this, alive = token()](const core::connection::StreamKey& key) {
    if (alive.isCurrent()) openWatch(key);
  }});
  reopens_.followReturns(ref());
  // Shown while the refinement's panel shows.
  reopens_.followShown(ref().container(), meetingPostprocessProvider);
  // A new session follows nothing of the last one; what it showed left with it. Nothing need read
  // this notifier for the session's end to reach its watch: it hears the end itself.
  ref().onDispose([this] { cancelWatch(); });
  ref().listen(core::state::sessionScopeProvider,
               [this, alive = token()](const std::optional<core::state::SessionScope>&) {
                 if (alive.isAlive()) cancelWatch();
               });
  return 0;
}

void MeetingPostprocessFollow::cancelWatch() { reopens_.stop(); }

void MeetingPostprocessFollow::clear() {
  setState(state() + 1);
  cancelWatch();
  ref().read(meetingPostprocessProvider.notifier()).setState(nullptr);
}

void MeetingPostprocessFollow::setError(QString text) {
  ref().read(recordingLastErrorProvider.notifier()).setState(std::move(text));
}

void MeetingPostprocessFollow::accept(const MeetingPostprocessSnapshot& snapshot) {
  const auto shown = ref().read(meetingPostprocessProvider);
  if (shown && shown->operationGeneration == snapshot.operationGeneration && snapshot.revision < shown->revision) {
    return;
  }
  ref().read(meetingPostprocessProvider.notifier()).setState(std::make_shared<const MeetingPostprocessSnapshot>(snapshot));
}

QCoro::Task<void> MeetingPostprocessFollow::start(QString meetingId) {
  auto alive = token();
  if (!ref().signedIn()) co_return;
  const int started = state() + 1;
  setState(started);
  StartPostprocessRequest request;
  request.requestId = postprocessRequestId();
  request.meetingId = meetingId;
  request.enableLlmCorrection = ref().read(meetingLlmCorrectionProvider);
  request.targetLanguage =
      ref().read(bilingualSubtitlesProvider) ? ref().read(meetingTargetLanguageProvider) : QString();
  request.preferredTranslationEngine = ref().read(meetingTranslationEngineProvider);
  auto service = ref().read(meetingGatewayProvider);
  const auto answer = co_await service->startPostprocess(std::move(request));
  // Another session, or another load or start, meanwhile: this answer is not shown.
  if (!alive.isCurrent() || state() != started) co_return;
  if (!answer.error && answer.operation) {
    accept(*answer.operation);
    follow();
    co_return;
  }
  setError(answer.error ? answer.error->publicFailure().safeFallbackMessage()
                        : meetingText(ref().read(core::i18n::effectiveI18nProvider),
                                      QStringLiteral("meeting.postprocess.start_failed"),
                                      QString::fromUtf8("无法启动会议文字精修")));
}

QCoro::Task<void> MeetingPostprocessFollow::load(QString meetingId) {
  auto alive = token();
  clear();
  if (!ref().signedIn()) co_return;
  const int load = state();
  try {
    auto service = ref().read(meetingGatewayProvider);
    const auto answer = co_await service->getPostprocess(meetingId);
    // A load for another meeting started meanwhile, or the session ended: this answer is not shown.
    if (!alive.isCurrent() || load != state()) co_return;
    if (!answer.error && answer.operation) {
      accept(*answer.operation);
      follow();
    }
  } catch (...) {
    postprocessLog().w(QStringLiteral("读取会议会后任务失败"), core::log::LogError::of(std::current_exception()));
  }
}

void MeetingPostprocessFollow::follow() {
  cancelWatch();
  reopens_.restart();
}

void MeetingPostprocessFollow::openWatch(const core::connection::StreamKey& key) {
  const auto shown = ref().read(meetingPostprocessProvider);
  if (!shown) {
    reopens_.stop();
    return;
  }
  WatchPostprocessRequest request{shown->operationId, shown->operationGeneration, shown->revision};
  // The watch's events reach this notifier only while its reopener (a member) is there.
  reopens_.listen(ref().read(meetingGatewayProvider)->watchPostprocess(key, std::move(request)),
                  core::async::StreamHandlers<PostprocessEvent>{
                      .onData =
                          [this](const PostprocessEvent& event) {
                            if (event.operation) {
                              accept(*event.operation);
                              if (event.operation->state == MeetingPostprocessState::completed) {
                                ref().invalidate(utteranceListProvider);
                                // The refinement moves the meeting on (finalised): its row shows the
                                // status it now has.
                                ref().read(meetingListProvider.notifier()).refresh();
                              }
                            } else if (event.error) {
                              setError(event.error->publicFailure().safeFallbackMessage());
                            }
                          },
                      .onError = [this](std::exception_ptr error) { onWatchEnd(error); },
                      .onDone = [this] { onWatchEnd(nullptr); }});
}

// An end with the refinement under way is said, so that it does not look followed while nothing
// moves it; it is the last step of the watch's row: past it the watch opens again every 30 s while
// the panel shows, and at once on the node agent's return or a sign-in.
void MeetingPostprocessFollow::onWatchEnd(const std::exception_ptr& error) {
  if (error) postprocessLog().w(QStringLiteral("会后任务状态流中断"), core::log::LogError::of(error));
  const auto shown = ref().read(meetingPostprocessProvider);
  if (!shown || isFinishedPostprocess(shown->state)) {
    reopens_.stop();
    return;
  }
  reopens_.hold();
  setError(meetingText(ref().read(core::i18n::effectiveI18nProvider), QStringLiteral("meeting.postprocess.watch_lost"),
                       QString::fromUtf8("会后精修的进度不再更新，重新打开会议可再次查看")));
}

QCoro::Task<void> MeetingPostprocessFollow::control(MeetingPostprocessControlType type) {
  auto alive = token();
  const auto shown = ref().read(meetingPostprocessProvider);
  if (!shown || !ref().signedIn()) {
    co_return;
  }
  ControlPostprocessRequest request{postprocessRequestId(), shown->operationId, shown->operationGeneration,
                                    shown->revision, type};
  std::exception_ptr failure;
  try {
    auto service = ref().read(meetingGatewayProvider);
    const auto answer = co_await service->controlPostprocess(std::move(request));
    if (answer.error) {
      throw answer.error->publicFailure();
    }
    if (!alive.isCurrent()) co_return;
    if (answer.operation) {
      accept(*answer.operation);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && alive.isCurrent()) {
    setError(core::services::publicErrorMessage(failure));
  }
}

}  // namespace features::meeting

namespace features::meeting {

const core::state::NotifierProvider<MeetingPostprocessFollow> meetingPostprocessFollowProvider(
    {.name = "meetingPostprocessFollowProvider", .sessionScoped = true});

}  // namespace features::meeting
