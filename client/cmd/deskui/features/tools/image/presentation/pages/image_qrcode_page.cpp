/*
 * Runs a two-tab QR code page: one tab turns text into a code and saves it, the other reads a code
 * out of an image. Setters and signal handlers write plain state fields and call changed(), and
 * refresh() then copies that state into the widgets, so the fields and not the widgets hold the
 * truth. The widgets must have been made by build() before refresh() runs. Saving and decoding are
 * coroutines that outlast a click, so they test a liveness token after each wait, and decoding
 * also compares a run number to drop answers that came too late.
 */
#include "features/tools/image/presentation/pages/image_qrcode_page.h"

#include "core/feedback/app_feedback.h"
#include "core/file/safe_output_file.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/adaptive_side_panel_layout.h"
#include "core/widgets/app_snack_bar_host.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/image/presentation/pages/image_batch_watermark/settings_holder.h"
#include "features/tools/image/presentation/pages/image_qrcode/image_qrcode_actions.h"
#include "features/tools/image/presentation/pages/image_qrcode/image_qrcode_decode.h"
#include "features/tools/image/presentation/pages/image_qrcode/image_qrcode_preview.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/presentation/widgets/image_tool_outcome.h"
#include "features/tools/image/presentation/widgets/settings_panel.h"
#include "features/tools/image/presentation/widgets/settings_panel_color_picker.h"
#include "features/tools/image/services/code/image_qrcode_render_service.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_qrcode_service.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// Both ways into decoding use this list: the file picker in selectImageToDecode() and the search
// through dropped paths. It is built once, and the reference handed out stays valid for the life
// of the program.
const QStringList& qrDecodeExtensions() {
  static const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("webp")};
  return extensions;
}

}  // namespace

// The tab is bounded because it later indexes a bar and a stack of two pages. The thumbnail helper
// reports through ready when a logo has been decoded, and changed() then brings refresh() round
// again to fetch the picture with get().
ImageQRCodePage::ImageQRCodePage(int initialTab, QWidget* parent)
    : ImageToolPageBase(QStringLiteral("image_qrcode_page"), parent),
      tab_(std::clamp(initialTab, 0, 1)),
      logoThumbnail_(new QrLogoThumbnail(160, this)) {
  connect(logoThumbnail_, &QrLogoThumbnail::ready, this, [this] { changed(); });
}

// Moves neither the bar nor the stack itself; refresh() does that from tab_. Out-of-range values
// land on the nearest tab, so 5 gives 1 and -3 gives 0.
void ImageQRCodePage::setTab(int tab) {
  tab_ = std::clamp(tab, 0, 1);
  changed();
}

// Runs on each text change of the field. It leaves the field alone, and refresh() finds both texts
// equal and does the same, so the cursor stays where the user is typing.
void ImageQRCodePage::editContent(const QString& text) {
  content_ = text;
  changed();
}

void ImageQRCodePage::applyTemplate(const QString& text) {
  // Stored before the field is touched: setPlainText() emits textChanged at once, which runs
  // editContent() with the same text. Before the field exists, the stored text is enough, since
  // buildGeneratePage() fills the field from it.
  content_ = text;
  if (contentField_ != nullptr) {
    contentField_->setPlainText(text);
    contentField_->moveCursor(QTextCursor::End);
  }
  changed();
}

void ImageQRCodePage::chooseLevel(const QString& level) {
  if (logoPath_) return;  // the select takes no input while a logo forces H
  // level_ is always the user's own choice. What is shown comes from errorCorrectionLevel(), so
  // removing the logo brings this choice back without anything having to be restored.
  level_ = level;
  changed();
}

// The range of 100 to 1000 is kept by the slider, not here; another caller has to bring a value
// that fits.
void ImageQRCodePage::setSize(int size) {
  size_ = size;
  changed();
}

// The text serves twice in saveQRCode(): as the format of the render request and as the extension
// of the file name. It therefore has to be a bare extension such as png, without a dot.
void ImageQRCodePage::setOutputFormat(const QString& format) {
  outputFormat_ = format;
  changed();
}

void ImageQRCodePage::selectLogo() {
  const QStringList picked =
      platform()->openFiles(this, t("image_tools.qrcode.select_logo", QString::fromUtf8("选择 Logo 图片")),
                            {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")}, false);
  // A cancelled dialog gives an empty list, and the logo chosen before then stays.
  if (!picked.isEmpty()) {
    logoPath_ = picked.first();
    // Read only when the section is built, so it keeps the logo section open if the page is built
    // again.
    logoSectionOpen_ = true;
    changed();
  }
}

// Clearing the path is all it takes: the shown level, the look of the logo button and the
// visibility of the size slider are derived from it in refresh().
void ImageQRCodePage::removeLogo() {
  logoPath_.reset();
  changed();
}

void ImageQRCodePage::selectOutputDir() {
  const auto folder = platform()->pickFolder(this, t("image_tools.common.output_dir", QString::fromUtf8("选择输出目录")));
  // Cancelling leaves outputDir_ as it was. saveQRCode() relies on this and tests the folder again
  // after the call to learn whether one was chosen.
  if (folder && !folder->isEmpty()) {
    outputDir_ = *folder;
    changed();
  }
}

// Checks the content, asks for a folder if none is set, then renders to a new file and reports the
// outcome. The button's click handler drops the returned task, so failures of the rendering are
// caught here and shown as a message.
QCoro::Task<> ImageQRCodePage::saveQRCode() {
  // One save at a time: isSaving_ is set before the first wait, so a second call made during a
  // save ends here.
  if (isSaving_) co_return;
  // Taken while the page surely exists. After the folder dialog or the rendering the page may be
  // gone, so the members are touched again only when this token still holds.
  const auto alive = this->alive();
  if (content_.isEmpty()) {
    if (auto* fb = feedback()) {
      fb->warning(t("image_tools.qrcode.feedback.enter_content", QString::fromUtf8("请输入二维码内容")));
    }
    co_return;
  }
  if (outputDir_.isEmpty()) {
    selectOutputDir();
    if (!alive || outputDir_.isEmpty()) co_return;
  }
  // Set after the early exits above, so none of them can leave the page stuck in its saving state.
  isSaving_ = true;
  changed();
  try {
    // The milliseconds since the epoch set the names of successive saves apart, and the extension
    // follows the chosen format, as in qrcode_ plus the number plus .png.
    const QString name =
        QStringLiteral("qrcode_") + QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char('.') + outputFormat_;
    const QString path = QDir(outputDir_).filePath(
        core::file::LiteOutputFileTarget::normalizeFileName(outputFormat_, QStringLiteral("qrcode"), name));
    // These are the same eight values that refresh() hands to the preview. A new setting has to be
    // added in both places, or the saved picture will differ from the one on screen.
    const QString written = co_await ImageQrcodeRenderService::instance().renderFile(
        {.content = content_,
         .size = size_,
         .foregroundColor = foreground_,
         .backgroundColor = background_,
         .errorCorrectionLevel = level_,
         .format = outputFormat_,
         .logoPath = logoPath_,
         .logoSizeRatio = logoSizeRatio_},
        path);
    if (alive) {
      if (feedback() != nullptr) {
        // The path reported is the one the renderer answers with, not the one asked for, as the
        // two need not be equal.
        postImageToolSaved(this, {.title = t("image_tools.qrcode.feedback.saved_title", QString::fromUtf8("二维码已保存")), .path = written});
      }
    }
  } catch (...) {
    // Kept as an exception pointer because two helpers look at the same failure: one makes the
    // text the user reads, the other names its origin for the message.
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
  // Reached after success and failure alike, so the button comes back in both cases.
  if (alive) {
    isSaving_ = false;
    changed();
  }
}

void ImageQRCodePage::selectImageToDecode() {
  const QStringList picked = platform()->openFiles(
      this, t("image_tools.qrcode.select_qrcode_image", QString::fromUtf8("选择包含二维码的图片")), qrDecodeExtensions(),
      false);
  // The task is dropped on purpose: decodeImageFile() stores and reports its result by itself. An
  // empty list means the dialog was cancelled, and the current image stays.
  if (!picked.isEmpty()) (void)decodeImageFile(picked.first());
}

// The list is taken by value because the coroutine suspends during the search, when a reference to
// the signal's argument might no longer be valid.
QCoro::Task<> ImageQRCodePage::handleDroppedFilesForDecode(QStringList paths) {
  if (paths.isEmpty()) co_return;
  const auto alive = this->alive();
  const QStringList found = co_await findDroppedFiles(paths, qrDecodeExtensions(), true, true);
  if (!alive) co_return;
  if (found.isEmpty()) {
    if (auto* fb = feedback()) {
      fb->warning(t("image_tools.qrcode.feedback.no_supported_image", QString::fromUtf8("没有找到支持的图片文件")));
    }
    co_return;
  }
  // One image is decoded per drop; further matches are ignored.
  co_await decodeImageFile(found.first());
}

// Reads one image and keeps its text or the reason there is none. Calls may overlap, and the
// latest one wins.
QCoro::Task<> ImageQRCodePage::decodeImageFile(QString path) {
  const auto alive = this->alive();
  // Say a first image gets run 1 and a second is dropped before it is done, which makes decodeRun_
  // 2. When the first answer arrives, 1 no longer equals 2 and it is dropped, even if it comes
  // after the second.
  const quint64 run = ++decodeRun_;
  decodeImagePath_ = path;
  isDecoding_ = true;
  // The old text and the old failure go before the wait, so the result panel does not show them
  // beside the new image.
  decodedContent_.reset();
  decodeFailure_.reset();
  changed();
  const ImageQRCodeDecodeResult result = co_await ImageQRCodeService::instance().decodeFile(path);
  // An outdated run leaves isDecoding_ alone, since by now the flag belongs to the newer run or
  // was already cleared by reselectDecodeImage().
  if (!alive || run != decodeRun_) co_return;
  isDecoding_ = false;
  decodedContent_ = result.content;
  // decodeFailure_ is filled exactly when success is false, which is what makes it valid to
  // dereference it for the warning below.
  if (!result.success) {
    decodeFailure_ = imageToolResultError(this, result,
                                          t("image_tools.qrcode.feedback.decode_empty", QString::fromUtf8("未识别到二维码内容")));
  }
  changed();
  if (auto* fb = feedback()) {
    if (result.success) {
      fb->success(t("image_tools.qrcode.feedback.decode_complete", QString::fromUtf8("二维码识别完成")));
    } else {
      fb->warning(*decodeFailure_);
    }
  }
}

void ImageQRCodePage::reselectDecodeImage() {
  ++decodeRun_;  // a decode still running belongs to the image cleared
  decodeImagePath_.reset();
  decodedContent_.reset();
  decodeFailure_.reset();
  // Has to be cleared here, because the abandoned run returns without touching the flag and the
  // panel would go on showing that it is decoding.
  isDecoding_ = false;
  changed();
}

// Does nothing while there is no decoded text. The whole text is copied as it was read, whatever
// kind of content it is.
void ImageQRCodePage::copyDecodedContent() {
  if (!decodedContent_) return;
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(*decodedContent_);
  if (auto* fb = feedback()) fb->info(t("image_tools.qrcode.feedback.copied", QString::fromUtf8("已复制到剪贴板")));
}

void ImageQRCodePage::openDecodedUrl() {
  // A quick first sieve that ends without a message; the comparison is case-sensitive.
  if (!decodedContent_ || !decodedContent_->startsWith(QLatin1String("http"))) return;
  // The text comes from an image anyone may have made: only a parsed http or https address leaves
  // the app, never a text that merely begins with those letters.
  const QUrl url(*decodedContent_, QUrl::StrictMode);
  // Strict parsing makes a malformed address an invalid QUrl instead of repairing it, so what is
  // checked here is what the image really held.
  if (isWebAddress(url)) (void)platform()->openUrl(url);
}

// Makes the widgets of the generate tab from the current state, so a page built again shows the
// earlier choices. Their callbacks go to the setters, and refresh() carries values the other way.
// Widgets made without a parent get one when they are placed in a section or layout.
QWidget* ImageQRCodePage::buildGeneratePage() {
  preview_ = new QrCodePreviewView;

  contentField_ = new QPlainTextEdit;
  contentField_->setObjectName(QStringLiteral("image_qrcode_content"));
  // Filled before textChanged is connected, so this first fill does not count as an edit.
  contentField_->setPlainText(content_);
  contentField_->setPlaceholderText(t("image_tools.qrcode.content_hint", QString::fromUtf8("输入网址、文字或其他内容")));
  contentField_->setAccessibleName(t("image_tools.qrcode.content_label", QString::fromUtf8("内容")));
  // Room for three lines plus 20 pixels for the frame and margins: a line spacing of 16 gives 68.
  // Longer text scrolls inside the field.
  contentField_->setFixedHeight(contentField_->fontMetrics().lineSpacing() * 3 + 20);
  connect(contentField_, &QPlainTextEdit::textChanged, this, [this] { editContent(contentField_->toPlainText()); });
  auto* contentLabel = pageText(nullptr, core::theme::TextRole::labelMedium, "secondary");
  core::widgets::setPlainText(contentLabel, t("image_tools.qrcode.content_label", QString::fromUtf8("内容")));
  auto* templates = new QWidget;
  auto* templateRow = new core::widgets::WrapLayout(templates, 8, 8);
  templateRow->setContentsMargins(Insets::none);
  struct Template {
    const char* key;
    const char* fallback;
    const char* icon;
    const char* text;
    const char* id;
  };
  const Template kTemplates[] = {
      {"image_tools.qrcode.type_url", "网址", "link", "https://", "url"},
      {"image_tools.qrcode.type_email", "邮箱", "mail", "mailto:", "email"},
      {"image_tools.qrcode.type_phone", "电话", "phone", "tel:", "phone"},
      // visible-text-ok: the Wi-Fi template carries placeholder words the user replaces
      {"image_tools.qrcode.type_wifi", "WiFi", "wifi", "WIFI:S:网络名;T:WPA;P:密码;;", "wifi"},
  };
  for (const auto& tpl : kTemplates) {
    auto* chip = pageButton(templates, QStringLiteral("image_qrcode_template_") + QString::fromLatin1(tpl.id), "outlined",
                            QString::fromLatin1(tpl.icon));
    chip->setText(t(tpl.key, QString::fromUtf8(tpl.fallback)));
    // A copy for the lambda to own, because tpl refers to an element of a local array that is gone
    // once this function returns.
    const QString text = QString::fromUtf8(tpl.text);
    connect(chip, &QPushButton::clicked, this, [this, text] { applyTemplate(text); });
    templateRow->addWidget(chip);
  }

  foregroundTile_ = new ColorPickerTile({.label = t("image_tools.qrcode.foreground_color", QString::fromUtf8("前景色")),
                                         .color = foreground_,
                                         .onChanged =
                                             [this](const QColor& c) {
                                               foreground_ = c;
                                               changed();
                                             },
                                         .presetColors = qrForegroundPresets()});
  backgroundTile_ = new ColorPickerTile({.label = t("image_tools.qrcode.background_color", QString::fromUtf8("背景色")),
                                         .color = background_,
                                         .onChanged =
                                             [this](const QColor& c) {
                                               background_ = c;
                                               changed();
                                             },
                                         .presetColors = qrBackgroundPresets()});

  // Starts from the derived level and not from level_, so a page built while a logo is set shows
  // the forced level at once.
  levelTile_ = new SelectSettingTile<QString>(t("image_tools.qrcode.error_correction", QString::fromUtf8("纠错级别")),
                                              std::nullopt, errorCorrectionLevel(), qrLevelOptions(),
                                              [this](QString level) { chooseLevel(level); });
  levelTile_->setObjectName(QStringLiteral("image_qrcode_level"));
  levelNote_ = pageText(nullptr, core::theme::TextRole::bodySmall, "muted");
  levelNote_->setWordWrap(true);
  core::widgets::setPlainText(levelNote_, t("image_tools.qrcode.error_correction_logo_hint",
                                            QString::fromUtf8("添加 Logo 后自动使用最高纠错级别以确保可扫描")));

  logoTile_ = pageButton(nullptr, QStringLiteral("image_qrcode_logo"), "outlined", QStringLiteral("add_photo_alternate"));
  // One button has two jobs, decided at the click: with a logo it removes it, without one it opens
  // the picker. refresh() changes its look and accessible name to match.
  connect(logoTile_, &QPushButton::clicked, this, [this] {
    if (logoPath_) removeLogo();
    else selectLogo();
  });
  // The slider works in percent and the state in a fraction: 0.2 is shown as 20, and a move to 25
  // stores 0.25. The limits keep the logo between 0.1 and 0.3.
  logoSizeTile_ = new SliderSettingTile({.label = t("image_tools.qrcode.logo_size", QString::fromUtf8("Logo大小")),
                                         .value = logoSizeRatio_ * 100,
                                         .min = 10,
                                         .max = 30,
                                         .divisions = 0,
                                         .suffix = QStringLiteral("%"),
                                         .onChanged =
                                             [this](double v) {
                                               logoSizeRatio_ = v / 100.0;
                                               changed();
                                             }});
  // The slider gives a double, and the cast cuts off the fraction, so 299.9 becomes 299.
  sizeTile_ = new SliderSettingTile({.label = t("image_tools.qrcode.image_size", QString::fromUtf8("图片大小")),
                                     .value = static_cast<double>(size_),
                                     .min = 100,
                                     .max = 1000,
                                     .divisions = 0,
                                     .suffix = QStringLiteral("px"),
                                     .onChanged = [this](double v) { setSize(static_cast<int>(v)); }});
  formatTile_ = new SelectSettingTile<QString>(
      t("image_tools.batch_qrcode.output_format", QString::fromUtf8("输出格式")), std::nullopt, outputFormat_,
      {{QStringLiteral("PNG"), QStringLiteral("png"), QString()}, {QStringLiteral("JPG"), QStringLiteral("jpg"), QString()}},
      [this](QString format) { setOutputFormat(format); });
  folderRow_ = new OutputFolderRow(QStringLiteral("image_qrcode_output_dir"));
  connect(folderRow_, &OutputFolderRow::tapped, this, [this] { selectOutputDir(); });
  save_ = pageButton(nullptr, QStringLiteral("image_qrcode_save"), "filled", QStringLiteral("save"));
  save_->setMinimumHeight(44);
  connect(save_, &QPushButton::clicked, this, [this] { (void)saveQRCode(); });

  const QString levelDesc = t("image_tools.qrcode.error_correction_desc", QString::fromUtf8("级别越高，容错能力越强"));
  auto* levelSection = new SettingsSection({.title = t("image_tools.qrcode.error_correction", QString::fromUtf8("纠错级别")),
                                            .subtitle = levelDesc,
                                            .icon = QStringLiteral("security"),
                                            .children = {levelTile_, levelNote_}});
  // Kept so that refresh() can change the line under the title when a logo comes or goes. It may
  // be null, and refresh() tests for that.
  levelSubtitle_ = qrSectionSubtitle(levelSection, levelDesc);
  logoSection_ = new SettingsSection({.title = t("image_tools.qrcode.center_logo", QString::fromUtf8("中心 Logo")),
                                      .icon = QStringLiteral("add_photo_alternate"),
                                      .children = {logoTile_, logoSizeTile_},
                                      .collapsible = true,
                                      .initiallyExpanded = logoSectionOpen_});
  auto* panel = new SettingsPanel(
      t("image_tools.qrcode.settings_title", QString::fromUtf8("二维码设置")),
      {new SettingsSection({.title = t("image_tools.qrcode.content", QString::fromUtf8("二维码内容")),
                            .icon = QStringLiteral("text_fields"),
                            .children = {contentLabel, contentField_, templates}}),
       new SettingsSection({.title = t("image_tools.qrcode.style_settings", QString::fromUtf8("样式设置")),
                            .icon = QStringLiteral("palette"),
                            .children = {foregroundTile_, backgroundTile_}}),
       levelSection, logoSection_,
       new SettingsSection({.title = t("image_tools.common.output_settings", QString::fromUtf8("输出设置")),
                            .icon = QStringLiteral("output"),
                            .children = {sizeTile_, formatTile_, folderRow_, save_}})});
  // Held in one constant because the layout and the stacking rule below both read it and have to
  // agree on the same widths and heights.
  const core::widgets::AdaptiveSidePanelOptions sides{.primaryFlex = 2,
                                                      .minPrimaryWidth = 560,
                                                      .minSidePanelWidth = 300,
                                                      .maxSidePanelWidth = 380,
                                                      .sidePanelWidthFactor = 0.3,
                                                      .stackedPanelMaxHeight = 380};
  auto* body = new core::widgets::AdaptiveSidePanelLayout(preview_, panel, sides);
  // The settings being set stay in reach while a bar reports the run.
  core::widgets::keepSnackBarsClearOf(panel);
  body->setObjectName(QStringLiteral("image_qrcode_generate_tab"));
  // In a short window the stacked settings leave the code its room instead of running under it.
  keepPrimaryRoomWhenStacked(body, panel, sides);
  return body;
}

// Both panels only send requests and show state: picking, dropping, copying and opening are
// handled by the page, and refresh() feeds the answers back to them.
QWidget* ImageQRCodePage::buildDecodePage() {
  upload_ = new QrDecodeUploadPanel;
  connect(upload_, &QrDecodeUploadPanel::selectRequested, this, [this] { selectImageToDecode(); });
  connect(upload_, &QrDecodeUploadPanel::reselectRequested, this, [this] { reselectDecodeImage(); });
  connect(upload_, &QrDecodeUploadPanel::pathsDropped, this,
          [this](const QStringList& paths) { (void)handleDroppedFilesForDecode(paths); });
  result_ = new QrDecodeResultPanel;
  connect(result_, &QrDecodeResultPanel::copyRequested, this, [this] { copyDecodedContent(); });
  connect(result_, &QrDecodeResultPanel::openRequested, this, [this] { openDecodedUrl(); });
  auto* pair = new AdaptivePair(upload_, result_, {.rowWidth = 900, .rowGap = 24, .columnGap = 16, .firstStretch = 3,
                                                   .secondStretch = 2, .margin = 24});
  pair->setObjectName(QStringLiteral("image_qrcode_decode_tab"));
  return pair;
}

QWidget* ImageQRCodePage::build() {
  auto* tabs = new QWidget;
  tabs->setObjectName(QStringLiteral("image_qrcode_tabs"));
  auto* tabColumn = new QVBoxLayout(tabs);
  tabColumn->setContentsMargins(Insets::none);
  tabColumn->setSpacing(Spacing::none);
  tabBar_ = new QTabBar(tabs);
  tabBar_->setObjectName(QStringLiteral("image_qrcode_tab_bar"));
  tabBar_->setDocumentMode(true);
  tabBar_->setExpanding(false);
  tabBar_->setAccessibleName(t("image_tools.qrcode.title", QString::fromUtf8("二维码工具")));
  const QColor iconColor = toQColor(ThemeContextX::scheme(this).primary);
  tabBar_->addTab(core::theme::MaterialIcons::icon(QStringLiteral("qr_code"), iconColor, 18),
                  t("image_tools.qrcode.generate", QString::fromUtf8("生成二维码")));
  tabBar_->addTab(core::theme::MaterialIcons::icon(QStringLiteral("qr_code_scanner"), iconColor, 18),
                  t("image_tools.qrcode.decode", QString::fromUtf8("识别二维码")));
  // The pages have to be added in the order of the tabs, generate and then decode, because one
  // index selects in both the bar and the stack.
  tabStack_ = new QStackedWidget(tabs);
  // A tab taller than the window's share scrolls instead of growing the window or being cut.
  tabStack_->addWidget(scrollWhenShort(buildGeneratePage(), 0));
  tabStack_->addWidget(scrollWhenShort(buildDecodePage(), 0));
  tabColumn->addWidget(tabBar_);
  tabColumn->addWidget(tabStack_, 1);
  // Both are set before currentChanged is connected, so choosing the first tab does not run the
  // handler.
  tabBar_->setCurrentIndex(tab_);
  tabStack_->setCurrentIndex(tab_);
  // A click on a tab stores the index and turns the page directly. It needs no changed(), as
  // nothing else on the page depends on the tab.
  connect(tabBar_, &QTabBar::currentChanged, this, [this](int index) {
    tab_ = index;
    tabStack_->setCurrentIndex(index);
  });
  return new ImageToolLayout({.title = t("image_tools.qrcode.title", QString::fromUtf8("二维码工具")),
                              .subtitle = t("image_tools.qrcode.subtitle",
                                            QString::fromUtf8("生成和识别二维码")),
                              .icon = QStringLiteral("qr_code_2"),
                              .content = tabs});
}

// Copies the whole state into the widgets and may run any number of times with the same result.
// Where writing to a widget could disturb the user or start another signal, the old value is
// compared first.
void ImageQRCodePage::refresh() {
  // A real change emits currentChanged, whose handler writes the same index back to tab_, so the
  // exchange ends after one step.
  if (tabBar_->currentIndex() != tab_) tabBar_->setCurrentIndex(tab_);
  tabStack_->setCurrentIndex(tab_);
  const bool withLogo = logoPath_.has_value();
  preview_->setRequest({.content = content_,
                        .size = size_,
                        .foregroundColor = foreground_,
                        .backgroundColor = background_,
                        .errorCorrectionLevel = level_,
                        .format = outputFormat_,
                        .logoPath = logoPath_,
                        .logoSizeRatio = logoSizeRatio_},
                       t("image_tools.qrcode.empty_content", QString::fromUtf8("请输入内容")),
                       t("image_tools.qrcode.invalid_content", QString::fromUtf8("内容过长或无效")));
  // Writing the text resets the cursor and the undo history, so it happens only when the state was
  // changed from elsewhere. The write sends textChanged, editContent() stores the same text, and
  // the next comparison finds nothing to do.
  if (contentField_->toPlainText() != content_) contentField_->setPlainText(content_);
  foregroundTile_->setColor(foreground_);
  backgroundTile_->setColor(background_);
  if (levelSubtitle_ != nullptr) {
    core::widgets::setPlainText(levelSubtitle_,
                                withLogo ? t("image_tools.qrcode.error_correction_hint",
                                             QString::fromUtf8("使用 Logo 时自动设为最高级别 H"))
                                         : t("image_tools.qrcode.error_correction_desc",
                                             QString::fromUtf8("级别越高，容错能力越强")));
  }
  levelTile_->setValue(errorCorrectionLevel());
  levelTile_->setEnabled(!withLogo);
  // Half opacity while a logo forces H; no effect otherwise (an effect also costs every repaint).
  if (withLogo && levelTile_->graphicsEffect() == nullptr) {
    auto* effect = new QGraphicsOpacityEffect(levelTile_);
    effect->setOpacity(0.5);
    // The tile takes ownership of the effect. The test above keeps repeated refreshes from making
    // a new one each time, and setting null further down also deletes it.
    levelTile_->setGraphicsEffect(effect);
  } else if (!withLogo && levelTile_->graphicsEffect() != nullptr) {
    levelTile_->setGraphicsEffect(nullptr);
  }
  levelNote_->setVisible(withLogo);
  if (withLogo) {
    logoTile_->setText(QString());
    setPageButtonIcon(logoTile_, QString());
    // The thumbnail is asked for on each refresh. While the logo is still being decoded the
    // picture is drawn from what get() has, and the ready signal later leads back here.
    logoTile_->setIcon(QIcon(qrLogoTilePicture(logoThumbnail_->get(*logoPath_), devicePixelRatioF(),
                                               toQColor(ThemeContextX::scheme(this).onSurfaceVariant))));
    logoTile_->setIconSize(QSize(88, 88));
    logoTile_->setFixedHeight(120);
    // The button shows a picture without any text in this state, so a screen reader is told the
    // action and the name of the file instead.
    logoTile_->setAccessibleName(t("image_tools.common.remove", QString::fromUtf8("移除")) + QStringLiteral(" ") +
                                 QFileInfo(*logoPath_).fileName());
  } else {
    logoTile_->setText(t("image_tools.qrcode.add_logo", QString::fromUtf8("添加 Logo")));
    setPageButtonIcon(logoTile_, QStringLiteral("add_photo_alternate"));
    logoTile_->setFixedHeight(80);
    logoTile_->setAccessibleName(logoTile_->text());
  }
  // Hiding the slider does not reset the ratio, so the next logo starts with the size chosen for
  // the last one.
  logoSizeTile_->setVisible(withLogo);
  logoSizeTile_->setValue(logoSizeRatio_ * 100);
  sizeTile_->setValue(size_);
  formatTile_->setValue(outputFormat_);
  folderRow_->setFolder(outputDir_, t("image_tools.common.select_output_dir", QString::fromUtf8("选择输出目录")));
  save_->setText(isSaving_ ? t("image_tools.qrcode.saving", QString::fromUtf8("保存中..."))
                           : t("image_tools.qrcode.save_qrcode", QString::fromUtf8("保存二维码")));
  setPageButtonIcon(save_, isSaving_ ? QStringLiteral("hourglass_top") : QStringLiteral("save"));
  // Mirrors the first checks of saveQRCode(): without content or during a save there is nothing to
  // start. A missing folder does not disable the button, because saving asks for one.
  save_->setEnabled(!content_.isEmpty() && !isSaving_);

  upload_->setState(decodeImagePath_,
                    {.title = t("image_tools.qrcode.decode_drop_hint", QString::fromUtf8("拖放或选择包含二维码的图片")),
                     .formats = t("image_tools.drop_zone.supported_formats", QString::fromUtf8("支持 JPG、PNG、WebP 格式")),
                     .selectImage = t("image_tools.common.select_image", QString::fromUtf8("选择图片")),
                     .reselect = t("image_tools.qrcode.reselect_image", QString::fromUtf8("重新选择"))});
  // Running, text and failure are handed over together, so the panel is always given one
  // consistent set: a new decode clears the last two before it sets the first.
  result_->setState(isDecoding_, decodedContent_, decodeFailure_,
                    {.title = t("image_tools.qrcode.decode_result", QString::fromUtf8("识别结果")),
                     .decoding = t("image_tools.qrcode.decoding", QString::fromUtf8("正在识别...")),
                     .emptyHint = t("image_tools.qrcode.decode_empty_hint", QString::fromUtf8("选择图片后将显示识别结果")),
                     .copy = t("image_tools.qrcode.copy", QString::fromUtf8("复制")),
                     .openLink = t("image_tools.qrcode.open_link", QString::fromUtf8("打开链接"))});
}

}  // namespace features::image_tools
