/*
 * Takes one file through choosing, processing and showing the result, with one set of members as
 * the shared state. The actions change that state and call scheduleUpdate(); render() later brings
 * the widgets in line with it. process() is a coroutine that can outlive the page or its own
 * relevance, so after each wait it checks that the page is alive and the run number is still its
 * own. Choosing and clearing a file also drive a fade, whose end callback does the actual
 * forgetting.
 */
#include "features/tools/document/presentation/pages/single_file_tool_page.h"

#include "core/feedback/app_feedback.h"
#include "core/feedback/reveal_in_folder.h"
#include "core/file/file_utils_service.h"
#include "core/theme/reduced_motion.h"
#include "features/tools/document/presentation/widgets/local_run_check.h"
#include "features/tools/document/presentation/widgets/process_result_card.h"
#include "features/tools/document/services/conversion_calls.h"

#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QResizeEvent>

#include <cmath>

namespace features::document_tools {

// The spec must be in spec_ before the widgets are built, and the parameter is empty after the
// move.
SingleFileToolPage::SingleFileToolPage(SingleFileToolSpec spec, QWidget* parent)
    : DocumentToolPage(QStringLiteral("single_file_tool"), parent), spec_(std::move(spec)) {
  buildToolPage();
}

QString SingleFileToolPage::unknownError() const { return t("document_tools.unknown_error", QStringLiteral("未知错误")); }

// A running operation wins over the tool's label. A label of spaces counts as blank and gives the
// default text; any other is returned untrimmed.
QString SingleFileToolPage::processLabel() const {
  if (isProcessing_) return t("document_tools.processing", QStringLiteral("正在处理..."));
  if (spec_.actionLabel.trimmed().isEmpty()) return t("document_tools.start_processing", QStringLiteral("开始处理"));
  return spec_.actionLabel;
}

QString SingleFileToolPage::proposedPath() const {
  return selectedFilePath_ ? single_file_tool::proposedOutputPath(*selectedFilePath_, outputDir_, spec_.outputExtension)
                           : QString();
}

// Judges against the folder and input saved by the successful run, not the present choices. With
// input /a/in.mp4 and folder /b, an output in /b or /a passes and one in /c does not.
bool SingleFileToolPage::outputPathOpenable() const {
  if (!outputPath_ || !runInput_) return false;
  using single_file_tool::isInsideFolder;
  return (runFolder_ && isInsideFolder(*outputPath_, *runFolder_)) ||
         isInsideFolder(*outputPath_, QFileInfo(*runInput_).absolutePath());
}

void SingleFileToolPage::pickFile() {
  const QStringList picked = dialogs()->openFiles(
      this, t("document_tools.select_file_dialog", QStringLiteral("选择文件")), spec_.acceptedExtensions, false);
  if (!picked.isEmpty()) selectFile(picked.first());
}

void SingleFileToolPage::selectFile(const QString& path) {
  if (isProcessing_) return;
  // Tells the end callback of a fade-out in progress that a new file arrived, so it will not
  // forget this one.
  fadingOut_ = false;
  const QFileInfo info(path);
  selectedFilePath_ = path;
  selectedFileName_ = info.fileName();
  selectedFileSize_ = info.exists() ? info.size() : 0;
  statusMessage_.reset();
  outputPath_.reset();
  status_ = ProcessStatus::idle;
  rebuildOptions();
  scheduleUpdate();
  fadeContent(true);
}

// Starts from the present opacity, so a fade-out interrupted at 0.4 turns back from 0.4. Content
// already fully shown restarts from 0, since a new file should fade in.
void SingleFileToolPage::fadeContent(bool in, std::function<void()> done) {
  const double from = contentOpacity_;
  const double to = in ? 1.0 : 0.0;
  const auto finish = [this, done = std::move(done)] {
    if (contentOpacity_ >= 1) {
      applyContentOpacity(1);  // drops the effects: nothing is drawn through them at rest
    }
    if (done) done();
  };
  if (core::theme::reducedMotion()) {
    fadeTween_.stop();
    applyContentOpacity(to);
    finish();
    return;
  }
  // Applied before the first tween step, or the new file would flash at full opacity.
  if (in && from >= 1) applyContentOpacity(0);
  const double start = in && from >= 1 ? 0.0 : from;
  fadeTween_.start(std::chrono::milliseconds(300),
                   [this, start, to](double t) {
                     // Cubic easing, slow at both ends: t of 0.25 gives 0.0625, 0.5 gives 0.5 and
                     // 0.75 gives 0.9375. The two halves meet at 0.5.
                     const double eased = t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
                     applyContentOpacity(start + (to - start) * eased);
                   },
                   finish);
}

void SingleFileToolPage::applyContentOpacity(double opacity) {
  contentOpacity_ = opacity;
  for (QWidget* w : std::initializer_list<QWidget*>{fileCard_, outputRow_, readyPanel_, optionsHost_, progressBlock_,
                                                    resultCard_, processButton_}) {
    // Setting a null effect makes Qt delete the old one, so the widget paints directly again.
    // Below 1 an existing effect is reused.
    if (opacity >= 1) {
      w->setGraphicsEffect(nullptr);
      continue;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    if (effect == nullptr) {
      effect = new QGraphicsOpacityEffect(w);
      w->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
  }
}

void SingleFileToolPage::pickOutputDir() {
  const auto folder = dialogs()->pickFolder(this, t("document_tools.select_output_dir_dialog", QStringLiteral("选择输出目录")));
  if (folder) {
    outputDir_ = *folder;
    // A failure was about the folder it ran into; it does not stand for the one chosen now.
    if (status_ == ProcessStatus::failed && !isProcessing_) {
      // Only a failure is reset; a completed result stays, as its file still exists where it was
      // written.
      status_ = ProcessStatus::idle;
      statusMessage_.reset();
    }
    scheduleUpdate();
  }
}

QCoro::Task<> SingleFileToolPage::process() {
  if (!selectedFilePath_ || isProcessing_) co_return;
  const auto alive = this->alive();
  // Numbers the run. If run 1 is cancelled the counter becomes 2 and the next run is 3, so a late
  // answer to run 1 no longer matches.
  const std::uint64_t run = ++runGeneration_;
  cancelRequested_ = false;
  isProcessing_ = true;
  progress_ = 0;
  status_ = ProcessStatus::processing;
  scheduleUpdate();
  // Input and folder are copied before any wait, because after a cancel the user can choose others
  // while this coroutine is still suspended.
  const QString input = *selectedFilePath_;
  const QString folder = single_file_tool::outputFolderFor(input, outputDir_);
  const bool withProgress = static_cast<bool>(spec_.onProcessWithProgress);
  // The alive test comes first because the rest reads members of the page.
  const auto current = [this, alive, run] { return alive && runGeneration_ == run && !cancelRequested_; };
  // The result card is where the failure is said: with the next step its cause calls for.
  const auto fail = [this](const QString& reason, core::feedback::LocalNextStep step) {
    status_ = ProcessStatus::failed;
    statusMessage_ = withNextStep(t("document_tools.processing_failed", QStringLiteral("处理失败: {error}"),
                                    {{QStringLiteral("error"), reason.trimmed().isEmpty() ? unknownError() : reason}}),
                                  step);
  };
  try {
    // A few calls to the file system: what would stop the run locally is said before it starts.
    if (auto unreadable = unreadableInput(input)) throw *unreadable;
    const QString proposed = proposedPath();
    // Thrown so that local checks and failures of the operation end in the same catch block.
    if (auto unwritable = unwritableOutput(proposed)) throw *unwritable;
    SingleFileToolResult result;
    if (withProgress) {
      // Progress that arrives after a cancel or from an older run is dropped here.
      auto sink = [this, current](double value) {
        if (!current()) return;
        progress_ = single_file_tool::clampToolProgress(value);
        scheduleUpdate();
      };
      result = co_await spec_.onProcessWithProgress(input, proposed, sink);
    } else if (spec_.onProcess) {
      result = co_await spec_.onProcess(input, proposed);
    } else {
      // A spec with neither callback falls back to video transcoding.
      const auto response = co_await transcodeVideoFile(input, proposed);
      result.success = response.success;
      result.outputPath = response.outputFile;
      // No error: the page's unknown-error text below.
      result.errorMessage = response.errorMessage;
    }
    if (!alive) co_return;
    if (current()) {
      if (result.success) {
        status_ = ProcessStatus::completed;
        // Path, folder and input are stored together, as outputPathOpenable() compares them with
        // each other.
        outputPath_ = result.outputPath;
        runFolder_ = folder;
        runInput_ = input;
        statusMessage_ = t("document_tools.processing_complete", QStringLiteral("处理完成！已保存到 {path}"),
                           {{QStringLiteral("path"), QFileInfo(result.outputPath).fileName()}});
        if (withProgress) progress_ = 1;
      } else {
        // A structured problem wins over the plain message, and fail() replaces a blank reason
        // with the unknown-error text.
        fail(result.problem ? problemText(*result.problem) : result.errorMessage.value_or(QString()),
             result.problem ? localNextStep(*result.problem) : core::feedback::LocalNextStep::retry);
      }
    }
  } catch (...) {
    if (!alive) co_return;
    const auto error = std::current_exception();
    if (current()) {
      fail(failureText(error), failureOrigin(error) == core::feedback::AppFeedbackFailureOrigin::local ? localNextStep(error)
                                                                                                   : core::feedback::LocalNextStep::retry);
    }
  }
  // A cancelled run must not clear the flag: cancelProcessing() already did, and a newer run may
  // have set it again.
  if (current()) {
    isProcessing_ = false;
    scheduleUpdate();
  }
}

// Stops the waiting, not the operation. The next run resets cancelRequested_, so from then on the
// raised run number is what shuts out the old result.
void SingleFileToolPage::cancelProcessing() {
  if (!isProcessing_) return;
  cancelRequested_ = true;
  ++runGeneration_;
  isProcessing_ = false;
  status_ = ProcessStatus::idle;
  scheduleUpdate();
  if (auto* fb = feedback()) {
    fb->warning(t("document_tools.cancel_waiting_notice", QStringLiteral("已取消等待，后台处理可能仍会继续")));
  }
}

void SingleFileToolPage::clearFile() {
  if (isProcessing_ || fadingOut_ || !selectedFilePath_) return;
  fadingOut_ = true;
  // The fade may end after the page is gone, so the callback holds a guarded pointer.
  QPointer<SingleFileToolPage> self(this);
  fadeContent(false, [self] {
    // A file chosen meanwhile (or a run started) keeps the page as it is.
    if (!self || !self->fadingOut_ || self->isProcessing_) return;
    self->fadingOut_ = false;
    self->forgetFile();
  });
}

void SingleFileToolPage::forgetFile() {
  selectedFilePath_.reset();
  selectedFileName_.reset();
  selectedFileSize_.reset();
  outputDir_.reset();
  statusMessage_.reset();
  status_ = ProcessStatus::idle;
  rebuildOptions();
  scheduleUpdate();
  // The fade-out ended at 0; this removes the effects and returns the content to its resting
  // state.
  applyContentOpacity(1);
}

// Checks again at the click, then shows a folder in the file manager and opens a file.
void SingleFileToolPage::openOutputPath() {
  if (!outputPathOpenable()) return;
  if (QFileInfo(*outputPath_).isDir()) {
    (void)core::feedback::revealInFolder(this, *outputPath_);
  } else {
    (void)core::file::FileUtilsService::instance().openFile(*outputPath_);
  }
}

void SingleFileToolPage::revealOutputPath() {
  if (outputPathOpenable()) (void)core::feedback::revealInFolder(this, *outputPath_);
}

void SingleFileToolPage::resizeEvent(QResizeEvent* event) {
  DocumentToolPage::resizeEvent(event);
  fitSidePanel();
  // Rearranging is left to render(), and is asked for only when the new width calls for another
  // layout.
  if (wantedLayout() != layout_) scheduleUpdate();
}

void SingleFileToolPage::render() {
  appBar()->setTitle(spec_.title, t("document_tools.back", QStringLiteral("返回")));
  const QString reselect = t("document_tools.reselect", QStringLiteral("重新选择"));
  reselect_->setText(reselect);
  reselect_->setAccessibleName(reselect);
  reselect_->setVisible(selectedFilePath_.has_value());
  reselect_->setEnabled(!isProcessing_);
  const Layout wanted = wantedLayout();
  // Must precede renderWidgets(), which decides visibility from layout_.
  if (wanted != layout_) arrange(wanted);
  renderWidgets();
}

}  // namespace features::document_tools
