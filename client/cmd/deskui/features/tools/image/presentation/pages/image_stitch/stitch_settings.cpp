/*
 * Turns one StitchSettingsPanelOptions into a column of setting sections, all built in the
 * constructor. Controls take their shown value from options_ and hand a user's change to the
 * matching callback; nothing here writes options_ afterwards, so showing another value takes
 * another panel. Which controls exist depends on the options too: a column slider for a grid,
 * statistics for selected images, a quality slider for JPEG. buildSizeInfo also fills sizeInfo_
 * and target_, which the public getters return. Colours are set in theme callbacks, so they can
 * follow a theme change without a rebuild.
 */
#include "features/tools/image/presentation/pages/image_stitch/stitch_settings.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/image/presentation/pages/common/image_tool_page_kit.h"
#include "features/tools/image/presentation/pages/image_stitch/stitch_preview.h"
#include "features/tools/image/presentation/widgets/controlled_setting_text_field.h"
#include "features/tools/image/presentation/widgets/settings_panel.h"
#include "features/tools/image/presentation/widgets/settings_panel_color_picker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// The no-background swatch: the checkerboard in a rounded 24 × 24 box with a muted border.
QIcon stitchNoBackgroundSwatch(const QColor& border) {
  // A new QPixmap has undefined content; the transparent fill keeps the corners outside the
  // rounded shape see-through on the button.
  QPixmap pixmap(24, 24);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  // The clip rounds off the checkerboard. With the default side of 6, the 24 px box holds 4 × 4
  // squares, and the clip trims 1 px off the outer ones to leave room for the border.
  clip.addRoundedRect(QRectF(1, 1, 22, 22), 3, 3);
  painter.setClipPath(clip);
  paintStitchCheckerboard(painter, QRectF(0, 0, 24, 24));
  // The 1 px border is centred on 0.5, so its straight edges cover the pixels from 0 to 1, just
  // outside the clip that starts at 1. With clipping still on, those edges would not be drawn.
  painter.setClipping(false);
  painter.setPen(QPen(border, 1));
  painter.drawRoundedRect(QRectF(0.5, 0.5, 23, 23), 4, 4);
  return QIcon(pixmap);
}

// Sets size and weight only and leaves the colour to the surroundings. A later setStyleSheet on
// the label replaces this whole string, so a caller that adds a colour has to repeat size and
// weight, as buildSizeInfo does for the target line.
QLabel* stitchSettingCaption(const QString& text, int points, bool bold, QWidget* parent) {
  auto* label = core::widgets::plainLabel(text, parent);
  label->setStyleSheet(QStringLiteral("font-size: %1pt;%2").arg(points).arg(bold ? " font-weight: 700;" : ""));
  return label;
}

}  // namespace

// ---- StitchOptionTile ----

StitchOptionTile::StitchOptionTile(const QString& icon, const QString& label, bool current, int labelPoints, QWidget* parent)
    : QToolButton(parent), icon_(icon), labelPoints_(labelPoints) {
  setText(label);
  setAccessibleName(label);
  setCheckable(true);
  // The check state is set before the look is registered below, because applyLook derives its
  // colours from isChecked().
  setChecked(current);
  setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  setIconSize(QSize(20, 20));
  setMinimumWidth(84);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // This is the one place that leads to applyLook. It is not tied to toggled(), so a click changes
  // the check state but not the colours; those change when the theme callback runs or a new tile
  // is built with another `current`.
  core::theme::onThemeChange(this, [this] { applyLook(); });
}

// Computes icon, background, border and text from the check state in one go. The current tile
// takes the tertiary accent throughout; the others get neutral colours.
void StitchOptionTile::applyLook() {
  const auto& scheme = ThemeContextX::scheme(this);
  const bool on = isChecked();
  const QColor accent = toQColor(scheme.tertiary);
  const QColor iconColor = on ? accent : toQColor(ThemeContextX::statusVisual(this).neutral);
  setIcon(core::theme::MaterialIcons::icon(icon_, iconColor, 20));
  // The border is 2 px in both states and merely transparent when unchecked, so marking a tile
  // does not change its border width. The first arg() call fills %1 and %2 together, and each
  // later one fills the lowest number left, so their order must match %3 to %6. The disabled
  // colour is written as HexArgb because plain name() would drop its 0.38 opacity.
  setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 2px solid %2; border-radius: 10px; padding: 12px 8px; "
                               "font-size: %3pt; color: %4; font-weight: %5; } QToolButton:disabled { color: %6; }")
                    .arg(toQColor(on ? scheme.tertiaryContainer : scheme.surfaceContainerLow).name(),
                         on ? accent.name() : QStringLiteral("transparent"))
                    .arg(labelPoints_)
                    .arg(on ? accent.name() : toQColor(scheme.onSurface).name())
                    .arg(on ? 700 : 400)
                    .arg(toQColor(core::theme::withOpacity(scheme.onSurface, 0.38)).name(QColor::HexArgb)));
}

// ---- StitchSettingsPanel ----

StitchSettingsPanel::StitchSettingsPanel(StitchSettingsPanelOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  // options_ is already filled by the initialiser list, which the build methods rely on. The
  // braced list is evaluated from left to right, so it fixes both the order of building and the
  // order in which the sections are handed over.
  setObjectName(QStringLiteral("image_stitch_settings"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->addWidget(new SettingsPanel(text("image_tools.stitch.settings_title", "拼接设置"),
                                      {buildDirectionSection(), buildSpacingSection(), buildBackgroundSection(),
                                       buildSizeSection(), buildOutputSection()},
                                      nullptr, this));
}

// Looks a text up in the scope of options_.context, or of the panel itself when no context is
// given. Keys are plain ASCII, while the fallbacks hold Chinese text and need fromUtf8; fromLatin1
// would garble them.
QString StitchSettingsPanel::text(const char* key, const char* fallback, const core::i18n::I18nArgs& args) const {
  return core::i18n::tr(options_.context != nullptr ? options_.context : static_cast<const QWidget*>(this),
                        QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// The keys "horizontal", "vertical" and "grid" are the values compared with options_.direction and
// reported back, so they must match what the page stores; the labels are for display only. A
// direction outside the three leaves no tile marked.
QWidget* StitchSettingsPanel::buildDirectionSection() {
  auto* tiles = new QWidget;
  auto* wrap = new core::widgets::WrapLayout(tiles, 8, 8);
  wrap->setContentsMargins(Insets::none);
  struct Direction {
    const char* key;
    QString label;
    const char* icon;
  };
  const Direction directions[] = {
      {"horizontal", text("image_tools.stitch.direction_horizontal", "横向"), "view_column"},
      {"vertical", text("image_tools.stitch.direction_vertical", "纵向"), "view_stream"},
      {"grid", text("image_tools.stitch.direction_grid", "网格"), "grid_view"},
  };
  for (const auto& d : directions) {
    // The key is copied into a QString that the lambda captures by value, since `d` and the array
    // are gone by the time a tile is clicked.
    const QString key = QString::fromLatin1(d.key);
    auto* tile = new StitchOptionTile(QString::fromLatin1(d.icon), d.label, options_.direction == key, 11, tiles);
    tile->setObjectName(QStringLiteral("image_stitch_direction_") + key);
    // clicked() is also emitted for the tile that is already current, so the callback can receive
    // the value the page already has. The tile is the context object, which ends the connection
    // together with it.
    connect(tile, &QToolButton::clicked, tile, [this, key] {
      // Callbacks may be left unset in the options; calling an empty std::function would throw
      // std::bad_function_call.
      if (options_.onDirectionChanged) {
        options_.onDirectionChanged(key);
      }
    });
    wrap->addWidget(tile);
  }
  QList<QWidget*> children{tiles};
  // The column count matters to the grid alone, so the slider is left out for the other
  // directions. Three divisions over the range 2 to 5 make steps of 1, giving the stops 2, 3, 4
  // and 5.
  if (options_.direction == QLatin1String("grid")) {
    auto* columns = new SliderSettingTile({.label = text("image_tools.stitch.columns", "列数"),
                                           .value = static_cast<double>(options_.gridColumns),
                                           .min = 2,
                                           .max = 5,
                                           .divisions = 3,
                                           .onChanged = [this](double v) {
                                             if (options_.onGridColumnsChanged) {
                                               options_.onGridColumnsChanged(static_cast<int>(v));
                                             }
                                           }});
    columns->setObjectName(QStringLiteral("image_stitch_columns"));
    children << columns;
  }
  return new SettingsSection(
      {.title = text("image_tools.stitch.direction", "拼接方向"), .icon = QStringLiteral("grid_view"), .children = children});
}

QWidget* StitchSettingsPanel::buildSpacingSection() {
  // The slider works in double while the page keeps whole pixels. The cast in the callback cuts
  // the fraction off and does not round: 12.9 would be reported as 12.
  auto* spacing = new SliderSettingTile({.label = text("image_tools.stitch.image_spacing", "图片间距"),
                                         .value = static_cast<double>(options_.spacing),
                                         .min = 0,
                                         .max = 50,
                                         .divisions = 0,
                                         .suffix = QStringLiteral("px"),
                                         .onChanged = [this](double v) {
                                           if (options_.onSpacingChanged) {
                                             options_.onSpacingChanged(static_cast<int>(v));
                                           }
                                         }});
  spacing->setObjectName(QStringLiteral("image_stitch_spacing"));
  return new SettingsSection({.title = text("image_tools.stitch.spacing_settings", "间距设置"),
                              .icon = QStringLiteral("space_bar"),
                              .children = {spacing}});
}

// Offers two ways to set one optional colour: the row stands for "no value" and the picker for a
// colour. `none` is fixed when the section is built and decides both the check mark and the row's
// colours.
QWidget* StitchSettingsPanel::buildBackgroundSection() {
  const bool none = !options_.backgroundColor.has_value();
  auto* row = new QPushButton(text("image_tools.stitch.no_bg_transparent", "无背景（透明）"));
  row->setObjectName(QStringLiteral("image_stitch_no_background"));
  // Inside a dialog, a push button is an auto-default button and could be triggered by Enter; this
  // row should react only when it is itself activated.
  row->setAutoDefault(false);
  row->setCheckable(true);
  row->setChecked(none);
  row->setCursor(Qt::PointingHandCursor);
  connect(row, &QPushButton::clicked, row, [this] {
    if (options_.onBackgroundColorChanged) {
      // Reports an empty optional, which is a different value from a colour with zero alpha: code
      // here tests has_value() to decide on the PNG note and the JPG tile.
      options_.onBackgroundColorChanged(std::nullopt);
    }
  });
  // The swatch is painted anew on each call because the border colour is baked into its pixels and
  // could not follow a theme change otherwise.
  core::theme::onThemeChange(row, [row, none] {
    const auto& scheme = ThemeContextX::scheme(row);
    const QColor accent = toQColor(scheme.tertiary);
    row->setIcon(stitchNoBackgroundSwatch(toQColor(ThemeContextX::semantic(row).textMuted)));
    row->setIconSize(QSize(24, 24));
    // The selector uses the object name set above, so renaming the row means changing both places,
    // or the style no longer applies.
    row->setStyleSheet(QStringLiteral("QPushButton#image_stitch_no_background { text-align: left; padding: 10px 12px; "
                                      "border-radius: 8px; background: %1; border: 2px solid %2; color: %3; font-weight: %4; }")
                           .arg(toQColor(none ? scheme.tertiaryContainer : scheme.surfaceContainerLow).name(),
                                none ? accent.name() : QStringLiteral("transparent"),
                                none ? accent.name() : toQColor(scheme.onSurface).name())
                           .arg(none ? 700 : 400));
  });
  // Without a background the picker still needs a colour to show and gets white. That is only its
  // starting value; options_.backgroundColor stays empty.
  auto* picker = new ColorPickerTile({.label = text("image_tools.stitch.select_bg_color", "选择背景色"),
                                      .color = options_.backgroundColor.value_or(QColor(Qt::white)),
                                      .onChanged = [this](const QColor& c) {
                                        if (options_.onBackgroundColorChanged) {
                                          options_.onBackgroundColorChanged(c);
                                        }
                                      }});
  picker->setObjectName(QStringLiteral("image_stitch_background_color"));
  return new SettingsSection({.title = text("image_tools.stitch.background_color", "背景颜色"),
                              .icon = QStringLiteral("format_color_fill"),
                              .children = {row, picker}});
}

// Makes one drop-down of the size modes, used for width and for height. Each item carries its key
// as item data, so the callback receives "none", "min", "max" or "avg" whatever language the
// labels are in.
QComboBox* StitchSettingsPanel::sizeDropdown(const QString& label, const QString& value,
                                             std::function<void(const QString&)> onChanged) {
  auto* box = new QComboBox;
  core::widgets::setComboBoxTitle(box, label);
  const QList<QPair<QString, QString>> modes{{QStringLiteral("none"), text("image_tools.stitch.size_none", "不统一")},
                                             {QStringLiteral("min"), text("image_tools.stitch.size_min", "最小值")},
                                             {QStringLiteral("max"), text("image_tools.stitch.size_max", "最大值")},
                                             {QStringLiteral("avg"), text("image_tools.stitch.size_median", "中位数")}};
  for (const auto& [key, shown] : modes) {
    box->addItem(shown, key);
  }
  // findData returns -1 for a value that is not in the list; max() turns that into index 0, so an
  // unknown or empty mode is shown as "none" instead of leaving the box blank.
  box->setCurrentIndex(std::max(0, box->findData(value)));
  // activated() is emitted for a choice made by the user and not for setCurrentIndex, so setting
  // the shown value can never report a change. It also comes when the user picks the current item
  // again.
  connect(box, &QComboBox::activated, box, [box, onChanged = std::move(onChanged)](int index) {
    const QString key = box->itemData(index).toString();
    if (!key.isEmpty() && onChanged) {
      onChanged(key);
    }
  });
  return box;
}

QWidget* StitchSettingsPanel::buildSizeSection() {
  auto* rows = new QWidget;
  auto* column = new QVBoxLayout(rows);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  // One table row per drop-down, so width and height share the loop below and cannot drift apart
  // in layout. The callbacks are copied out of options_, and sizeDropdown keeps its own copy in
  // the connection.
  const struct {
    const char* name;
    QString label;
    QString value;
    std::function<void(const QString&)> onChanged;
  } dropdowns[] = {{"image_stitch_width_mode", text("image_tools.stitch.unified_width", "统一宽度："), options_.widthMode,
                    options_.onWidthModeChanged},
                   {"image_stitch_height_mode", text("image_tools.stitch.unified_height", "统一高度："), options_.heightMode,
                    options_.onHeightModeChanged}};
  for (const auto& d : dropdowns) {
    auto* row = new QHBoxLayout;
    row->setSpacing(Spacing::md);
    row->addWidget(stitchSettingCaption(d.label, 10, false, rows));
    auto* box = sizeDropdown(d.label, d.value, d.onChanged);
    box->setObjectName(QString::fromLatin1(d.name));
    row->addWidget(box, 1);
    column->addLayout(row);
  }
  // This check is what buildSizeInfo depends on: it dereferences the statistics without testing
  // them. Without selected images the box is left out, and sizeInfo_ and target_ stay empty.
  if (!options_.selectedImages.isEmpty()) {
    column->addWidget(buildSizeInfo());
  }
  return new SettingsSection({.title = text("image_tools.stitch.size_settings", "统一尺寸"),
                              .icon = QStringLiteral("photo_size_select_large"),
                              .children = {rows}});
}

// Static, so the text can be had without a panel; `context` only serves the lookup of the
// translations. An empty result means that no target line should be shown.
QString StitchSettingsPanel::targetSizeText(const QWidget* context, const QList<StitchImageItem>& selected,
                                            const QString& widthMode, const QString& heightMode) {
  if (widthMode == QLatin1String("none") && heightMode == QLatin1String("none")) {
    return {};
  }
  QList<int> widths;
  QList<int> heights;
  for (const auto& item : selected) {
    widths << item.width;
    heights << item.height;
  }
  // Stands in for a side whose mode yields no value. With 300 for the width and nothing for the
  // height, the text becomes "目标尺寸: 300×原始".
  const QString original = core::i18n::tr(context, QStringLiteral("image_tools.stitch.original_size"), QString::fromUtf8("原始"));
  const auto width = stitchModeValue(widths, widthMode);
  const auto height = stitchModeValue(heights, heightMode);
  return core::i18n::tr(context, QStringLiteral("image_tools.stitch.target_size"), QString::fromUtf8("目标尺寸: {width}×{height}"),
                        {{"width", width ? QString::number(*width) : original},
                         {"height", height ? QString::number(*height) : original}});
}

// Call it only with selected images, since `stats` is dereferenced below. Apart from building the
// box it stores the texts in sizeInfo_ and target_, and the labels are made from those members, so
// the getters return exactly what is on screen.
QWidget* StitchSettingsPanel::buildSizeInfo() {
  const auto stats = stitchSizeStats(options_.selectedImages);
  auto* box = new QFrame;
  box->setObjectName(QStringLiteral("image_stitch_size_info"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::all(Spacing::mdPlus));
  column->setSpacing(Spacing::xs);
  column->addWidget(stitchSettingCaption(text("image_tools.stitch.size_stats", "图片尺寸统计"), 9, true, box));
  sizeInfo_ = {text("image_tools.stitch.size_range", "宽: {min} ~ {max} (中位数: {median})",
                    {{"min", stats->minWidth}, {"max", stats->maxWidth}, {"median", stats->medianWidth}}),
               text("image_tools.stitch.height_range", "高: {min} ~ {max} (中位数: {median})",
                    {{"min", stats->minHeight}, {"max", stats->maxHeight}, {"median", stats->medianHeight}})};
  for (const auto& line : sizeInfo_) {
    column->addWidget(stitchSettingCaption(line, 9, false, box));
  }
  target_ = targetSizeText(options_.context != nullptr ? options_.context : this, options_.selectedImages,
                           options_.widthMode, options_.heightMode);
  // Stays null when both modes are "none"; divider and target line are then both absent, and the
  // theme callback below has to test for it.
  QLabel* target = nullptr;
  if (!target_.isEmpty()) {
    auto* divider = new QFrame(box);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    target = stitchSettingCaption(target_, 9, true, box);
    target->setObjectName(QStringLiteral("image_stitch_target_size"));
    column->addWidget(target);
  }
  core::theme::onThemeChange(box, [box, target] {
    const auto& scheme = ThemeContextX::scheme(box);
    // The selector names the box by its id because QLabel and the divider are QFrames too: a plain
    // QFrame rule would give each line inside the box its own background and rounded corners.
    box->setStyleSheet(QStringLiteral("QFrame#image_stitch_size_info { background: %1; border-radius: 8px; }")
                           .arg(toQColor(scheme.surfaceContainerLow).name()));
    if (target != nullptr) {
      // Replaces the style from stitchSettingCaption, hence the repeated 9pt and 700; leaving them
      // out would make the line lose its size and weight after the colour is set.
      target->setStyleSheet(QStringLiteral("font-size: 9pt; font-weight: 700; color: %1;").arg(toQColor(scheme.tertiary).name()));
    }
  });
  return box;
}

// The parts depend on two options: the background decides whether JPG can be chosen and whether
// the note appears, and the format decides whether there is a quality slider.
QWidget* StitchSettingsPanel::buildOutputSection() {
  auto* formats = new QWidget;
  auto* formatRow = new QHBoxLayout(formats);
  formatRow->setContentsMargins(Insets::none);
  formatRow->setSpacing(Spacing::md);
  for (const auto& [value, label] : {std::pair{"jpg", "JPG"}, std::pair{"png", "PNG"}}) {
    const QString key = QString::fromLatin1(value);
    auto* tile = new StitchOptionTile(key == QLatin1String("jpg") ? QStringLiteral("image") : QStringLiteral("photo_library"),
                                      QString::fromLatin1(label), options_.outputFormat == key, 12, formats);
    tile->setObjectName(QStringLiteral("image_stitch_format_") + key);
    // A JPEG has no transparency: without a background only PNG keeps what the page offers.
    tile->setEnabled(key != QLatin1String("jpg") || options_.backgroundColor.has_value());
    // A disabled tile emits no clicked(), so "jpg" cannot be reported from here while there is no
    // background.
    connect(tile, &QToolButton::clicked, tile, [this, key] {
      if (options_.onOutputFormatChanged) {
        options_.onOutputFormatChanged(key);
      }
    });
    formatRow->addWidget(tile, 1);
  }
  // Each tile names itself; the caption stands above them.
  QList<QWidget*> children{imageToolNote(text("image_tools.stitch.output_format", "输出格式")), formats};
  // Gives the reason for the disabled JPG tile right below it.
  if (!options_.backgroundColor) {
    auto* note = imageToolNote(text("image_tools.stitch.transparent_needs_png", "无背景时输出为 PNG，JPG 不支持透明"));
    note->setObjectName(QStringLiteral("image_stitch_transparent_note"));
    children << note;
  }
  // PNG compression is lossless, so a quality percentage has a meaning for JPEG only.
  if (options_.outputFormat == QLatin1String("jpg")) {
    auto* quality = new SliderSettingTile({.label = text("image_tools.common.output_quality", "输出质量"),
                                           .value = static_cast<double>(options_.quality),
                                           .min = 10,
                                           .max = 100,
                                           .divisions = 0,
                                           .suffix = QStringLiteral("%"),
                                           .onChanged = [this](double v) {
                                             if (options_.onQualityChanged) {
                                               options_.onQualityChanged(static_cast<int>(v));
                                             }
                                           }});
    quality->setObjectName(QStringLiteral("image_stitch_quality"));
    children << quality;
  }
  // The button only asks for a folder to be chosen; the path it shows is the one in
  // options_.outputDir at the time of building.
  auto* folder = new OutputFolderButton(options_.outputDir, text("image_tools.common.select_output_dir", "点击选择输出目录"),
                                        [this] {
                                          if (options_.onSelectOutputDir) {
                                            options_.onSelectOutputDir();
                                          }
                                        });
  folder->setObjectName(QStringLiteral("image_stitch_output_dir"));
  children << folder;
  // "_stitched" is passed as the placeholder and not as the value: an empty options_.suffix goes
  // to the field as empty, and the note below tells the user what that means.
  auto* suffix = new ControlledSettingTextField({.value = options_.suffix,
                                                 .onChanged = options_.onSuffixChanged,
                                                 .label = text("image_tools.stitch.file_suffix", "文件后缀"),
                                                 .placeholder = QStringLiteral("_stitched")});
  suffix->setObjectName(QStringLiteral("image_stitch_suffix"));
  children << imageToolLabeledField(text("image_tools.stitch.file_suffix", "文件后缀"), suffix)
           << imageToolNote(text("image_tools.stitch.helper_text", "留空时将使用默认后缀"));
  return new SettingsSection({.title = text("image_tools.common.output_settings", "输出设置"),
                              .icon = QStringLiteral("folder"),
                              .children = children});
}

}  // namespace features::image_tools
