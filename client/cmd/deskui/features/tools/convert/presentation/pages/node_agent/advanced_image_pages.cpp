/*
 * Defines three pages, for HEIC, SVG and ICO, that plug into the common flow of SingleConvertPage.
 * Each passes the base a look with its texts, accepted extensions and progress figure, then
 * overrides the parts that differ: settings pane, output path, request and messages, and for SVG
 * and ICO a preview card. The build methods create widgets and store their pointers, which the
 * matching render methods use without a check, so building has to come first. The settings live in
 * the page; handlers change them and call scheduleUpdate(), and send() reads them when it starts
 * its call through the advanced gateway.
 */
#include "features/tools/convert/presentation/pages/node_agent/advanced_image_pages.h"

#include "core/file/format_utils.h"
#include "core/services/public_failure.h"
#include "core/theme/material_icons.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/convert/data/services/convert_calls.h"
#include "features/tools/convert/domain/conversion_settings.h"
#include "features/tools/convert/domain/convert_naming.h"

#include <QSlider>
#include <QVBoxLayout>

namespace features::convert_tools {

namespace {

// Each text is a translation key with its Chinese wording. The prefix matches the names that the
// constructor and buildSettingsPane() give this page's controls, so the two have to be changed
// together. The progress figure is a constant and does not follow the work.
SingleConvertLook heicLook() {
  return {.prefix = QStringLiteral("convert_full_heic"),
          .title = {"convert_tools.heic.title", QStringLiteral("HEIC 转换")},
          .headerIcon = QStringLiteral("phone_iphone"),
          .headerDescription = {"convert_tools.heic.header_desc", QStringLiteral("将 iPhone 拍摄的 HEIC/HEIF 格式照片转换为通用的 JPG 或 PNG 格式")},
          .offlineBanner = {"convert_tools.heic.unavailable", QStringLiteral("node_agent 未连接，HEIC 转换暂不可用。")},
          .offlineOnStart = {"convert_tools.heic.no_grpc", QStringLiteral("node_agent 未连接，无法执行 HEIC 转换")},
          .dropIcon = QStringLiteral("phone_iphone"),
          .dropTitle = {"convert_tools.heic.select", QStringLiteral("选择 HEIC/HEIF 图片")},
          .dropSubtitle = {"convert_tools.heic.sub_hint", QStringLiteral("来自 iPhone 的照片通常是 HEIC 格式")},
          .pickerTitle = {"convert_tools.heic.select_file", QStringLiteral("选择 HEIC/HEIF 文件")},
          .acceptedExtensions = {"heic", "heif"},
          .showPreview = true,
          .progress = 0.6,
          .progressText = {"convert_tools.heic.converting", QStringLiteral("正在转换 HEIC...")},
          .postsFeedback = true,
          .folderInMain = false};
}

// showPreview is left at its default here, because buildPreview() supplies a card with the file's
// facts instead.
SingleConvertLook svgLook() {
  return {.prefix = QStringLiteral("convert_full_svg"),
          .title = {"convert_tools.svg.title", QStringLiteral("SVG 转换")},
          .headerIcon = QStringLiteral("code"),
          .headerDescription = {"convert_tools.svg.header_desc", QStringLiteral("将 SVG 矢量图转换为 PNG、JPG 等位图格式，可指定尺寸和缩放")},
          .offlineBanner = {"convert_tools.svg.unavailable", QStringLiteral("node_agent 未连接，SVG 转换暂不可用。")},
          .offlineOnStart = {"convert_tools.svg.no_grpc", QStringLiteral("node_agent 未连接，无法执行 SVG 转换")},
          .dropIcon = QStringLiteral("code"),
          .dropTitle = {"convert_tools.svg.select", QStringLiteral("选择 SVG 矢量图")},
          .dropSubtitle = {"convert_tools.svg.sub_hint", QStringLiteral("将转换为高清位图格式")},
          .pickerTitle = {"convert_tools.svg.select_file", QStringLiteral("选择 SVG 文件")},
          .acceptedExtensions = {"svg"},
          .progress = 0.8,
          .progressText = {"convert_tools.svg.converting", QStringLiteral("正在转换 SVG...")},
          .postsFeedback = true,
          .folderInMain = false};
}

// Asks for the picture preview although the page also has its own card: the first is for the
// source image, the second, from buildPreview(), for the sizes that will be embedded. It is also
// the one look here that sets dropHeight.
SingleConvertLook icoLook() {
  return {.prefix = QStringLiteral("convert_full_ico"),
          .title = {"convert_tools.ico.title", QStringLiteral("ICO 图标生成")},
          .headerIcon = QStringLiteral("apps"),
          .headerDescription = {"convert_tools.ico.header_desc",
                                QStringLiteral("将图片转换为 ICO 图标格式，支持多尺寸嵌入，适用于网站 favicon 或应用程序图标")},
          .offlineBanner = {"convert_tools.ico.unavailable", QStringLiteral("node_agent 未连接，ICO 生成暂不可用。")},
          .offlineOnStart = {"convert_tools.ico.no_grpc", QStringLiteral("node_agent 未连接，无法执行 ICO 生成")},
          .dropIcon = QStringLiteral("apps"),
          .dropTitle = {"convert_tools.ico.select", QStringLiteral("选择源图片")},
          .dropSubtitle = {"convert_tools.ico.sub_hint", QStringLiteral("推荐使用 512×512 或更大的正方形图片")},
          .pickerTitle = {"convert_tools.ico.select_file", QStringLiteral("选择源图片文件")},
          .acceptedExtensions = {"png", "jpg", "svg"},
          .showPreview = true,
          .dropHeight = 260,
          .progress = 0.7,
          .progressText = {"convert_tools.ico.generating_text", QStringLiteral("正在生成 ICO 图标...")},
          .postsFeedback = true,
          .folderInMain = false};
}

QLabel* advancedTitle(QWidget* parent) {
  auto* title = ctLabel(parent, core::theme::TextRole::titleMedium, Tone::onSurface, false);
  setLabelTone(title, Tone::onSurface, true);
  return title;
}

}  // namespace

// ---- HEIC ----

HeicConvertPage::HeicConvertPage(ConvertServices services, QWidget* parent)
    : SingleConvertPage(heicLook(), std::move(services), parent) {
  setBottom(new ConvertActionBottomBar({QStringLiteral("convert_full_heic"), QStringLiteral("transform"),
                                        "convert_tools.start_convert", QStringLiteral("开始转换"), "convert_tools.converting",
                                        QStringLiteral("转换中...")},
                                       this));
}

// quality_ is left alone, so a user who goes from JPG to PNG and back finds the earlier figure
// again.
void HeicConvertPage::setTargetFormat(const QString& format) {
  format_ = format;
  scheduleUpdate();
}

// Takes the figure as given. The range of 1 to 100 is set on the slider in renderSettings(), so
// any other caller has to keep to it.
void HeicConvertPage::setQuality(int quality) {
  quality_ = quality;
  scheduleUpdate();
}

// As a virtual method it cannot be reached from the base's constructor, so the pointers it sets
// are not available there; renderSettings() relies on all of them.
QWidget* HeicConvertPage::buildSettingsPane() {
  auto* pane = new QWidget(this);
  auto* column = ctColumn(pane, 18);
  title_ = advancedTitle(pane);
  column->addWidget(title_);
  folder_ = new OutputDirectoryCard(QStringLiteral("convert_full_heic_output_dir"), [this] { pickOutputDir(); }, pane);
  column->addWidget(folder_);
  formats_ = new FormatSelector(QStringLiteral("convert_full_heic_format"), [this](const QString& f) { setTargetFormat(f); }, pane);
  column->addWidget(formats_);
  auto* hintBox = new CtBox(pane, Tone::primary, Tone::none, 10);
  hintBox->setLook(Tone::primary, Tone::none, 0.06);
  auto* hintRow = ctRow(hintBox, 8, {12, 10, 12, 10});
  hintIcon_ = ctIcon(hintBox, QStringLiteral("compress"), 18, Tone::primary);
  hint_ = ctLabel(hintBox, core::theme::TextRole::bodySmall, Tone::onSurface);
  hintRow->addWidget(hintIcon_);
  hintRow->addWidget(hint_, 1);
  column->addWidget(hintBox);
  slider_ = new QualitySlider(QStringLiteral("convert_full_heic_quality"), [this](int q) { setQuality(q); }, pane);
  // Wrapped in an item so that renderSettings() can hide the slider together with its captions
  // when the format has no quality setting.
  qualityItem_ = new SettingItem(QStringLiteral("high_quality"), slider_, pane);
  column->addWidget(qualityItem_);
  auto* about = new CtBox(pane, Tone::infoBackground, Tone::none, 12);
  auto* aboutRow = ctRow(about, 10, {14, 12, 14, 12});
  aboutRow->addWidget(ctIcon(about, QStringLiteral("lightbulb"), 20, Tone::info), 0, Qt::AlignTop);
  auto* aboutTexts = new QWidget(about);
  auto* aboutColumn = ctColumn(aboutTexts, 4);
  aboutTitle_ = ctLabel(aboutTexts, core::theme::TextRole::bodyMedium, Tone::info);
  setLabelTone(aboutTitle_, Tone::info, true);
  aboutText_ = ctLabel(aboutTexts, core::theme::TextRole::bodySmall, Tone::onSurface);
  aboutColumn->addWidget(aboutTitle_);
  aboutColumn->addWidget(aboutText_);
  aboutRow->addWidget(aboutTexts, 1);
  column->addWidget(about);
  // This box holds rows of text on the coming output, not a picture.
  preview_ = new OutputPreviewBox(pane);
  column->addWidget(preview_);
  return pane;
}

void HeicConvertPage::renderSettings() {
  title_->setText(t("convert_tools.panel.settings_title", QStringLiteral("转换设置")));
  folder_->setVisible(inputPath().has_value());
  folder_->setDirectory(outputFolder());
  formats_->setState(t("convert_tools.panel.target_format", QStringLiteral("目标格式")), {"JPG", "PNG"}, format_);
  // This flag decides the icon and text of the hint, whether the quality item is visible and
  // whether the preview has a quality row; a further format would have to be settled in each of
  // these places.
  const bool jpg = format_ == QLatin1String("JPG");
  setIconOf(hintIcon_, jpg ? QStringLiteral("compress") : QStringLiteral("high_quality"), 18, Tone::primary);
  hint_->setText(jpg ? t("convert_tools.heic.jpg_hint", QStringLiteral("JPG: 文件较小，兼容性最好"))
                     : t("convert_tools.heic.png_hint", QStringLiteral("PNG: 无损压缩，支持透明背景")));
  qualityItem_->setVisible(jpg);
  qualityItem_->setTexts(t("convert_tools.heic.output_quality", QStringLiteral("输出质量")),
                         t("convert_tools.heic.high_quality_hint", QStringLiteral("较高的质量会产生较大的文件")));
  // The labelled figures 75, 90 and 100 have to lie within the limits of 1 and 100 passed before
  // them.
  slider_->setState(quality_, 1, 100,
                    {{t("convert_tools.heic.quality_medium", QStringLiteral("中")), 75},
                     {t("convert_tools.heic.quality_high", QStringLiteral("高")), 90},
                     {t("convert_tools.heic.quality_best", QStringLiteral("最佳")), 100}});
  // A screen reader meets the slider apart from the caption beside it, so it needs the name
  // itself. Set on each render, so that it follows the language like the other texts.
  slider_->slider()->setAccessibleName(t("convert_tools.heic.output_quality", QStringLiteral("输出质量")));
  aboutTitle_->setText(t("convert_tools.heic.about", QStringLiteral("关于 HEIC")));
  aboutText_->setText(t("convert_tools.heic.info",
                        QStringLiteral("HEIC (High Efficiency Image Container) 是 Apple 从 iOS 11 开始使用的默认图片格式，具有更高的压缩效率，但兼容性较差。")));
  // For PNG the box has the format row alone; for JPG at quality 90 a second row reads 90%.
  QList<std::pair<QString, QString>> rows{{t("convert_tools.panel.format_row", QStringLiteral("格式")), format_}};
  if (jpg) rows.append({t("convert_tools.heic.quality_row", QStringLiteral("质量")), QString::number(quality_) + QLatin1Char('%')});
  preview_->setRows(t("convert_tools.panel.output_preview", QStringLiteral("输出预览")), rows);
}

// The ending comes from format_, the same field that send() passes as the target format, so name
// and content agree.
QString HeicConvertPage::wantedOutputPath(const QString& input) const {
  return joinFolder(outputFolder(), convertedFileName(input, format_));
}

// The paths are taken by value because the coroutine keeps using them while it waits, when the
// caller's own strings may be gone. The format goes out in lower case, "JPG" as "jpg". quality_ is
// sent for PNG too, although its slider is hidden then.
QCoro::Task<SingleConvertPage::RunOutcome> HeicConvertPage::send(QString input, QString output) {
  co_return co_await convertHEICFile(services().advancedGateway(), input, output, format_.toLower(), quality_);
}

QString HeicConvertPage::successText() const { return t("convert_tools.heic.convert_success", QStringLiteral("HEIC 转换成功！")); }
QString HeicConvertPage::successFeedback() const { return t("convert_tools.heic.convert_done", QStringLiteral("HEIC 转换完成")); }
QString HeicConvertPage::failureText(const QString& error) const {
  // The error goes in through a named placeholder and is not appended, so a translation can put it
  // where its sentence needs it.
  return t("convert_tools.heic.convert_failed", QStringLiteral("HEIC 转换失败: {error}"), {{QStringLiteral("error"), error}});
}
QString HeicConvertPage::refusedWithoutError() const { return t("convert_tools.convert_fail_generic", QStringLiteral("转换失败")); }

// ---- SVG ----

SvgConvertPage::SvgConvertPage(ConvertServices services, QWidget* parent) : SingleConvertPage(svgLook(), std::move(services), parent) {
  setBottom(new SvgConvertBottomBar(this));
}

// The callbacks write straight into settings_. Turning the lock on changes no size by itself: 800
// × 600 stays as it is until the next edit of either figure.
QWidget* SvgConvertPage::buildSettingsPane() {
  panel_ = new SvgConvertSettingsPanel(
      {.onFormatChanged = [this](const QString& f) { settings_.format = f; scheduleUpdate(); },
       .onWidthChanged = [this](int v) {
         settings_.width = v;
         // The lock copies the number and does not keep a ratio: with 800 × 600, a new width of
         // 1024 gives 1024 × 1024.
         if (settings_.lock) settings_.height = v;
         scheduleUpdate();
       },
       .onHeightChanged = [this](int v) {
         settings_.height = v;
         // The same copy in the other direction, so whichever figure was edited last sets both.
         if (settings_.lock) settings_.width = v;
         scheduleUpdate();
       },
       .onToggleLock = [this] { settings_.lock = !settings_.lock; scheduleUpdate(); },
       .onScaleChanged = [this](double s) { settings_.scale = s; scheduleUpdate(); },
       .onPickOutputDirectory = [this] { pickOutputDir(); }},
      this);
  return panel_;
}

void SvgConvertPage::renderSettings() {
  // A copy, because the folder is kept by the base and is added for display only; settings_ never
  // receives it. Without an input the panel gets no folder at all.
  SvgPanelState shown = settings_;
  shown.outputDirectory = inputPath() ? std::optional<QString>(outputFolder()) : std::nullopt;
  panel_->setState(shown);
}

QWidget* SvgConvertPage::buildPreview() {
  card_ = new CtBox(this, Tone::surfaceLow, Tone::divider, 14);
  card_->setObjectName(QStringLiteral("convert_full_svg_preview"));
  auto* row = ctRow(card_, 16, {16, 14, 16, 14});
  auto* tile = new CtBox(card_, Tone::surfaceHigh, Tone::none, 12);
  tile->setFixedSize(120, 120);
  // The margins leave exactly the icon's size inside the tile: 120 - 2 × 20 = 80.
  ctRow(tile, 0, {20, 20, 20, 20})->addWidget(ctIcon(tile, QStringLiteral("star"), 80, Tone::tertiary));
  row->addWidget(tile);
  auto* column = new QWidget(card_);
  auto* c = ctColumn(column, 8);
  cardTitle_ = ctLabel(column, core::theme::TextRole::titleSmall, Tone::onSurface, false);
  setLabelTone(cardTitle_, Tone::onSurface, true);
  info_ = new OutputPreviewBox(column);
  c->addWidget(cardTitle_);
  c->addWidget(info_);
  row->addWidget(column, 1);
  return card_;
}

void SvgConvertPage::renderPreview() {
  // Shown only between choosing a file and starting the run; after that the progress or the result
  // takes its place.
  card_->setVisible(inputPath() && !isConverting() && !resultShown());
  cardTitle_->setText(t("convert_tools.svg.info", QStringLiteral("SVG 信息")));
  // The cast drops the fraction and does not round: a width of 333 at scale 1.5 is 499.5 and is
  // shown as 499.
  const auto whole = [](double v) { return QString::number(static_cast<qint64>(v)); };
  // The rows are filled even while the card is hidden, so a missing input has to yield an empty
  // title here, just as a missing size yields an empty row.
  info_->setRows(lastSegment(inputPath().value_or(QString())),
                 {{t("convert_tools.svg.original_size", QStringLiteral("原始尺寸")), t("convert_tools.svg.unlimited_vector", QStringLiteral("无限制 (矢量)"))},
                  // Read when the file was chosen: the page holds the size from then on.
                  {t("convert_tools.svg.file_size", QStringLiteral("文件大小")), inputSize() ? core::file::formatBytes(*inputSize()) : QString()},
                  {t("convert_tools.svg.output_size_row", QStringLiteral("输出尺寸")),
                   whole(settings_.width * settings_.scale) + QStringLiteral(" × ") + whole(settings_.height * settings_.scale) +
                       QStringLiteral(" px")},
                  {t("convert_tools.svg.output_format_row", QStringLiteral("输出格式")), settings_.format}});
}

// The ending is more than a label here: it is the only way in which the chosen format reaches the
// request.
QString SvgConvertPage::wantedOutputPath(const QString& input) const {
  return joinFolder(outputFolder(), convertedFileName(input, settings_.format));
}

QCoro::Task<SingleConvertPage::RunOutcome> SvgConvertPage::send(QString input, QString output) {
  // The request size is worked out from the settings by svgRequestSize(), while renderPreview()
  // multiplies width and height by the scale on its own; a change to the size rule has to be made
  // in both. settings_.format is not among the arguments below and travels in the output name.
  const auto [width, height] = svgRequestSize(settings_.width, settings_.height, settings_.lock, settings_.scale);
  co_return co_await convertSVGFile(services().advancedGateway(), input, output, width, height);
}

QString SvgConvertPage::successText() const { return t("convert_tools.svg.convert_success", QStringLiteral("SVG 转换成功！")); }
QString SvgConvertPage::successFeedback() const { return t("convert_tools.svg.convert_done", QStringLiteral("SVG 转换完成")); }
QString SvgConvertPage::failureText(const QString& error) const {
  return t("convert_tools.svg.convert_failed", QStringLiteral("SVG 转换失败: {error}"), {{QStringLiteral("error"), error}});
}
QString SvgConvertPage::refusedWithoutError() const { return t("convert_tools.convert_fail_generic", QStringLiteral("转换失败")); }

// ---- ICO ----

IcoGeneratePage::IcoGeneratePage(ConvertServices services, QWidget* parent)
    : SingleConvertPage(icoLook(), std::move(services), parent), sizes_(kIcoDefaultSizes) {
  setBottom(new IcoGenerateBottomBar(this));
}

// sizes_ need not be in order afterwards: renderPreview() and send() each work on a sorted copy.
void IcoGeneratePage::toggleSize(int size) {
  sizes_ = toggleIcoSize(sizes_, size);
  scheduleUpdate();
}

// Replaces the whole list, so sizes switched on or off by hand before are lost.
void IcoGeneratePage::selectPreset(const QString& id) {
  sizes_ = icoPresetSizes(id);
  scheduleUpdate();
}

QWidget* IcoGeneratePage::buildSettingsPane() {
  panel_ = new IcoGenerateSettingsPanel({.onToggleSize = [this](int s) { toggleSize(s); },
                                         .onSelectPreset = [this](const QString& id) { selectPreset(id); },
                                         .onPickOutputDirectory = [this] { pickOutputDir(); }},
                                        this);
  return panel_;
}

void IcoGeneratePage::renderSettings() {
  // The folder is passed only once there is an input, as on the SVG page.
  panel_->setState({.selectedSizes = sizes_, .outputDirectory = inputPath() ? std::optional<QString>(outputFolder()) : std::nullopt});
}

QWidget* IcoGeneratePage::buildPreview() {
  card_ = new CtBox(this, Tone::surfaceLow, Tone::divider, 14);
  card_->setObjectName(QStringLiteral("convert_full_ico_preview"));
  auto* column = ctColumn(card_, 12, {16, 14, 16, 14});
  cardTitle_ = ctLabel(card_, core::theme::TextRole::titleSmall, Tone::onSurface, false);
  setLabelTone(cardTitle_, Tone::onSurface, true);
  column->addWidget(cardTitle_);
  squares_ = new QWidget(card_);
  auto* row = ctRow(squares_, 14);
  // This stretch and the one after the rows object take up the free width on both sides, so the
  // squares stand in the middle.
  row->addStretch(1);
  squareRows_ = std::make_unique<core::widgets::KeyedRows>(row);
  row->addStretch(1);
  column->addWidget(squares_);
  return card_;
}

// Defined here, where keyed_rows.h makes KeyedRows a complete type; the unique_ptr that holds the
// rows needs that to delete them.
IcoGeneratePage::~IcoGeneratePage() = default;

void IcoGeneratePage::renderPreview() {
  // The cast is not checked at run time. It relies on buildPreview() having given squares_ a
  // horizontal layout through ctRow().
  auto* row = static_cast<QHBoxLayout*>(squares_->layout());
  card_->setVisible(inputPath() && !isConverting() && !resultShown());
  cardTitle_->setText(t("convert_tools.ico.size_preview", QStringLiteral("尺寸预览")));
  const QList<int> sorted = sortedSizes(sizes_);
  // Updates also come for changes that leave the sizes alone, and the boxes need no rebuilding
  // then. Visibility and title are set above this line so that they are refreshed in any case.
  // Sorted lists are compared, so the order in which sizes were switched on makes no difference.
  if (sorted == shownSizes_) return;
  shownSizes_ = sorted;
  QStringList keys;
  // The size alone serves as the key, since nothing else decides how a box looks.
  for (const int size : sorted) keys.append(QString::number(size));
  // sorted is a local captured by reference, so this builder may be used only while
  // renderPreview() is running and must not be stored for later.
  squareRows_->setKeys(keys, [this, &sorted](qsizetype index) {
    const int size = sorted[index];
    auto* box = new QWidget(squares_);
    auto* c = ctColumn(box, 4);
    // Takes up the spare height above the square, so that square and label sit at the bottom of
    // the box.
    c->addStretch(1);
    // The drawn side comes from icoPreviewSide() and may differ from the icon's size; the label
    // below carries the real figure in pixels.
    const int side = static_cast<int>(icoPreviewSide(size));
    auto* square = new CtBox(box, Tone::primary, Tone::none, icoPreviewRadius(size));
    square->setLook(Tone::primary, Tone::none, 0.14);
    square->setFixedSize(side, side);
    // The star takes 60% of the side, cut to whole pixels. It is in no layout, so it is centred by
    // hand: a side of 40 gives an icon of 24 and an offset of (40 - 24) / 2 = 8.
    const int icon = static_cast<int>(side * 0.6);
    auto* star = ctIcon(square, QStringLiteral("star"), icon, Tone::primary);
    star->move((side - icon) / 2, (side - icon) / 2);
    c->addWidget(square, 0, Qt::AlignHCenter | Qt::AlignBottom);
    auto* label = ctLabel(box, core::theme::TextRole::labelSmall, Tone::muted, false);
    core::widgets::setPlainText(label, QString::number(size) + QStringLiteral("px"));
    c->addWidget(label, 0, Qt::AlignHCenter);
    return box;
  });
  for (qsizetype i = 0; i < squareRows_->count(); ++i) {
    // The alignment belongs to the box's place in the layout, so it can be set only after
    // setKeys() has put the boxes there. It lets squares of different heights stand on one base
    // line.
    if (QWidget* box = squareRows_->at(i)) row->setAlignment(box, Qt::AlignBottom);
  }
}

// The ending is fixed here, where the other two pages take it from a format setting.
QString IcoGeneratePage::wantedOutputPath(const QString& input) const {
  return joinFolder(outputFolder(), stemOf(input) + QStringLiteral(".ico"));
}

QCoro::Task<SingleConvertPage::RunOutcome> IcoGeneratePage::send(QString input, QString output) {
  // The sizes go out in sorted order, the same order in which the preview shows them.
  co_return co_await convertToICOFile(services().advancedGateway(), input, output, sortedSizes(sizes_));
}

QString IcoGeneratePage::successText() const {
  return t("convert_tools.ico.generate_success", QStringLiteral("ICO 图标生成成功！包含 {count} 个尺寸"),
           {{QStringLiteral("count"), QString::number(sizes_.size())}});
}
QString IcoGeneratePage::successFeedback() const {
  // The wording given here has no place for the count; it is passed along so that a translation
  // under this key can use it.
  return t("convert_tools.ico.generate_done", QStringLiteral("ICO 图标生成完成"), {{QStringLiteral("count"), QString::number(sizes_.size())}});
}
QString IcoGeneratePage::failureText(const QString& error) const {
  return t("convert_tools.ico.generate_failed_msg", QStringLiteral("ICO 生成失败: {error}"), {{QStringLiteral("error"), error}});
}
QString IcoGeneratePage::refusedWithoutError() const { return t("convert_tools.ico.generate_failed", QStringLiteral("生成失败")); }

}  // namespace features::convert_tools
