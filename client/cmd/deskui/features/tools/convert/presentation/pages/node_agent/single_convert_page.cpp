/*
 * Runs the life of a one-file conversion page: a file is picked or dropped, sent with a proposed
 * output path, and its result or error shown. The methods change the optional members and call
 * scheduleUpdate(), and render() then derives every widget from those members. Picking and
 * converting are coroutines, so after each wait they check that the page still exists before
 * touching it. A derived page must call setBottom() before the first render(), which uses the
 * widgets without null checks.
 */
#include "features/tools/convert/presentation/pages/node_agent/single_convert_page.h"

#include "core/async/worker.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/reveal_in_folder.h"
#include "core/file/file_utils_service.h"
#include "core/file/local_failure.h"
#include "core/file/picture_data.h"
#include "core/services/node_agent_return.h"
#include "core/widgets/plain_text.h"
#include "features/tools/convert/domain/convert_naming.h"
#include "features/tools/convert/presentation/widgets/convert_controls.h"
#include "features/tools/convert/presentation/widgets/file_drop_zone.h"
#include "features/tools/convert/presentation/widgets/settings_panels.h"

#include <QFileInfo>
#include <QVBoxLayout>

namespace features::convert_tools {

// The prefix is read for the base class before look is moved into look_, since bases are
// initialised ahead of members.
SingleConvertPage::SingleConvertPage(SingleConvertLook look, ConvertServices services, QWidget* parent)
    : ConvertPageFrame(look.prefix, std::move(services), parent), look_(std::move(look)) {}

QString SingleConvertPage::lookText(const KeyedText& text) const { return t(text.key, text.fallback); }

// A folder already set wins, then the input's own folder: /a/clip.mp4 gives /a. With neither, the
// result is an empty string.
QString SingleConvertPage::outputFolder() const {
  return outputDirectory_.value_or(inputPath_ ? QFileInfo(*inputPath_).absolutePath() : QString());
}

QString SingleConvertPage::refusedWithoutError() const { return t("convert_tools.unknown_error", QStringLiteral("未知错误")); }

// Calls the virtual buildPreview() and buildSettingsPane(), which would not reach the derived page
// from this class's constructor. The derived page therefore calls it, and once only, as each call
// builds a full set of widgets.
void SingleConvertPage::setBottom(ConvertActionBottomBar* bar) {
  // The parts are made here, once the page's own members exist.
  auto* main = new QWidget(this);
  auto* column = ctColumn(main, 16);
  offline_ = new ConvertResultCard(main);
  offline_->setObjectName(look_.prefix + QStringLiteral("_offline"));
  column->addWidget(offline_);
  auto* header = toolHeaderCard(main, look_.headerIcon, Tone::primary, &headerTitle_, &headerText_);
  column->addWidget(header);
  dropZone_ = new FileDropZone(look_.prefix + QStringLiteral("_pick_file"),
                               {.acceptedExtensions = look_.acceptedExtensions,
                                .icon = look_.dropIcon,
                                .title = lookText(look_.dropTitle),
                                .subtitle = lookText(look_.dropSubtitle),
                                .onTap = [this] { pickFile(); },
                                .onFileDropped = [this](const QString& path) { (void)chooseFile(path); },
                                .showPreview = look_.showPreview},
                               main);
  dropZone_->setMinimumHeight(look_.dropHeight);
  column->addWidget(dropZone_);
  if (look_.folderInMain && look_.hasOutputFolder) {
    // folderCard_ stays null when either flag is off, which is why render() tests it.
    folderCard_ = new OutputDirectoryCard(look_.prefix + QStringLiteral("_output_dir"), [this] { pickOutputDir(); }, main);
    column->addWidget(folderCard_);
  }
  preview_ = buildPreview();
  if (preview_) column->addWidget(preview_);
  progress_ = new ConvertProgressIndicator(main);
  column->addWidget(progress_);
  failure_ = new ConvertResultCard(main);
  failure_->setObjectName(look_.prefix + QStringLiteral("_error_card"));
  column->addWidget(failure_);
  success_ = new ConvertResultCard(main);
  success_->setObjectName(look_.prefix + QStringLiteral("_result_card"));
  column->addWidget(success_);
  column->addStretch(1);
  auto* split = new ConvertSplitBody(main, buildSettingsPane(), {}, this);
  body()->addWidget(split, 1);
  bottom_ = bar;
  setBottomBar(bar);
  scheduleUpdate();
}

void SingleConvertPage::pickFile() {
  const QStringList picked = dialogs()->openFiles(this, lookText(look_.pickerTitle), look_.acceptedExtensions, false);
  // Dropping the returned task does not cancel it: the coroutine has already started and runs on
  // by itself.
  if (!picked.isEmpty()) (void)chooseFile(picked.first());
}

// The path is taken by value because the coroutine can outlive the caller's string.
QCoro::Task<> SingleConvertPage::chooseFile(QString path) {
  const QFileInfo info(path);
  if (!info.isFile()) co_return;  // a length that cannot be read leaves the page as it is
  const qint64 size = info.size();
  const auto alive = this->alive();
  // Each pick remembers its own number. If file A takes 1 and file B takes 2 while A still waits
  // in prepareFile(), A resumes with 1 against 2 and leaves without changing anything.
  const std::uint64_t pick = ++pick_;
  co_await prepareFile(path);
  // A newer pick, or a clear, overtook this one: its facts belong to another file.
  if (!alive || pick != pick_) co_return;
  inputPath_ = path;
  inputSize_ = size;
  // Only the first pick sets the folder. Later picks keep it, even from elsewhere, until
  // clearFile() resets it or the user chooses another.
  if (!outputDirectory_) outputDirectory_ = info.absolutePath();
  succeeded_ = false;
  errorMessage_.reset();
  outputPath_.reset();
  fileChosen();
  scheduleUpdate();
}

void SingleConvertPage::pickOutputDir() {
  const auto folder = dialogs()->pickFolder(this, t("convert_tools.output_dir", QStringLiteral("选择输出目录")));
  if (folder) {
    outputDirectory_ = *folder;
    scheduleUpdate();
  }
}

void SingleConvertPage::clearFile() {
  // Makes a pick still waiting in prepareFile() give up, so it cannot bring a file back after the
  // clear.
  ++pick_;
  inputPath_.reset();
  inputSize_.reset();
  succeeded_ = false;
  errorMessage_.reset();
  outputPath_.reset();
  outputDirectory_.reset();
  outputSize_.reset();
  scheduleUpdate();
}

// Does nothing without a file or while a run is under way, so at most one run is active. Failures
// before sending return early with converting_ still false; later ones go through the catch block.
QCoro::Task<> SingleConvertPage::startConvert() {
  if (!inputPath_ || converting_) co_return;
  if (!services().channelAvailable()) {
    if (look_.postsFeedback) {
      if (auto* fb = feedback()) fb->warning(lookText(look_.offlineOnStart));
    } else {
      // Pages that post no app feedback show the offline answer in the failure card instead.
      errorMessage_ = lookText(look_.offlineOnStart);
      succeeded_ = false;
      outputPath_.reset();
      scheduleUpdate();
    }
    co_return;
  }
  // Copied because inputPath_ may be changed or cleared while the run waits.
  const QString input = *inputPath_;
  const QString wanted = wantedOutputPath(input);
  // Asked for a free name: an existing file, the input among them, is never the one proposed.
  const QString output = freeNumberedPath(wanted).value_or(wanted);
  // A cause on this machine is named before anything is sent.
  if (const auto problem = core::file::localOutputProblem(output)) {
    succeeded_ = false;
    outputPath_.reset();
    errorMessage_ = failureText(localFailureText(*problem));
    if (look_.postsFeedback) {
      if (auto* fb = feedback()) fb->localError(*errorMessage_);
    }
    scheduleUpdate();
    co_return;
  }
  const auto alive = this->alive();
  converting_ = true;
  succeeded_ = false;
  errorMessage_.reset();
  scheduleUpdate();
  // Kept for this run, since the user may choose another folder while its result is still on show.
  // render() compares the reported path with it.
  runFolder_ = folderOf(wanted);
  // The file may have changed since it was picked, so its size is read again. If it is gone, the
  // earlier size stays.
  if (QFileInfo::exists(input)) inputSize_ = QFileInfo(input).size();
  try {
    // A picture cut short is named here: the node agent would convert what it holds.
    auto cut = co_await core::async::runOnWorker([input] { return core::file::cutPictureFile(input); });
    if (!alive) co_return;
    // Thrown so that a damaged picture takes the same path through the catch block as a failed
    // send.
    if (cut) throw *std::move(cut);
    const RunOutcome outcome = co_await send(input, output);
    if (!alive) co_return;
    if (outcome.success) {
      // The reported path wins. When none comes back, pages that post feedback fall back to the
      // proposed path, while the others keep an empty one.
      const QString written = outcome.outputFile.isEmpty() && look_.postsFeedback ? output : outcome.outputFile;
      const QFileInfo file(written);
      outputPath_ = written;
      // Without a file at that path there is no size to show, and a size left from an earlier run
      // is dropped.
      outputSize_ = !written.isEmpty() && file.isFile() ? std::optional<qint64>(file.size()) : std::nullopt;
      succeeded_ = true;
      if (look_.postsFeedback) {
        if (auto* fb = feedback()) fb->success(successFeedback());
      }
    } else {
      errorMessage_ = outcome.error.value_or(refusedWithoutError());
      if (look_.postsFeedback) {
        // An answer's error is its public text, which names its id and guidance.
        if (auto* fb = feedback()) {
          fb->error(outcome.error ? core::feedback::AppFeedbackMessageForm::explainsItself
                                  : core::feedback::AppFeedbackMessageForm::bare,
                    *errorMessage_);
        }
      }
    }
  } catch (...) {
    const auto error = std::current_exception();
    if (!alive) co_return;
    errorMessage_ = failureText(caughtFailureText(error));
    // startConvert() reads the state afresh, so an offered run does nothing if the file has been
    // cleared by then.
    if (core::services::lostNodeAgent(error)) offerRunAgainWhenBack([this] { (void)startConvert(); });
    if (look_.postsFeedback) {
      // A service's failure reads as its public text, which names its id and guidance.
      if (auto* fb = feedback()) {
        fb->error(failureOrigin(error), *errorMessage_, std::nullopt, std::nullopt,
                  core::feedback::AppFeedbackMessageForm::explainsItself);
      }
    }
  }
  // Reached after success and failure alike. The returns inside the try and catch blocks skip it
  // only when the page is gone.
  converting_ = false;
  scheduleUpdate();
}

void SingleConvertPage::render() {
  setTitle(lookText(look_.title));
  const bool available = services().channelAvailable();
  offline_->setVisible(!available);
  if (!available) offline_->setResult(false, lookText(look_.offlineBanner));
  core::widgets::setPlainText(headerTitle_, lookText(look_.title));
  core::widgets::setPlainText(headerText_, lookText(look_.headerDescription));
  dropZone_->setTexts(lookText(look_.dropTitle), lookText(look_.dropSubtitle));
  // An empty function stands for no clear action when there is no file.
  dropZone_->setFile(inputPath_, inputPath_ ? std::function<void()>([this] { clearFile(); }) : std::function<void()>());
  if (folderCard_) {
    folderCard_->setVisible(inputPath_.has_value());
    folderCard_->setDirectory(outputFolder());
  }
  renderPreview();
  progress_->setVisible(converting_);
  progress_->setProgress(look_.progress, lookText(look_.progressText));
  failure_->setVisible(errorMessage_.has_value());
  if (errorMessage_) failure_->setResult(false, serviceMessage(*errorMessage_));
  success_->setVisible(succeeded_ && outputPath_.has_value());
  if (succeeded_ && outputPath_) {
    // Copied so the handlers keep pointing at the file shown, even after a later run replaces
    // outputPath_.
    const QString path = *outputPath_;
    std::function<void()> open, reveal;
    // Only a file where this page asked for it: the node agent names the path.
    if (isInsideFolder(path, runFolder_) || (inputPath_ && isInsideFolder(path, folderOf(*inputPath_)))) {
      open = [path] { (void)core::file::FileUtilsService::instance().openFile(path); };
      reveal = [this, path] { (void)core::feedback::revealInFolder(this, path); };
    }
    success_->setResult(true, successText(), inputSize_, outputSize_, open, reveal);
  }
  renderSettings();
  // The start handler is given under the same two conditions that startConvert() checks: a file is
  // set and no run is active.
  bottom_->setState(inputPath_.has_value(), converting_, inputPath_ ? std::function<void()>([this] { clearFile(); }) : std::function<void()>(),
                    inputPath_ && !converting_ ? std::function<void()>([this] { (void)startConvert(); }) : std::function<void()>());
}

}  // namespace features::convert_tools
