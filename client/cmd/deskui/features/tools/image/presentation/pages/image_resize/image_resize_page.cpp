/*
 * Resizes one image at a time: it loads a picked or dropped file, lets the user set a size, a mode
 * and output limits, and passes a request to the resize service. Nearly all choices live in
 * state_; the setters change it and refreshLive() shows it. Loading and resizing are coroutines,
 * and after each wait they check that the page still exists. Two counters guard a load: loadRun_
 * drops a result that a newer pick replaced, and sizeEdits_ tells whether the user set a size
 * meanwhile, which then wins over the picture's own.
 */
#include "features/tools/image/presentation/pages/image_resize/image_resize_page.h"

#include "core/async/worker.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/caught_failure.h"
#include "core/file/local_failure.h"
#include "core/file/safe_output_file.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/plain_text.h"
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/presentation/pages/image_resize/image_resize_file_size_range.h"
#include "features/tools/image/presentation/widgets/controlled_setting_text_field.h"
#include "features/tools/image/presentation/widgets/image_drop_zone.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/presentation/widgets/settings_panel.h"
#include "features/tools/image/services/image_resize_parameters.h"
#include "features/tools/image/services/image_resize_service.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// The single list behind the picker, the check of dropped files and the search through a dropped
// folder, so the three accept the same files.
const QStringList& resizePageExtensions() {
  static const QStringList extensions{"jpg", "jpeg", "png", "webp", "gif", "bmp"};
  return extensions;
}

// The settings keep the mode as text, and this is where it becomes the service's enum. Anything
// other than fill or stretch counts as fit. Both the size shown and the real run go through here,
// so they use the same mode.
ResizeMode resizeModeOf(const QString& mode) {
  return mode == QLatin1String("fill")      ? ResizeMode::fill
         : mode == QLatin1String("stretch") ? ResizeMode::stretch
                                            : ResizeMode::fit;
}

// The order matters: buildTargetSizeRows() pairs these ids by index with a list of labels. A new
// id needs a label at the same place and a size in ImageResizeParameters::fromPreset().
const QStringList& resizePresetIds() {
  static const QStringList ids{"hd", "fhd", "2k", "4k", "square", "avatar"};
  return ids;
}

// The first supported file of a folder's own listing (not recursive, links followed).
std::optional<QString> firstResizableFileIn(const QString& folder) {
  QDir dir(folder);
  // Without sorting, the first file is the first one the file system lists, which need not be the
  // first by name. The function uses no page state, because handleDroppedFiles() runs it on a
  // worker thread.
  const auto entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
  for (const auto& entry : entries) {
    if (hasImageToolExtension(entry.filePath(), resizePageExtensions())) {
      return entry.filePath();
    }
  }
  return std::nullopt;
}

}  // namespace

// The page is started from this constructor because a virtual call made while the base class is
// being constructed would not yet reach the functions of this class.
ImageResizePage::ImageResizePage(QWidget* parent) : ImageToolPageHost(QStringLiteral("image_resize_page"), parent) {
  startPage();
}

// ---- the screen ----

ImageToolLayout* ImageResizePage::buildFrame() {
  // Leftovers of an earlier build are dropped. With the column count back at 0, the first
  // arrangePresets() call does not mistake the new, empty grid for one already laid out.
  presetChips_.clear();
  presetColumns_ = 0;
  content_ = new QStackedWidget;
  content_->setObjectName(QStringLiteral("image_resize_content"));
  // The order is fixed: refreshLive() shows index 0, the drop zone, while no file is selected and
  // index 1, the preview, once one is.
  content_->addWidget(buildDropZone());
  content_->addWidget(buildPreviewArea());
  bar_ = new ActionBottomBar({.primaryLabel = text("image_tools.resize.apply", "应用更改"),
                              .primaryIcon = QStringLiteral("check"),
                              .onPrimary = [this] { applyResize(); }});
  bar_->primaryButton()->setObjectName(QStringLiteral("image_resize_apply"));
  auto* frame = new ImageToolLayout({.title = text("image_tools.resize.title", "调整大小"),
                                     .subtitle = text("image_tools.resize.subtitle", "自定义图片尺寸或按比例缩放"),
                                     .icon = QStringLiteral("photo_size_select_large"),
                                     .content = content_,
                                     .settingsPanel = buildSettingsPanel(),
                                     .bottomBar = bar_});
  return frame;
}

// The zone passes paths on as they come, and handleDroppedFiles() decides which can be used. Its
// tasks are not waited for, since they report to the user themselves.
QWidget* ImageResizePage::buildDropZone() {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Insets::all(Spacing::xxl));
  auto* zone = new ImageDropZone({.title = text("image_tools.resize.select_image", "选择需要调整大小的图片"),
                                  .subtitle = text("image_tools.drop_zone.supported_formats_with_bmp",
                                                   "支持 JPG、PNG、WebP、BMP 格式"),
                                  .icon = QStringLiteral("photo_size_select_large"),
                                  .onSelectFiles = [this] { selectFile(); },
                                  .allowMultiple = false,
                                  .allowedExtensions = {"JPG", "PNG", "WebP", "GIF", "BMP"},
                                  .onFilesDropped = [this](const QStringList& paths) { handleDroppedFiles(paths); }});
  zone->setObjectName(QStringLiteral("image_resize_drop_zone"));
  column->addWidget(zone);
  return holder;
}

// Builds the bar that names the file, its original size, a notice and the size to be written. The
// texts start empty and come from refreshLive().
QWidget* ImageResizePage::buildFileInfoBar() {
  auto* bar = new QFrame;
  bar->setObjectName(QStringLiteral("image_resize_file_bar"));
  auto* main = new QBoxLayout(QBoxLayout::LeftToRight, bar);
  main->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::lg, Spacing::lg);
  main->setSpacing(Spacing::md);
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::lg);
  main->addLayout(row, 1);
  row->addWidget(imageToolIcon(QStringLiteral("image"), 22,
                               [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }, bar));
  auto* names = new QVBoxLayout;
  names->setSpacing(Spacing::xxs);
  fileName_ = core::widgets::plainLabel(QString(), bar);
  fileName_->setObjectName(QStringLiteral("image_resize_file_name"));
  fileName_->setStyleSheet(QStringLiteral("font-weight: 600;"));
  // With no minimum width and an ignored size hint, a long file name cannot push the bar, and with
  // it the page, wider than the window.
  fileName_->setMinimumWidth(0);
  fileName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  names->addWidget(fileName_);
  originalSize_ = imageToolNote(QString(), bar);
  originalSize_->setObjectName(QStringLiteral("image_resize_original_size"));
  names->addWidget(originalSize_);
  frameNote_ = core::widgets::plainLabel(QString(), bar);
  frameNote_->setObjectName(QStringLiteral("image_resize_notice"));
  frameNote_->setWordWrap(true);
  names->addWidget(frameNote_);
  row->addLayout(names, 1);
  auto* actions = new QHBoxLayout;
  actions->setSpacing(Spacing::lg);
  actions->addStretch(1);
  main->addLayout(actions);
  badge_ = core::widgets::plainLabel({}, bar);
  badge_->setObjectName(QStringLiteral("image_resize_output_badge"));
  actions->addWidget(badge_);
  auto* close = new QToolButton(bar);
  close->setObjectName(QStringLiteral("image_resize_clear"));
  close->setAutoRaise(true);
  close->setToolTip(text("image_tools.resize.tooltip_delete", "删除"));
  close->setAccessibleName(close->toolTip());
  connect(close, &QToolButton::clicked, this, [this] { clearImage(); });
  actions->addWidget(close);
  // Compact: the name above a row of the badge and the close button.
  onImageToolResize(bar, [main](QSize size) {
    main->setDirection(core::layout::AppBoxConstraintsX::isCompact(size.width()) ? QBoxLayout::TopToBottom
                                                                               : QBoxLayout::LeftToRight);
  });
  // The style sheet picks its targets by object name, so the rounded background does not spill
  // over to the other labels and frames inside the bar. Changing one of these object names means
  // changing the selector too.
  core::theme::onThemeChange(bar, [this, bar, close] {
    const auto& scheme = ThemeContextX::scheme(bar);
    bar->setStyleSheet(QStringLiteral("QFrame#image_resize_file_bar { background: %1; border-radius: 12px; }"
                                      "QLabel#image_resize_output_badge { background: %2; color: %3; "
                                      "border-radius: 8px; padding: 4px 10px; font-weight: 700; }")
                           .arg(toQColor(scheme.surfaceContainerHigh).name(), toQColor(scheme.primaryContainer).name(),
                                toQColor(scheme.onPrimaryContainer).name()));
    close->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"), toQColor(scheme.onSurfaceVariant), 20));
    refreshLive();  // the notes and the pill take their colours from the theme
  });
  return bar;
}

// Stacks the file bar over a stage with the picture and a small pill that shows the resulting size
// and scale.
QWidget* ImageResizePage::buildPreviewArea() {
  auto* area = new QWidget;
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(Insets::all(Spacing::xlPlus));
  column->setSpacing(Spacing::xl);
  column->addWidget(buildFileInfoBar());
  auto* stage = new CheckerboardBackdrop;
  stage->setObjectName(QStringLiteral("image_resize_stage"));
  // Small enough to stay whole when the settings stand below it in a short window.
  stage->setMinimumHeight(120);
  auto* stageColumn = new QVBoxLayout(stage);
  stageColumn->setContentsMargins(Spacing::none, Spacing::none, Spacing::none, Spacing::xl);
  picture_ = new ImageToolPicture(stage);
  picture_->setObjectName(QStringLiteral("image_resize_picture"));
  picture_->setMargin(32);
  stageColumn->addWidget(picture_, 1);
  // A short stage (the settings stacked below it in a small window) keeps room for the picture.
  onImageToolResize(stage, [picture = picture_](QSize size) {
    // A stage 239 pixels high gets a margin of 12, one of 240 a margin of 32. The margin counts on
    // both sides, so in a low stage the wide one would take 64 pixels away from the picture.
    if (picture) picture->setMargin(size.height() < 240 ? 12 : 32);
  });
  // The pill lies on the stage and not on a themed surface, so its dark background and white text
  // are fixed instead of following the theme.
  auto* pill = new QFrame(stage);
  pill->setObjectName(QStringLiteral("image_resize_pill"));
  pill->setStyleSheet(QStringLiteral("QFrame#image_resize_pill { background: rgba(0, 0, 0, 222); border-radius: 14px; }"));
  auto* pillRow = new QHBoxLayout(pill);
  pillRow->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::sm));
  pillRow->setSpacing(Spacing::mdPlus);
  pillSize_ = core::widgets::plainLabel({}, pill);
  pillSize_->setObjectName(QStringLiteral("image_resize_pill_size"));
  pillSize_->setStyleSheet(QStringLiteral("color: white; font-weight: 700;"));
  pillScale_ = core::widgets::plainLabel({}, pill);
  pillScale_->setObjectName(QStringLiteral("image_resize_pill_scale"));
  pillRow->addWidget(pillSize_);
  pillRow->addWidget(pillScale_);
  stageColumn->addWidget(pill, 0, Qt::AlignHCenter);
  column->addWidget(stage, 1);
  return area;
}

// Builds the inputs for both units, the pixel fields and the percent slider, and the preset
// buttons below. refreshLive() shows the row of the chosen unit, and the hidden one is kept up to
// date.
QWidget* ImageResizePage::buildTargetSizeRows() {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  pixelRows_ = new QWidget(box);
  auto* fields = new QBoxLayout(QBoxLayout::LeftToRight, pixelRows_);
  fields->setContentsMargins(Insets::none);
  fields->setSpacing(Spacing::md);
  widthField_ = new ControlledSettingTextField({.value = state_.widthText,
                                                .onChanged = [this](const QString& t) { handleWidthChanged(t); },
                                                .label = text("image_tools.resize.width", "宽度")});
  widthField_->setObjectName(QStringLiteral("image_resize_width"));
  // This keeps letters and signs out, but an empty field and a plain 0 are still possible. The
  // change handlers and applyResize() deal with those two.
  acceptDigitsOnly(widthField_);
  heightField_ = new ControlledSettingTextField({.value = state_.heightText,
                                                 .onChanged = [this](const QString& t) { handleHeightChanged(t); },
                                                 .label = text("image_tools.resize.height", "高度")});
  heightField_->setObjectName(QStringLiteral("image_resize_height"));
  acceptDigitsOnly(heightField_);
  for (auto* field : {widthField_.data(), heightField_.data()}) {
    field->setMinimumWidth(56);
    field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  lock_ = new QToolButton;
  lock_->setObjectName(QStringLiteral("image_resize_lock"));
  lock_->setAutoRaise(true);
  lock_->setCheckable(true);
  // Connected to clicked and not to toggled: refreshLive() calls setChecked(), which emits toggled
  // but not clicked, so showing the state cannot flip the lock again.
  connect(lock_, &QToolButton::clicked, this, [this] { toggleAspectRatioLock(); });
  auto* widthBox = imageToolLabeledField(text("image_tools.resize.width", "宽度"), widthField_, QStringLiteral("px"));
  auto* heightBox = imageToolLabeledField(text("image_tools.resize.height", "高度"), heightField_, QStringLiteral("px"));
  fields->addWidget(widthBox, 1);
  fields->addWidget(lock_, 0, Qt::AlignBottom);
  fields->addWidget(heightBox, 1);
  // Compact: width, the lock (left) and height one above the other.
  onImageToolResize(pixelRows_, [fields, this](QSize size) {
    const bool stacked = core::layout::AppBoxConstraintsX::isCompact(size.width()) && size.width() < 240;
    fields->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // The alignment has to change with the direction. Side by side, the button lines up with the
    // bottom of the fields, below their labels; stacked, it goes to the left edge.
    fields->setAlignment(lock_, stacked ? Qt::AlignLeft : Qt::AlignBottom);
  });
  column->addWidget(pixelRows_);
  percentTile_ = new SliderSettingTile({.label = text("image_tools.resize.scale_ratio", "缩放比例"),
                                        .value = state_.scalePercent,
                                        .min = 10,
                                        .max = 200,
                                        .divisions = 0,
                                        .suffix = QStringLiteral("%"),
                                        .onChanged = [this](double v) { setScalePercent(v); },
                                        .presets = {{"25%", 25}, {"50%", 50}, {"75%", 75}, {"100%", 100}, {"150%", 150}}});
  percentTile_->setObjectName(QStringLiteral("image_resize_percent"));
  column->addWidget(percentTile_);
  column->addWidget(imageToolNote(text("image_tools.resize.presets", "常用尺寸")));
  auto* presets = new QWidget(box);
  presetGrid_ = new QGridLayout(presets);
  presetGrid_->setContentsMargins(Insets::none);
  presetGrid_->setSpacing(Spacing::md);
  // Matched by index with resizePresetIds(), so both lists must have the same length and order.
  const QStringList labels{QStringLiteral("HD"), QStringLiteral("FHD"), QStringLiteral("2K"), QStringLiteral("4K"),
                           text("image_tools.resize.square_preset", "正方形"),
                           text("image_tools.resize.avatar_preset", "头像")};
  for (int i = 0; i < resizePresetIds().size(); ++i) {
    const QString id = resizePresetIds()[i];
    // The size on the button is asked from the same function that applySizePreset() uses, so the
    // label cannot differ from what a click sets.
    const auto size = ImageResizeParameters::fromPreset(id);
    // The name and the size are two lines of one text. The width measurement below reads the part
    // after the line break, so the break has to stay if the label changes. Escaping keeps an
    // ampersand in a translated name from becoming a shortcut mark.
    auto* chip = new QPushButton(core::widgets::escapeMnemonics(labels[i]) + QLatin1Char('\n') + QString::number(size.width) +
                                     QString::fromUtf8("×") + QString::number(size.height),
                                 presets);
    chip->setObjectName(QStringLiteral("image_resize_preset_") + id);
    chip->setCheckable(true);
    chip->setAutoDefault(false);
    chip->setCursor(Qt::PointingHandCursor);
    // The size it shows under its name is heard as well.
    chip->setAccessibleName(labels[i] + QStringLiteral(", ") + QString::number(size.width) + QString::fromUtf8("×") +
                            QString::number(size.height));
    chip->setMinimumHeight(48);
    chip->setMinimumWidth(0);
    // With the width hint ignored, the grid alone sets the widths, and the buttons in a row share
    // the space whatever their texts.
    chip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    core::theme::setVariant(chip, "variant", "chip");
    // A click on a button that is already checked would uncheck it. applySizePreset() ends in
    // refreshLive(), which sets the check again from the target size.
    connect(chip, &QPushButton::clicked, this, [this, id] { applySizePreset(id); });
    presetChips_.append({id, chip});
  }
  // A first layout, so the buttons have their places before the first resize arrives.
  arrangePresets(3);
  // Three cards a row while each keeps room for "2560×1440"; two in a narrow panel.
  onImageToolResize(presets, [this, presets](QSize size) {
    int widest = 0;
    for (const auto& [id, chip] : presetChips_) {
      if (chip) {
        // Takes the text after the first line break, for example 2560×1440, and keeps the widest
        // one as the current font draws it. Measuring at each resize also follows a changed font.
        widest = std::max(widest, chip->fontMetrics().horizontalAdvance(chip->text().section(QLatin1Char('\n'), 1)));
      }
    }
    // The 28 pixels are the room around the text in a button. If the widest size text takes 72
    // pixels, a card needs 100, and three columns are used from 3 × 100 + 16 = 316 pixels upwards.
    const int card = widest + 28;
    arrangePresets(size.width() >= 3 * card + 16 ? 3 : 2);
    Q_UNUSED(presets);
  });
  column->addWidget(presets);
  return box;
}

// Places the buttons row by row. It runs at each resize, so an unchanged column count returns at
// once and spares the layout the work.
void ImageResizePage::arrangePresets(int columns) {
  if (!presetGrid_ || columns == presetColumns_) {
    return;
  }
  presetColumns_ = columns;
  for (int i = 0; i < presetChips_.size(); ++i) {
    if (auto* chip = presetChips_[i].second.data()) {
      // Taken out first, because adding a widget to a grid a second time would leave its old cell
      // entry in the layout. The button with index 4 sits in row 1, column 1 with three columns,
      // and in row 2, column 0 with two.
      presetGrid_->removeWidget(chip);
      presetGrid_->addWidget(chip, i / columns, i % columns);
    }
  }
}

// Builds the settings from the current state, so a page built again keeps the choices. Tiles that
// refreshLive() has to update are stored in members, while the file-size and suffix fields are
// not, because just the user changes them.
QWidget* ImageResizePage::buildSettingsPanel() {
  auto* unit = new SelectSettingTile<QString>(
      text("image_tools.resize.unit", "单位"), std::nullopt, state_.sizeUnit,
      {{text("image_tools.resize.pixels", "像素"), QStringLiteral("px"), {}},
       {text("image_tools.resize.percent", "百分比"), QStringLiteral("%"), {}}},
      [this](QString v) { setSizeUnit(v); });
  unit->setObjectName(QStringLiteral("image_resize_unit"));
  unitTile_ = unit;
  auto* mode = new SelectSettingTile<QString>(
      text("image_tools.resize.mode", "模式"), text("image_tools.resize.mode_hint", "如何处理比例不匹配"),
      state_.resizeMode,
      {{text("image_tools.resize.mode_fit", "适应"), QStringLiteral("fit"), {}},
       {text("image_tools.resize.mode_fill", "填充"), QStringLiteral("fill"), {}},
       {text("image_tools.resize.mode_stretch", "拉伸"), QStringLiteral("stretch"), {}}},
      [this](QString v) { setResizeMode(v); }, true);
  mode->setObjectName(QStringLiteral("image_resize_mode"));
  modeTile_ = mode;
  qualityTile_ = new SliderSettingTile({.label = text("image_tools.resize.quality", "质量"),
                                        .value = static_cast<double>(state_.quality),
                                        .min = 10,
                                        .max = 100,
                                        .divisions = 0,
                                        .suffix = QStringLiteral("%"),
                                        .onChanged = [this](double v) { setQuality(v); }});
  qualityTile_->setObjectName(QStringLiteral("image_resize_quality"));
  limitTile_ = new SwitchSettingTile({.title = text("image_tools.resize.limit_file_size", "限制输出体积"),
                                      .subtitle = text("image_tools.resize.limit_file_size_hint",
                                                       "优先调整编码质量；低于下限时追加合法填充元数据"),
                                      .value = state_.limitFileSize,
                                      .onChanged = [this](bool on) { setLimitFileSize(on); }});
  limitTile_->setObjectName(QStringLiteral("image_resize_limit"));
  auto* minimum = new ControlledSettingTextField(
      {.value = state_.minimumKiBText,
       .onChanged = [this](const QString& t) { setFileSizeTexts(t, state_.maximumKiBText); },
       .label = text("image_tools.resize.minimum_file_size", "最小体积")});
  minimum->setObjectName(QStringLiteral("resize-min-file-size-kib"));
  acceptDigitsOnly(minimum);
  auto* maximum = new ControlledSettingTextField(
      {.value = state_.maximumKiBText,
       .onChanged = [this](const QString& t) { setFileSizeTexts(state_.minimumKiBText, t); },
       .label = text("image_tools.resize.maximum_file_size", "最大体积")});
  maximum->setObjectName(QStringLiteral("resize-max-file-size-kib"));
  acceptDigitsOnly(maximum);
  for (auto* field : {minimum, maximum}) {
    field->setMinimumWidth(56);
  }
  limitFields_ = new QWidget;
  auto* row = new QBoxLayout(QBoxLayout::LeftToRight, limitFields_);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::md);
  row->addWidget(imageToolLabeledField(text("image_tools.resize.minimum_file_size", "最小体积"), minimum,
                                       QStringLiteral("KiB")));
  row->addWidget(imageToolLabeledField(text("image_tools.resize.maximum_file_size", "最大体积"), maximum,
                                       QStringLiteral("KiB")));
  onImageToolResize(limitFields_, [row](QSize size) {
    // Stacks the two limits when there is too little width for them side by side.
    row->setDirection(size.width() < 240 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  });
  // The mode and the folder are separate values: switching away from a custom folder does not
  // forget it, and switching back finds it again.
  output_ = new OutputLocationSetting(this, {.mode = state_.outputLocation,
                                             .folder = state_.outputDir,
                                             .onModeChanged = [this](const QString& m) { setOutputLocation(m); },
                                             .onPickFolder = [this] { selectOutputDir(); }});
  auto* suffix = new ControlledSettingTextField({.value = state_.suffixText,
                                                 .onChanged = [this](const QString& t) { setFileSuffix(t); },
                                                 .label = text("image_tools.effects.file_suffix", "文件名后缀"),
                                                 .placeholder = QStringLiteral("_resized")});
  suffix->setObjectName(QStringLiteral("image_resize_suffix"));
  return new SettingsPanel(
      text("image_tools.resize.size_settings", "尺寸设置"),
      {new SettingsSection({.title = text("image_tools.resize.resize_mode", "调整方式"),
                            .icon = QStringLiteral("straighten"),
                            .children = {unit}}),
       new SettingsSection({.title = text("image_tools.resize.target_size", "目标尺寸"),
                            .icon = QStringLiteral("aspect_ratio"),
                            .children = {buildTargetSizeRows()}}),
       new SettingsSection({.title = text("image_tools.resize.scale_mode", "缩放模式"),
                            .icon = QStringLiteral("fit_screen"),
                            .children = {mode}}),
       new SettingsSection({.title = text("image_tools.common.output_quality", "输出质量"),
                            .icon = QStringLiteral("high_quality"),
                            .children = {qualityTile_, limitTile_, limitFields_}}),
       new SettingsSection({.title = text("image_tools.common.output_settings", "输出设置"),
                            .icon = QStringLiteral("folder"),
                            .children = {output_, imageToolLabeledField(text("image_tools.effects.file_suffix", "文件名后缀"),
                                                                        suffix)}})});
}

// A new build makes a new picture widget, so what was loaded before is put into it here. A preview
// comes first, then a known problem, and otherwise it is shown as loading.
void ImageResizePage::afterBuild() {
  if (!preview_.isNull()) {
    picture_->setImage(preview_);
  } else if (state_.problem != ImageProblem::none) {
    picture_->setBroken();
  } else {
    picture_->setLoading();
  }
  refreshLive();
}

// Carries state_ into the widgets and changes no setting itself, so it can follow any change and
// be repeated freely. What the widgets show is worked out here and not stored by the setters.
void ImageResizePage::refreshLive() {
  if (!content_ || !bar_ || !output_ || !lock_) {
    return;  // still being built
  }
  const bool loaded = state_.selectedPath.has_value();
  content_->setCurrentIndex(loaded ? 1 : 0);
  // A file can be loaded and still not be usable. Its name and problem then stay visible, but the
  // action and the output size are withheld.
  const bool usable = loaded && state_.problem == ImageProblem::none;
  bar_->setVisible(loaded);
  bar_->setPrimaryLabel(state_.isProcessing ? text("image_tools.layout.processing", "处理中...")
                                            : text("image_tools.resize.apply", "应用更改"));
  bar_->setProcessing(state_.isProcessing);
  // An empty function stands for no action; applyResize() repeats the check on its own side.
  bar_->setPrimaryAction(usable ? std::function<void()>([this] { applyResize(); }) : std::function<void()>());
  core::widgets::setPlainText(fileName_, loaded ? state_.selectedName.value_or(QStringLiteral("image.jpg")) : QString());
  // Zero stands for an unknown size, as after a file whose header could not be read, and the line
  // is hidden then.
  const bool sized = state_.originalWidth > 0 && state_.originalHeight > 0;
  core::widgets::setPlainText(originalSize_, text("image_tools.resize.original_size", "原始尺寸: {width}x{height}",
                                                  {{"width", state_.originalWidth}, {"height", state_.originalHeight}}));
  originalSize_->setVisible(sized);
  const auto& status = ThemeContextX::statusVisual(frameNote_);
  // A problem has priority over the animation notice, as they share one label. When neither
  // applies, the old text is left in place, which does no harm because the label is hidden below.
  if (state_.problem != ImageProblem::none) {
    core::widgets::setPlainText(frameNote_, state_.problemText);
    frameNote_->setStyleSheet(QStringLiteral("color: %1;").arg(toQColor(status.error).name()));
  } else if (state_.animated) {
    core::widgets::setPlainText(frameNote_, text("image_tools.common.animation_first_frame_notice",
                                                 "这是动画图片：输出只保留第一帧"));
    frameNote_->setStyleSheet(QStringLiteral("color: %1;").arg(toQColor(status.warning).name()));
  }
  frameNote_->setVisible(state_.problem != ImageProblem::none || state_.animated);

  // What the run will write, not the box it fits into; nothing for a file it cannot read.
  const QSize output = outputSize();
  const QString size = QString::number(output.width()) + QString::fromUtf8(" × ") + QString::number(output.height());
  core::widgets::setPlainText(badge_, QString::fromUtf8("→ ") + size);
  core::widgets::setPlainText(pillSize_, size);
  badge_->setVisible(usable);
  // The pill itself is not kept in a member; it is the parent of this label, so the label must
  // stay a direct child of it.
  pillSize_->parentWidget()->setVisible(usable);
  core::widgets::setPlainText(pillScale_, scaleLabel(output.width(), state_.originalWidth));
  // The label and the colour are both worked out from the width to be written and the original
  // width, not from the percent setting, so they also hold for sizes typed in pixels or taken from
  // a preset.
  const auto tone = scaleTone(output.width(), state_.originalWidth);
  const QColor color = toQColor(tone == ScaleTone::success   ? status.success
                                : tone == ScaleTone::warning ? status.warning
                                                             : status.neutral);
  pillScale_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(color.name()));
  // The tone is also left on the label as a number, so it can be read without looking at the
  // colour in the style sheet.
  pillScale_->setProperty("scaleTone", static_cast<int>(tone));

  const auto& scheme = ThemeContextX::scheme(lock_);
  lock_->setChecked(state_.lockAspectRatio);
  lock_->setIcon(core::theme::MaterialIcons::icon(
      state_.lockAspectRatio ? QStringLiteral("link") : QStringLiteral("link_off"),
      state_.lockAspectRatio ? toQColor(scheme.primary) : toQColor(status.neutral), 22));
  const QString lockText = state_.lockAspectRatio ? text("image_tools.resize.tooltip_unlock_ratio", "解锁比例")
                                                  : text("image_tools.resize.tooltip_lock_ratio", "锁定比例");
  core::widgets::setPlainToolTip(lock_, lockText);
  lock_->setAccessibleName(lockText);

  const bool pixels = state_.sizeUnit == QLatin1String("px");
  unitTile_->setValue(QVariant::fromValue(state_.sizeUnit));
  pixelRows_->setVisible(pixels);
  percentTile_->setVisible(!pixels);
  // The slider is updated even while it is hidden, so switching the unit shows the current
  // percentage straight away.
  percentTile_->setValue(state_.scalePercent);
  modeTile_->setValue(QVariant::fromValue(state_.resizeMode));
  qualityTile_->setValue(state_.quality);
  limitTile_->setValue(state_.limitFileSize);
  limitFields_->setVisible(state_.limitFileSize);
  output_->setMode(state_.outputLocation);
  output_->setFolder(state_.outputDir);
  for (const auto& [id, chip] : presetChips_) {
    if (chip) {
      const auto preset = ImageResizeParameters::fromPreset(id);
      // Checked by comparing sizes and not by remembering the last click: typing the numbers of a
      // preset checks it as well, and changing either number clears it.
      chip->setChecked(preset.width == state_.targetWidth && preset.height == state_.targetHeight);
    }
  }
}

QSize ImageResizePage::outputSize() const {
  // Without an original size no plan can be worked out, so the target itself is the answer.
  // Otherwise the plan comes from the service, with the same mode and sizes as the request of a
  // run.
  if (state_.originalWidth <= 0 || state_.originalHeight <= 0) {
    return {state_.targetWidth, state_.targetHeight};
  }
  const ResizePlan plan = ImageResizeService::plan(resizeModeOf(state_.resizeMode), state_.originalWidth,
                                                   state_.originalHeight, state_.targetWidth, state_.targetHeight);
  return {plan.outputWidth, plan.outputHeight};
}

QString ImageResizePage::scaleLabel(int writtenWidth, int originalWidth) {
  // Guards the division below when no original width is known.
  if (originalWidth <= 0) {
    return QStringLiteral("100%");
  }
  // Converted to double before dividing, since whole numbers would give 0 for anything smaller
  // than the original. 1000 of 3000 pixels gives 33%.
  const double percent = static_cast<double>(writtenWidth) / originalWidth * 100;
  return QString::number(percent, 'f', 0) + QLatin1Char('%');
}

// Judges the exact share, while scaleLabel() rounds it. 2999 of 3000 pixels is shown as 100% and
// still has the tone of a reduction.
ImageResizePage::ScaleTone ImageResizePage::scaleTone(int writtenWidth, int originalWidth) {
  if (originalWidth <= 0) {
    return ScaleTone::neutral;
  }
  const double percent = static_cast<double>(writtenWidth) / originalWidth * 100;
  if (percent < 100) {
    return ScaleTone::success;
  }
  return percent > 100 ? ScaleTone::warning : ScaleTone::neutral;
}

// ---- settings ----

void ImageResizePage::setControllerText(ControlledSettingTextField* field, QString& stored, const QString& value) {
  // The stored text is updated first, so anything that reacts to the change of the field already
  // finds the new value in state_.
  stored = value;
  // An equal text is not written again, because that would move the cursor while the user is
  // typing. After a real change the cursor goes to the end. The field may not exist yet, and then
  // the stored text is all that changes.
  if (field != nullptr && field->text() != value) {
    field->setText(value);
    field->setCursorPosition(static_cast<int>(value.size()));
  }
}

// Makes both texts and both fields follow the target size. A text the user left empty or
// unfinished is replaced as well, so this belongs after a change of the target and not after every
// key.
void ImageResizePage::syncSizeControllers() {
  setControllerText(widthField_, state_.widthText, QString::number(state_.targetWidth));
  setControllerText(heightField_, state_.heightText, QString::number(state_.targetHeight));
  refreshLive();
}

// loadImageFile() notes the counter when it starts. If it has moved by the time the picture
// arrives, the user's size is kept, and the flag tells whether to keep it as a percentage or as
// fixed numbers. Every user action that sets a size has to come through here.
void ImageResizePage::userSetSize(bool byPercent) {
  ++sizeEdits_;
  sizeSetByPercent_ = byPercent;
}

void ImageResizePage::handleWidthChanged(const QString& typed) {
  // Kept even when it is no valid number, because applyResize() reads this text and must be able
  // to complain about an empty field.
  state_.widthText = typed;
  userSetSize(false);
  bool ok = false;
  const int width = typed.toInt(&ok);
  // While the field is empty or 0, the last valid target stays. Deleting 800 to type 640 passes
  // through an empty field, and the other field does not jump meanwhile.
  if (!ok || width <= 0) {
    return;
  }
  // The original size supplies the ratio, and the current height goes in for the case that the
  // lock is off. All three results are stored, so the percentage keeps step with the width.
  const auto next = ImageResizeParameters::fromWidth(width, state_.targetHeight, state_.originalWidth,
                                                     state_.originalHeight, state_.lockAspectRatio);
  state_.targetWidth = next.width;
  state_.targetHeight = next.height;
  state_.scalePercent = next.percent;
  // With the lock on, the height may have changed and its field must be rewritten. With it off,
  // the text stays exactly as typed.
  if (state_.lockAspectRatio) {
    syncSizeControllers();
  } else {
    refreshLive();
  }
}

// The counterpart of handleWidthChanged(): here the height leads and the width follows when the
// lock is on. A change to one of them usually has to be made in the other too.
void ImageResizePage::handleHeightChanged(const QString& typed) {
  state_.heightText = typed;
  userSetSize(false);
  bool ok = false;
  const int height = typed.toInt(&ok);
  if (!ok || height <= 0) {
    return;
  }
  const auto next = ImageResizeParameters::fromHeight(height, state_.targetWidth, state_.originalWidth,
                                                      state_.originalHeight, state_.lockAspectRatio);
  state_.targetWidth = next.width;
  state_.targetHeight = next.height;
  state_.scalePercent = next.percent;
  if (state_.lockAspectRatio) {
    syncSizeControllers();
  } else {
    refreshLive();
  }
}

void ImageResizePage::toggleAspectRatioLock() {
  state_.lockAspectRatio = !state_.lockAspectRatio;
  userSetSize(false);
  // Switching the lock on keeps the width and fits the height to the picture's ratio at once.
  // Switching it off, or having no picture and so no ratio, leaves the numbers alone.
  if (state_.lockAspectRatio && state_.originalWidth > 0) {
    const auto next = ImageResizeParameters::fromWidth(state_.targetWidth, state_.targetHeight, state_.originalWidth,
                                                       state_.originalHeight, true);
    state_.targetHeight = next.height;
    state_.scalePercent = next.percent;
  }
  syncSizeControllers();
}

void ImageResizePage::setScalePercent(double percent) {
  // Noted as a percentage, so if a picture is still loading, the share is applied to that picture
  // when it arrives.
  userSetSize(true);
  const auto next = ImageResizeParameters::fromPercent(state_.originalWidth, state_.originalHeight, percent);
  // The percentage is taken back from the result and not from the argument, so that it belongs to
  // the width and height stored with it.
  state_.scalePercent = next.percent;
  state_.targetWidth = next.width;
  state_.targetHeight = next.height;
  syncSizeControllers();
}

// Sets both sides as the preset has them, without asking the ratio lock. How the picture fits into
// that box is left to the resize mode.
void ImageResizePage::applySizePreset(const QString& presetId) {
  userSetSize(false);
  const auto preset = ImageResizeParameters::fromPreset(presetId);
  state_.targetWidth = preset.width;
  state_.targetHeight = preset.height;
  syncSizeControllers();
}

void ImageResizePage::setSizeUnit(const QString& unit) {
  if (unit == state_.sizeUnit) {
    return;
  }
  state_.sizeUnit = unit;
  // Rewrites the pixel fields from the target, so an empty text left behind cannot stop a later
  // run in pixels. The size itself does not change, so this does not count as a user edit.
  syncSizeControllers();
}

// The two limit texts stay in state_ when the switch goes off, and they are back when it goes on
// again. applyResize() ignores them while it is off.
void ImageResizePage::setLimitFileSize(bool on) {
  state_.limitFileSize = on;
  refreshLive();
}

void ImageResizePage::setOutputLocation(const QString& location) {
  state_.outputLocation = location;
  refreshLive();
}

// The texts are not checked while typing; applyResize() does that when a run starts. No refresh is
// needed, as refreshLive() shows nothing that depends on them.
void ImageResizePage::setFileSizeTexts(const QString& minimumKiB, const QString& maximumKiB) {
  state_.minimumKiBText = minimumKiB;
  state_.maximumKiBText = maximumKiB;
}

// Two fields get the same text: suffixText fills the input when the page is built, and fileSuffix
// goes into the output name and the request.
void ImageResizePage::setFileSuffix(const QString& suffix) {
  state_.suffixText = suffix;
  state_.fileSuffix = suffix;
}

void ImageResizePage::setResizeMode(const QString& mode) {
  state_.resizeMode = mode;
  refreshLive();
}

void ImageResizePage::setQuality(double quality) {
  // The cast cuts off the fraction of the slider value, so 85.7 becomes 85.
  state_.quality = static_cast<int>(quality);
  refreshLive();
}

void ImageResizePage::clearImage() {
  // The path alone decides between the drop zone and the preview, so the other values can stay
  // until the next load overwrites them.
  state_.selectedPath.reset();
  ++loadRun_;  // a load still in flight no longer lands
  refreshLive();
}

// ---- loading ----

QCoro::Task<> ImageResizePage::selectFile() {
  const auto picked = pickOneImageFile(text("image_tools.resize.select_image", "选择需要调整大小的图片"),
                                       resizePageExtensions());
  // Nothing was picked, so the current image and its settings stay.
  if (!picked) {
    co_return;
  }
  co_await loadImageFile(*picked, imageToolFileName(*picked));
}

// Takes the first path that leads to an image, either a file itself or a folder with one directly
// inside, and ignores the rest. The list is a copy, because the loop goes on after waits, when the
// sender's list may be gone.
QCoro::Task<> ImageResizePage::handleDroppedFiles(QStringList paths) {
  QPointer<ImageResizePage> self(this);
  auto token = alive();
  for (const QString& path : paths) {
    // The name is checked before the disk is asked. A folder called photos.png fails the second
    // test and is treated as a folder below.
    if (hasImageToolExtension(path, resizePageExtensions()) && QFileInfo(path).isFile()) {
      co_await loadImageFile(path, imageToolFileName(path));
      co_return;
    }
    if (QFileInfo(path).isDir()) {
      std::optional<QString> first;
      try {
        // Listing a large or remote folder can take long, so it runs off the UI thread. The lambda
        // has its own copy of the path.
        first = co_await core::async::runOnWorker([path] { return firstResizableFileIn(path); });
      } catch (...) {
      }
      // The page may have been closed during the listing, so this comes before the next use of a
      // member, including the call to loadImageFile().
      if (!token || !self) {
        co_return;
      }
      if (first) {
        co_await loadImageFile(*first, imageToolFileName(*first));
        co_return;
      }
    }
  }
  // Reached only when no path gave an image; a folder that could not be listed counts as one
  // without images. A page that is not visible stays silent.
  if (token && self && self->isVisible()) {
    if (auto* notifier = feedback()) {
      notifier->warning(text("image_tools.common.folder_no_images", "没有找到支持的图片文件"));
    }
  }
}

// Checks the path, reads the header and a preview on a worker, and then takes over everything in
// one go on the UI thread. Until the answer arrives, the previous file stays selected and shown.
QCoro::Task<> ImageResizePage::loadImageFile(QString path, QString name) {
  // A pick the page cannot read (gone, a folder, a pipe) is said; the picture shown stays.
  if (const auto problem = core::file::localInputProblem(path)) {
    if (auto* notifier = feedback()) {
      core::feedback::postFailure(*notifier, core::feedback::localFailure(this, *problem));
    }
    co_return;
  }
  // Counted after the check above, so an unreadable pick does not cancel a load already under way.
  // With runs 1 and 2 in flight, loadRun_ is 2 and the answer of run 1 is dropped.
  const int run = ++loadRun_;
  // The state of the counter before the wait; any difference afterwards means the user set a size
  // while the picture was loading.
  const int editsAtStart = sizeEdits_;
  QPointer<ImageResizePage> self(this);
  auto token = alive();
  CheckedPreview outcome;
  try {
    outcome = co_await core::async::runOnWorker([path] { return loadCheckedPreview(path, 1600); });
  } catch (...) {
    // An exception is put where a reported problem would be, so both take the same path below.
    outcome.problem = std::current_exception();
  }
  if (!token || !self || run != loadRun_) {
    co_return;  // the page is gone or a newer file was chosen meanwhile
  }
  // From here to the end there is no further wait, so no other load can come in between and mix
  // its values with these.
  state_.selectedPath = path;
  state_.selectedName = name;
  state_.animated = outcome.header && outcome.header->animated();
  // Kept as a member so that afterBuild() can show it again in a new picture widget. After a
  // problem, the preview of the file before is replaced as well.
  preview_ = outcome.preview;
  if (outcome.problem) {
    // Nothing is taken from a file that cannot be resized: the size shown is its own or none,
    // and the target stays as the user left it.
    state_.problem = outcome.header && outcome.header->tooLarge() ? ImageProblem::tooLarge : ImageProblem::unreadable;
    state_.problemText = imageToolErrorMessage(this, outcome.problem);
    // A header that could be read tells the picture's own size, also when its data is damaged.
    const QSize known = outcome.header ? outcome.header->size : QSize(0, 0);
    state_.originalWidth = known.width();
    state_.originalHeight = known.height();
    picture_->setBroken();
    refreshLive();
    if (auto* notifier = feedback()) {
      notifier->warning(state_.problemText);
    }
    co_return;
  }
  // Relies on loadCheckedPreview() giving a header whenever it reports no problem.
  const QSize size = outcome.header->size;
  state_.problem = ImageProblem::none;
  state_.problemText.clear();
  state_.originalWidth = size.width();
  state_.originalHeight = size.height();
  picture_->setImage(preview_);
  // Three cases. With no edit during the load, the target becomes the picture's own size at 100
  // percent. With a percentage chosen meanwhile, that share is worked out anew. With pixels typed
  // meanwhile, the target stays.
  if (sizeEdits_ == editsAtStart) {
    state_.targetWidth = size.width();
    state_.targetHeight = size.height();
    state_.scalePercent = 100;
  } else if (sizeSetByPercent_) {
    // The share the user chose while the picture loaded, of this picture.
    const auto next = ImageResizeParameters::fromPercent(size.width(), size.height(), state_.scalePercent);
    state_.targetWidth = next.width;
    state_.targetHeight = next.height;
  }
  // Otherwise the width and height the user set while it loaded stay, as their fields show them.
  syncSizeControllers();
}

void ImageResizePage::selectOutputDir() {
  const auto& pickers = imageToolPickers();
  // The picker is a replaceable function and may be unset, in which case the call does nothing.
  if (!pickers.pickFolder) {
    return;
  }
  const auto folder = pickers.pickFolder(text("image_tools.common.select_output_dir", "选择输出目录"));
  // A cancelled dialog leaves the folder unchanged, which is how applyResize() can tell that none
  // was chosen.
  if (folder && !folder->isEmpty()) {
    state_.outputDir = *folder;
    refreshLive();
  }
}

// ---- applying ----

QCoro::Task<> ImageResizePage::applyResize() {
  // Starts nothing without a file, during another run or for a file with a problem. The button is
  // set from the same conditions, but a call can also come from elsewhere.
  if (!state_.selectedPath || state_.isProcessing || state_.problem != ImageProblem::none) {
    co_return;
  }
  // Stays empty when the limit is off, and the request then carries neither bound. With the limit
  // on, 100 and 500 typed in KiB become 102400 and 512000 bytes; one empty field leaves that side
  // open.
  std::optional<ImageResizeFileSizeRange> range;
  if (state_.limitFileSize) {
    QString error;
    range = ImageResizeFileSizeRange::fromKiB(state_.minimumKiBText, state_.maximumKiBText, &error);
    if (!range) {
      if (auto* notifier = feedback()) {
        notifier->warning(text("image_tools.resize.invalid_file_size_range",
                               "请填写有效的文件体积范围，且最小值不能大于最大值"));
      }
      co_return;
    }
  }
  // In pixels the run takes the fields' own texts: a field left empty or at 0 is said, never
  // replaced by a size typed before.
  int width = state_.targetWidth;
  int height = state_.targetHeight;
  // With the unit set to percent, the target is used as it is, because the pixel fields are hidden
  // and their texts are not what the user is looking at.
  if (state_.sizeUnit == QLatin1String("px")) {
    bool widthOk = false;
    bool heightOk = false;
    width = state_.widthText.trimmed().toInt(&widthOk);
    height = state_.heightText.trimmed().toInt(&heightOk);
    if (!widthOk || !heightOk || width <= 0 || height <= 0) {
      if (auto* notifier = feedback()) {
        notifier->warning(text("image_tools.resize.invalid_size", "请填写大于 0 的宽度和高度"));
      }
      co_return;
    }
  }
  // A custom location needs a folder, so it is asked for at this point. If the dialog is
  // cancelled, the run ends quietly.
  if (state_.outputLocation == QLatin1String("custom") && state_.outputDir.isEmpty()) {
    selectOutputDir();
    if (state_.outputDir.isEmpty()) {
      co_return;
    }
  }
  // Set only after all checks and questions are done, so an early exit cannot leave the page
  // marked as busy.
  state_.isProcessing = true;
  refreshLive();
  const ResizeMode mode = resizeModeOf(state_.resizeMode);
  std::optional<QString> outputPath;
  // Outside the custom location the path stays empty, and the service gets only the input path and
  // the suffix to work with.
  if (state_.outputLocation == QLatin1String("custom") && !state_.outputDir.isEmpty()) {
    outputPath = core::file::LiteOutputFileTarget{
        state_.outputDir, core::file::LiteOutputFileTarget::fileNameFromInput(*state_.selectedPath, state_.fileSuffix)}
                     .expectedPath();
  }
  // The request takes its own copy of the settings, so changes made on the page during the run do
  // not affect it. It is a local of the coroutine and lives on while the run is awaited.
  const ImageResizeRequest request{.inputPath = *state_.selectedPath,
                                   .width = width,
                                   .height = height,
                                   .mode = mode,
                                   .quality = state_.quality,
                                   .outputPath = outputPath,
                                   .suffix = state_.fileSuffix,
                                   .minBytes = range ? range->minimumBytes : std::nullopt,
                                   .maxBytes = range ? range->maximumBytes : std::nullopt};
  QPointer<ImageResizePage> self(this);
  auto token = alive();
  const ImageResizeResult result = co_await ImageResizeService::instance().resize(request);
  if (!token || !self) {
    co_return;
  }
  // Cleared before the outcome is reported, so success and failure both leave the button ready for
  // the next run.
  state_.isProcessing = false;
  refreshLive();
  if (result.success) {
    // The size in KiB with one decimal: 153600 bytes are shown as 150.0. If the service gives no
    // size, 0.0 is shown.
    const double kib = result.fileSize ? static_cast<double>(*result.fileSize) / 1024.0 : 0.0;
    QStringList notes;
    if (result.firstFrameOnly) {
      notes << text("image_tools.common.first_frame_only", "输入是动画图片，输出只保留了第一帧");
    }
    // The size the service reports has priority over the requested one, since fitting into a box
    // can give a smaller picture than the box. The requested numbers are used only if it reports
    // none.
    reportSaved(text("image_tools.resize.complete_title", "图片调整完成"),
                text("image_tools.resize.output_size", "输出尺寸 {width}×{height}，文件体积 {size} KiB",
                     {{"width", result.width.value_or(request.width)},
                      {"height", result.height.value_or(request.height)},
                      {"size", QString::number(kib, 'f', 1)}}),
                result.outputPath.value_or(QString()), notes);
  } else if (auto* notifier = feedback()) {
    // The service's own error is put into the message, with a general decoding text to fall back
    // on. The settings and the selected file stay, so the user can adjust something and try again.
    core::feedback::postFailure(
        *notifier, imageToolResultFailure(result, text("image_tools.resize.process_failed", "处理失败: {error}",
                                                       {{"error", imageToolResultError(this, result, text("image_tools.common.decode_failed", "无法解析图片"))}})));
  }
}

}  // namespace features::image_tools
