/*
 * Turns multi-line text into one barcode image per content line and previews the first of those
 * lines. The editor and the setting tiles write into inputText_, outputDir_ and the shared
 * settings_ object and then call changed(); refresh() copies that state back into the widgets.
 * Generating takes a snapshot of the lines and the folder, hands both to runner_ with a render
 * callback, and waits in a coroutine until the outcome can be published. Progress from the runner
 * arrives through the same changed() call. build() has to create the widgets before refresh()
 * runs, because refresh() uses their pointers unchecked.
 */
#include "features/tools/image/presentation/pages/image_batch_barcode_page.h"

#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"
#include "features/tools/image/presentation/pages/image_barcode_page.h"
#include "features/tools/image/presentation/pages/image_page_support/batch_code_page_support.h"
#include "features/tools/image/presentation/widgets/barcode_preview_view.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/presentation/widgets/settings_panel.h"
#include "features/tools/image/presentation/widgets/settings_panel_color_picker.h"
#include "features/tools/image/services/batch_code_output_naming.h"
#include "features/tools/image/services/image_barcode_service.h"

#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// Translation key and built-in text of one placeholder. Both point at string literals, so a copy
// can be returned freely and nothing has to be released.
struct BatchBarcodeHint final {
  const char* key;
  const char* fallback;
};

// Picks the placeholder by an exact, case-sensitive match on the type value. "Code128", the
// default setting, has no branch of its own and falls through to the last return, as does an
// unrecognised value, so a newly added type shows the Code128 samples until it gets a branch here.
BatchBarcodeHint batchBarcodeHint(const QString& type) {
  if (type == QLatin1String("EAN13")) {
    // EAN-13 is 12 data digits plus a check digit, hence the two lengths in the text: for
    // 590123412345 the weighted sum is 17 + 3 * 22 = 83, which makes the check digit 7 and gives
    // the first sample.
    return {"image_tools.batch_barcode.hint_ean13", "示例（EAN-13，12-13位数字）：\n5901234123457\n5012345678900\n4006381333931"};
  }
  if (type == QLatin1String("EAN8")) {
    return {"image_tools.batch_barcode.hint_ean8", "示例（EAN-8，7-8位数字）：\n96385074\n12345670\n55123457"};
  }
  if (type == QLatin1String("UPCA")) {
    return {"image_tools.batch_barcode.hint_upca", "示例（UPC-A，11-12位数字）：\n012345678905\n123456789012\n012345678901"};
  }
  if (type == QLatin1String("UPCE")) {
    return {"image_tools.batch_barcode.hint_upce", "示例（UPC-E，6-8位数字）：\n01234565\n12345670\n01234505"};
  }
  if (type == QLatin1String("ITF")) {
    // ITF encodes digits in pairs, so the samples have even lengths: 10, 8 and 12 digits.
    return {"image_tools.batch_barcode.hint_itf", "示例（ITF，偶数位数字）：\n1234567890\n12345678\n123456789012"};
  }
  return {"image_tools.batch_barcode.hint_code128", "示例：\nPRODUCT001\nPRODUCT002\nITEM-12345\nSKU_ABC_123"};
}

// One line with the settings as they are now, in the run's format; the settings outlive the page while its run goes on.
QCoro::Task<QByteArray> renderBatchBarcodeLine(std::shared_ptr<BatchBarcodeSettings> settings, QString line, QString format) {
  // Nothing is awaited here, so the line is rendered in one go and its settings cannot change
  // halfway through. The format comes from the parameter and not from settings->outputFormat,
  // which may have been switched since the run began.
  co_return ImageBarcodeService::instance().renderBarcode({.data = line,
                                                           .type = settings->barcodeType,
                                                           .width = settings->width,
                                                           .height = settings->height,
                                                           .foregroundColor = settings->foreground,
                                                           .backgroundColor = settings->background,
                                                           .showText = settings->showText,
                                                           .format = format});
}

}  // namespace

// The callback ignores the state it is given because refresh() reads runner_->state() itself. It
// captures this, so it belongs to this one page.
ImageBatchBarcodePage::ImageBatchBarcodePage(QWidget* parent)
    : ImageToolPageBase(QStringLiteral("image_batch_barcode_page"), parent),
      runner_(std::make_unique<BatchCodeRunner>([this](const BatchCodeRunState&) { changed(); })) {}

// Releases the runner and the page's share of settings_. A render callback that still holds its
// own shared_ptr keeps the settings object alive.
ImageBatchBarcodePage::~ImageBatchBarcodePage() = default;

// Splits the text anew on each call, so the count chip, the button and a run agree on what counts
// as a line.
QStringList ImageBatchBarcodePage::contentLines() const { return batchContentLines(inputText_); }

QString ImageBatchBarcodePage::hintText() const {
  // Depends on the chosen type, which is why refresh() sets the placeholder again instead of
  // build() setting it once.
  const auto hint = batchBarcodeHint(settings_->barcodeType);
  return t(hint.key, QString::fromUtf8(hint.fallback));
}

// Runs for each edit of the text. The preview content is derived here, so it follows the first
// content line and becomes empty when no line is left, which hides the preview block in refresh().
void ImageBatchBarcodePage::setInput(const QString& text) {
  inputText_ = text;
  const QStringList lines = contentLines();
  previewContent_ = lines.isEmpty() ? QString() : lines.first();
  changed();
}

// The preview content stays as it is and is checked against the new type on the next refresh(), so
// text that fits Code128 can turn into a format error under EAN13. During a run the new type
// applies to lines not yet rendered.
void ImageBatchBarcodePage::chooseType(const QString& type) {
  settings_->barcodeType = type;
  changed();
}

// Affects the next run; one already under way keeps the format it was started with.
void ImageBatchBarcodePage::setOutputFormat(const QString& format) {
  settings_->outputFormat = format;
  changed();
}

void ImageBatchBarcodePage::selectOutputDir() {
  const auto folder = platform()->pickFolder(this, t("image_tools.common.output_dir", QString::fromUtf8("选择输出目录")));
  // A cancelled dialog or an empty path leaves the earlier folder in place.
  if (folder && !folder->isEmpty()) {
    outputDir_ = *folder;
    changed();
  }
}

// Changes no page state itself; the page follows the runner through the callback given in the
// constructor.
void ImageBatchBarcodePage::cancelBatch() { runner_->cancel(); }

// Started from the button with the task discarded, so the early exits below are silent and the
// outcome is reported from inside the coroutine.
QCoro::Task<> ImageBatchBarcodePage::generateBatchBarcodes() {
  // Snapshot for the whole run: edits made to the text afterwards change the count and the preview
  // but not the lines being written.
  const QStringList lines = contentLines();
  // The button is disabled in both cases, but this method is public and can be called without it,
  // so the guard is repeated here.
  if (lines.isEmpty() || runner_->state().generating) {
    co_return;
  }
  // Taken before anything that can let the page go away, namely the folder dialog and the await
  // below, and tested after each of them.
  const auto alive = this->alive();
  if (outputDir_.isEmpty()) {
    selectOutputDir();
    // The order matters: alive is tested first so that outputDir_ is not read from a destroyed
    // page. A folder that is still empty means the dialog was dismissed, and nothing is started.
    if (!alive || outputDir_.isEmpty()) {
      co_return;
    }
  }
  // Copied because the user may pick another folder during the run; the published result must name
  // the one the files went to.
  const QString folder = outputDir_;
  // A second owner of the settings for the callback, which captures this pointer and not the page,
  // so rendering does not depend on the page still existing.
  auto settings = settings_;
  // The output format is read once here and passed by value, while the other settings are read
  // from the shared object line by line. Changing the width from 300 to 400 in mid-run therefore
  // widens the remaining barcodes, but switching png to jpg leaves the run in png.
  const BatchCodeRunOutcome outcome =
      co_await runner_->run(lines, folder, settings->outputFormat, QStringLiteral("barcode"),
                            [settings](QString line, QString format) { return renderBatchBarcodeLine(settings, std::move(line), std::move(format)); });
  // The page may have been closed during the await; from here on members are used again, so a dead
  // page ends the coroutine without a message.
  if (!alive) {
    co_return;
  }
  publishBatchOutcome(*this, outcome, runner_->state(), folder, "image_tools.batch_barcode.complete",
                      "批量生成完成: 成功 {success}, 失败 {failed}");
}

QWidget* ImageBatchBarcodePage::build() {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::all(Spacing::xxl));
  column->setSpacing(Spacing::lg);
  auto* header = new QHBoxLayout();
  header->setSpacing(Spacing::mdPlus);
  auto* title = pageText(content, core::theme::TextRole::titleMedium);
  core::widgets::setPlainText(title, t("image_tools.batch_barcode.input_content", QString::fromUtf8("输入内容")));
  countChip_ = pageChip(content, QStringLiteral("image_batch_barcode_count"));
  // The callback captures the label and not the page, and is registered on that same label.
  // HexArgb is needed for the background because the plain colour name would drop the 12% opacity.
  // The selector must match the object name given to pageChip() above.
  core::theme::onThemeChange(countChip_, [chip = countChip_] {
    const auto& s = ThemeContextX::scheme(chip);
    chip->setStyleSheet(QStringLiteral("QLabel#image_batch_barcode_count { color: %1; background: %2; border-radius: 10px; "
                                       "padding: 2px 10px; }")
                            .arg(toQColor(s.primary).name(QColor::HexArgb),
                                 toQColor(core::theme::withOpacity(s.primary, 0.12)).name(QColor::HexArgb)));
  });
  clear_ = pageButton(content, QStringLiteral("image_batch_barcode_clear"), "text", QStringLiteral("clear_all"));
  clear_->setText(t("image_tools.common.clear", QString::fromUtf8("清空")));
  // Clearing the editor already reaches setInput() through textChanged; the direct call sets the
  // same empty state and does no harm when repeated.
  connect(clear_, &QPushButton::clicked, this, [this] {
    input_->clear();
    setInput(QString());
  });
  header->addWidget(title);
  header->addWidget(countChip_);
  header->addStretch(1);
  header->addWidget(clear_);
  column->addLayout(header);
  auto* explanation = pageText(content, core::theme::TextRole::bodySmall, "muted");
  explanation->setWordWrap(true);
  core::widgets::setPlainText(explanation, t("image_tools.batch_barcode.input_hint",
                                             QString::fromUtf8("每行一个内容，将为每行内容生成一个条形码，文件名使用内容命名")));
  column->addWidget(explanation);
  input_ = new QPlainTextEdit(content);
  input_->setObjectName(QStringLiteral("image_batch_barcode_input"));
  input_->setAccessibleName(t("image_tools.batch_barcode.input_content", QString::fromUtf8("输入内容")));
  // Filled before textChanged is connected, so restoring the text does not run setInput() while
  // the preview, progress and setting widgets are still null.
  input_->setPlainText(inputText_);
  connect(input_, &QPlainTextEdit::textChanged, this, [this] { setInput(input_->toPlainText()); });
  column->addWidget(input_, 1);

  // Groups title, box and error text under one parent, so refresh() can hide the whole preview
  // with a single call.
  previewBlock_ = new QWidget(content);
  auto* previewColumn = new QVBoxLayout(previewBlock_);
  previewColumn->setContentsMargins(Spacing::none, Spacing::xs, Spacing::none, Spacing::none);
  previewColumn->setSpacing(Spacing::md);
  auto* previewTitle = pageText(previewBlock_, core::theme::TextRole::labelLarge);
  core::widgets::setPlainText(previewTitle, t("image_tools.batch_barcode.preview_first", QString::fromUtf8("预览 (第一条)")));
  previewColumn->addWidget(previewTitle);
  previewBox_ = new QFrame(previewBlock_);
  previewBox_->setObjectName(QStringLiteral("image_batch_barcode_preview_box"));
  auto* boxColumn = new QVBoxLayout(previewBox_);
  boxColumn->setContentsMargins(Insets::all(Spacing::lg));
  // The symbol and the error text share the box and are shown in turn: refresh() hides one
  // whenever it shows the other.
  previewView_ = new BarcodePreviewView(previewBox_);
  previewError_ = pageText(previewBox_, core::theme::TextRole::bodySmall);
  previewError_->setObjectName(QStringLiteral("image_batch_barcode_preview_error"));
  previewError_->setWordWrap(true);
  boxColumn->addWidget(previewView_, 0, Qt::AlignCenter);
  boxColumn->addWidget(previewError_);
  previewColumn->addWidget(previewBox_);
  column->addWidget(previewBlock_);

  progress_ = new BatchProgressPanel(QStringLiteral("image_batch_barcode_progress"), content);
  connect(progress_, &BatchProgressPanel::cancelRequested, this, [this] { cancelBatch(); });
  column->addWidget(progress_);

  // The option value is what ends up in settings_->barcodeType, and batchBarcodeHint() and
  // barcodeTypeTexts() are looked up with it; the label is for display.
  QList<SelectOption<QString>> types;
  for (const auto& option : kBarcodeTypeOptions) {
    types.append({QString::fromLatin1(option.label), QString::fromLatin1(option.value), QString()});
  }
  typeTile_ = new SelectSettingTile<QString>(t("image_tools.barcode.type_label", QString::fromUtf8("类型")), std::nullopt,
                                             settings_->barcodeType, types, [this](QString type) { chooseType(type); });
  typeTile_->setObjectName(QStringLiteral("image_batch_barcode_type"));
  // Created without text or parent: refresh() fills it for the chosen type, and the type section
  // below takes it as a child.
  typeDescription_ = pageText(nullptr, core::theme::TextRole::bodySmall, "secondary");
  typeDescription_->setWordWrap(true);
  widthTile_ = new SliderSettingTile({.label = t("image_tools.barcode.width", QString::fromUtf8("宽度")),
                                      .value = static_cast<double>(settings_->width),
                                      .min = 100,
                                      .max = 600,
                                      .divisions = 0,
                                      .suffix = QStringLiteral("px"),
                                      .onChanged =
                                          [this](double v) {
                                            // The cast drops the fraction, so 299.7 becomes 299.
                                            // The slider limits of 100 to 600 are the bounds set
                                            // for the width on this page; the setting itself is
                                            // not checked again.
                                            settings_->width = static_cast<int>(v);
                                            changed();
                                          }});
  heightTile_ = new SliderSettingTile({.label = t("image_tools.barcode.height", QString::fromUtf8("高度")),
                                       .value = static_cast<double>(settings_->height),
                                       .min = 50,
                                       .max = 200,
                                       .divisions = 0,
                                       .suffix = QStringLiteral("px"),
                                       .onChanged =
                                           [this](double v) {
                                             // Truncated like the width, within 50 to 200.
                                             settings_->height = static_cast<int>(v);
                                             changed();
                                           }});
  foregroundTile_ = new ColorPickerTile({.label = t("image_tools.barcode.foreground_color", QString::fromUtf8("前景色")),
                                         .color = settings_->foreground,
                                         .onChanged =
                                             [this](const QColor& c) {
                                               // Writes into the object a running batch also reads,
                                               // so a new colour shows in the preview and in the
                                               // lines still to come.
                                               settings_->foreground = c;
                                               changed();
                                             },
                                         .presetColors = barcodeForegroundPresets()});
  backgroundTile_ = new ColorPickerTile({.label = t("image_tools.barcode.background_color", QString::fromUtf8("背景色")),
                                         .color = settings_->background,
                                         .onChanged =
                                             [this](const QColor& c) {
                                               settings_->background = c;
                                               changed();
                                             },
                                         .presetColors = barcodeBackgroundPresets()});
  showTextTile_ = new SwitchSettingTile({.title = t("image_tools.batch_barcode.show_text", QString::fromUtf8("显示文字")),
                                         .subtitle = t("image_tools.barcode.show_text_hint",
                                                       QString::fromUtf8("在条形码下方显示内容")),
                                         .value = settings_->showText,
                                         .onChanged =
                                             [this](bool on) {
                                               settings_->showText = on;
                                               changed();
                                             },
                                         .icon = QStringLiteral("text_fields")});
  // The values "png" and "jpg" are what the run receives as its format; the upper-case strings are
  // labels.
  formatTile_ = new SelectSettingTile<QString>(
      t("image_tools.batch_qrcode.output_format", QString::fromUtf8("输出格式")), std::nullopt, settings_->outputFormat,
      {{QStringLiteral("PNG"), QStringLiteral("png"), QString()}, {QStringLiteral("JPG"), QStringLiteral("jpg"), QString()}},
      [this](QString format) { setOutputFormat(format); });
  folderRow_ = new OutputFolderRow(QStringLiteral("image_batch_barcode_output_dir"));
  // Choosing a folder ahead of time is optional, since generating asks for one when none is set.
  connect(folderRow_, &OutputFolderRow::tapped, this, [this] { selectOutputDir(); });
  generate_ = pageButton(nullptr, QStringLiteral("image_batch_barcode_generate"), "filled", QStringLiteral("play_arrow"));
  generate_->setMinimumHeight(44);
  // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
  // handle.
  connect(generate_, &QPushButton::clicked, this, [this] { (void)generateBatchBarcodes(); });

  // The tiles were created without a parent and are handed to their sections here; the page keeps
  // plain pointers to them for refresh().
  auto* panel = new SettingsPanel(
      t("image_tools.batch_barcode.settings_title", QString::fromUtf8("条形码设置")),
      {new SettingsSection({.title = t("image_tools.batch_barcode.type", QString::fromUtf8("条形码类型")),
                            .icon = QStringLiteral("view_week"),
                            .children = {typeTile_, typeDescription_}}),
       new SettingsSection({.title = t("image_tools.batch_barcode.size_settings", QString::fromUtf8("尺寸设置")),
                            .icon = QStringLiteral("straighten"),
                            .children = {widthTile_, heightTile_}}),
       new SettingsSection({.title = t("image_tools.batch_barcode.style_settings", QString::fromUtf8("样式设置")),
                            .icon = QStringLiteral("palette"),
                            .children = {foregroundTile_, backgroundTile_, showTextTile_}}),
       new SettingsSection({.title = t("image_tools.common.output_settings", QString::fromUtf8("输出设置")),
                            .icon = QStringLiteral("output"),
                            .children = {formatTile_, folderRow_, generate_}})});
  return new ImageToolLayout({.title = t("image_tools.batch_barcode.title", QString::fromUtf8("批量生成条形码")),
                              .subtitle = t("image_tools.batch_barcode.subtitle",
                                            QString::fromUtf8("每行内容生成一张条形码图片")),
                              .icon = QStringLiteral("view_column"),
                              .content = content,
                              .settingsPanel = panel});
}

// Writes the complete state into the widgets without tracking what changed, so a setter just
// stores its value and calls changed(). It runs for edits, setting changes and runner progress
// alike.
void ImageBatchBarcodePage::refresh() {
  const QStringList lines = contentLines();
  const auto& state = runner_->state();
  const auto& s = *settings_;
  core::widgets::setPlainText(countChip_, t("image_tools.batch_barcode.count", QString::fromUtf8("{count} 条"),
                                            {{QStringLiteral("count"), static_cast<int>(lines.size())}}));
  // With no content line there is nothing to clear, and the button disappears.
  clear_->setVisible(!lines.isEmpty());
  input_->setPlaceholderText(hintText());

  previewBlock_->setVisible(!previewContent_.isEmpty());
  // The bars get 80% of the chosen size, with fractions cut off: 300 by 100 gives 240 by 80, and a
  // width of 333 gives 266. The symbol is set even when the content is empty, as the surrounding
  // block is hidden then.
  previewView_->setSymbol({.data = previewContent_,
                           .type = s.barcodeType,
                           .barArea = {static_cast<int>(s.width * 0.8), static_cast<int>(s.height * 0.8)},
                           .foreground = s.foreground,
                           .background = s.background,
                           .showText = s.showText});
  // Has to follow setSymbol(), because the error text belongs to the symbol just set; read
  // earlier, it would describe the previous content or type.
  const bool invalid = !previewView_->errorText().isEmpty();
  previewView_->setVisible(!invalid);
  previewError_->setVisible(invalid);
  core::widgets::setPlainText(previewError_, t("image_tools.batch_barcode.format_error", QString::fromUtf8("格式错误: {error}"),
                                               {{QStringLiteral("error"), previewView_->errorText()}}));
  const auto& status = ThemeContextX::statusVisual(this);
  previewError_->setStyleSheet(QStringLiteral("color: %1;").arg(toQColor(status.error).name(QColor::HexArgb)));
  // The box is painted in the chosen barcode background, so the preview shows the real contrast
  // between bars and ground. The border comes from the theme. The style is limited to the box by
  // its object name and does not spill over to the labels inside.
  previewBox_->setStyleSheet(
      QStringLiteral("QFrame#image_batch_barcode_preview_box { background: %1; border: 1px solid %2; border-radius: 12px; }")
          .arg(s.background.name(QColor::HexArgb),
               toQColor(ThemeContextX::scheme(this).outlineVariant).name(QColor::HexArgb)));

  progress_->setVisible(batchProgressShown(state));
  progress_->setView(batchProgressView(*this, state));

  typeTile_->setValue(s.barcodeType);
  const auto texts = barcodeTypeTexts(s.barcodeType);
  // A type without a description has a null key, which must not reach t(); the label is emptied
  // instead, so no text of the previous type remains.
  core::widgets::setPlainText(typeDescription_, texts.descriptionKey == nullptr
                                                    ? QString()
                                                    : t(texts.descriptionKey, QString::fromUtf8(texts.descriptionFallback)));
  widthTile_->setValue(s.width);
  heightTile_->setValue(s.height);
  foregroundTile_->setColor(s.foreground);
  backgroundTile_->setColor(s.background);
  showTextTile_->setValue(s.showText);
  formatTile_->setValue(s.outputFormat);
  folderRow_->setFolder(outputDir_, t("image_tools.common.select_output_dir_empty", QString::fromUtf8("选择输出目录")));
  // Shows the number of images to expect, such as 4 for four content lines, and a busy text while
  // a run is going on.
  generate_->setText(state.generating
                         ? t("image_tools.batch_barcode.generating", QString::fromUtf8("生成中..."))
                         : t("image_tools.batch_barcode.generate_batch", QString::fromUtf8("批量生成 ({count})"),
                             {{QStringLiteral("count"), static_cast<int>(lines.size())}}));
  setPageButtonIcon(generate_, state.generating ? QStringLiteral("hourglass_top") : QStringLiteral("play_arrow"));
  // A missing folder does not disable the button, because generateBatchBarcodes() asks for one.
  generate_->setEnabled(!lines.isEmpty() && !state.generating);
}

}  // namespace features::image_tools
