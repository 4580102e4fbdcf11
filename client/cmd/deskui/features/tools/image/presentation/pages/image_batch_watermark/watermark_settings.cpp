/*
 * Builds the watermark settings panel in two variants, batch and non-batch, from a snapshot of
 * values and a set of callbacks. The controls keep no settings of their own: an edit goes out
 * through its callback, and a change of mode or position shows in full once the caller builds the
 * panel again with the new values. Opacity and scale leave the panel as fractions in both
 * variants, though the non-batch sliders run in percent. Margin text passes through
 * watermarkMarginFromText() on its way out, so the callbacks receive whole numbers.
 * watermarkColorArgb() stands apart: it packs a colour and an opacity into one number, and the
 * panel does not call it.
 */
#include "features/tools/image/presentation/pages/image_batch_watermark/watermark_settings.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/plain_text.h"
#include "features/tools/image/presentation/pages/common/image_tool_page_kit.h"
#include "features/tools/image/presentation/widgets/controlled_setting_text_field.h"
#include "features/tools/image/presentation/widgets/settings_panel.h"
#include "features/tools/image/presentation/widgets/settings_panel_color_picker.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// The keys must match WatermarkPositionSelector::keys() and the table in watermarkPositionName();
// a new position needs an entry in all three.
QString watermarkIconOf(const QString& key) {
  static const QHash<QString, QString> icons{
      {"top_left", "north_west"},       {"top_center", "north"},   {"top_right", "north_east"},
      {"middle_left", "west"},          {"center", "filter_center_focus"}, {"middle_right", "east"},
      {"bottom_left", "south_west"},    {"bottom_center", "south"}, {"bottom_right", "south_east"}};
  // An unknown key gives an empty icon name, not an error.
  return icons.value(key);
}

// What a screen reader says for a position button.
QString watermarkPositionName(const QWidget* context, const QString& key) {
  // The table is built once, on the first call, so it holds translation keys and fallback texts,
  // not finished names. The translation happens at each call, which lets a later call answer in
  // another language.
  static const QHash<QString, QPair<const char*, const char*>> names{
      {"top_left", {"image_tools.watermark.position_top_left", "左上"}},
      {"top_center", {"image_tools.watermark.position_top_center", "上中"}},
      {"top_right", {"image_tools.watermark.position_top_right", "右上"}},
      {"middle_left", {"image_tools.watermark.position_middle_left", "左中"}},
      {"center", {"image_tools.watermark.position_center", "居中"}},
      {"middle_right", {"image_tools.watermark.position_middle_right", "右中"}},
      {"bottom_left", {"image_tools.watermark.position_bottom_left", "左下"}},
      {"bottom_center", {"image_tools.watermark.position_bottom_center", "下中"}},
      {"bottom_right", {"image_tools.watermark.position_bottom_right", "右下"}}};
  // A key missing from the table is returned as it is, so the button still has a name.
  const auto found = names.constFind(key);
  return found == names.constEnd()
             ? key
             : core::i18n::tr(context, QString::fromLatin1(found->first), QString::fromUtf8(found->second));
}

// A slider tile that reports and then shows what the page holds (the page rebuilds or sets it).
SliderSettingTile* watermarkTile(SliderSettingTile::Options options, std::function<void(double)> report) {
  // The callback goes into the options before the tile exists, so it can't capture the tile
  // itself. It captures this shared slot, which is filled right after construction. The slot holds
  // a QPointer, so it neither owns the tile nor keeps it alive.
  auto holder = std::make_shared<QPointer<SliderSettingTile>>();
  // The report comes first, because the receiver may build the panel again and delete this tile.
  // The QPointer then reads null and setValue() is skipped; a raw pointer would dangle here.
  options.onChanged = [holder, report = std::move(report)](double v) {
    if (report) {
      report(v);
    }
    // The value is set in the tile's own unit. A percent slider that reports 0.35 to the page is
    // still set to 35 here, since the division sits inside its report function.
    if (*holder) {
      (*holder)->setValue(v);
    }
  };
  // The options are moved from here on; the callback inside them reaches the tile through the slot
  // filled on the next line.
  auto* tile = new SliderSettingTile(std::move(options));
  *holder = tile;
  return tile;
}

// The 16:9 area that picks the watermark image.
QPushButton* watermarkImageArea(const QString& emptyText, const std::optional<QString>& path, bool showImage,
                                std::function<void()> onPick) {
  // Shows one of three faces: the picture when there is a path and showImage is set, a check mark
  // when there is a path but showImage is off, and an add icon with emptyText when there is no
  // path.
  auto* area = new QPushButton;
  area->setObjectName(QStringLiteral("image_watermark_image_area"));
  // In a dialog, a push button can otherwise become the default one and open the picker when Enter
  // is pressed in a text field.
  area->setAutoDefault(false);
  area->setCursor(Qt::PointingHandCursor);
  area->setMinimumHeight(140);
  // The accessible name stays emptyText even when a picture or a check mark is shown, as neither
  // of those brings a text of its own.
  area->setAccessibleName(emptyText);
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(Insets::all(Spacing::md));
  if (path && showImage) {
    auto* picture = new ImageToolPicture(area);
    // The children cover the button, so they let the mouse through; the press then lands on the
    // button and raises its clicked signal.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture->setFile(*path, 480);
    column->addWidget(picture);
  } else {
    auto* icon = imageToolIcon(path ? QStringLiteral("check_circle") : QStringLiteral("add_photo_alternate"), 36,
                               [has = path.has_value()](const QWidget* w) {
                                 // The lambda captures whether a path is there, not the path, and
                                 // looks the colour up from the widget it is given, so the same
                                 // function serves any theme.
                                 return has ? toQColor(ThemeContextX::statusVisual(w).success)
                                            : toQColor(ThemeContextX::scheme(w).primary);
                               },
                               area);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addStretch(1);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    if (!path) {
      auto* label = imageToolNote(emptyText, area);
      label->setAlignment(Qt::AlignCenter);
      // Room for two lines of text plus 4 pixels; a longer translation can't push the area taller.
      label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 4);
      label->setAttribute(Qt::WA_TransparentForMouseEvents);
      column->addWidget(label);
    }
    column->addStretch(1);
  }
  // The colours are read inside the callback, so each run uses the scheme of that moment. The
  // selector names the object, so the dashed border stays off the child widgets; it must match the
  // object name set above.
  core::theme::onThemeChange(area, [area] {
    const auto& scheme = ThemeContextX::scheme(area);
    area->setStyleSheet(QStringLiteral("QPushButton#image_watermark_image_area { border: 1px dashed %1; "
                                       "border-radius: 12px; background: %2; }")
                            .arg(toQColor(scheme.outline).name(), toQColor(scheme.surfaceContainerLow).name()));
  });
  // Without a callback the area is still drawn, but a press does nothing.
  if (onPick) {
    QObject::connect(area, &QPushButton::clicked, area, [onPick = std::move(onPick)] { onPick(); });
  }
  return area;
}

}  // namespace

// Turns the text of a margin field into a number, with 20 for whatever can't be used. " 15 " gives
// 15, while an empty text and "abc" give 20, so emptying a field reports 20 and not 0.
int watermarkMarginFromText(const QString& text) {
  bool ok = false;
  // Parsed as 64 bits so that a number too large for int is still read and can be compared.
  // "3000000000" parses, exceeds 2147483647 and gives 20; a number too long even for 64 bits fails
  // the parse and ends at 20 as well.
  const qlonglong value = text.trimmed().toLongLong(&ok);
  if (!ok || value > std::numeric_limits<int>::max()) {
    return 20;
  }
  return static_cast<int>(value);
}

// Packs the colour as 0xAARRGGBB. The alpha comes from opacity alone; an alpha inside the QColor
// is ignored. Pure red at opacity 0.5 gives 127.5 for alpha, rounded to 128, and so 0x80FF0000.
quint32 watermarkColorArgb(const QColor& color, double opacity) {
  const auto channel = [](double fraction) {
    // The clamp keeps a fraction outside 0 to 1 from spilling into the neighbouring channel: 1.2
    // would be 306, which needs nine bits. The bounds are long because std::lround returns long
    // and std::clamp wants one type.
    return static_cast<quint32>(std::clamp(std::lround(fraction * 255.0), 0L, 255L));
  };
  return (channel(opacity) << 24) | (channel(color.redF()) << 16) | (channel(color.greenF()) << 8) |
         channel(color.blueF());
}

// ---- WatermarkPositionSelector ----

const QStringList& WatermarkPositionSelector::keys() {
  // The order is the layout: the constructor fills a grid of three columns from it, row by row.
  // Moving a key moves its button.
  static const QStringList list{"top_left",    "top_center", "top_right",     "middle_left", "center",
                                "middle_right", "bottom_left", "bottom_center", "bottom_right"};
  return list;
}

// Builds one button per key and marks the one that equals position. A position that matches no key
// leaves all nine unmarked.
WatermarkPositionSelector::WatermarkPositionSelector(const QString& position,
                                                     std::function<void(const QString&)> onPositionChanged,
                                                     QWidget* parent)
    : QWidget(parent), position_(position) {
  setObjectName(QStringLiteral("image_watermark_position"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(Insets::all(Spacing::sm));
  grid->setSpacing(Spacing::sm);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  for (int i = 0; i < keys().size(); ++i) {
    // A copy, since the lambdas below capture the key and outlive this pass of the loop.
    const QString key = keys()[i];
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("image_watermark_position_") + key);
    button->setCheckable(true);
    button->setChecked(key == position);
    core::i18n::followTexts(button, [button, key](const auto&) {
      const QString name = watermarkPositionName(button, key);
      button->setAccessibleName(name);
      core::widgets::setPlainToolTip(button, name);
    });
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    button->setIconSize(QSize(20, 20));
    // Decided once and captured by value, so a click does not move the highlight. A new position
    // is highlighted when the selector is built again with it; a theme change repaints the old
    // choice in new colours.
    const bool selected = key == position;
    core::theme::onThemeChange(button, [button, key, selected] {
      const auto& scheme = ThemeContextX::scheme(button);
      button->setIcon(core::theme::MaterialIcons::icon(
          watermarkIconOf(key), toQColor(selected ? scheme.primary : scheme.onSurfaceVariant), 20));
      button->setStyleSheet(selected ? QStringLiteral("QToolButton { background: %1; border: 2px solid %2; "
                                                      "border-radius: 8px; }")
                                           .arg(toQColor(scheme.primaryContainer).name(), toQColor(scheme.primary).name())
                                     : QStringLiteral("QToolButton { background: transparent; border: none; "
                                                      "border-radius: 8px; } QToolButton:hover { background: %1; }")
                                           .arg(toQColor(scheme.surfaceContainerHigh).name()));
    });
    connect(button, &QToolButton::clicked, this, [button, key, onPositionChanged] {
      // A click on a checkable button toggles it, so pressing the current position would uncheck
      // it; this sets it back. It comes before the report, as the receiver may build the panel
      // again and delete the button.
      button->setChecked(true);
      if (onPositionChanged) {
        onPositionChanged(key);
      }
    });
    // Index 5, "middle_right", lands in row 1, column 2; index 6, "bottom_left", starts row 2.
    grid->addWidget(button, i / 3, i % 3);
  }
  core::theme::onThemeChange(this, [this] {
    setStyleSheet(QStringLiteral("QWidget#image_watermark_position { border: 1px solid %1; border-radius: 12px; }")
                      .arg(toQColor(ThemeContextX::scheme(this).outlineVariant).name()));
  });
  // A QWidget subclass does not draw a border from its style sheet without this attribute.
  setAttribute(Qt::WA_StyledBackground);
}

// Raises or lowers the minimum height to what heightForWidth() gives for the new width. Once the
// height agrees nothing is set, so the resize this may cause doesn't start another round.
void WatermarkPositionSelector::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (height() != heightForWidth(width())) {
    setMinimumHeight(heightForWidth(width()));
  }
}

// ---- the panel ----

QWidget* buildWatermarkSettingsPanel(const QWidget* context, WatermarkPanelVariant variant,
                                     const WatermarkPanelValues& v, const WatermarkPanelCallbacks& cb) {
  // The variant decides the translation keys, the units of the sliders and where the opacity
  // slider goes. The object names are the same in both, so a lookup by name works for either.
  const bool batch = variant == WatermarkPanelVariant::batch;
  // Texts are looked up while the panel is built, through the context widget, because the new
  // widgets have no parent yet.
  const auto t = [context](const char* key, const char* fallback) {
    return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback));
  };
  // Any type other than "text" builds the image rows and selects the image tab.
  const bool textMode = v.watermarkType == QLatin1String("text");

  // Tabs in the header.
  auto* tabs = new QTabBar;
  tabs->setObjectName(QStringLiteral("image_watermark_mode_tabs"));
  tabs->setMaximumWidth(150);
  tabs->setDrawBase(false);
  tabs->setExpanding(true);
  tabs->addTab(batch ? t("image_tools.batch_watermark.text", "文字") : t("image_tools.watermark.text", "文字"));
  tabs->addTab(batch ? t("image_tools.batch_watermark.image", "图片") : t("image_tools.watermark.image", "图片"));
  // Set before the signal is connected: selecting the image tab emits currentChanged, and a
  // listener would take that for a user's switch and might build the panel again from inside the
  // build.
  tabs->setCurrentIndex(textMode ? 0 : 1);
  // The callbacks are captured by copy, as cb is a reference that may be gone when the user
  // switches tabs. Index 0 means text because that tab was added first.
  QObject::connect(tabs, &QTabBar::currentChanged, tabs, [cb](int index) {
    if (cb.onWatermarkTypeChanged) {
      cb.onWatermarkTypeChanged(index == 0 ? QStringLiteral("text") : QStringLiteral("image"));
    }
  });

  // The widgets are created without a parent and handed on to sections, and those to the panel at
  // the end. An early return in between would leave them with no owner.
  QList<QWidget*> sections;
  // A function rather than a tile, because its place depends on the variant and mode: the style
  // section for batch text, the image rows for batch images, a section of its own otherwise. Each
  // path calls it once; a second call would make a second tile with the same object name.
  const auto opacitySlider = [&]() -> SliderSettingTile* {
    if (batch) {
      // Works on the fraction itself: 0.1 to 1.0 in 9 divisions gives steps of 0.1, and the
      // formatter shows 0.3 as "30%". The callback may be empty here, since watermarkTile() checks
      // it.
      auto* tile = watermarkTile({.label = t("image_tools.batch_watermark.opacity", "透明度"),
                                  .value = v.opacity,
                                  .min = 0.1,
                                  .max = 1.0,
                                  .divisions = 9,
                                  .valueFormatter = [](double x) -> std::optional<QString> {
                                    return QString::number(std::lround(x * 100)) + QLatin1Char('%');
                                  }},
                                 cb.onOpacityChanged);
      tile->setObjectName(QStringLiteral("image_watermark_opacity"));
      return tile;
    }
    // This slider runs in percent while the page keeps a fraction: an opacity of 0.5 is shown as
    // 50, and moving to 35 reports 0.35. The wrapper is never empty itself, so it has to check the
    // callback inside.
    auto* tile = watermarkTile({.label = t("image_tools.watermark.opacity", "透明度"),
                                .value = v.opacity * 100,
                                .min = 10,
                                .max = 100,
                                .divisions = 0,
                                .suffix = QStringLiteral("%")},
                               [cb](double x) {
                                 if (cb.onOpacityChanged) {
                                   cb.onOpacityChanged(x / 100);
                                 }
                               });
    tile->setObjectName(QStringLiteral("image_watermark_opacity"));
    return tile;
  };

  if (textMode) {
    auto* field = new ControlledSettingTextField({.value = v.text,
                                                  .onChanged = cb.onTextChanged,
                                                  .label = (batch ? t("image_tools.batch_watermark.text_content", "水印内容") : t("image_tools.watermark.text_content", "水印内容")),
                                                  .placeholder = (batch ? t("image_tools.batch_watermark.text_hint", "输入水印文字") : t("image_tools.watermark.text_hint", "输入水印文字"))});
    // The page tests find the input by this name to check that typing keeps its focus.
    field->setObjectName(QStringLiteral("image_watermark_text"));
    sections << new SettingsSection(
        {.title = (batch ? t("image_tools.batch_watermark.text_content", "水印文字") : t("image_tools.watermark.text_content", "水印文字")),
         .icon = QStringLiteral("text_fields"),
         .children = {imageToolLabeledField((batch ? t("image_tools.batch_watermark.text_content", "水印内容") : t("image_tools.watermark.text_content", "水印内容")), field),
                      imageToolNote((batch ? t("image_tools.batch_watermark.text_limit_hint", "提示：支持中文、英文、数字和常用符号") : t("image_tools.watermark.text_limit_hint", "提示：支持中文、英文、数字和常用符号")))}});
    auto* size = watermarkTile({.label = (batch ? t("image_tools.batch_watermark.font_size", "字体大小") : t("image_tools.watermark.font_size", "字体大小")),
                                .value = v.fontSize,
                                .min = 12,
                                .max = 72,
                                .divisions = 0,
                                .suffix = QStringLiteral("px")},
                               cb.onFontSizeChanged);
    size->setObjectName(QStringLiteral("image_watermark_font_size"));
    auto* color = new ColorPickerTile({.label = batch ? t("image_tools.batch_watermark.font_color", "文字颜色")
                                                      : t("image_tools.watermark.font_color", "字体颜色"),
                                       .color = v.textColor,
                                       .onChanged = cb.onTextColorChanged});
    auto* shadow = new SwitchSettingTile(
        {.title = (batch ? t("image_tools.batch_watermark.text_shadow", "文字阴影") : t("image_tools.watermark.text_shadow", "文字阴影")),
         .subtitle = batch ? t("image_tools.watermark.shadow_hint", "添加阴影增强可读性")
                           : t("image_tools.watermark.shadow_visibility", "增加可见性"),
         .value = v.shadow,
         .onChanged = cb.onShadowChanged});
    shadow->setObjectName(QStringLiteral("image_watermark_shadow"));
    // Batch puts opacity among the style rows; the other variant leaves it out here and adds it as
    // a separate section further down, for text and image alike.
    if (batch) {
      sections << new SettingsSection({.title = t("image_tools.batch_watermark.style_settings", "样式设置"),
                                       .icon = QStringLiteral("style"),
                                       .children = {size, color, opacitySlider(), shadow}});
    } else {
      sections << new SettingsSection({.title = t("image_tools.watermark.font_style", "字体样式"),
                                       .icon = QStringLiteral("font_download"),
                                       .children = {size, color, shadow}});
    }
  } else {
    QList<QWidget*> rows;
    // The batch flag doubles as showImage: batch shows the chosen picture, the other variant a
    // check mark.
    rows << watermarkImageArea(batch ? t("image_tools.batch_watermark.watermark_image_select", "点击选择水印图片")
                                     : t("image_tools.watermark.select_watermark_image_btn", "选择水印图片"),
                               v.watermarkPath, batch, cb.onSelectWatermarkImage);
    if (batch) {
      // 0.05 to 0.5 in 9 divisions gives steps of 0.05, so the presets 0.1, 0.2 and 0.3 all fall
      // on a step.
      auto* scale = watermarkTile({.label = t("image_tools.batch_watermark.watermark_size", "水印大小"),
                                   .value = v.scale,
                                   .min = 0.05,
                                   .max = 0.5,
                                   .divisions = 9,
                                   .valueFormatter = [](double x) -> std::optional<QString> {
                                     return QString::number(std::lround(x * 100)) + QLatin1Char('%');
                                   },
                                   .presets = {{"10%", 0.1}, {"20%", 0.2}, {"30%", 0.3}}},
                                  cb.onScaleChanged);
      scale->setObjectName(QStringLiteral("image_watermark_scale"));
      rows << scale << opacitySlider();
    } else {
      // Percent outside, fraction inside, as with opacity: a scale of 0.2 is shown as 20, and 25
      // reports 0.25.
      auto* scale = watermarkTile({.label = t("image_tools.watermark.watermark_size", "水印大小"),
                                   .value = v.scale * 100,
                                   .min = 5,
                                   .max = 50,
                                   .divisions = 0,
                                   .suffix = QStringLiteral("%")},
                                  [cb](double x) {
                                    if (cb.onScaleChanged) {
                                      cb.onScaleChanged(x / 100);
                                    }
                                  });
      scale->setObjectName(QStringLiteral("image_watermark_scale"));
      rows << scale;
    }
    sections << new SettingsSection({.title = (batch ? t("image_tools.batch_watermark.watermark_image", "水印图片") : t("image_tools.watermark.watermark_image", "水印图片")),
                                     .icon = QStringLiteral("image"),
                                     .children = rows});
  }
  // Added after the mode's own section, so opacity has the same place in text and image mode.
  if (!batch) {
    sections << new SettingsSection({.title = t("image_tools.watermark.opacity", "透明度"),
                                     .icon = QStringLiteral("opacity"),
                                     .children = {opacitySlider()}});
  }

  // Position and margins.
  auto* marginX = new ControlledSettingTextField(
      {.value = QString::number(v.marginX),
       .onChanged = [cb](const QString& s) {
         if (cb.onMarginXChanged) {
           cb.onMarginXChanged(watermarkMarginFromText(s));
         }
       },
       .label = (batch ? t("image_tools.batch_watermark.horizontal_margin", "水平边距") : t("image_tools.watermark.horizontal_margin", "水平边距"))});
  marginX->setObjectName(QStringLiteral("image_watermark_margin_x"));
  // watermarkMarginFromText() passes a minus on, "-5" giving -5, so keeping signs out is left to
  // this filter.
  acceptDigitsOnly(marginX);
  auto* marginY = new ControlledSettingTextField(
      {.value = QString::number(v.marginY),
       .onChanged = [cb](const QString& s) {
         if (cb.onMarginYChanged) {
           cb.onMarginYChanged(watermarkMarginFromText(s));
         }
       },
       .label = (batch ? t("image_tools.batch_watermark.vertical_margin", "垂直边距") : t("image_tools.watermark.vertical_margin", "垂直边距"))});
  marginY->setObjectName(QStringLiteral("image_watermark_margin_y"));
  acceptDigitsOnly(marginY);
  // Both margins share one row, so they go into the position section as a single child below the
  // grid.
  auto* margins = new QWidget;
  auto* marginRow = new QHBoxLayout(margins);
  marginRow->setContentsMargins(Insets::none);
  marginRow->setSpacing(Spacing::md);
  marginRow->addWidget(imageToolLabeledField((batch ? t("image_tools.batch_watermark.horizontal_margin", "水平边距") : t("image_tools.watermark.horizontal_margin", "水平边距")), marginX, QStringLiteral("px")));
  marginRow->addWidget(imageToolLabeledField((batch ? t("image_tools.batch_watermark.vertical_margin", "垂直边距") : t("image_tools.watermark.vertical_margin", "垂直边距")), marginY, QStringLiteral("px")));
  sections << new SettingsSection(
      {.title = batch ? t("image_tools.batch_watermark.position", "水印位置")
                      : t("image_tools.watermark.watermark_position", "水印位置"),
       .icon = QStringLiteral("place"),
       .children = {new WatermarkPositionSelector(v.position, cb.onPositionChanged), margins}});

  // Output.
  auto outputRows = outputLocationRows(context, {.mode = v.outputDirMode,
                                                 .folder = v.customOutputDir,
                                                 .onModeChanged = cb.onOutputDirModeChanged,
                                                 .onPickFolder = cb.onSelectOutputDir});
  // The placeholder is a hint in the field; an empty suffix is reported as empty, not as
  // "_watermarked".
  auto* suffix = new ControlledSettingTextField({.value = v.suffix,
                                                 .onChanged = cb.onSuffixChanged,
                                                 .label = t("image_tools.effects.file_suffix", "文件名后缀"),
                                                 .placeholder = QStringLiteral("_watermarked")});
  suffix->setObjectName(QStringLiteral("image_watermark_suffix"));
  outputRows << imageToolLabeledField(t("image_tools.effects.file_suffix", "文件名后缀"), suffix);
  sections << new SettingsSection({.title = t("image_tools.common.output_settings", "输出设置"),
                                   .icon = QStringLiteral("folder"),
                                   .children = outputRows});
  // The sections go in as collected: the mode's rows, opacity where it stands alone, position,
  // then output. The tabs go in separately, as part of the header, so they exist in both modes.
  return new SettingsPanel(batch ? t("image_tools.batch_watermark.settings_title", "水印设置")
                                 : t("image_tools.watermark.settings_title", "水印设置"),
                           sections, tabs);
}

}  // namespace features::image_tools
