/*
 * Lets the user put a text watermark on one PDF through a DocumentOperations gateway. The
 * constructor builds the widgets without their texts; user actions go through setters that store a
 * field and, where the display depends on it, schedule an update, and render() writes the fields
 * back into the widgets. process() takes the same fields, checks both file paths locally, awaits
 * the gateway and stores the resulting path for the result card. The "watermarkSync" property
 * keeps render()'s slider changes from coming back as user input, and resizeEvent() places the
 * options beside the file or below it.
 */
#include "features/tools/document/presentation/pages/node_agent/pdf_watermark_page.h"

#include "core/feedback/app_feedback.h"
#include "core/feedback/reveal_in_folder.h"
#include "core/file/file_utils_service.h"
#include "core/file/safe_output_file.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "features/tools/document/presentation/pages/single_file_tool/single_file_tool_naming.h"
#include "features/tools/document/presentation/widgets/document_drop_zone.h"
#include "features/tools/document/presentation/widgets/local_run_check.h"
#include "features/tools/document/presentation/widgets/process_result_card.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

namespace {

// The label is returned without text; render() supplies it, so that the wording comes from the
// same place as the page's other texts.
QLabel* watermarkHeading(QWidget* parent) {
  auto* label = dtLabel(parent, core::theme::TextRole::titleSmall);
  label->setStyleSheet(QStringLiteral("font-weight: 600;"));
  return label;
}

}  // namespace

PdfWatermarkPage::PdfWatermarkPage(DocumentOperations& gateway, QWidget* parent)
    : DocumentToolPage(QStringLiteral("pdf_watermark"), parent), gateway_(gateway) {
  auto* scroll = new QScrollArea(this);
  // The content takes the width of the viewport and there is no horizontal scroll bar, so the
  // columns have to fit the width; resizeEvent() stacks them when they would not.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(scroll);
  auto* outer = new QVBoxLayout(content);
  outer->setContentsMargins(Spacing::xxl, Spacing::xlPlus, Spacing::xxl, Spacing::xxl);
  // Starts side by side. resizeEvent() turns the direction of this same layout, so the panels are
  // never moved to another one.
  columns_ = new QBoxLayout(QBoxLayout::LeftToRight);
  columns_->setSpacing(Spacing::xxl);

  auto* filePanel = new QWidget(content);
  auto* f = new QVBoxLayout(filePanel);
  f->setContentsMargins(Insets::none);
  f->setSpacing(Spacing::lg);
  fileSide_ = new QStackedWidget(filePanel);
  dropZone_ = new DocumentDropZone(QStringLiteral("pdf_watermark_drop_zone"), QStringLiteral("branding_watermark"),
                                   {QStringLiteral("pdf")}, fileSide_);
  dropZone_->setAccent(DocumentDropZone::Accent::secondary);
  connect(dropZone_, &DocumentDropZone::tapped, this, [this] { pickFile(); });
  // Only the first dropped file is used, and first() needs a list that is not empty.
  connect(dropZone_, &DocumentDropZone::filesDropped, this, [this](const QStringList& paths) { setInput(paths.first()); });
  // The order of the two addWidget() calls matters: render() picks index 0, the drop zone, without
  // an input and index 1, the chosen file, with one.
  fileSide_->addWidget(dropZone_);
  auto* chosen = new QWidget(fileSide_);
  auto* c = new QVBoxLayout(chosen);
  c->setContentsMargins(Insets::none);
  c->setSpacing(Spacing::lg);
  auto* box = new QFrame(chosen);
  box->setProperty("surface", QStringLiteral("card"));
  auto* boxRow = new QHBoxLayout(box);
  boxRow->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
  boxRow->addWidget(dtIconLabel(box, QStringLiteral("picture_as_pdf"), IconTone::error, 32));
  fileName_ = dtPlainLabel(box, core::theme::TextRole::titleSmall);
  boxRow->addWidget(fileName_, 1);
  changeButton_ = new QPushButton(box);
  changeButton_->setObjectName(QStringLiteral("pdf_watermark_change"));
  core::theme::setVariant(changeButton_, "variant", "text");
  setThemedIcon(changeButton_, QStringLiteral("swap_horiz"), IconTone::primary, 18);
  connect(changeButton_, &QPushButton::clicked, this, [this] { pickFile(); });
  boxRow->addWidget(changeButton_);
  c->addWidget(box);
  // Belongs to the chosen-file side of the stack, so the output folder can be picked only once
  // there is an input.
  folderButton_ = new QPushButton(chosen);
  folderButton_->setObjectName(QStringLiteral("pdf_watermark_output_dir"));
  setThemedIcon(folderButton_, QStringLiteral("folder"), IconTone::primary, 18);
  connect(folderButton_, &QPushButton::clicked, this, [this] { pickOutputDir(); });
  c->addWidget(folderButton_, 0, Qt::AlignLeft);
  c->addStretch(1);
  fileSide_->addWidget(chosen);
  f->addWidget(fileSide_);
  resultCard_ = new ProcessResultCard(filePanel);
  // Closing the card forgets the path, and render() then hides the card. The written file and the
  // chosen input stay.
  connect(resultCard_, &ProcessResultCard::closeRequested, this, [this] {
    resultPath_.reset();
    scheduleUpdate();
  });
  f->addWidget(resultCard_);
  f->addStretch(1);
  columns_->addWidget(filePanel, 1);

  optionsPanel_ = new QFrame(content);
  optionsPanel_->setObjectName(QStringLiteral("pdf_watermark_options"));
  // The cast holds because the panel was created as a QFrame just above; the member's declared
  // type is wider.
  styleAsTintedBox(static_cast<QFrame*>(optionsPanel_), 16);
  auto* o = new QVBoxLayout(optionsPanel_);
  o->setContentsMargins(Insets::all(Spacing::xl));
  o->setSpacing(Spacing::mdPlus);
  optionsTitle_ = watermarkHeading(optionsPanel_);
  o->addWidget(optionsTitle_);
  textLabel_ = dtLabel(optionsPanel_, core::theme::TextRole::labelMedium, "secondary");
  o->addWidget(textLabel_);
  textField_ = new QLineEdit(text_, optionsPanel_);
  textField_->setObjectName(QStringLiteral("pdf_watermark_text"));
  textField_->setMinimumHeight(40);
  // textEdited fires for typing but not for setText(), so setWatermarkText() does not loop back
  // here. No update is scheduled, as the field already shows the text.
  connect(textField_, &QLineEdit::textEdited, this, [this](const QString& text) { text_ = text; });
  o->addWidget(textField_);
  auto* positionRow = new QHBoxLayout();
  positionRow->setSpacing(Spacing::none);
  positions_ = new QButtonGroup(this);
  positions_->setExclusive(true);
  // The enum value serves as button id and as the end of the object name, and render() finds the
  // button by that id. A new place needs an entry here and in render()'s tips; a tip without a
  // button would make button() return null.
  const std::pair<WatermarkPlace, const char*> segments[] = {
      {WatermarkPlace::center, "filter_center_focus"},
      {WatermarkPlace::topRight, "north_east"},
      {WatermarkPlace::bottomRight, "south_east"}};
  for (const auto& [value, icon] : segments) {
    auto* segment = new QPushButton(optionsPanel_);
    segment->setObjectName(QStringLiteral("pdf_watermark_position_") + QString::number(static_cast<int>(value)));
    segment->setCheckable(true);
    segment->setMinimumHeight(40);
    core::theme::setVariant(segment, "variant", "chip");
    core::widgets::setAccessibleRole(segment, QAccessible::RadioButton);
    setThemedIcon(segment, QString::fromLatin1(icon), IconTone::primary, 20);
    positions_->addButton(segment, static_cast<int>(value));
    positionRow->addWidget(segment, 1);
  }
  // idClicked comes from clicks and not from setChecked(), so render() can mark the current place
  // without calling setPosition() again.
  connect(positions_, &QButtonGroup::idClicked, this,
          [this](int id) { setPosition(static_cast<WatermarkPlace>(id)); });
  o->addLayout(positionRow);
  // Lays out a name and a value label in one row with the slider below. The labels stay empty
  // until render(), and onChange is copied into the connection, so it outlives this constructor.
  const auto sliderRow = [this, o](const QString& name, int min, int max, auto onChange) {
    auto* row = new QHBoxLayout();
    SliderRow out{dtLabel(optionsPanel_, core::theme::TextRole::labelLarge),
                  dtLabel(optionsPanel_, core::theme::TextRole::labelLarge, "primary"), new QSlider(Qt::Horizontal, optionsPanel_)};
    row->addWidget(out.name, 1);
    row->addWidget(out.value);
    o->addLayout(row);
    out.slider->setObjectName(name);
    out.slider->setRange(min, max);
    connect(out.slider, &QSlider::valueChanged, this, [this, onChange](int v) {
      // valueChanged fires for setValue() as well as for dragging; the property tells render()'s
      // own changes from the user's.
      if (!property("watermarkSync").toBool()) onChange(v);
    });
    o->addWidget(out.slider);
    return out;
  };
  // Steps: font size 3 (12..96), opacity 0.05 (0.05..1.0), rotation 5 (-90..90).
  fontRow_ = sliderRow(QStringLiteral("pdf_watermark_font_size"), 0, 28, [this](int v) { setFontSize(12 + v * 3); });
  opacityRow_ = sliderRow(QStringLiteral("pdf_watermark_opacity"), 0, 19, [this](int v) { setOpacity(0.05 + v * 0.05); });
  rotationRow_ = sliderRow(QStringLiteral("pdf_watermark_rotation"), 0, 36, [this](int v) { setRotation(-90 + v * 5); });
  o->addStretch(1);
  applyButton_ = new ToolStartButton(QStringLiteral("pdf_watermark_apply"), optionsPanel_);
  // Nothing awaits the task, so no caller would see an exception; process() reports its failures
  // itself.
  connect(applyButton_, &QPushButton::clicked, this, [this] { (void)process(); });
  o->addWidget(applyButton_);
  columns_->addWidget(optionsPanel_);
  outer->addLayout(columns_);
  outer->addStretch(1);
  scroll->setWidget(content);
  body()->addWidget(scroll, 1);
}

// Serves both the drop zone and the change button. An empty choice leaves the current input and
// its result as they were.
void PdfWatermarkPage::pickFile() {
  const QStringList picked = dialogs()->openFiles(this, t("document_tools.select_pdf_file", QStringLiteral("选择 PDF 文件")),
                                                  {QStringLiteral("pdf")}, false);
  if (!picked.isEmpty() && !picked.first().isEmpty()) setInput(picked.first());
}

void PdfWatermarkPage::pickOutputDir() {
  // No folder from the dialog means that the earlier choice stays.
  if (const auto folder = dialogs()->pickFolder(this, t("document_tools.select_output_folder", QStringLiteral("选择输出目录")))) {
    setOutputFolder(*folder);
  }
}

// Drops the previous result, so the card does not go on showing the output of another PDF. The
// output folder is kept, and the path is not checked until process() runs.
void PdfWatermarkPage::setInput(const QString& path) {
  input_ = path;
  resultPath_.reset();
  scheduleUpdate();
}

// Applies to later runs. A finished result is still judged by runFolder_, the folder its own run
// used.
void PdfWatermarkPage::setOutputFolder(const QString& folder) {
  outputFolder_ = folder;
  scheduleUpdate();
}

void PdfWatermarkPage::setWatermarkText(const QString& text) {
  text_ = text;
  // Equal text is not set again, because setText() would move the cursor and clear the undo
  // history. render() does not write this field, so it has to be brought in line here.
  if (textField_->text() != text) textField_->setText(text);
}

void PdfWatermarkPage::setPosition(WatermarkPlace position) {
  position_ = position;
  scheduleUpdate();
}

// The size is kept as given: the range of 12 to 96 is the slider's, not a limit enforced here. The
// label and the request use the stored value, while the slider shows the nearest step.
void PdfWatermarkPage::setFontSize(int size) {
  fontSize_ = size;
  scheduleUpdate();
}

// The opacity is a fraction, where 1.0 is shown as 100%.
void PdfWatermarkPage::setOpacity(double opacity) {
  opacity_ = opacity;
  scheduleUpdate();
}

void PdfWatermarkPage::setRotation(double degrees) {
  rotation_ = degrees;
  scheduleUpdate();
}

// Gathers the settings as they stand at the call, so edits made while a run is waiting do not
// reach it. The text is trimmed just as in process()'s blank check, which means that a run never
// sends an empty text. The colour is fixed, as the page has no control for it.
PdfTextWatermark PdfWatermarkPage::watermarkConfig() const {
  return {.text = text_.trimmed(),
          .fontSize = fontSize_,
          .fontColor = QStringLiteral("#808080"),
          .opacity = static_cast<float>(opacity_),
          .rotation = static_cast<float>(rotation_),
          .position = position_};
}

// Returns an empty path without an input. Otherwise it replaces the extension and proposes, for
// report.pdf, report_watermark.pdf in the output folder. What SafeOutputFile::resolve() returns is
// the final path, so callers should not rebuild the name themselves.
QString PdfWatermarkPage::proposedOutputPath() const {
  if (!input_) return {};
  const QString folder = single_file_tool::outputFolderFor(*input_, outputFolder_);
  const QString name = QFileInfo(*input_).fileName();
  const QString stem = name.left(name.size() - core::file::fileNameExtension(name).size());
  return core::file::SafeOutputFile::resolve(QDir(folder).filePath(stem + QStringLiteral("_watermark.pdf")));
}

// The path comes from the gateway's answer, so it is compared with the folders this page knows:
// the one used by the run and the one holding the input. A result in neither is shown without the
// open and reveal actions.
bool PdfWatermarkPage::resultOpenable() const {
  if (!resultPath_ || !input_) return false;
  return (runFolder_ && single_file_tool::isInsideFolder(*resultPath_, *runFolder_)) ||
         single_file_tool::isInsideFolder(*resultPath_, QFileInfo(*input_).absolutePath());
}

// Does nothing without an input or while a run is open. The flag is set before the first
// suspension, so a second click during the wait returns here.
QCoro::Task<> PdfWatermarkPage::process() {
  if (!input_ || input_->isEmpty() || processing_) co_return;
  // Text made only of spaces counts as blank. The check comes before processing_ is set, so this
  // exit has no state to undo.
  if (text_.trimmed().isEmpty()) {
    if (auto* fb = feedback()) fb->warning(t("document_tools.input_watermark_text", QStringLiteral("请填写水印文字")));
    co_return;
  }
  // The page can be destroyed while the coroutine waits. This local copy survives that and has to
  // be tested after the wait, before any member is touched.
  const auto alive = this->alive();
  // Taken before the wait, because the user may choose another output folder while the run is
  // open.
  const QString folder = single_file_tool::outputFolderFor(*input_, outputFolder_);
  processing_ = true;
  scheduleUpdate();
  try {
    // A local cause is said before the node agent is asked.
    if (auto unreadable = unreadableInput(*input_)) throw *unreadable;
    const QString output = proposedOutputPath();
    // The path that is checked is the one that is sent: it is computed once, so the two cannot
    // differ.
    if (auto unwritable = unwritableOutput(output)) throw *unwritable;
    const auto response = co_await gateway_.addPDFWatermark(*input_, output, watermarkConfig());
    if (!alive) co_return;
    // A refusal arrives as an ordinary answer and not as an exception, so it is handled apart from
    // the catch block.
    if (!response.success) {
      if (auto* fb = feedback()) {
        // A refusal's error is its public text, which names its id and guidance.
        if (response.errorMessage) {
          fb->error(core::feedback::AppFeedbackMessageForm::explainsItself, *response.errorMessage);
        } else {
          fb->error(t("document_tools.watermark_failed", QStringLiteral("PDF 添加水印失败")));
        }
      }
    } else {
      // Keeps the path the answer reports instead of the one proposed, together with the folder
      // that resultOpenable() compares it with.
      resultPath_ = response.outputFile;
      runFolder_ = folder;
      if (auto* fb = feedback()) fb->success(t("document_tools.watermark_success", QStringLiteral("PDF 水印已添加")));
    }
  } catch (...) {
    // An exception can also arrive after the page is gone, so the same test comes first here.
    if (!alive) co_return;
    postFailure(t("document_tools.watermark_failed_with_error", QStringLiteral("PDF 添加水印失败: {error}"),
                  {{QStringLiteral("error"), failureText(std::current_exception())}}),
                std::current_exception());
  }
  // Reached after a success, a refusal and an exception alike, so the button becomes usable again
  // in each case. The exits for a destroyed page skip it, since the field no longer exists.
  processing_ = false;
  scheduleUpdate();
}

void PdfWatermarkPage::resizeEvent(QResizeEvent* event) {
  DocumentToolPage::resizeEvent(event);
  const double inner = event->size().width() - 48;
  const bool side = core::layout::AppLayoutConstraints::canUseToolSidePanel(inner, 0.3, 300, 380, 24);
  // The layout is chosen afresh at every resize from the new width, so no earlier direction has to
  // be remembered.
  columns_->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  if (side) {
    optionsPanel_->setFixedWidth(static_cast<int>(core::layout::AppLayoutConstraints::toolSidePanelWidth(inner)));
  } else {
    // setFixedWidth() sets both the minimum and the maximum. Both must be released when the panels
    // are stacked, or the options would keep the width of the side panel.
    optionsPanel_->setMinimumWidth(0);
    optionsPanel_->setMaximumWidth(QWIDGETSIZE_MAX);
  }
}

// Rewrites every text and state from the fields, so it can run any number of times and in any
// state of the page.
void PdfWatermarkPage::render() {
  appBar()->setTitle(t("document_tools.pdf_watermark_tool", QStringLiteral("PDF 水印")), t("document_tools.back", QStringLiteral("返回")));
  fileSide_->setCurrentIndex(input_ ? 1 : 0);
  // A stacked widget asks for the height of its tallest page. Without a fixed height, the short
  // row for a chosen file would be given the space of the drop zone.
  fileSide_->setFixedHeight(input_ ? fileSide_->widget(1)->sizeHint().height() : 280);
  dropZone_->setTexts(t("document_tools.select_pdf_file", QStringLiteral("选择 PDF")),
                      t("document_tools.select_pdf_for_watermark", QStringLiteral("选择需要添加水印的 PDF 文件")));
  core::widgets::setPlainText(fileName_, input_ ? QFileInfo(*input_).fileName() : QString());
  const QString change = t("document_tools.change", QStringLiteral("更换"));
  changeButton_->setText(change);
  changeButton_->setAccessibleName(change);
  const QString folderText = outputFolder_ ? QFileInfo(*outputFolder_).fileName()
                                           : t("document_tools.select_output_folder", QStringLiteral("选择输出目录"));
  // A button reads "&" as a shortcut mark, so a folder named "R&D" would lose the sign unless
  // escaped. The accessible name takes the plain text.
  folderButton_->setText(core::widgets::escapeMnemonics(folderText));
  folderButton_->setAccessibleName(folderText);
  resultCard_->setVisible(resultPath_.has_value());
  if (resultPath_) {
    const bool openable = resultOpenable();
    // Copied so that the callbacks keep this path even if resultPath_ is reset later. When the
    // result is not openable, empty functions are passed in their place.
    const QString path = *resultPath_;
    resultCard_->setResult(true,
                           t("document_tools.processing_complete", QStringLiteral("处理完成！已保存到 {path}"),
                             {{QStringLiteral("path"), QFileInfo(path).fileName()}}),
                           QString(),
                           openable ? std::function<void()>([path] { (void)core::file::FileUtilsService::instance().openFile(path); })
                                    : std::function<void()>(),
                           openable ? std::function<void()>([this, path] { (void)core::feedback::revealInFolder(this, path); })
                                    : std::function<void()>());
  }
  optionsTitle_->setText(t("document_tools.watermark_settings", QStringLiteral("水印选项")));
  textLabel_->setText(t("document_tools.watermark_text_label", QStringLiteral("水印文字")));
  textField_->setPlaceholderText(t("document_tools.input_watermark_text", QStringLiteral("输入水印文字")));
  textField_->setAccessibleName(textLabel_->text());
  const std::pair<WatermarkPlace, QString> tips[] = {
      {WatermarkPlace::center, t("document_tools.center", QStringLiteral("居中"))},
      {WatermarkPlace::topRight, t("document_tools.top_right", QStringLiteral("右上"))},
      {WatermarkPlace::bottomRight, t("document_tools.bottom_right", QStringLiteral("右下"))}};
  for (const auto& [value, tip] : tips) {
    auto* b = positions_->button(static_cast<int>(value));
    b->setToolTip(core::widgets::plainToolTip(tip));
    b->setAccessibleName(tip);
    // In an exclusive group, Qt ignores setChecked(false) on the checked button. The old place is
    // therefore cleared when the new one is checked, and the order of the loop does not matter.
    b->setChecked(value == position_);
  }
  // Without this flag, showing a value would change it. A font size of 13 lies between steps: (13
  // - 12) / 3 rounds to position 0, and the slider's handler would then store 12. The flag must be
  // cleared after the last setValue(), or dragging would have no effect.
  setProperty("watermarkSync", true);
  fontRow_.name->setText(t("document_tools.font_size", QStringLiteral("字号")));
  core::widgets::setPlainText(fontRow_.value, QString::number(fontSize_));
  fontRow_.slider->setValue(static_cast<int>(std::lround((fontSize_ - 12) / 3.0)));
  opacityRow_.name->setText(t("document_tools.opacity", QStringLiteral("透明度")));
  core::widgets::setPlainText(opacityRow_.value, QString::number(std::lround(opacity_ * 100)) + QStringLiteral("%"));
  // Rounded rather than cut off, because the division is not exact in floating point: an opacity
  // of 0.3 stands for position 5, and a quotient just below 5 would otherwise land on 4.
  opacityRow_.slider->setValue(static_cast<int>(std::lround((opacity_ - 0.05) / 0.05)));
  rotationRow_.name->setText(t("document_tools.rotation_angle", QStringLiteral("旋转角度")));
  core::widgets::setPlainText(rotationRow_.value, QString::number(std::lround(rotation_)) + QStringLiteral("°"));
  // Undoes the step formula of the constructor: 0 degrees gives 90 / 5 = position 18.
  rotationRow_.slider->setValue(static_cast<int>(std::lround((rotation_ + 90) / 5.0)));
  setProperty("watermarkSync", false);
  // Runs after the name labels have been filled, since the sliders take their accessible names
  // from them.
  for (const auto* row : {&fontRow_, &opacityRow_, &rotationRow_}) row->slider->setAccessibleName(row->name->text());
  // The last argument depends only on whether there is an input. A blank watermark text is not
  // reflected here; process() answers it with a warning.
  applyButton_->setState(processing_ ? t("document_tools.processing", QStringLiteral("处理中..."))
                                     : t("document_tools.apply_watermark", QStringLiteral("添加水印")),
                         QStringLiteral("branding_watermark"), processing_, input_.has_value());
}

}  // namespace features::document_tools
