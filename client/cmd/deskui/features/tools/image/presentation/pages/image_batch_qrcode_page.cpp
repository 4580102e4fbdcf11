/*
 * Turns multi-line text into one QR code image per content line, optionally with a logo in the
 * centre. Editor, tiles and dialogs write into inputText_, outputDir_ and the shared settings_
 * object and then call changed(); refresh() brings the widgets in line with that state. A run
 * works on a snapshot of lines, folder and format but reads the remaining settings as each line is
 * rendered. The error correction level is tied to the logo: while one is set, the chosen level is
 * locked and a different one may be shown. Starting and cancelling sit in a bottom bar that
 * refresh() relabels as the runner's state changes.
 */
#include "features/tools/image/presentation/pages/image_batch_qrcode_page.h"

#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/plain_text.h"
#include "features/tools/image/presentation/pages/image_page_support/batch_code_page_support.h"
#include "features/tools/image/presentation/pages/image_qrcode/image_qrcode_actions.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/presentation/widgets/settings_panel.h"
#include "features/tools/image/presentation/widgets/settings_panel_color_picker.h"
#include "features/tools/image/services/batch_code_output_naming.h"
#include "features/tools/image/services/code/image_qrcode_render_service.h"

#include <QFileInfo>
#include <QGraphicsOpacityEffect>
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

// The parameters are taken by value because the coroutine suspends while the service renders; its
// frame then owns the line and a share of the settings, whatever happens to the caller or the page
// meanwhile. The settings are read when the request is put together, so a change made during this
// render counts from a later line on.
QCoro::Task<QByteArray> renderBatchQrcodeLine(std::shared_ptr<BatchQrcodeSettings> settings, QString line, QString format) {
  co_return co_await ImageQrcodeRenderService::instance().renderBytes({.content = line,
                                                                       .size = settings->size,
                                                                       .foregroundColor = settings->foreground,
                                                                       .backgroundColor = settings->background,
                                                                       .errorCorrectionLevel = settings->level,
                                                                       .format = format,
                                                                       .logoPath = settings->logoPath,
                                                                       .logoSizeRatio = settings->logoSizeRatio});
}

}  // namespace

// Two sources outside the controls lead to changed(): the runner's progress, and the logo
// thumbnail becoming ready, after which refresh() asks for the picture again.
ImageBatchQrcodePage::ImageBatchQrcodePage(QWidget* parent)
    : ImageToolPageBase(QStringLiteral("image_batch_qrcode_page"), parent),
      runner_(std::make_unique<BatchCodeRunner>([this](const BatchCodeRunState&) { changed(); })),
      logoThumbnail_(new QrLogoThumbnail(160, this)) {
  connect(logoThumbnail_, &QrLogoThumbnail::ready, this, [this] { changed(); });
}

// Gives up the runner and the page's share of settings_; a render callback that holds its own
// share keeps the settings alive.
ImageBatchQrcodePage::~ImageBatchQrcodePage() = default;

// Computed from the raw text on each call, so count, bar and run use the same rule for what a
// content line is.
QStringList ImageBatchQrcodePage::contentLines() const { return batchContentLines(inputText_); }

// Unlike the barcode page there is no preview to derive, so storing the text is enough.
void ImageBatchQrcodePage::setInput(const QString& text) {
  inputText_ = text;
  changed();
}

void ImageBatchQrcodePage::chooseLevel(const QString& level) {
  // With a logo the level is not the user's to choose. Ignoring the call keeps the stored level
  // untouched, so the earlier choice is back as soon as the logo is removed.
  if (settings_->logoPath) return;
  settings_->level = level;
  changed();
}

// Counts from the next run on, because a run receives its format when it starts.
void ImageBatchQrcodePage::setOutputFormat(const QString& format) {
  settings_->outputFormat = format;
  changed();
}

void ImageBatchQrcodePage::selectLogo() {
  const QStringList picked = platform()->openFiles(
      this, t("image_tools.batch_qrcode.select_logo", QString::fromUtf8("选择 Logo 图片")),
      {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")}, false);
  // An empty list means the dialog was dismissed, and a logo chosen earlier stays.
  if (!picked.isEmpty()) {
    settings_->logoPath = picked.first();
    // Read by build() as the section's initial state, so the logo section is open if the page is
    // built again.
    logoSectionOpen_ = true;
    changed();
  }
}

// Clears the path alone. The logo size and the level keep their values: the level applies again at
// once, and the next logo starts at the same size.
void ImageBatchQrcodePage::removeLogo() {
  settings_->logoPath.reset();
  changed();
}

void ImageBatchQrcodePage::selectOutputDir() {
  const auto folder = platform()->pickFolder(this, t("image_tools.common.output_dir", QString::fromUtf8("选择输出目录")));
  // Dismissing the dialog keeps the folder chosen before.
  if (folder && !folder->isEmpty()) {
    outputDir_ = *folder;
    changed();
  }
}

// Reached both from the progress panel and from the bottom bar's second button.
void ImageBatchQrcodePage::cancelBatch() { runner_->cancel(); }

QCoro::Task<> ImageBatchQrcodePage::generateBatchQRCodes() {
  // Fixed here for the whole run, before the folder dialog opens; later edits do not reach it.
  const QStringList lines = contentLines();
  // The bar keeps its action during a run as long as there are lines, so this check is what stops
  // a second run from starting.
  if (lines.isEmpty() || runner_->state().generating) co_return;
  // Must be taken while the page surely exists; it is tested after the dialog and after the await.
  const auto alive = this->alive();
  if (outputDir_.isEmpty()) {
    selectOutputDir();
    // Tests alive before outputDir_, since the member may not be touched once the page is gone. An
    // empty folder means no choice was made, and the run is dropped.
    if (!alive || outputDir_.isEmpty()) co_return;
  }
  // Kept apart from outputDir_, which can change during the run, so that the result refers to the
  // folder that was written to.
  const QString folder = outputDir_;
  auto settings = settings_;
  // The callback captures the shared settings and not the page. Setting a logo in mid-run
  // therefore puts it on the lines still to be rendered, while the format passed here stays the
  // same to the end.
  const BatchCodeRunOutcome outcome =
      co_await runner_->run(lines, folder, settings->outputFormat, QStringLiteral("qrcode"),
                            [settings](QString line, QString format) { return renderBatchQrcodeLine(settings, std::move(line), std::move(format)); });
  // The members used next belong to the page, so a page closed during the run gets no message.
  if (!alive) co_return;
  publishBatchOutcome(*this, outcome, runner_->state(), folder, "image_tools.batch_qrcode.complete",
                      "批量生成完成: 成功 {success}, 失败 {failed}");
}

QWidget* ImageBatchQrcodePage::build() {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::all(Spacing::xxl));
  column->setSpacing(Spacing::lg);
  auto* header = new QHBoxLayout();
  header->setSpacing(Spacing::mdPlus);
  auto* title = pageText(content, core::theme::TextRole::titleMedium);
  core::widgets::setPlainText(title, t("image_tools.batch_qrcode.input_content", QString::fromUtf8("输入内容")));
  countChip_ = pageChip(content, QStringLiteral("image_batch_qrcode_count"));
  // Registered on the chip and capturing just the chip, so it does not depend on the page. The
  // style selector repeats the object name from pageChip(); if one changes, the other must too.
  // HexArgb preserves the 12% opacity of the background.
  core::theme::onThemeChange(countChip_, [chip = countChip_] {
    const auto& s = ThemeContextX::scheme(chip);
    chip->setStyleSheet(QStringLiteral("QLabel#image_batch_qrcode_count { color: %1; background: %2; border-radius: 10px; "
                                       "padding: 2px 10px; }")
                            .arg(toQColor(s.primary).name(QColor::HexArgb),
                                 toQColor(core::theme::withOpacity(s.primary, 0.12)).name(QColor::HexArgb)));
  });
  clear_ = pageButton(content, QStringLiteral("image_batch_qrcode_clear"), "text", QStringLiteral("clear_all"));
  clear_->setText(t("image_tools.common.clear", QString::fromUtf8("清空")));
  // Clearing emits textChanged, and the connection made below carries the empty text into
  // setInput(). The lambda reads input_ at click time, so it does not matter that the editor is
  // created later.
  connect(clear_, &QPushButton::clicked, this, [this] { input_->clear(); });
  header->addWidget(title);
  header->addWidget(countChip_);
  header->addStretch(1);
  header->addWidget(clear_);
  column->addLayout(header);
  auto* explanation = pageText(content, core::theme::TextRole::bodySmall, "muted");
  explanation->setWordWrap(true);
  core::widgets::setPlainText(explanation, t("image_tools.batch_qrcode.input_hint",
                                             QString::fromUtf8("每行一个内容，将为每行内容生成一个二维码，文件名使用内容命名")));
  column->addWidget(explanation);
  input_ = new QPlainTextEdit(content);
  input_->setObjectName(QStringLiteral("image_batch_qrcode_input"));
  input_->setAccessibleName(t("image_tools.batch_qrcode.input_content", QString::fromUtf8("输入内容")));
  // The same for all settings, so it is set once here and not in refresh().
  input_->setPlaceholderText(t(
      "image_tools.batch_qrcode.example_hint",
      QString::fromUtf8("示例：\nhttps://corvane.example/docs\nhttps://corvane.example/download\n联系电话: 400-123-4567\nWiFi 密码: corvane2024")));
  // Set before the connection on the next line, so that the restored text does not trigger
  // changed() while the widgets below are still missing.
  input_->setPlainText(inputText_);
  connect(input_, &QPlainTextEdit::textChanged, this, [this] { setInput(input_->toPlainText()); });
  column->addWidget(input_, 1);
  progress_ = new BatchProgressPanel(QStringLiteral("image_batch_qrcode_progress"), content);
  connect(progress_, &BatchProgressPanel::cancelRequested, this, [this] { cancelBatch(); });
  column->addWidget(progress_);

  foregroundTile_ = new ColorPickerTile({.label = t("image_tools.batch_qrcode.foreground_color", QString::fromUtf8("前景色")),
                                         .color = settings_->foreground,
                                         .onChanged =
                                             [this](const QColor& c) {
                                               // The runs share this object, so the colour also
                                               // takes effect for lines of an active run that are
                                               // not yet rendered.
                                               settings_->foreground = c;
                                               changed();
                                             },
                                         .presetColors = qrForegroundPresets()});
  backgroundTile_ = new ColorPickerTile({.label = t("image_tools.batch_qrcode.background_color", QString::fromUtf8("背景色")),
                                         .color = settings_->background,
                                         .onChanged =
                                             [this](const QColor& c) {
                                               settings_->background = c;
                                               changed();
                                             },
                                         .presetColors = qrBackgroundPresets()});
  // Starts with the shown level, which depends on the logo, and not simply with the stored one;
  // refresh() uses the same function.
  levelTile_ = new SelectSettingTile<QString>(t("image_tools.batch_qrcode.error_correction", QString::fromUtf8("纠错级别")),
                                              std::nullopt, qrShownLevel(settings_->level, settings_->logoPath.has_value()),
                                              qrLevelOptions(), [this](QString level) { chooseLevel(level); });
  levelTile_->setObjectName(QStringLiteral("image_batch_qrcode_level"));
  // Explains the locked level and has fixed text; refresh() shows it while a logo is set.
  levelNote_ = pageText(nullptr, core::theme::TextRole::bodySmall, "muted");
  levelNote_->setWordWrap(true);
  core::widgets::setPlainText(levelNote_, t("image_tools.qrcode.error_correction_logo_hint",
                                            QString::fromUtf8("添加 Logo 后自动使用最高纠错级别以确保可扫描")));
  logoTile_ = pageButton(nullptr, QStringLiteral("image_batch_qrcode_logo"), "outlined",
                         QStringLiteral("add_photo_alternate"));
  // One button serves both purposes. The choice is made from logoPath at click time, so the
  // connection need not change when a logo comes or goes.
  connect(logoTile_, &QPushButton::clicked, this, [this] {
    if (settings_->logoPath) removeLogo();
    else selectLogo();
  });
  // The slider works in percent and the setting in fractions: a ratio of 0.2 is shown as 20, and
  // moving to 25 stores 0.25. The limits of 10 and 30 thus keep the ratio between 0.1 and 0.3.
  logoSizeTile_ = new SliderSettingTile({.label = t("image_tools.batch_qrcode.logo_size", QString::fromUtf8("Logo 大小")),
                                         .value = settings_->logoSizeRatio * 100,
                                         .min = 10,
                                         .max = 30,
                                         .divisions = 0,
                                         .suffix = QStringLiteral("%"),
                                         .onChanged =
                                             [this](double v) {
                                               // Not rounded, unlike the image size, so fractions
                                               // of a percent are kept.
                                               settings_->logoSizeRatio = v / 100.0;
                                               changed();
                                             }});
  sizeTile_ = new SliderSettingTile({.label = t("image_tools.qrcode.image_size", QString::fromUtf8("图片大小")),
                                     .value = static_cast<double>(settings_->size),
                                     .min = 100,
                                     .max = 1000,
                                     .divisions = 0,
                                     .suffix = QStringLiteral("px"),
                                     .onChanged =
                                         [this](double v) {
                                           // Cuts off the fraction: 512.8 becomes 512.
                                           settings_->size = static_cast<int>(v);
                                           changed();
                                         }});
  formatTile_ = new SelectSettingTile<QString>(
      t("image_tools.batch_qrcode.output_format", QString::fromUtf8("输出格式")), std::nullopt, settings_->outputFormat,
      {{QStringLiteral("PNG"), QStringLiteral("png"), QString()}, {QStringLiteral("JPG"), QStringLiteral("jpg"), QString()}},
      [this](QString format) { setOutputFormat(format); });
  folderRow_ = new OutputFolderRow(QStringLiteral("image_batch_qrcode_output_dir"));
  connect(folderRow_, &OutputFolderRow::tapped, this, [this] { selectOutputDir(); });

  // Used twice, as the section's subtitle and in the call that fetches its label below; both have
  // to get the same string.
  const QString levelDesc = t("image_tools.qrcode.error_correction_desc", QString::fromUtf8("级别越高，容错能力越强"));
  auto* levelSection =
      new SettingsSection({.title = t("image_tools.batch_qrcode.error_correction", QString::fromUtf8("纠错级别")),
                           .subtitle = levelDesc,
                           .icon = QStringLiteral("security"),
                           .children = {levelTile_, levelNote_}});
  // The label is kept because its text changes with the logo. It may be null, which refresh()
  // checks.
  levelSubtitle_ = qrSectionSubtitle(levelSection, levelDesc);
  auto* panel = new SettingsPanel(
      t("image_tools.qrcode.settings_title", QString::fromUtf8("二维码设置")),
      {new SettingsSection({.title = t("image_tools.batch_qrcode.style_settings", QString::fromUtf8("样式设置")),
                            .icon = QStringLiteral("palette"),
                            .children = {foregroundTile_, backgroundTile_}}),
       levelSection,
       new SettingsSection({.title = t("image_tools.batch_qrcode.center_logo", QString::fromUtf8("中心 Logo（可选）")),
                            .icon = QStringLiteral("add_photo_alternate"),
                            .children = {logoTile_, logoSizeTile_},
                            .collapsible = true,
                            .initiallyExpanded = logoSectionOpen_}),
       new SettingsSection({.title = t("image_tools.common.output_settings", QString::fromUtf8("输出设置")),
                            .icon = QStringLiteral("output"),
                            .children = {sizeTile_, formatTile_, folderRow_}})});
  // Handed to the bar as its leading widget; refresh() fills it and hides it while there is
  // nothing to report.
  barStatus_ = pageText(nullptr, core::theme::TextRole::bodyMedium, "secondary");
  // The label is left empty because it depends on the line count and the run state, and refresh()
  // sets it.
  bar_ = new ActionBottomBar({.primaryLabel = QString(),
                              .primaryIcon = QStringLiteral("play_arrow"),
                              .onPrimary = [this] { (void)generateBatchQRCodes(); },
                              .leading = barStatus_});
  bar_->setObjectName(QStringLiteral("image_batch_qrcode_bar"));
  return new ImageToolLayout({.title = t("image_tools.batch_qrcode.title", QString::fromUtf8("批量生成二维码")),
                              .subtitle = t("image_tools.catalog.tool.batch_qrcode.subtitle",
                                            QString::fromUtf8("批量生成多个二维码")),
                              .icon = QStringLiteral("qr_code_2"),
                              .content = content,
                              .settingsPanel = panel,
                              .bottomBar = bar_});
}

// Rewrites the widgets from the current state on each call. Since it also runs for runner
// progress, its steps have to be repeatable, which is why the opacity effect below is created
// under a condition.
void ImageBatchQrcodePage::refresh() {
  const QStringList lines = contentLines();
  const auto& state = runner_->state();
  const auto& s = *settings_;
  // Decides level, note, tile and size slider together, so these parts cannot contradict each
  // other within one refresh.
  const bool withLogo = s.logoPath.has_value();
  core::widgets::setPlainText(countChip_, t("image_tools.batch_qrcode.count", QString::fromUtf8("{count} 条"),
                                            {{QStringLiteral("count"), static_cast<int>(lines.size())}}));
  clear_->setVisible(!lines.isEmpty());
  progress_->setVisible(batchProgressShown(state));
  progress_->setView(batchProgressView(*this, state));

  foregroundTile_->setColor(s.foreground);
  backgroundTile_->setColor(s.background);
  if (levelSubtitle_ != nullptr) {
    core::widgets::setPlainText(levelSubtitle_, withLogo ? t("image_tools.qrcode.error_correction_hint",
                                                             QString::fromUtf8("使用 Logo 时自动设为最高级别 H"))
                                                         : t("image_tools.qrcode.error_correction_desc",
                                                             QString::fromUtf8("级别越高，容错能力越强")));
  }
  // Changes the display and leaves settings_->level alone, so the user's own level returns once
  // the logo is gone.
  levelTile_->setValue(qrShownLevel(s.level, withLogo));
  levelTile_->setEnabled(!withLogo);
  // Half opacity while a logo forces H; no effect otherwise (an effect also costs every repaint).
  if (withLogo && levelTile_->graphicsEffect() == nullptr) {
    // Reached when no effect is installed yet, so repeated refreshes keep the same one instead of
    // replacing it each time.
    auto* effect = new QGraphicsOpacityEffect(levelTile_);
    effect->setOpacity(0.5);
    levelTile_->setGraphicsEffect(effect);
  } else if (!withLogo && levelTile_->graphicsEffect() != nullptr) {
    // Qt deletes the installed effect when it is replaced by null, so nothing is left to free
    // here.
    levelTile_->setGraphicsEffect(nullptr);
  }
  levelNote_->setVisible(withLogo);
  if (withLogo) {
    // With a logo the button becomes a picture: text and named icon are emptied first and the
    // picture is set last, so that it is what remains on the button.
    logoTile_->setText(QString());
    setPageButtonIcon(logoTile_, QString());
    // The picture is made for the screen's pixel ratio to stay sharp on scaled displays. The
    // thumbnail may arrive later than the path; its ready signal then brings this code round
    // again.
    logoTile_->setIcon(QIcon(qrLogoTilePicture(logoThumbnail_->get(*s.logoPath), devicePixelRatioF(),
                                               toQColor(ThemeContextX::scheme(this).onSurfaceVariant))));
    logoTile_->setIconSize(QSize(88, 88));
    logoTile_->setFixedHeight(120);
    // The button has no text now, so a screen reader needs this name. It tells what a click does
    // and to which file: for a path ending in logo.png it reads "移除 logo.png".
    logoTile_->setAccessibleName(t("image_tools.common.remove", QString::fromUtf8("移除")) + QStringLiteral(" ") +
                                 QFileInfo(*s.logoPath).fileName());
  } else {
    logoTile_->setText(t("image_tools.batch_qrcode.add_logo", QString::fromUtf8("添加 Logo")));
    setPageButtonIcon(logoTile_, QStringLiteral("add_photo_alternate"));
    logoTile_->setFixedHeight(80);
    // Uses the text set just above and so replaces the name of a removed logo file.
    logoTile_->setAccessibleName(logoTile_->text());
  }
  // The size means nothing without a logo; the stored ratio is kept while the slider is hidden.
  logoSizeTile_->setVisible(withLogo);
  // Back from fraction to percent, the reverse of the slider's callback: 0.25 becomes 25.
  logoSizeTile_->setValue(s.logoSizeRatio * 100);
  sizeTile_->setValue(s.size);
  formatTile_->setValue(s.outputFormat);
  folderRow_->setFolder(outputDir_, t("image_tools.common.select_output_dir", QString::fromUtf8("选择输出目录")));

  // Stays visible during a run even if the text is emptied, because the bar holds a cancel button;
  // otherwise it appears with the first content line.
  bar_->setVisible(!lines.isEmpty() || state.generating);
  bar_->setPrimaryLabel(state.generating ? t("image_tools.batch_qrcode.generating", QString::fromUtf8("生成中..."))
                                         : t("image_tools.batch_qrcode.generate_batch", QString::fromUtf8("批量生成 ({count})"),
                                             {{QStringLiteral("count"), static_cast<int>(lines.size())}}));
  bar_->setProcessing(state.generating);
  // With no lines the bar gets an empty function, so there is nothing to start. During a run with
  // lines the action remains set, and a press ends at the guard in generateBatchQRCodes().
  bar_->setPrimaryAction(lines.isEmpty() ? std::function<void()>() : std::function<void()>([this] {
    (void)generateBatchQRCodes();
  }));
  if (state.generating) {
    // Offered for the duration of a run and taken away in the other branch, so cancel is not on
    // show when there is nothing to cancel.
    bar_->setSecondary(t("image_tools.common.cancel", QString::fromUtf8("取消")), [this] { cancelBatch(); });
  } else {
    bar_->setSecondary(std::nullopt, {});
  }
  const QString status = batchStatusLine(*this, state);
  core::widgets::setPlainText(barStatus_, status);
  // An empty status hides the label, so it takes no room in the bar.
  barStatus_->setVisible(!status.isEmpty());
}

}  // namespace features::image_tools
