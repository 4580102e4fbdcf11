/*
 * Drives a page that converts one image at a time. The handlers write the page's fields and call
 * scheduleUpdate(), and render() copies those fields into the widgets. Choosing an input sets the
 * suggested output name and, if none is set, the folder; startConvert() joins the two into one
 * path, waits for the coordinator and stores the outcome that the result card shows. converting_
 * stops a second run and disables the folder, name and start controls. The output name is the
 * exception to this flow: its text lives in the name field and is read back when it is needed.
 */
#include "features/tools/convert/presentation/pages/local/image_convert_page.h"

#include "core/feedback/app_feedback.h"
#include "core/feedback/reveal_in_folder.h"
#include "core/file/file_utils_service.h"
#include "core/file/local_failure.h"
#include "core/file/safe_output_file.h"
#include "core/widgets/app_snack_bar_host.h"
#include "core/widgets/keep_place.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "features/tools/convert/domain/convert_naming.h"
#include "features/tools/convert/presentation/widgets/convert_controls.h"
#include "features/tools/convert/presentation/widgets/file_drop_zone.h"
#include "features/tools/convert/presentation/widgets/settings_panels.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QVBoxLayout>

namespace features::convert_tools {

// policy_ is built before coordinator_, which takes it as an argument. The executor asks
// this->services() because the parameter of the same name hides the accessor and has already been
// moved into the base.
ImageConvertPage::ImageConvertPage(ConvertServices services, QWidget* parent)
    : ConvertPageFrame(QStringLiteral("convert_lite_image"), std::move(services), parent),
      policy_(ConvertCapabilityPolicy::forFlavor()),
      coordinator_(std::make_unique<ImageConvertCoordinator>(policy_, GrpcAdvancedImageConvertExecutor(this->services()))) {
  auto* main = new QWidget(this);
  auto* column = ctColumn(main, 16);
  auto* header = toolHeaderCard(main, QStringLiteral("image"), Tone::tertiary, &headerTitle_, &headerText_);
  column->addWidget(header);
  // A click goes through the file picker, which is given the same extensions; a drop goes through
  // dropFile(), which checks the extension itself before the path is taken.
  dropZone_ = new FileDropZone(QStringLiteral("convert_lite_pick_image"),
                               {.acceptedExtensions = policy_.imageInputExtensions(),
                                .icon = QStringLiteral("image"),
                                .onTap = [this] { pickFile(); },
                                .onFileDropped = [this](const QString& path) { dropFile(path); },
                                .showPreview = true},
                               main);
  dropZone_->setMinimumHeight(280);
  column->addWidget(dropZone_);
  preview_ = new ImageConvertFilePreview(main);
  // Named when it is added, as the other tools do; once a run started, its result names it.
  preview_->setOnProblem([this](const QString& path, const std::exception_ptr& problem) {
    // A report can arrive after the user has moved on. The path test drops it when another picture
    // was chosen, and also after clearFile(), since an empty inputPath_ is unequal to every path.
    if (inputPath_ != path || converting_ || result_) return;
    if (auto* fb = feedback()) fb->warning(caughtFailureText(problem));
  });
  column->addWidget(preview_);
  folder_ = new OutputDirectoryCard(QStringLiteral("convert_lite_pick_image_output_dir"), [this] { pickOutputDir(); }, main);
  column->addWidget(folder_);
  // The new text is not stored in a page field; normalizedOutputFileName() reads it from the
  // widget when the path is built.
  name_ = new OutputFileNameCard(QStringLiteral("convert_lite_image_output_file_name"), [this](const QString&) { scheduleUpdate(); }, main);
  column->addWidget(name_);
  start_ = ctButton(main, QStringLiteral("convert_lite_start_image_convert"), "filled", QStringLiteral("play_arrow"), Tone::onPrimary);
  start_->setMinimumHeight(44);
  // The main button stands in the column: a snack bar that reports the run keeps clear of it.
  core::widgets::keepSnackBarsClearOf(start_);
  // The task is dropped, so nobody waits for it: the coroutine runs on by itself, and must check
  // after its wait that the page still exists.
  connect(start_, &QPushButton::clicked, this, [this] { (void)startConvert(); });
  // A child of the button but in no layout, so render() has to place it by hand.
  ring_ = new core::widgets::ProgressRing(18, true, start_);
  ring_->hide();
  column->addWidget(start_);
  progress_ = new ConvertProgressIndicator(main);
  column->addWidget(progress_);
  resultCard_ = new ConvertResultCard(main);
  resultCard_->setObjectName(QStringLiteral("convert_lite_image_result_card"));
  column->addWidget(resultCard_);
  // Brought into view with the result: the bar that reports the run stands in it, not over the
  // fields above the button.
  snackRoom_ = new QWidget(main);
  snackRoom_->setObjectName(QStringLiteral("convert_lite_image_snack_room"));
  snackRoom_->setFixedHeight(core::widgets::kSnackBarRoom);
  column->addWidget(snackRoom_);
  column->addStretch(1);
  panel_ = new ImageConvertSettingsPanel(false,
                                         {.onFormatChanged = [this](const QString& f) { updateTargetFormat(f); },
                                          .onQualityChanged = [this](int q) { setQuality(q); },
                                          .onLosslessChanged = [this](bool on) { setLossless(on); }},
                                         this);
  body()->addWidget(new ConvertSplitBody(main, panel_, {}, this), 1);
  // Several widgets above were created without texts and with their default visibility; the update
  // fills them in and hides what needs a chosen file.
  scheduleUpdate();
}

QString ImageConvertPage::outputFileNameText() const { return name_->field()->text(); }
void ImageConvertPage::setOutputFileNameText(const QString& text) { name_->field()->setText(text); }

// Uses format_ as it is at the call, so a name made earlier keeps the old extension until
// updateTargetFormat() rewrites the field.
QString ImageConvertPage::defaultOutputFileName(const QString& input) const {
  return core::file::LiteOutputFileTarget::fileNameFromInput(input, QStringLiteral("_converted"),
                                                             policy_.outputExtension(format_));
}

// The typed text is not used raw: it passes through normalizeFileName() with the current extension
// and the suggested name. Without an input there is nothing to derive a name from, so a PNG
// target, for instance, gets "converted." plus the policy's extension for PNG.
QString ImageConvertPage::normalizedOutputFileName() const {
  const QString extension = policy_.outputExtension(format_);
  if (!inputPath_) return QStringLiteral("converted.") + extension;
  return core::file::LiteOutputFileTarget::normalizeFileName(extension, defaultOutputFileName(*inputPath_), name_->field()->text());
}

void ImageConvertPage::pickFile() {
  const QStringList picked = dialogs()->openFiles(this, t("convert_tools.image.select", QStringLiteral("选择要转换的图片")),
                                                  policy_.imageInputExtensions(), false);
  // An empty list means that nothing was picked; the earlier input and its result then stay as
  // they are.
  if (!picked.isEmpty()) selectInput(picked.first());
}

void ImageConvertPage::dropFile(const QString& path) {
  // selectInput() takes any path, so the check has to stand here. A refused drop leaves the
  // current input, name and result untouched.
  if (!policy_.isInputAllowed(path)) {
    if (auto* fb = feedback()) fb->warning(t("convert_tools.feedback.image_format_unsupported", QStringLiteral("当前版本不支持该图片格式")));
    return;
  }
  selectInput(path);
}

void ImageConvertPage::selectInput(const QString& path) {
  inputPath_ = path;
  // Filled only while unset, so a folder picked by hand survives a change of picture. The same
  // holds for a folder taken from an input: with /a/1.png chosen first and /b/2.png after it, the
  // output still goes to /a until clearFile() forgets it.
  if (!outputDirectory_) outputDirectory_ = QFileInfo(path).absolutePath();
  name_->field()->setText(defaultOutputFileName(path));
  // The result belongs to the earlier picture; while it is set, its card stays visible and a
  // preview problem of the new picture would not be reported.
  result_.reset();
  scheduleUpdate();
}

void ImageConvertPage::clearFile() {
  inputPath_.reset();
  // render() sets the preview's path only while a file is chosen, so the old picture has to be
  // dropped here.
  preview_->clear();
  result_.reset();
  // Forgotten as well, so that the next picture's own folder becomes the output folder.
  outputDirectory_.reset();
  name_->field()->clear();
  scheduleUpdate();
}

void ImageConvertPage::pickOutputDir() {
  const auto folder = dialogs()->pickFolder(this, t("convert_tools.output_dir", QStringLiteral("选择输出目录")));
  if (folder) {
    outputDirectory_ = *folder;
    scheduleUpdate();
  }
}

void ImageConvertPage::updateTargetFormat(const QString& format) {
  format_ = format;
  // Goes through the normalised name and not the suggested one, so the text the user typed is
  // taken into account when the extension changes.
  if (inputPath_) name_->field()->setText(normalizedOutputFileName());
  scheduleUpdate();
}

void ImageConvertPage::setQuality(int quality) {
  quality_ = quality;
  scheduleUpdate();
}

void ImageConvertPage::setLossless(bool lossless) {
  lossless_ = lossless;
  scheduleUpdate();
}

QCoro::Task<> ImageConvertPage::startConvert() {
  if (!inputPath_ || converting_) co_return;
  // Taken before the wait, because the page may be deleted while the conversion runs.
  const auto alive = this->alive();
  const QString folder = outputDirectory_.value_or(QFileInfo(*inputPath_).absolutePath());
  const QString output = joinFolder(folder, normalizedOutputFileName());
  // A cause on this machine is named before anything is read or sent.
  if (const auto problem = core::file::localOutputProblem(output)) {
    // Stored like the outcome of a run, so render() shows it in the same card. converting_ has not
    // been set yet, so leaving here needs no reset.
    result_ = ImageConvertResult::failure(localFailureText(*problem));
    if (auto* fb = feedback()) fb->localError(*result_->errorMessage);
    scheduleUpdate();
    // Same order as at the end of a run: the card is asked for last, so it wins if the room below
    // does not fit too.
    core::widgets::bringIntoView(snackRoom_);
    core::widgets::bringIntoView(resultCard_);
    co_return;
  }
  // Set before the wait, so that a second click during the run ends at the guard on top.
  converting_ = true;
  result_.reset();
  scheduleUpdate();
  // Kept apart from the folder and name fields, which the user can change again while the card of
  // this run is still shown.
  runOutput_ = output;
  // The decode and encode run on a worker; the page stays responsive with a large photo.
  const auto result = co_await coordinator_->convert(*inputPath_, lossless_, output, quality_, format_);
  // No member may be touched after this point if the page is gone, not even to clear converting_.
  if (!alive) co_return;
  result_ = result;
  if (auto* fb = feedback()) {
    if (result.success) {
      fb->success(t("convert_tools.feedback.image_convert_complete", QStringLiteral("图片转换完成")));
    } else {
      fb->error(failureOrigin(result.cause), resultFailureText(result.errorMessage, result.cause,
                                  t("convert_tools.feedback.image_convert_failed", QStringLiteral("图片转换失败"))),
                std::nullopt, std::nullopt,
                result.publicText ? core::feedback::AppFeedbackMessageForm::explainsItself
                                  : core::feedback::AppFeedbackMessageForm::bare);
    }
  }
  converting_ = false;
  scheduleUpdate();
  // The card under the button is where the run ends: in view with the room under it, also on a
  // short window (the card first, if both do not fit).
  core::widgets::bringIntoView(snackRoom_);
  core::widgets::bringIntoView(resultCard_);
}

void ImageConvertPage::render() {
  setTitle(t("convert_tools.image.title", QStringLiteral("图片转换")));
  headerTitle_->setText(t("convert_tools.image.header_title", QStringLiteral("图片格式转换")));
  core::widgets::setPlainText(headerText_, t("convert_tools.image.subtitle", ConvertCapabilityPolicy::imageConvertSubtitle()));
  dropZone_->setTexts(t("convert_tools.image.select", QStringLiteral("选择要转换的图片")),
                      t("convert_tools.drop_or_click", QStringLiteral("支持拖放或点击选择")));
  // Without an input the drop zone gets an empty function, so there is no clear action to call.
  dropZone_->setFile(inputPath_, inputPath_ ? std::function<void()>([this] { clearFile(); }) : std::function<void()>());
  const bool chosen = inputPath_.has_value();
  preview_->setVisible(chosen);
  if (chosen) preview_->setPath(*inputPath_);
  folder_->setVisible(chosen);
  folder_->setDirectory(outputDirectory_.value_or(QString()), t("convert_tools.image.choose", QStringLiteral("选择")));
  folder_->setChangeEnabled(!converting_);
  name_->setVisible(chosen);
  name_->setFieldEnabled(!converting_);
  name_->retranslate();
  start_->setVisible(chosen);
  start_->setText(converting_ ? t("convert_tools.converting", QStringLiteral("转换中..."))
                              : t("convert_tools.start_convert", QStringLiteral("开始转换")));
  setButtonIcon(start_, converting_ ? QString() : QStringLiteral("play_arrow"), Tone::onPrimary);
  ring_->setVisible(converting_);
  // Centres the 18 px ring by height, 16 px from the left edge: in a button 44 px high, y is (44 -
  // 18) / 2 = 13.
  ring_->move(16, (start_->height() - 18) / 2);
  start_->setEnabled(chosen && !converting_);
  progress_->setVisible(converting_);
  // The run reports no intermediate steps to this page, so the value stays -1 throughout.
  progress_->setProgress(-1, t("convert_tools.image.converting", QStringLiteral("正在转换图片，请稍候...")));
  resultCard_->setVisible(result_.has_value());
  if (result_) {
    // Both stay empty unless the path test below passes; the card then gets no action for the
    // file.
    std::function<void()> open, reveal;
    // Only where this page asked for the file: on the WebP route the node agent names the path.
    if (result_->outputPath && isInsideFolder(*result_->outputPath, folderOf(runOutput_))) {
      // Copied, because the handlers may be called after result_ has been reset by a new input.
      const QString path = *result_->outputPath;
      open = [path] { (void)core::file::FileUtilsService::instance().openFile(path); };
      reveal = [this, path] { (void)core::feedback::revealInFolder(this, path); };
    }
    const QString message = result_->success
                                ? t("convert_tools.image.success", QStringLiteral("转换成功"))
                                : resultFailureText(result_->errorMessage, result_->cause,
                                                    t("convert_tools.feedback.image_convert_failed", QStringLiteral("图片转换失败")));
    // The written path is added on a second line for a success; a failure shows its message alone.
    resultCard_->setResult(result_->success, result_->success && result_->outputPath ? message + QStringLiteral("\n") + *result_->outputPath : message,
                           result_->inputSize, result_->outputSize, open, reveal);
  }
  // The panel is given the whole state on each render and reports changes through its callbacks,
  // so the page's fields stay the source of truth.
  panel_->setState({.format = format_, .quality = quality_, .lossless = lossless_, .formats = policy_.imageOutputFormats(),
                    .hint = t("convert_tools.image.single_hint", ConvertCapabilityPolicy::singleImageHint())});
}

}  // namespace features::convert_tools
