/*
 * Keeps the barcode settings as plain fields and drives the preview, the setting tiles and the
 * export from them. Edit handlers write a field and call changed(); refresh() pushes the fields
 * into the widgets, so the fields are the source of truth and build() must have run before it. The
 * view's verdict on the content travels back as barcodeError_, stored one event-loop turn later,
 * and blocks saving until the content or type is edited. Saving renders the image from the same
 * fields, then writes the bytes on a worker while isSaving_ keeps a second save out.
 */
#include "features/tools/image/presentation/pages/image_barcode_page.h"

#include "core/async/worker.h"
#include "core/feedback/app_feedback.h"
#include "core/file/safe_output_file.h"
#include "core/widgets/plain_text.h"
#include "features/tools/image/presentation/pages/image_barcode/image_barcode_preview.h"
#include "features/tools/image/presentation/widgets/controlled_setting_text_field.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/presentation/widgets/image_tool_outcome.h"
#include "features/tools/image/presentation/widgets/settings_panel.h"
#include "features/tools/image/presentation/widgets/settings_panel_color_picker.h"
#include "features/tools/image/services/image_barcode_service.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace features::image_tools {

// Types are matched exactly, including case. A type without a branch reaches the last return,
// whose null description key tells helperText() that there is nothing to show. The fallback texts
// are UTF-8 and are decoded with fromUtf8, while the sample is read as Latin-1, so samples should
// stay plain ASCII. Each sample becomes the page's content when its type is chosen, so it has to
// be valid for that type.
BarcodeTypeTexts barcodeTypeTexts(const QString& type) {
  static const char* const kCodeHintKey = "image_tools.barcode.hint_code128";
  static const char* const kCodeHint = "输入字母、数字或符号";
  if (type == QLatin1String("EAN13")) {
    // The sample ends in its check digit. From the left, the odd positions of 590123412345 add up
    // to 17 and the even ones to 22; 17 + 3 x 22 = 83, and 7 more reach the next multiple of ten,
    // hence the final 7. A changed sample needs its last digit worked out again.
    return {"image_tools.barcode.desc_ean13", "EAN-13: 13位数字，常用于商品", "image_tools.barcode.hint_ean13",
            "输入12或13位数字", "5901234123457"};
  }
  if (type == QLatin1String("EAN8")) {
    // Here the weight of 3 falls on the odd positions: 3 x (9 + 3 + 5 + 7) + (6 + 8 + 0) = 86, so
    // the check digit is 4.
    return {"image_tools.barcode.desc_ean8", "EAN-8: 8位数字，用于小型商品", "image_tools.barcode.hint_ean8",
            "输入7或8位数字", "96385074"};
  }
  if (type == QLatin1String("UPCA")) {
    return {"image_tools.barcode.desc_upca", "UPC-A: 12位数字，北美商品条码", "image_tools.barcode.hint_upca",
            "输入11或12位数字", "012345678905"};
  }
  if (type == QLatin1String("UPCE")) {
    return {"image_tools.barcode.desc_upce", "UPC-E: 6-8位数字，压缩版UPC", "image_tools.barcode.hint_upce",
            "输入6-8位数字", "01234565"};
  }
  if (type == QLatin1String("ITF")) {
    // Interleaved 2 of 5 encodes digits in pairs, one in the bars and one in the spaces, so the
    // sample needs an even count; this one has ten.
    return {"image_tools.barcode.desc_itf", "ITF: 交叉25码，必须偶数位", "image_tools.barcode.hint_itf", "输入偶数位数字",
            "1234567890"};
  }
  if (type == QLatin1String("Code39")) {
    return {"image_tools.barcode.desc_code39", "Code 39: 支持大写字母和数字", kCodeHintKey, kCodeHint, "1234567890"};
  }
  if (type == QLatin1String("Code128")) {
    return {"image_tools.barcode.desc_code128", "Code 128: 支持完整ASCII字符", kCodeHintKey, kCodeHint, "1234567890"};
  }
  if (type == QLatin1String("Code93")) {
    return {"image_tools.barcode.desc_code93", "Code 93: 高密度条码", kCodeHintKey, kCodeHint, "1234567890"};
  }
  return {nullptr, "", kCodeHintKey, kCodeHint, "1234567890"};
}

// QColor's integer constructor ignores the alpha byte and makes the colour opaque, so six hex
// digits are enough: 0xF44336 is red 244, green 67, blue 54.
QList<QColor> barcodeForegroundPresets() {
  return {Qt::black,          Qt::white,          QColor(0xF44336), QColor(0xFF9800),
          QColor(0xFFEB3B),   QColor(0x4CAF50),   QColor(0x2196F3), QColor(0x9C27B0)};
}

QList<QColor> barcodeBackgroundPresets() {
  return {Qt::white, QColor(0xF5F5F5), QColor(0xFFF9C4), QColor(0xE1F5FE), QColor(0xE8F5E9), QColor(0xFCE4EC)};
}

ImageBarcodePage::ImageBarcodePage(QWidget* parent) : ImageToolPageBase(QStringLiteral("image_barcode_page"), parent) {}

// These are the same three conditions saveBarcode() checks on entry, so keep the two in step.
// refresh() adds a further one, the preview's mode, before it enables the button.
bool ImageBarcodePage::canSave() const { return !content_.isEmpty() && !barcodeError_ && !isSaving_; }

// An empty result makes refresh() hide the helper label, so no blank line is left under the
// content field.
QString ImageBarcodePage::helperText() const {
  const auto texts = barcodeTypeTexts(barcodeType_);
  return texts.descriptionKey == nullptr ? QString()
                                         : t(texts.descriptionKey, QString::fromUtf8(texts.descriptionFallback));
}

QString ImageBarcodePage::hintText() const {
  const auto texts = barcodeTypeTexts(barcodeType_);
  return t(texts.hintKey, QString::fromUtf8(texts.hintFallback));
}

// The test is a case-sensitive substring match: an encoder text containing "Invalid" becomes the
// translated two-line hint, and other text is shown unchanged.
QString ImageBarcodePage::errorMessage(const QString& error) const {
  if (error.contains(QLatin1String("Invalid"))) {
    return t("image_tools.barcode.invalid_content",
             QString::fromUtf8("输入内容格式不正确\n请检查是否符合所选条形码类型的要求"));
  }
  return error;
}

// The stored error belongs to the old text. If it stayed, the preview would keep showing it,
// because a stored error wins there, and refresh() would not take up a new verdict from the view.
void ImageBarcodePage::editContent(const QString& text) {
  content_ = text;
  barcodeError_.reset();
  changed();
}

// Replaces whatever the user typed with the new type's sample, since text valid for one type is
// often not valid for another. Going from Code128 with "abc" to EAN13 leaves 5901234123457 in the
// field.
void ImageBarcodePage::chooseType(const QString& type) {
  barcodeType_ = type;
  barcodeError_.reset();
  content_ = QString::fromLatin1(barcodeTypeTexts(type).sample);
  changed();
}

// Takes both sides at once; each slider passes its own new value together with the other side's
// current one. The stored error is left alone, as it is about the content and type.
void ImageBarcodePage::setBarSize(int width, int height) {
  width_ = width;
  height_ = height;
  changed();
}

void ImageBarcodePage::setShowText(bool on) {
  showText_ = on;
  changed();
}

void ImageBarcodePage::setOutputFormat(const QString& format) {
  outputFormat_ = format;
  changed();
}

// An empty optional compares unequal to every string, so a first error is always stored. Repeating
// the same text does nothing, which avoids a needless round of changed().
void ImageBarcodePage::setBarcodeError(const QString& error) {
  if (barcodeError_ != error) {
    barcodeError_ = error;
    changed();
  }
}

// A cancelled dialog and an empty path both leave the previous folder in place. saveBarcode()
// relies on this: it looks at outputDir_ afterwards to learn whether a folder was chosen.
void ImageBarcodePage::selectOutputDir() {
  const auto folder = platform()->pickFolder(this, t("image_tools.common.output_dir", QString::fromUtf8("选择输出目录")));
  if (folder && !folder->isEmpty()) {
    outputDir_ = *folder;
    changed();
  }
}

QCoro::Task<> ImageBarcodePage::saveBarcode() {
  if (content_.isEmpty() || barcodeError_ || isSaving_) {
    co_return;
  }
  // The token is a local of the coroutine, so it can still be tested once the page is gone. Code
  // after the folder dialog or the co_await must check it before touching a member.
  const auto alive = this->alive();
  if (outputDir_.isEmpty()) {
    selectOutputDir();
    if (!alive || outputDir_.isEmpty()) {
      co_return;
    }
  }
  // Set before the first suspension, so a second click during the write returns at the top of this
  // method. The changed() call lets the button show the saving state.
  isSaving_ = true;
  changed();
  try {
    // For an EAN13 barcode saved as png this gives barcode_EAN13_, the milliseconds since the
    // epoch, then .png. The time keeps successive saves from sharing a name.
    const QString name = QStringLiteral("barcode_") + barcodeType_ + QLatin1Char('_') +
                         QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char('.') + outputFormat_;
    const QString path = QDir(outputDir_).filePath(
        core::file::LiteOutputFileTarget::normalizeFileName(outputFormat_, QStringLiteral("barcode"), name));
    // Rendering happens before the co_await, on the calling thread, with the settings as they are
    // now. Edits made during the write therefore don't reach the file. An exception thrown here
    // ends in the same handler as a failed write.
    const QByteArray bytes = ImageBarcodeService::instance().renderBarcode({.data = content_,
                                                                            .type = barcodeType_,
                                                                            .width = width_,
                                                                            .height = height_,
                                                                            .foregroundColor = foreground_,
                                                                            .backgroundColor = background_,
                                                                            .showText = showText_,
                                                                            .format = outputFormat_});
    // The lambda owns copies of the path and the bytes and doesn't capture the page, so the write
    // can go on after the page is closed.
    const QString written = co_await core::async::runOnWorker(
        [path, bytes] { return core::file::SafeOutputFile::writeBytes(path, bytes); });
    // If the page was closed meanwhile, only the notice is skipped; the file has already been
    // written.
    if (alive) {
      if (feedback() != nullptr) {
        postImageToolSaved(this, {.title = t("image_tools.barcode.saved", QString::fromUtf8("条形码已保存")), .path = written});
      }
    }
  } catch (...) {
    // The exception is kept as a pointer because both the message and its origin are derived from
    // it, whatever its type.
    const std::exception_ptr failure = std::current_exception();
    if (alive) {
      const QString error = imageToolErrorMessage(this, failure);
      if (auto* fb = feedback()) {
        fb->error(imageToolFailureOrigin(failure), t("image_tools.qrcode.feedback.save_failed", QString::fromUtf8("保存失败: {error}"),
                                                     {{QStringLiteral("error"), error}}),
                  std::nullopt, std::nullopt, kImageToolServiceForm);
      }
    }
  }
  // Reached after success and failure alike. Without this reset canSave() would stay false and the
  // button disabled for the rest of the page's life.
  if (alive) {
    isSaving_ = false;
    changed();
  }
}

// Creates the widgets with the fields' current values and keeps pointers to those that refresh()
// updates later. Callbacks go through the edit handlers or set a field and call changed(), so a
// new control should do the same.
QWidget* ImageBarcodePage::build() {
  preview_ = new ImageBarcodePreview;
  auto* scroller = new QScrollArea;
  scroller->setObjectName(QStringLiteral("image_barcode_preview_area"));
  // The preview fills the viewport when there is room, which lets its own stretches centre the
  // card, and scrolls once a large barcode no longer fits.
  scroller->setWidgetResizable(true);
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidget(preview_);

  contentField_ = new ControlledSettingTextField(
      {.value = content_,
       .onChanged = [this](const QString& text) { editContent(text); },
       .label = t("image_tools.qrcode.content_label", QString::fromUtf8("内容")),
       .placeholder = hintText()});
  contentField_->setObjectName(QStringLiteral("image_barcode_content"));
  auto* contentLabel = pageText(nullptr, core::theme::TextRole::labelMedium, "secondary");
  core::widgets::setPlainText(contentLabel, t("image_tools.qrcode.content_label", QString::fromUtf8("内容")));
  helper_ = pageText(nullptr, core::theme::TextRole::bodySmall, "muted");
  helper_->setWordWrap(true);

  // The label is what the user sees; the value is what chooseType() receives, so it must match the
  // strings barcodeTypeTexts() compares against.
  QList<SelectOption<QString>> types;
  for (const auto& option : kBarcodeTypeOptions) {
    types.append({QString::fromLatin1(option.label), QString::fromLatin1(option.value), QString()});
  }
  typeTile_ = new SelectSettingTile<QString>(t("image_tools.barcode.type_label", QString::fromUtf8("类型")), std::nullopt,
                                             barcodeType_, types, [this](QString type) { chooseType(type); });
  typeTile_->setObjectName(QStringLiteral("image_barcode_type"));

  // The slider reports doubles while the size is kept in whole pixels, and the cast truncates:
  // 250.9 becomes 250. The callback reads height_ when it runs, not when the tile is built.
  widthTile_ = new SliderSettingTile({.label = t("image_tools.barcode.width", QString::fromUtf8("宽度")),
                                      .value = static_cast<double>(width_),
                                      .min = 100,
                                      .max = 600,
                                      .divisions = 0,
                                      .suffix = QStringLiteral("px"),
                                      .onChanged = [this](double v) { setBarSize(static_cast<int>(v), height_); }});
  widthTile_->setObjectName(QStringLiteral("image_barcode_width"));
  heightTile_ = new SliderSettingTile({.label = t("image_tools.barcode.height", QString::fromUtf8("高度")),
                                       .value = static_cast<double>(height_),
                                       .min = 50,
                                       .max = 200,
                                       .divisions = 0,
                                       .suffix = QStringLiteral("px"),
                                       .onChanged = [this](double v) { setBarSize(width_, static_cast<int>(v)); }});
  heightTile_->setObjectName(QStringLiteral("image_barcode_height"));

  // Colours don't affect whether the content can be encoded, so neither colour callback clears
  // barcodeError_.
  foregroundTile_ = new ColorPickerTile({.label = t("image_tools.barcode.foreground_color", QString::fromUtf8("前景色")),
                                         .color = foreground_,
                                         .onChanged =
                                             [this](const QColor& c) {
                                               foreground_ = c;
                                               changed();
                                             },
                                         .presetColors = barcodeForegroundPresets()});
  foregroundTile_->setObjectName(QStringLiteral("image_barcode_foreground"));
  backgroundTile_ = new ColorPickerTile({.label = t("image_tools.barcode.background_color", QString::fromUtf8("背景色")),
                                         .color = background_,
                                         .onChanged =
                                             [this](const QColor& c) {
                                               background_ = c;
                                               changed();
                                             },
                                         .presetColors = barcodeBackgroundPresets()});
  backgroundTile_->setObjectName(QStringLiteral("image_barcode_background"));
  showTextTile_ = new SwitchSettingTile({.title = t("image_tools.barcode.show_text", QString::fromUtf8("显示文字")),
                                         .subtitle = t("image_tools.barcode.show_text_hint",
                                                       QString::fromUtf8("在条形码下方显示内容")),
                                         .value = showText_,
                                         .onChanged = [this](bool on) { setShowText(on); },
                                         .icon = QStringLiteral("text_fields")});
  showTextTile_->setObjectName(QStringLiteral("image_barcode_show_text"));

  // The second string of each entry is stored in outputFormat_, which serves both as the
  // renderer's format and as the file extension.
  formatTile_ = new SelectSettingTile<QString>(
      t("image_tools.batch_qrcode.output_format", QString::fromUtf8("输出格式")), std::nullopt, outputFormat_,
      {{QStringLiteral("PNG"), QStringLiteral("png"), QString()}, {QStringLiteral("JPG"), QStringLiteral("jpg"), QString()}},
      [this](QString format) { setOutputFormat(format); });
  formatTile_->setObjectName(QStringLiteral("image_barcode_format"));
  folderRow_ = new OutputFolderRow(QStringLiteral("image_barcode_output_dir"));
  connect(folderRow_, &OutputFolderRow::tapped, this, [this] { selectOutputDir(); });
  save_ = pageButton(nullptr, QStringLiteral("image_barcode_save"), "filled", QStringLiteral("save"));
  save_->setMinimumHeight(44);
  // A QCoro task starts running when it is called and goes on after its Task object is dropped, so
  // the result can be discarded. Failures are reported inside the coroutine, as nothing here
  // awaits it.
  connect(save_, &QPushButton::clicked, this, [this] { (void)saveBarcode(); });

  auto* panel = new SettingsPanel(
      t("image_tools.barcode.settings_title", QString::fromUtf8("条形码设置")),
      {new SettingsSection({.title = t("image_tools.barcode.content", QString::fromUtf8("条形码内容")),
                            .icon = QStringLiteral("text_fields"),
                            .children = {contentLabel, contentField_, helper_}}),
       new SettingsSection({.title = t("image_tools.barcode.type", QString::fromUtf8("条形码类型")),
                            .icon = QStringLiteral("view_week"),
                            .children = {typeTile_}}),
       new SettingsSection({.title = t("image_tools.barcode.size_settings", QString::fromUtf8("尺寸设置")),
                            .icon = QStringLiteral("straighten"),
                            .children = {widthTile_, heightTile_}}),
       new SettingsSection({.title = t("image_tools.barcode.style_settings", QString::fromUtf8("样式设置")),
                            .icon = QStringLiteral("palette"),
                            .children = {foregroundTile_, backgroundTile_, showTextTile_}}),
       new SettingsSection({.title = t("image_tools.common.output_settings", QString::fromUtf8("输出设置")),
                            .icon = QStringLiteral("output"),
                            .children = {formatTile_, folderRow_, save_}})});
  return new ImageToolLayout({.title = t("image_tools.barcode.title", QString::fromUtf8("条形码工具")),
                              .subtitle = t("image_tools.barcode.subtitle", QString::fromUtf8("生成常用一维条形码")),
                              .icon = QStringLiteral("view_week"),
                              .content = scroller,
                              .settingsPanel = panel});
}

void ImageBarcodePage::refresh() {
  // setState() must come first: the error check and the save button below read the view's verdict
  // on exactly this content. The error text is built only when an error is stored, since
  // dereferencing an empty optional is undefined.
  preview_->setState({.symbol = {.data = content_,
                                 .type = barcodeType_,
                                 .barArea = {width_, height_},
                                 .foreground = foreground_,
                                 .background = background_,
                                 .showText = showText_},
                      .error = barcodeError_,
                      .emptyText = t("image_tools.barcode.empty_content", QString::fromUtf8("请输入条形码内容")),
                      .errorMessage = barcodeError_ ? errorMessage(*barcodeError_) : QString()});
  // A content the encoder rejects: the preview shows the error at once, the page stores it after
  // this turn (also when the text equals the one the view reported before the last edit).
  if (!barcodeError_ && !content_.isEmpty() && !preview_->view()->errorText().isEmpty()) {
    // Storing the error directly would call changed() from inside refresh(), so a zero timer moves
    // it to the next pass of the event loop. By then the user may have typed on; the captured
    // content and type are compared with the current ones, and a verdict on older input is
    // dropped. Having the page as context object also cancels the call if the page is destroyed.
    QTimer::singleShot(0, this, [this, error = preview_->view()->errorText(), content = content_, type = barcodeType_,
                                 alive = alive()] {
      if (alive && content == content_ && type == barcodeType_) setBarcodeError(error);
    });
  }
  contentField_->setValue(content_);
  contentField_->setPlaceholderText(hintText());
  core::widgets::setPlainText(helper_, helperText());
  // Depends on the text set just above, so the two lines must keep this order.
  helper_->setVisible(!helper_->text().isEmpty());
  typeTile_->setValue(barcodeType_);
  widthTile_->setValue(width_);
  heightTile_->setValue(height_);
  foregroundTile_->setColor(foreground_);
  backgroundTile_->setColor(background_);
  showTextTile_->setValue(showText_);
  formatTile_->setValue(outputFormat_);
  folderRow_->setFolder(outputDir_, t("image_tools.common.select_output_dir_empty", QString::fromUtf8("选择输出目录")));
  save_->setText(isSaving_ ? t("image_tools.barcode.saving", QString::fromUtf8("保存中..."))
                           : t("image_tools.barcode.save_barcode", QString::fromUtf8("保存条形码")));
  setPageButtonIcon(save_, isSaving_ ? QStringLiteral("hourglass_top") : QStringLiteral("save"));
  // canSave() alone is not enough: in the turn where the view has just rejected the content,
  // barcodeError_ is still empty and canSave() returns true. The preview already shows its error
  // box by then, so checking its mode keeps the button disabled during that gap.
  save_->setEnabled(canSave() && preview_->shown() == ImageBarcodePreview::Shown::symbol);
}

}  // namespace features::image_tools
