/*
 * Collects a video and a second file in two numbered steps, then runs the tool's own callback on
 * the pair. A picked video goes through a metadata load before it is stored and the whole page is
 * rebuilt, while a picked attachment is stored at once and replaces just the settings half. Both
 * paths end in render(), which derives the two done marks and the action button from the stored
 * optionals. process() awaits the callback and reports through the feedback service, checking
 * after the wait that the page still exists and that the run is still the current one.
 */
#include "features/tools/video/presentation/pages/editing/attachment/video_with_attachment_page.h"

#include "core/feedback/app_feedback.h"
#include "core/feedback/caught_failure.h"
#include "core/feedback/local_failure_text.h"
#include "core/services/node_agent_return.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/tap_frame.h"
#include "core/widgets/themed_parts.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/video/domain/video_output_paths.h"
#include "features/tools/video/presentation/widgets/processing_widgets.h"
#include "features/tools/video/presentation/widgets/video_file_selector.h"
#include "features/tools/video/presentation/widgets/video_rows.h"
#include "features/tools/video/presentation/widgets/video_tool_style.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::video_tools {

namespace {

// Returns a row without a parent, so the caller has to put it into a layout that takes ownership.
// The radius of 12px is half of the 24px badge, which makes the badge a circle; change both
// together. The accent colour is looked up inside the theme callback, not beforehand, so that a
// later call picks up the colour of the theme then in force.
QWidget* stepHeading(const QString& number, const QString& title, VideoAccent accent) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(Insets::none);
  layout->setSpacing(Spacing::md);
  auto* badge = videoLabel(number, row);
  badge->setFixedSize(24, 24);
  badge->setAlignment(Qt::AlignCenter);
  followVideoTheme(badge, [badge, accent] {
    badge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 12px; font-weight: 700;")
                             .arg(videoCss(videoAccentColor(badge, accent))));
  });
  layout->addWidget(badge);
  auto* heading = videoLabel(title, row);
  core::theme::setTextRole(heading, core::theme::TextRole::titleSmall);
  layout->addWidget(heading, 1);
  return row;
}

}  // namespace

// The base class is initialised before the members, so title, description and icon are read from
// the parameter before tool_ moves out of it. The body uses tool_ and not the moved-from
// parameter.
VideoWithAttachmentPage::VideoWithAttachmentPage(VideoAttachmentTool tool, QWidget* parent)
    : VideoToolPageBase({tool.title, tool.description, tool.icon, QColor(), {}, true}, VideoPageFallbacks::english,
                        parent),
      tool_(std::move(tool)) {
  setObjectName(QStringLiteral("video_with_attachment_page"));
  // Has to come before rebuild(): that ends in render(), which dereferences both status indicators
  // without a null check.
  setupBottomBar();
  rebuild();
}

// Called once from the constructor. The indicators start with empty labels and not done, because
// render() sets both properties on every pass; rebuild() replaces the preview and settings but
// leaves these widgets in place.
void VideoWithAttachmentPage::setupBottomBar() {
  auto* status = new QWidget;
  status->setObjectName(QStringLiteral("video_attachment_status"));
  auto* wrap = new core::widgets::WrapLayout(status, Spacing::xl, Spacing::md);
  wrap->setContentsMargins(Insets::none);
  videoDone_ = new StatusIndicator(QString(), false, status);
  attachmentDone_ = new StatusIndicator(QString(), false, status);
  wrap->addWidget(videoDone_);
  wrap->addWidget(attachmentDone_);
  frame()->setBottomLeading(status);
}

// A dismissed dialog yields no path and leaves the earlier choice as it was. The returned task is
// dropped on purpose of the cast: the coroutine runs on by itself and nobody here waits for its
// result.
void VideoWithAttachmentPage::pickVideo() {
  const auto path = pickOne(t("video_tools.common.select_video_file", "Select video file"), tool_.videoExtensions);
  if (path) (void)selectVideo(*path);
}

// The path is taken by value because the coroutine suspends, and a reference could outlive the
// caller's string. Returns true once the video is on the page.
QCoro::Task<bool> VideoWithAttachmentPage::selectVideo(QString path) {
  const auto metadata = co_await loadPickedMetadata(path);
  // Nothing has been stored yet, so a failed load keeps the previous video together with its own
  // metadata. The two members change as a pair below, which keeps the size and duration labels in
  // step with the file shown.
  if (!metadata) co_return false;
  videoPath_ = path;
  metadata_ = metadata;
  rebuild();
  co_return true;
}

void VideoWithAttachmentPage::pickAttachment() {
  const auto path = pickOne(tool_.attachmentLabel, tool_.attachmentExtensions);
  if (path) selectAttachment(*path);
}

// Needs no metadata and therefore no wait, unlike selectVideo(). The settings are built after the
// path is stored, since buildAttachmentSelector() chooses its layout from attachmentPath_.
void VideoWithAttachmentPage::selectAttachment(const QString& path) {
  attachmentPath_ = path;
  // The chosen attachment changes the settings' parts only; the video selector stays.
  frame()->setSettings(buildSettings());
  // Needed besides the new settings: the attachment mark and the action button sit outside them
  // and depend on attachmentPath_ as well.
  render();
}

// Checks the inputs, picks an output name, awaits the tool's callback and reports the outcome. The
// page can be closed, or the run cancelled or replaced, during the wait, so what follows the await
// is guarded.
QCoro::Task<> VideoWithAttachmentPage::process() {
  // The button gets no action while a file is missing, but process() is public and is also called
  // by the run-again offer, so the conditions are checked here too. An empty callback would throw
  // when called.
  if (!videoPath_ || !attachmentPath_ || processing_ || !tool_.process) co_return;
  const QString action = tool_.actionLabel;
  // Wraps an error text in the tool's own wording; with the action "Add music" and the error "disk
  // full", the English fallback gives "Add music failed: disk full". It uses the page, so it may
  // be called only while the page is alive.
  const auto failed = [this, action](const QString& error) {
    return t("video_tools.feedback.generic_failed", "{action} failed: {error}",
             {{QStringLiteral("action"), action}, {QStringLiteral("error"), error}});
  };
  const QString output = freeVideoOutputPath(videoOutputPath(*videoPath_, QStringLiteral("_processed")));
  // Checked before the run is counted and the page goes busy, so a refused output needs no state
  // undone on the way out.
  if (const auto problem = core::file::localOutputProblem(output)) {
    if (auto* fb = feedback()) {
      const auto caught = core::feedback::localFailure(videoTable(this), *problem);
      core::feedback::postFailure(*fb, caught.told(failed(caught.text)));
    }
    co_return;
  }
  // Token and run number are taken before the wait and held in the coroutine, so they can be
  // compared with the page's state afterwards.
  const auto token = alive();
  const std::uint64_t run = ++runGeneration_;
  cancelled_ = false;
  setProcessing(true);
  // The token comes first so that a destroyed page stops the evaluation before its members are
  // read. As an example, if this is run 4 and runGeneration_ has moved on to 5, the answer of run
  // 4 is dropped.
  const auto current = [this, token, run] { return token && runGeneration_ == run && !cancelled_; };
  // The local copy keeps the callable in the coroutine's own frame, so it lasts through the wait
  // even if the page and its tool_ do not.
  auto process = tool_.process;
  try {
    const auto outcome = co_await process(*videoPath_, *attachmentPath_, output);
    // Comes before any use of the page. Here the page itself may be gone, whereas current() below
    // also turns away a cancelled or replaced run on a living page.
    if (!token) co_return;
    if (current()) {
      if (auto* fb = feedback()) {
        // The message names the file the callback reports in its outcome, not the name proposed
        // above. Just the file name is shown, without its folder.
        if (outcome.success) {
          fb->success(t("video_tools.feedback.generic_saved", "Saved to {file}",
                        {{QStringLiteral("file"), QFileInfo(outcome.outputPath).fileName()}}),
                      t("video_tools.feedback.generic_complete_title", "{action} complete", {{QStringLiteral("action"), action}}));
        } else {
          // An answer's error is its public text, which names its id and guidance.
          const bool answered = outcome.errorMessage && !outcome.errorMessage->isEmpty();
          // A missing error and an empty one are treated alike: the text falls back to
          // unknownError() and is marked bare, as it carries no guidance of its own.
          fb->error(outcome.origin, failed(answered ? *outcome.errorMessage : unknownError()), std::nullopt, std::nullopt,
                    answered ? core::feedback::AppFeedbackMessageForm::explainsItself
                             : core::feedback::AppFeedbackMessageForm::bare);
        }
      }
    }
  } catch (...) {
    // The exception is kept as a pointer because two helpers look at it: one to word the failure,
    // the other to tell whether the node agent was lost.
    const auto error = std::current_exception();
    if (!token) co_return;
    if (current()) {
      if (auto* fb = feedback()) {
        // A full disk or a folder that takes no file names its own next step.
        const auto caught = core::feedback::caughtFailure(this, error);
        core::feedback::postFailure(*fb, caught.told(failed(caught.text)));
      }
      // Repeating is offered for a lost node agent and not for other failures. The call is written
      // this->process() because the local variable of the same name hides the method. A repeat
      // goes through the checks at the top again and looks for a free output name afresh.
      if (core::services::lostNodeAgent(error)) offerRunAgainWhenBack([this] { (void)this->process(); });
    }
  }
  // A cancelled or replaced run must not clear the busy state, since that may by now belong to a
  // later run.
  if (current()) setProcessing(false);
}

// Builds one of two cards from attachmentPath_: an inviting one with icon, hint and browse button,
// or a row with the chosen path and a button to choose again. It reads the state once, so a new
// choice needs a new card.
QWidget* VideoWithAttachmentPage::buildAttachmentSelector() {
  // Empty, the whole card picks, as its button does.
  QFrame* card = attachmentPath_ ? new QFrame : new core::widgets::TapFrame(tool_.attachmentLabel, [this] { pickAttachment(); });
  // The style sheet at the end selects the card by this name, so the two must be changed together.
  card->setObjectName(QStringLiteral("video_full_pick_attachment"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(Insets::all(Spacing::xl));
  column->setSpacing(Spacing::md);
  QStringList upper;
  for (const auto& e : tool_.attachmentExtensions) upper.append(e.toUpper());
  if (!attachmentPath_) {
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(new core::widgets::ThemedIcon(card, QStringLiteral("attach_file"), 40, [](const QWidget* w) {
      return videoAccentColor(w, VideoAccent::tertiary);
    }), 0, Qt::AlignHCenter);
    auto* title = videoLabel(tool_.attachmentLabel, card);
    title->setAlignment(Qt::AlignCenter);
    core::theme::setTextRole(title, core::theme::TextRole::titleSmall);
    column->addWidget(title);
    auto* hint = videoLabel(t("video_tools.full.supported_formats", "Supports {formats} formats",
                                   {{QStringLiteral("formats"), upper.join(QStringLiteral(", "))}}),
                                 card);
    hint->setAlignment(Qt::AlignCenter);
    core::theme::setVariant(hint, "tone", "variant");
    column->addWidget(hint);
    // Gives the tappable card the formats as its description, so they are announced with the card
    // itself and not just with the label inside it.
    card->setAccessibleDescription(hint->text());
    auto* browse = new QPushButton(t("video_tools.file_selector.browse", "Browse files"), card);
    browse->setObjectName(QStringLiteral("video_attachment_browse"));
    browse->setAutoDefault(false);
    core::theme::setVariant(browse, "variant", "tonal");
    followVideoTheme(browse, [browse] {
      browse->setIcon(core::theme::MaterialIcons::icon(
          QStringLiteral("folder_open"), core::theme::toQColor(core::theme::ThemeContextX::scheme(browse).onSecondaryContainer), 18));
    });
    connect(browse, &QPushButton::clicked, this, [this] { pickAttachment(); });
    column->addWidget(browse, 0, Qt::AlignHCenter);
  } else {
    // In a compact width the button stands under the row, so that the path keeps the width.
    auto* chosen = new VideoTrailingRow(600, card);
    chosen->layout()->setContentsMargins(Insets::none);
    chosen->row()->addWidget(new core::widgets::ThemedIcon(chosen, QStringLiteral("attach_file"), 28, [](const QWidget* w) {
      return videoAccentColor(w, VideoAccent::tertiary);
    }));
    auto* texts = new QVBoxLayout;
    auto* path = new VideoPathLabel(*attachmentPath_, chosen);
    path->setObjectName(QStringLiteral("video_attachment_path"));
    // Set separately from the visible text, so that assistive technology gets the wording made for
    // a file instead of what the path label displays.
    path->setAccessibleName(videoFileAccessibleName(this, *attachmentPath_));
    texts->addWidget(path);
    texts->addWidget(videoLabel(t("video_tools.full.file_format_label", "{format} format",
                                       {{QStringLiteral("format"), upper.value(0)}}),
                                     chosen));
    chosen->row()->addLayout(texts, 1);
    auto* reselect = new QPushButton(t("video_tools.info.reselect", "Reselect"), chosen);
    reselect->setAutoDefault(false);
    core::theme::setVariant(reselect, "variant", "text");
    connect(reselect, &QPushButton::clicked, this, [this] { pickAttachment(); });
    chosen->setTrailing(reselect);
    column->addWidget(chosen);
  }
  // The selector carries the object name, which keeps the border and background off other frames
  // nested in the card.
  followVideoTheme(card, [card] {
    const auto& s = core::theme::ThemeContextX::scheme(card);
    card->setStyleSheet(QStringLiteral("QFrame#video_full_pick_attachment { background: %1; border: 1px solid %2; border-radius: 14px; }")
                            .arg(videoCss(core::theme::toQColor(s.surfaceContainerLow)),
                                 videoCss(core::theme::toQColor(s.outlineVariant))));
  });
  return card;
}

// Makes the preview and settings anew from the stored state, so texts and metadata are current.
// The bottom bar is left standing, and the closing render() brings it up to date.
void VideoWithAttachmentPage::rebuild() {
  frame()->setTexts(tool_.title, tool_.description);
  auto* area = new QWidget;
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  column->addWidget(stepHeading(QStringLiteral("1"), t("video_tools.common.select_video_file", "Select video file"),
                                VideoAccent::primary));
  VideoFileSelectorOptions selector{videoPath_, [this] { pickVideo(); },
                                    t("video_tools.common.select_video_file", "Select video file"),
                                    t("video_tools.full.supported_formats", "Supports {formats} formats",
                                      {{QStringLiteral("formats"), tool_.videoExtensions.mid(0, 3).join(QStringLiteral(", "))}}),
                                    QStringLiteral("movie")};
  // Without a loaded video the selector keeps its default subtitle and badge. Both come from the
  // same metadata as the stored path.
  if (metadata_) {
    selector.subtitle = metadata_->fileSizeLabel();
    selector.badge = metadata_->durationLabel();
  }
  column->addWidget(new VideoFileSelector(std::move(selector), frame()));
  frame()->setPreview(area);
  frame()->setSettings(buildSettings());
  render();
}

// Called from rebuild() and from selectAttachment(), and returns a fresh widget each time, which
// the frame is then given.
QWidget* VideoWithAttachmentPage::buildSettings() {
  auto* settings = new QWidget;
  auto* side = new QVBoxLayout(settings);
  side->setContentsMargins(Insets::none);
  side->setSpacing(Spacing::lg);
  side->addWidget(stepHeading(QStringLiteral("2"), tool_.attachmentLabel, VideoAccent::tertiary));
  side->addWidget(buildAttachmentSelector());
  return settings;
}

// Its own wording, in English too, so a key of its own.
QString VideoWithAttachmentPage::cancelWaitingText() const {
  return t("video_tools.feedback.attachment_cancel_waiting", "Waiting canceled. Background processing may still continue.");
}

// Touches no layout, so it can run after any state change. It relies on setupBottomBar() having
// made both indicators.
void VideoWithAttachmentPage::render() {
  const QColor accent = videoAccentColor(this, VideoAccent::primary);
  frame()->setAccent(accent);
  videoDone_->setLabel(t("video_tools.video", "Video"));
  videoDone_->setDone(videoPath_.has_value());
  attachmentDone_->setLabel(t("video_tools.attachment", "Attachment"));
  attachmentDone_->setDone(attachmentPath_.has_value());
  // The button receives an action once both files are there; with a video but no attachment it
  // gets nullptr. The busy flag is passed separately, so the button can show a run in progress.
  frame()->processButton()->setState(
      tool_.actionLabel, tool_.icon,
      videoPath_ && attachmentPath_ ? std::function<void()>([this] { (void)process(); }) : nullptr, processing_, accent);
}

}  // namespace features::video_tools
