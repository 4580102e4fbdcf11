/*
 * Runs one file conversion at a time: a pick fills the input, the folder and a proposed name,
 * process() settles a free output path and checks the input, and convertFile() sends the request
 * that fits the extension. The answer comes back as a Result, which showConversionResult() or
 * showConversionFailure() turns into the status fields. Widgets are built once in the constructor
 * and get their texts and visibility from render(), so code that changes a field follows it with
 * scheduleUpdate(). Since process() is a coroutine, the page may be destroyed while it waits, and
 * it checks its alive token after each wait before touching a member.
 */
#include "features/tools/convert/presentation/pages/node_agent/convert_tool_page.h"

#include "core/async/worker.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/reveal_in_folder.h"
#include "core/file/local_failure.h"
#include "core/file/picture_data.h"
#include "core/services/node_agent_return.h"
#include "core/services/public_failure.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "features/tools/convert/data/services/convert_calls.h"
#include "features/tools/convert/domain/convert_naming.h"
#include "features/tools/convert/presentation/widgets/convert_controls.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace features::convert_tools {


// Built on the first call and shared afterwards, so the reference stays valid for callers to keep.
// Entries must be lower case without a dot, because convertFile() compares them with a lowered
// suffix: "Report.DOCX" is looked up as "docx".
const QStringList& documentInputExtensions() {
  static const QStringList extensions{"pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx",
                                      "odt", "ods", "odp", "rtf", "txt", "html", "md"};
  return extensions;
}

// Builds the widget tree without its texts. The config parameter has been moved from by the time
// the body runs, so the body reads config_ instead.
ConvertToolPage::ConvertToolPage(ConvertToolConfig config, ConvertServices services, QWidget* parent)
    : ConvertPageFrame(QStringLiteral("convert_tool"), std::move(services), parent), config_(std::move(config)) {
  // With no target formats selectedFormat_ stays empty, and process() then asks for "mp4".
  if (!config_.targetFormats.isEmpty()) {
    selectedFormat_ = config_.defaultFormat.isEmpty() ? config_.targetFormats.first() : config_.defaultFormat;
  }
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("convert_tool_scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* outer = new QWidget(scroll);
  auto* outerRow = ctRow(outer, 0);
  auto* content = new QWidget(outer);
  content->setMaximumWidth(1040);
  outerRow->addWidget(content, 1);
  auto* column = ctColumn(content, 16, {24, 20, 24, 24});

  auto* header = new QWidget(content);
  auto* headerRow = ctRow(header, 14);
  headerIcon_ = ctIcon(header, config_.icon, 48, Tone::primary);
  headerText_ = ctLabel(header, core::theme::TextRole::bodyLarge, Tone::onSurface);
  headerRow->addWidget(headerIcon_);
  headerRow->addWidget(headerText_, 1);
  column->addWidget(header);

  pickArea_ = new ClickableBox(content, Tone::surfaceHigh, Tone::divider, 16);
  // pickArea_ is declared as a CtBox, which is all the rest of the page needs, so the tap handler
  // has to be set through the type created just above.
  static_cast<ClickableBox*>(pickArea_)->setOnTap([this] { pickFile(); });
  pickArea_->setObjectName(QStringLiteral("convert_full_pick_file"));
  pickArea_->setMinimumHeight(180);
  auto* pickColumn = ctColumn(pickArea_, 10, {20, 20, 20, 20});
  pickColumn->addStretch(1);
  pickIcon_ = ctIcon(pickArea_, QStringLiteral("add_photo_alternate"), 40, Tone::neutral);
  pickColumn->addWidget(pickIcon_, 0, Qt::AlignHCenter);
  pickTitle_ = ctLabel(pickArea_, core::theme::TextRole::titleMedium, Tone::onSurface);
  pickTitle_->setAlignment(Qt::AlignCenter);
  // Caps a long file name at two text lines plus 6 pixels of slack: a line spacing of 20 gives a
  // maximum height of 46.
  pickTitle_->setMaximumHeight(pickTitle_->fontMetrics().lineSpacing() * 2 + 6);
  pickColumn->addWidget(pickTitle_);
  pickHint_ = ctLabel(pickArea_, core::theme::TextRole::bodySmall, Tone::muted);
  pickHint_->setAlignment(Qt::AlignCenter);
  pickColumn->addWidget(pickHint_);
  changeFile_ = ctButton(pickArea_, QStringLiteral("convert_full_change_file"), "text", QStringLiteral("swap_horiz"));
  connect(changeFile_, &QPushButton::clicked, this, [this] { pickFile(); });
  pickColumn->addWidget(changeFile_, 0, Qt::AlignHCenter);
  pickColumn->addStretch(1);
  column->addWidget(pickArea_);

  folderCard_ = new OutputDirectoryCard(QStringLiteral("convert_full_output_dir"), [this] { pickOutputDirectory(); }, content);
  column->addWidget(folderCard_);
  nameCard_ = new OutputFileNameCard(QStringLiteral("convert_full_output_file_name"), [this](const QString&) { scheduleUpdate(); }, content);
  column->addWidget(nameCard_);
  note_ = ctLabel(content, core::theme::TextRole::bodySmall, Tone::muted);
  column->addWidget(note_);
  formatLabel_ = ctLabel(content, core::theme::TextRole::titleSmall, Tone::onSurface, false);
  column->addWidget(formatLabel_);
  formats_ = new QComboBox(content);
  formats_->setObjectName(QStringLiteral("convert_full_target_format"));
  formats_->addItems(config_.targetFormats);
  // activated fires for a user's choice only, not for the setCurrentText() call in render(), so
  // rendering can't start another format change.
  connect(formats_, &QComboBox::activated, this, [this](int index) { updateOutputFormat(formats_->itemText(index)); });
  column->addWidget(formats_);
  start_ = ctButton(content, QStringLiteral("convert_full_start_convert"), "filled", QStringLiteral("transform"), Tone::onPrimary);
  start_->setMinimumHeight(44);
  connect(start_, &QPushButton::clicked, this, [this] { (void)process(); });
  // The ring is a child of the button but in no layout, so render() has to place it by hand.
  ring_ = new core::widgets::ProgressRing(18, true, start_);
  ring_->hide();
  column->addWidget(start_);
  resultBox_ = new CtBox(content, Tone::success, Tone::success, 12);
  resultBox_->setObjectName(QStringLiteral("convert_full_result_box"));
  auto* resultRow = ctRow(resultBox_, 10, {14, 12, 14, 12});
  resultIcon_ = ctIcon(resultBox_, QStringLiteral("check_circle"), 22, Tone::success);
  resultText_ = ctLabel(resultBox_, core::theme::TextRole::bodyMedium, Tone::onSurface);
  resultText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  view_ = ctButton(resultBox_, QStringLiteral("convert_full_view_result"), "text", QStringLiteral("folder_open"));
  // The path is looked up at click time, so the button opens the latest result and not one
  // captured when the page was built.
  connect(view_, &QPushButton::clicked, this, [this] {
    if (resultPath_) (void)core::feedback::revealInFolder(this, *resultPath_);
  });
  resultRow->addWidget(resultIcon_, 0, Qt::AlignTop);
  resultRow->addWidget(resultText_, 1);
  resultRow->addWidget(view_, 0, Qt::AlignTop);
  column->addWidget(resultBox_);
  column->addStretch(1);
  // The scroll area takes ownership of the content here; Qt wants the widget's layout in place
  // before this call.
  scroll->setWidget(outer);
  body()->addWidget(scroll, 1);
  scheduleUpdate();
}

QString ConvertToolPage::outputFileNameText() const { return nameCard_->field()->text(); }

// Writes to the same field the user edits, which is the only place the output name is kept; the
// next process() reads it from there.
void ConvertToolPage::setOutputFileNameText(const QString& text) {
  nameCard_->field()->setText(text);
  scheduleUpdate();
}

// An empty answer leaves the present file and its outcome as they were. Only the first path is
// used, as the page holds a single input.
void ConvertToolPage::pickFile() {
  const QStringList picked = dialogs()->openFiles(this, t("convert_tools.select_file_dialog", QStringLiteral("选择文件")),
                                                  config_.acceptedExtensions, false);
  if (!picked.isEmpty()) selectFile(picked.first());
}

// Starts afresh for the new file: the name field gets the default name, so a name typed for the
// previous file is lost, while the chosen format stays.
void ConvertToolPage::selectFile(const QString& path) {
  inputPath_ = path;
  inputName_ = lastSegment(path);
  // A later pick from another folder keeps the first folder.
  if (!outputDirectory_) outputDirectory_ = QFileInfo(path).absolutePath();
  nameCard_->field()->setText(defaultOutputFileName(path));
  // Without a status message render() hides the result box, so the outcome of the previous file
  // can't be read as belonging to this one.
  statusMessage_.reset();
  success_.reset();
  resultPath_.reset();
  scheduleUpdate();
}

void ConvertToolPage::pickOutputDirectory() {
  const auto folder = dialogs()->pickFolder(this, t("convert_tools.output_dir", QStringLiteral("选择输出目录")));
  // Both no answer and an empty path keep the folder chosen before.
  if (folder && !folder->isEmpty()) {
    outputDirectory_ = *folder;
    scheduleUpdate();
  }
}

QString ConvertToolPage::defaultOutputFileName(const QString& inputPath) const {
  return convertedFileName(inputPath, selectedFormat_);
}

// Works from the field's current text rather than from the default name, so what the user typed
// takes part in the result. It dereferences nothing itself; the optional input and format are
// handed on as they are.
QString ConvertToolPage::normalizedOutputFileName() const {
  return normalizedConvertFileName(inputPath_, selectedFormat_, nameCard_->field()->text());
}

// The format must be stored first, because normalizedOutputFileName() reads selectedFormat_; the
// other order would rebuild the name for the old format. With no file chosen there is no name to
// adapt.
void ConvertToolPage::updateOutputFormat(const QString& format) {
  selectedFormat_ = format;
  if (inputPath_) nameCard_->field()->setText(normalizedOutputFileName());
  scheduleUpdate();
}

// Button clicks discard the returned task, so failures of the request are caught inside and shown
// on the page. A call without an input or during a run returns at once; processing_ is set before
// the first wait, which leaves no gap for a second run to slip in.
QCoro::Task<> ConvertToolPage::process() {
  if (!inputPath_ || processing_) co_return;
  // selectFile() has set a folder by the time there is an input, taken from the first file picked
  // unless the user chose another.
  const QString folder = outputDirectory_.value_or(QFileInfo(*inputPath_).absolutePath());
  // The combo box holds upper-case names and the request takes lower case: "MKV" is sent as "mkv".
  const QString target = selectedFormat_ ? selectedFormat_->toLower() : QStringLiteral("mp4");
  // The node agent is asked for a free name: an existing file (the input among them) is never the target.
  const QString wanted = joinFolder(folder, normalizedOutputFileName());
  // If no free path comes back, the wanted one is used, and the check below still looks at it.
  const QString outputPath = freeNumberedPath(wanted).value_or(wanted);
  // A cause on this machine (the folder, the disk, a name too long) is named before anything is sent.
  if (const auto problem = core::file::localOutputProblem(outputPath)) {
    // Returns before processing_ is raised, so there is no running state to undo on this path.
    success_.reset();
    showConversionFailure(localFailureText(*problem), core::feedback::AppFeedbackFailureOrigin::local);
    scheduleUpdate();
    co_return;
  }
  // Taken before the first wait. After a wait the page may be gone, and reading any member then
  // would touch freed memory.
  const auto alive = this->alive();
  processing_ = true;
  statusMessage_.reset();
  success_.reset();
  scheduleUpdate();
  // Kept for the whole run because the user can pick another folder meanwhile;
  // showConversionResult() has to compare the written path with the folder this run asked for.
  runFolder_ = folder;
  // Only the part after the last dot counts: "clip.old.GIF" gives "gif", and a name without a dot
  // gives an empty string, which takes the video route.
  const QString extension = QFileInfo(*inputPath_).suffix().toLower();
  try {
    // A picture cut short is named here: the node agent would convert what it holds.
    const QString input = *inputPath_;
    // The lambda holds its own copy of the path, so the worker thread never reads the page's
    // members.
    auto cut = co_await core::async::runOnWorker([input] { return core::file::cutPictureFile(input); });
    if (!alive) co_return;
    // Thrown rather than shown here, so that a damaged picture goes through the same handler as a
    // failed request and processing_ is lowered in one place.
    if (cut) throw *std::move(cut);
    const auto result = co_await convertFile(extension, outputPath, target);
    if (!alive) co_return;
    showConversionResult(result);
  } catch (...) {
    // The handler can also be entered after a wait that outlived the page, so the token is checked
    // here again before anything is shown.
    const auto error = std::current_exception();
    if (!alive) co_return;
    // A service's failure reads as its public text, which names its id and guidance.
    showConversionFailure(caughtFailureText(error), failureOrigin(error), core::feedback::AppFeedbackMessageForm::explainsItself);
    // The repeat runs process() from its start, so it uses the file, folder, name and format that
    // are set at that moment and looks for a free name again.
    if (core::services::lostNodeAgent(error)) offerRunAgainWhenBack([this] { (void)process(); });
  }
  // Reached after success and failure alike. The early returns above skip it only when there is no
  // page left to update.
  processing_ = false;
  scheduleUpdate();
}

// The parameters are taken by value because the coroutine frame must own them across the wait. An
// unreachable service is answered as a Result, while exceptions from the calls pass through to
// process().
QCoro::Task<ConvertToolPage::Result> ConvertToolPage::convertFile(QString extension, QString outputPath, QString target) {
  using core::feedback::AppFeedbackFailureOrigin;
  using core::feedback::AppFeedbackMessageForm;
  // The input and the fallback text are copied up front and captured by value, so nothing after a
  // wait below reads the page, which may be gone by then.
  const QString input = *inputPath_;
  const QString unknown = t("convert_tools.unknown_error", QStringLiteral("未知错误"));
  // Success is tested first, then an error text, which keeps the default origin and form of
  // Result. A failure without a text gets the generic wording, marked bare because that wording
  // carries no guidance.
  const auto read = [unknown](const ConvertAnswer& answer) {
    if (answer.success) return Result{std::nullopt, answer.outputFile};
    if (answer.error) return Result{answer.error, std::nullopt};
    return Result{unknown, std::nullopt, AppFeedbackFailureOrigin::service, AppFeedbackMessageForm::bare};
  };
  // Nothing was asked of the node agent: the page's own refusal, no service failure.
  const auto offline = [](QString refusal) { return Result{std::move(refusal), std::nullopt, AppFeedbackFailureOrigin::local}; };
  // Compares with the lowered suffix from process(). Each route tests the channel just before its
  // own request, so that the refusal can name the kind of conversion that is not available.
  if (extension == QLatin1String("gif")) {
    if (!services().channelAvailable()) {
      co_return offline(t("convert_tools.generic.gif_offline", QStringLiteral("node_agent 未连接：GIF 转视频需要视频转换服务在线。")));
    }
    co_return read(co_await gifToVideoFile(services().mediaGateway(), input, outputPath, target));
  }
  if (documentInputExtensions().contains(extension)) {
    if (!services().channelAvailable()) {
      co_return offline(t("convert_tools.generic.document_offline", QStringLiteral("node_agent 未连接：文档转换需要高级转换服务在线。")));
    }
    co_return read(co_await convertDocumentFile(services().advancedGateway(), input, outputPath, target));
  }
  if (!services().channelAvailable()) {
    co_return offline(t("convert_tools.generic.video_offline", QStringLiteral("node_agent 未连接：视频转换需要视频转换服务在线。")));
  }
  // The remaining route takes every other extension, the empty one included. Only the paths and
  // the format are set here; the other request fields keep their defaults.
  co_return read(co_await convertVideoFile(services().mediaGateway(),
      {.inputPath = input, .outputPath = outputPath, .targetFormat = target}));
}

// The output file decides: a result without one is shown as a failure, with the generic text if no
// error came along.
void ConvertToolPage::showConversionResult(const Result& result) {
  if (!result.outputFile) {
    if (result.error) {
      showConversionFailure(*result.error, result.origin, result.form);
    } else {
      showConversionFailure(t("convert_tools.generic.convert_fail_generic", QStringLiteral("转换失败")), result.origin);
    }
    return;
  }
  // Offered for showing only where this page asked for it: the node agent names the path.
  if (isInsideFolder(*result.outputFile, runFolder_) || (inputPath_ && isInsideFolder(*result.outputFile, folderOf(*inputPath_)))) {
    resultPath_ = *result.outputFile;
  } else {
    // The conversion still counts as a success; only the button that opens the folder stays
    // hidden.
    resultPath_.reset();
  }
  // The name comes from the answer and not from the name field, since the file may have been
  // written under a numbered name.
  statusMessage_ = t("convert_tools.generic.convert_success_saved_as", QStringLiteral("转换成功！已保存为 {filename}"),
                     {{QStringLiteral("filename"), lastSegment(*result.outputFile)}});
  success_ = true;
  if (auto* fb = feedback()) fb->success(t("convert_tools.feedback.convert_complete", QStringLiteral("转换完成")));
}

// Stores the message for the result box and reports the same text as feedback, so both always read
// alike. Origin and form affect only the feedback, which is left out when no feedback object is
// there.
void ConvertToolPage::showConversionFailure(const QString& message, core::feedback::AppFeedbackFailureOrigin origin,
                                            core::feedback::AppFeedbackMessageForm form) {
  statusMessage_ = t("convert_tools.generic.convert_failed_msg", QStringLiteral("转换失败: {error}"), {{QStringLiteral("error"), message}});
  success_ = false;
  if (auto* fb = feedback()) fb->error(origin, *statusMessage_, std::nullopt, std::nullopt, form);
}

// Derives the whole view from the fields and changes none of them, so it can run any number of
// times, also after a language change.
void ConvertToolPage::render() {
  setTitle(t(config_.titleKey.toUtf8().constData(), config_.title));
  core::widgets::setPlainText(headerText_, t(config_.descriptionKey.toUtf8().constData(), config_.description));
  const bool chosen = inputPath_.has_value();
  setIconOf(pickIcon_, chosen ? QStringLiteral("check_circle") : QStringLiteral("add_photo_alternate"), 40,
            chosen ? Tone::success : Tone::neutral);
  // inputName_ is set together with inputPath_ in selectFile(), so it needs no check of its own.
  if (chosen) {
    core::widgets::setPlainText(pickTitle_, *inputName_);
  } else {
    pickTitle_->setText(t("convert_tools.select_file", QStringLiteral("点击选择文件")));
  }
  // The tappable box has no text itself, so assistive tools get the title as its name; this has to
  // follow the title's update above.
  pickArea_->setAccessibleName(pickTitle_->text());
  pickHint_->setVisible(!chosen && !config_.acceptedExtensions.isEmpty());
  const QString joined = config_.acceptedExtensions.join(QStringLiteral(", "));
  core::widgets::setPlainText(pickHint_, t("convert_tools.supported_formats", QStringLiteral("支持: {formats}"),
                                           {{QStringLiteral("formats"), joined}}));
  changeFile_->setVisible(chosen);
  changeFile_->setText(t("convert_tools.change_file", QStringLiteral("更换文件")));
  folderCard_->setDirectory(outputDirectory_.value_or(t("convert_tools.default_output_dir", QStringLiteral("默认保存到源文件所在目录"))));
  nameCard_->setVisible(chosen);
  nameCard_->setFieldEnabled(!processing_);
  nameCard_->retranslate();
  note_->setText(t("convert_tools.generic.no_overwrite_note", QStringLiteral("如果输出文件已存在，将自动生成新文件名，不会覆盖原文件。")));
  const bool hasFormats = !config_.targetFormats.isEmpty();
  formatLabel_->setVisible(hasFormats);
  formats_->setVisible(hasFormats);
  formatLabel_->setText(t("convert_tools.target_format", QStringLiteral("目标格式")));
  core::widgets::setComboBoxTitle(formats_, formatLabel_->text());
  // Brings the box in line with a format set through updateOutputFormat() by other code; a text
  // that is not in the list leaves the selection alone.
  if (selectedFormat_) formats_->setCurrentText(*selectedFormat_);
  start_->setText(processing_ ? t("convert_tools.converting", QStringLiteral("转换中..."))
                              : t("convert_tools.start_convert", QStringLiteral("开始转换")));
  // The icon is removed during a run to make room for the ring, which sits at the left edge of the
  // button.
  setButtonIcon(start_, processing_ ? QString() : QStringLiteral("transform"), Tone::onPrimary);
  ring_->setVisible(processing_);
  // Centres the 18 pixel ring vertically: a button 44 high puts it at 13. The height is read on
  // each render because the layout may have changed it.
  ring_->move(16, (start_->height() - 18) / 2);
  start_->setEnabled(chosen && !processing_);
  resultBox_->setVisible(statusMessage_.has_value());
  if (statusMessage_) {
    // A message without a stored success value would be shown as an error.
    const bool ok = success_.value_or(false);
    const Tone tone = ok ? Tone::success : Tone::error;
    resultBox_->setLook(tone, tone, 0.08, 0.3);
    setIconOf(resultIcon_, ok ? QStringLiteral("check_circle") : QStringLiteral("error"), 22, tone);
    core::widgets::setPlainText(resultText_, *statusMessage_);
    setLabelTone(resultText_, tone);
  }
  view_->setVisible(resultPath_.has_value());
  view_->setText(t("convert_tools.view", QStringLiteral("查看")));
}

}  // namespace features::convert_tools
