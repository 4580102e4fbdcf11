/*
 * Builds the settings column once, in the constructor, from the options it was given. User input
 * leaves only through the callbacks in those options, and the panel does not update its own copy,
 * so a new position or selection shows once the owner builds another panel. One table of anchors
 * feeds both the button grid and positionKeys, which keeps the two in the same order.
 */
#include "features/tools/image/presentation/pages/image_overlay/overlay_settings.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "features/tools/image/presentation/pages/common/image_tool_page_kit.h"
#include "features/tools/image/presentation/widgets/controlled_setting_text_field.h"
#include "features/tools/image/presentation/widgets/settings_panel.h"

#include <QGridLayout>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// One grid button. The key is compared with the current position and reported on a click, so it
// must be a text that overlayDirectionToAlignment knows; any other would be placed at the centre.
// The fallback holds UTF-8, while the other three are plain Latin-1 names. A row's place in the
// table below is also its place in the grid.
struct OverlayPositionButton {
  const char* key;
  const char* icon;
  const char* textKey;
  const char* fallback;
};

// The nine anchors: an arrow towards each edge or corner, a centre mark in the middle.
const OverlayPositionButton kOverlayPositions[] = {
    {"topLeft", "north_west", "image_tools.overlay.position_top_left", "左上"},
    {"top", "north", "image_tools.overlay.position_top", "上"},
    {"topRight", "north_east", "image_tools.overlay.position_top_right", "右上"},
    {"left", "west", "image_tools.overlay.position_left", "左"},
    {"center", "filter_center_focus", "image_tools.overlay.position_center", "居中"},
    {"right", "east", "image_tools.overlay.position_right", "右"},
    {"bottomLeft", "south_west", "image_tools.overlay.position_bottom_left", "左下"},
    {"bottom", "south", "image_tools.overlay.position_bottom", "下"},
    {"bottomRight", "south_east", "image_tools.overlay.position_bottom_right", "右下"},
};

}  // namespace

// The list is built on the first call and then shared, so the returned reference stays valid for
// later callers.
const QStringList& OverlaySettingsPanel::positionKeys() {
  static const QStringList keys = [] {
    QStringList out;
    for (const auto& p : kOverlayPositions) {
      out << QString::fromLatin1(p.key);
    }
    return out;
  }();
  return keys;
}

// The options are moved into options_ first, and everything after reads that member: the parameter
// is left moved-from, and text() and buildPositionGrid() depend on options_ being filled already.
OverlaySettingsPanel::OverlaySettingsPanel(OverlaySettingsPanelOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("image_overlay_settings"));
  QList<QWidget*> sections;
  sections << new SettingsSection({.title = text("image_tools.overlay.position", "叠加位置"),
                                   .icon = QStringLiteral("control_camera"),
                                   .children = {buildPositionGrid()}});
  const auto& selected = options_.selected;
  // Without a selection, with the base selected, or with an index past the end of the images, the
  // whole layer section is left out rather than shown disabled. The check also protects the at()
  // call below.
  if (selected && *selected > 0 && *selected < options_.images.size()) {
    // The model stores opacity as 0..1 and the slider works in percent, so 0.375 shows as 37.5.
    // The callback passes the percent on unchanged; the receiver has to divide by 100 before
    // OverlayLayerStack::setSelectedOpacity, which would clamp 37.5 to 1.
    auto* opacity = new SliderSettingTile({.label = text("image_tools.overlay.opacity", "不透明度"),
                                           .value = options_.images.at(*selected).opacity * 100,
                                           .min = 0,
                                           .max = 100,
                                           .divisions = 0,
                                           .suffix = QStringLiteral("%"),
                                           .onChanged = [this](double v) {
                                             // Calling an empty std::function throws, so a
                                             // callback that was not set is skipped.
                                             if (options_.onOpacityChanged) {
                                               options_.onOpacityChanged(v);
                                             }
                                           }});
    opacity->setObjectName(QStringLiteral("image_overlay_opacity"));
    sections << new SettingsSection({.title = text("image_tools.overlay.layer_settings", "图层设置"),
                                     .icon = QStringLiteral("tune"),
                                     .children = {opacity}});
  }
  auto* folder = new OutputFolderButton(options_.outputDir, text("image_tools.common.select_output_dir", "点击选择输出目录"),
                                        [this] {
                                          if (options_.onSelectOutputDir) {
                                            options_.onSelectOutputDir();
                                          }
                                        });
  folder->setObjectName(QStringLiteral("image_overlay_output_dir"));
  // The field shows the suffix exactly as given, even when empty; the placeholder is only a hint
  // and is not written back to the options.
  auto* suffix = new ControlledSettingTextField({.value = options_.suffix,
                                                 .onChanged = options_.onSuffixChanged,
                                                 .label = text("image_tools.overlay.file_suffix", "文件后缀"),
                                                 .placeholder = QStringLiteral("_overlay")});
  suffix->setObjectName(QStringLiteral("image_overlay_suffix"));
  sections << new SettingsSection(
      {.title = text("image_tools.common.output_settings", "输出设置"),
       .icon = QStringLiteral("folder"),
       .children = {folder, imageToolLabeledField(text("image_tools.overlay.file_suffix", "文件后缀"), suffix),
                    imageToolNote(text("image_tools.common.leave_empty_default_suffix", "留空时将使用默认后缀"))}});
  // The layout is installed on this widget and the settings panel is parented to it, so both are
  // destroyed with it.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->addWidget(new SettingsPanel(text("image_tools.overlay.settings_title", "叠加设置"), sections, nullptr, this));
}

// Looks the text up from the page when one was given, otherwise from this panel. The context is a
// plain pointer that is not owned, so it must be alive whenever this runs. The fallback has to be
// decoded as UTF-8 because the table and the callers pass Chinese literals.
QString OverlaySettingsPanel::text(const char* key, const char* fallback) const {
  return core::i18n::tr(options_.context != nullptr ? options_.context : static_cast<const QWidget*>(this),
                        QString::fromLatin1(key), QString::fromUtf8(fallback));
}

QWidget* OverlaySettingsPanel::buildPositionGrid() {
  auto* grid = new QWidget;
  grid->setObjectName(QStringLiteral("image_overlay_positions"));
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(Insets::none);
  layout->setSpacing(Spacing::md);
  int index = 0;
  for (const auto& p : kOverlayPositions) {
    const QString key = QString::fromLatin1(p.key);
    // Fixed for the lifetime of the button: the colours below follow this value and not the
    // button's checked state, so a click alone does not move the highlight. A position matching
    // none of the keys highlights nothing.
    const bool current = options_.position == key;
    auto* button = new QToolButton(grid);
    button->setObjectName(QStringLiteral("image_overlay_position_") + key);
    const QString label = text(p.textKey, p.fallback);
    button->setAccessibleName(label);
    button->setToolTip(label.toHtmlEscaped());
    button->setCheckable(true);
    button->setChecked(current);
    button->setFixedSize(48, 48);
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    const QString icon = QString::fromLatin1(p.icon);
    // Icon and style sheet are set only in this callback, so the colours follow the theme. It
    // outlives the loop pass, hence the captures by value.
    core::theme::onThemeChange(button, [button, icon, current] {
      const auto& scheme = ThemeContextX::scheme(button);
      const QColor accent = toQColor(scheme.secondary);
      button->setIcon(core::theme::MaterialIcons::icon(
          icon, current ? accent : toQColor(ThemeContextX::statusVisual(button).neutral), 22));
      // The other buttons get a transparent border of the same 2px, so the icon keeps its place
      // whichever button is current.
      button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 2px solid %2; border-radius: 10px; }")
                                .arg(toQColor(current ? scheme.secondaryContainer : scheme.surfaceContainerLow).name(),
                                     current ? accent.name() : QStringLiteral("transparent")));
    });
    // The key is captured by value because the click comes long after the loop variable is gone.
    // With the button as context, the connection ends when the button is destroyed.
    connect(button, &QToolButton::clicked, button, [this, key] {
      if (options_.onPositionChanged) {
        options_.onPositionChanged(key);
      }
    });
    // Fills three columns row by row: "left" has index 3 and lands in row 1, column 0, and
    // "bottomRight" has index 8 and lands in row 2, column 2.
    layout->addWidget(button, index / 3, index % 3);
    ++index;
  }
  // Column 3 holds no button; it takes up the spare width, so the nine buttons stay together at
  // the left.
  layout->setColumnStretch(3, 1);
  return grid;
}

}  // namespace features::image_tools
