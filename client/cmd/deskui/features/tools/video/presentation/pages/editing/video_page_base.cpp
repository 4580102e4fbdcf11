/*
 * Carries one editing job from a page to the video gateway and turns the answer into a message,
 * and supplies the pickers, metadata loading and shared texts around it. Asynchronous methods hold
 * a lifetime token and test it after each wait before they touch a member again. Two counters
 * decide which answer still counts: one goes up with each metadata load for a pick, the other with
 * each run and each cancel. A derived page describes the job and the texts, and its render is
 * called whenever the processing state is set.
 */
#include "features/tools/video/presentation/pages/editing/video_page_base.h"

#include "core/async/worker.h"
#include "core/connection/connection_providers.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/caught_failure.h"
#include "core/feedback/local_failure_text.h"
#include "core/file/picture_data.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/node_agent_return.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/themed_parts.h"
#include "features/tools/video/data/services/video_grpc_gateway.h"
#include "features/tools/video/domain/video_output_paths.h"
#include "features/tools/video/presentation/widgets/processing_widgets.h"
#include "features/tools/video/presentation/widgets/video_file_dialogs.h"
#include "features/tools/video/presentation/widgets/video_file_selector.h"
#include "features/tools/video/presentation/widgets/video_tool_style.h"

#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::video_tools {

// Only the empty frame is built here. Rebuild and render are pure virtual in this class, so the
// derived constructor has to make the first call to rebuild itself, once its own fields exist.
VideoToolPageBase::VideoToolPageBase(VideoToolLayoutOptions options, VideoPageFallbacks fallbacks, QWidget* parent)
    : core::state::ConsumerWidget(parent), fallbacks_(fallbacks) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  frame_ = new VideoToolLayout(std::move(options), this);
  column->addWidget(frame_);
}

// Defined here rather than in the header because the header only forward-declares
// NodeAgentReturnWatch, and deleting it through the unique_ptr needs the complete type.
VideoToolPageBase::~VideoToolPageBase() = default;

const QStringList& VideoToolPageBase::videoPickerExtensions() {
  static const QStringList extensions{QStringLiteral("mp4"), QStringLiteral("avi"), QStringLiteral("mkv"),
                                      QStringLiteral("mov"), QStringLiteral("flv"), QStringLiteral("wmv")};
  return extensions;
}

QString VideoToolPageBase::t(const char* key, const char* fallback, const core::i18n::I18nArgs& args) const {
  return videoText(this, key, fallback, args);
}

// Both branches look up the same key, so a page's language setting matters only for the fallback
// text. A new shared text needs one key and two fallbacks, as here.
QString VideoToolPageBase::unknownError() const {
  return fallbacks_ == VideoPageFallbacks::chinese ? t("video_tools.feedback.unknown_error", "未知错误")
                                                   : t("video_tools.feedback.unknown_error", "Unknown error");
}

QString VideoToolPageBase::selectVideoFirst() const {
  return fallbacks_ == VideoPageFallbacks::chinese ? t("video_tools.common.select_video_first", "请先选择视频文件")
                                                   : t("video_tools.common.select_video_first", "Select a video file first");
}

QString VideoToolPageBase::videoFormatHint() const {
  return fallbacks_ == VideoPageFallbacks::chinese
             ? t("video_tools.common.video_format_hint", "支持 MP4、AVI、MKV、MOV 等格式")
             : t("video_tools.common.video_format_hint", "Supports MP4, AVI, MKV, MOV and more");
}

QString VideoToolPageBase::durationUnavailable() const {
  return fallbacks_ == VideoPageFallbacks::chinese
             ? t("video_tools.feedback.duration_unavailable_connect_agent",
                 "无法读取视频时长，请确认本地处理服务可用后重试")
             : t("video_tools.feedback.duration_unavailable_connect_agent",
                 "Unable to read video duration. Make sure the local processing service is available, then try again.");
}

// The container's gateway is used once the page sits in a scope, which lets the scope replace it.
// Without a scope the gRPC gateway answers, so a job can run from a page that has no container.
std::shared_ptr<VideoToolsGateway> VideoToolPageBase::gateway() const {
  if (auto* container = scope()) return container->read(videoToolsGatewayProvider);
  return grpcVideoToolsGateway();
}

// Null while the page has no scope, so callers test the pointer and go on without a message.
core::feedback::AppFeedbackNotifier* VideoToolPageBase::feedback() const {
  if (auto* container = scope()) return &container->read(core::feedback::appFeedbackProvider.notifier());
  return nullptr;
}

std::shared_ptr<VideoFileDialogs> VideoToolPageBase::dialogs() const { return videoFileDialogsFor(this); }

std::optional<QString> VideoToolPageBase::pickOne(const QString& title, const QStringList& extensions) {
  const auto picked = dialogs()->openFiles(this, title, extensions, false);
  // An empty list and an empty first path both count as a cancelled dialog, so a caller never
  // receives an empty path.
  if (picked.isEmpty() || picked.first().isEmpty()) return std::nullopt;
  return picked.first();
}

QCoro::Task<std::optional<VideoMetadata>> VideoToolPageBase::loadMetadata(QString path) {
  const auto token = alive();
  // The shared pointer stays in the coroutine frame during the wait, as load receives the gateway
  // only by reference.
  auto source = gateway();
  auto metadata = co_await VideoMetadata::load(path, *source);
  if (!token) co_return std::nullopt;
  co_return metadata;
}

QCoro::Task<std::optional<VideoMetadata>> VideoToolPageBase::loadPickedMetadata(QString path) {
  // The number is taken before the wait. Picking A and then B gives them 1 and 2; when A answers
  // last, 1 no longer equals 2 and its metadata is dropped.
  const std::uint64_t pick = ++pickGeneration_;
  auto metadata = co_await loadMetadata(std::move(path));
  // The metadata test must come first: it is empty when the page has gone, and pickGeneration_ may
  // not be read then.
  if (!metadata || pick != pickGeneration_) co_return std::nullopt;
  co_return metadata;
}

QCoro::Task<std::optional<VideoMetadata>> VideoToolPageBase::loadPickedMetadataWithDuration(QString path) {
  auto metadata = co_await loadPickedMetadata(std::move(path));
  // Missing metadata means a stale pick or a closed page and passes through silently. Only
  // metadata that did arrive without a duration raises the error, and the page is then known to
  // exist.
  if (metadata && !metadata->duration) {
    if (auto* fb = feedback()) fb->error(durationUnavailable());
    co_return std::nullopt;
  }
  co_return metadata;
}

VideoFileSelector* VideoToolPageBase::fileSelector(const std::optional<QString>& text, std::function<void()> onPick,
                                                   const QString& title, const std::optional<VideoMetadata>& metadata) {
  VideoFileSelectorOptions options{text, std::move(onPick), title, videoFormatHint(), QStringLiteral("movie")};
  if (metadata) {
    options.subtitle = metadata->fileSizeLabel();
    options.badge = metadata->durationLabel();
  }
  return new VideoFileSelector(std::move(options), frame_);
}

// The flag is set before render so that the page draws its button for the new state. A cancel
// callback is handed over only while processing and only if cancellable_ is set, so a page has to
// set cancellable_ and processingMessage_ before its run starts.
void VideoToolPageBase::setProcessing(bool processing) {
  processing_ = processing;
  frame_->setProcessing(processing,
                        processing && cancellable_ ? std::function<void()>([this] { cancelProcessing(); }) : nullptr,
                        processingMessage_);
  render();
}

QCoro::Task<> VideoToolPageBase::runJob(VideoJob job, VideoRunTexts texts) {
  // A cause on this machine is named before anything is sent: the node agent could only fail on it.
  if (const auto problem = localJobOutputProblem(job)) {
    if (auto* fb = feedback()) {
      fb->localError(QString(texts.failure).replace(QStringLiteral("{error}"),
                                                    core::feedback::localFailureText(videoTable(this), *problem)));
    }
    co_return;
  }
  const auto token = alive();
  // The generation goes up before cancelled_ is cleared for the new run. After run 1 is cancelled
  // (2) and another starts (3), cancelled_ is false again, and only 1 against 3 keeps the late
  // answer of run 1 out.
  const std::uint64_t run = ++runGeneration_;
  cancelled_ = false;
  setProcessing(true);
  auto service = gateway();
  // The token is tested first, since the other two operands are members of a page that may be
  // gone.
  const auto current = [this, token, run] { return token && runGeneration_ == run && !cancelled_; };
  // Copied before the job is moved into the gateway, because a rerun after a lost connection needs
  // it whole, with the same input and output paths.
  const VideoJob again = job;
  try {
    // A watermark picture cut short is named here: the node agent would lay what it holds on the video.
    if (const auto* watermark = std::get_if<jobs::ImageWatermark>(&job)) {
      const QString image = watermark->imageFile;
      auto cut = co_await core::async::runOnWorker([image] { return core::file::cutPictureFile(image); });
      if (!token) co_return;
      // Thrown so that it takes the same path as a failed call: the handler below words it and the
      // processing state ends as usual.
      if (cut) throw *std::move(cut);
    }
    const auto outcome = co_await service->run(std::move(job));
    if (!token) co_return;
    if (current()) {
      if (auto* fb = feedback()) {
        if (outcome.success) {
          // A savedMessage callback wins over the saved template. With the template, an output of
          // /v/out.mp4 fills {file} with out.mp4. The templates are copied before replace, which
          // edits in place, so texts stays intact for a rerun.
          const QString message =
              texts.savedMessage ? texts.savedMessage(outcome)
                                 : QString(texts.saved).replace(QStringLiteral("{file}"),
                                                                QFileInfo(outcome.outputFile).fileName());
          fb->success(message, texts.title);
        } else {
          // An answer's error is its public text, which names its id and guidance.
          const bool answered = outcome.errorMessage && !outcome.errorMessage->trimmed().isEmpty();
          // A message of blanks alone counts as no answer, so the user reads the unknown-error
          // text instead of a gap after the failure title.
          const QString reason = answered ? *outcome.errorMessage : unknownError();
          fb->error(answered ? core::feedback::AppFeedbackMessageForm::explainsItself
                             : core::feedback::AppFeedbackMessageForm::bare,
                    QString(texts.failure).replace(QStringLiteral("{error}"), reason));
        }
      }
    }
  } catch (...) {
    const auto error = std::current_exception();
    if (!token) co_return;
    if (current()) {
      if (auto* fb = feedback()) {
        // A full disk or a folder that takes no file names its own next step.
        const auto caught = core::feedback::caughtFailure(this, error);
        core::feedback::postFailure(*fb, caught.told(QString(texts.failure).replace(QStringLiteral("{error}"), caught.text)));
      }
      // Reached only while the run is still current: a user who stopped waiting is not offered the
      // run again. The rerun goes through runJob from the start, so the output check on this
      // machine is repeated.
      if (core::services::lostNodeAgent(error)) {
        offerRunAgainWhenBack([this, again, texts] { (void)runJob(again, texts); });
      }
    }
  }
  // A cancelled run has already left the processing state, and a newer run may have entered it
  // since, so an outdated run must not clear it.
  if (current()) setProcessing(false);
}

void VideoToolPageBase::offerRunAgainWhenBack(std::function<void()> rerun) {
  // Without a scope there is no connector to watch, and the interrupted run simply gets no offer.
  auto* container = scope();
  auto* connector = container != nullptr ? container->read(core::connection::nodeAgentConnectorProvider) : nullptr;
  if (connector == nullptr) return;
  // The watch is the page's: it ends with the page, and a newer interruption replaces it.
  returnWatch_ = std::make_unique<core::services::NodeAgentReturnWatch>(*connector, [this, rerun = std::move(rerun)] {
    returnWatch_.reset();
    auto* fb = feedback();
    if (fb == nullptr) return;
    const bool chinese = fallbacks_ == VideoPageFallbacks::chinese;
    const QString text = chinese ? t("video_tools.feedback.run_interrupted",
                                     "处理已中断：本地处理服务曾断开，结果未知。服务已恢复，可以重新运行。")
                                 : t("video_tools.feedback.run_interrupted",
                                     "The run was interrupted: the local processing service was disconnected and the "
                                     "result is unknown. It is back; you can run it again.");
    const QString again = chinese ? t("video_tools.feedback.run_again", "重新运行") : t("video_tools.feedback.run_again", "Run again");
    // The message can outlive the page, and another run may have started before the click. The
    // token is checked before processing_ because that is a member, and rerun itself carries no
    // check of its own.
    fb->warning(text, core::feedback::FeedbackAction{again, [token = alive(), this, rerun] {
                                                     if (token && !processing_) rerun();
                                                   }});
  });
}

// The flag and the generation change before setProcessing, so the waiting run is already outdated
// when the page redraws. A second call finds processing_ false and gives no second warning.
void VideoToolPageBase::cancelProcessing() {
  if (!processing_) return;
  cancelled_ = true;
  ++runGeneration_;
  setProcessing(false);
  if (auto* fb = feedback()) fb->warning(cancelWaitingText());
}

QString VideoToolPageBase::cancelWaitingText() const {
  return fallbacks_ == VideoPageFallbacks::chinese
             ? t("video_tools.feedback.cancel_waiting", "已取消等待，后台处理可能仍会继续")
             : t("video_tools.feedback.cancel_waiting", "Cancelled waiting. Background processing may continue.");
}

// The box has no parent when it is returned, so the caller has to hand it to a widget that takes
// ownership.
QWidget* VideoToolPageBase::buildEmptySettings(const QString& icon, const QString& text) const {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("video_empty_settings"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(16, 40, 16, 40);
  column->setSpacing(Spacing::lg);
  column->setAlignment(Qt::AlignCenter);
  // The colour is given as a function of the widget, not as a fixed value, so it can be worked out
  // from the theme in force; half opacity sets the icon back behind the text.
  column->addWidget(new core::widgets::ThemedIcon(box, icon, 56, [](const QWidget* w) {
    QColor c = videoMutedColor(w);
    c.setAlphaF(0.5);
    return c;
  }), 0, Qt::AlignHCenter);
  auto* label = new QLabel(text, box);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  core::theme::setVariant(label, "tone", "variant");
  column->addWidget(label);
  return box;
}

}  // namespace features::video_tools
