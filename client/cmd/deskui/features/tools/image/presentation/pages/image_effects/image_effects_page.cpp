/*
 * Runs the image effects page: one picture is picked or dropped, adjusted in four tabs beside a
 * live preview, and saved through EffectsActions. settings_ holds the truth: controls send their
 * edits to change(), which passes the settings to the stage and, for structural edits, sets the
 * controls again from the page. Picture, folder, suffix and open tab are also kept in the page, so
 * buildFrame can make the widgets anew and afterBuild can restore the picture. Dropped files and
 * saves are awaited, so both check that the page still exists before they touch it, and choice_
 * discards a drop that a later choice has overtaken.
 */
#include "features/tools/image/presentation/pages/image_effects/image_effects_page.h"

#include "core/feedback/app_feedback.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/adaptive_side_panel_layout.h"
#include "core/widgets/app_snack_bar_host.h"
#include "core/widgets/plain_text.h"
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/presentation/pages/image_effects/effects_models.h"
#include "features/tools/image/presentation/pages/image_effects/effects_preview.h"
#include "features/tools/image/presentation/widgets/controlled_setting_text_field.h"
#include "features/tools/image/presentation/widgets/image_drop_zone.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/presentation/widgets/settings_panel.h"
#include "features/tools/image/presentation/widgets/settings_panel_color_picker.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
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

// QSlider counts in whole numbers, so a range is cut into 1000 steps: −100 to 100 moves by 0.2,
// and 0.1 to 3.0 by 0.0029.
constexpr int kEffectsSliderSteps = 1000;

// A slider tile bound to the page: a move applies the value, then the tile shows what the page holds.
SliderSettingTile* effectsBoundTile(SliderSettingTile::Options options, std::function<double(double)> apply) {
  // The callback has to be in the options before the tile exists, so it holds a shared slot that
  // is filled after construction. The QPointer in it turns null when the tile is deleted.
  auto holder = std::make_shared<QPointer<SliderSettingTile>>();
  options.onChanged = [holder, apply = std::move(apply)](double v) {
    // The held value can differ from the one offered: a border width of 12.7 is stored as 12, and
    // the tile then shows 12.
    const double held = apply(v);
    if (*holder) {
      (*holder)->setValue(held);
    }
  };
  auto* tile = new SliderSettingTile(std::move(options));
  *holder = tile;
  return tile;
}

}  // namespace

// ---- EffectsSlider ----

EffectsSlider::EffectsSlider(const QString& label, double value, double min, double max, int decimals,
                             std::function<void(double)> onChanged, QWidget* parent)
    : QWidget(parent), value_(value), min_(min), max_(max), decimals_(decimals), onChanged_(std::move(onChanged)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xs);
  auto* header = new QHBoxLayout;
  auto* caption = core::widgets::plainLabel(label, this);
  header->addWidget(caption, 1);
  badge_ = core::widgets::plainLabel({}, this);
  badge_->setObjectName(QStringLiteral("image_effects_slider_badge"));
  header->addWidget(badge_);
  column->addLayout(header);
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setRange(0, kEffectsSliderSteps);
  slider_->setAccessibleName(label);
  column->addWidget(slider_);
  connect(slider_, &QSlider::valueChanged, this, [this](int step) {
    // refresh moves the slider from code, and without this stop the rounded step would be reported
    // as a user's change. Gamma 1.0 sits at step 310, which reads back as 0.999.
    if (syncing_) {
      return;
    }
    // Step 750 on −100 to 100 gives 50. value_ is not set here: the badge follows when the owner
    // answers with setValue.
    const double next = min_ + (max_ - min_) * step / kEffectsSliderSteps;
    if (onChanged_) {
      onChanged_(next);
    }
  });
  // The badge takes its colours from the scheme, so its style must be written again when the theme
  // changes.
  core::theme::onThemeChange(this, [this] { refresh(); });
  refresh();
}

void EffectsSlider::setValue(double value) {
  // The exact value is kept and shown in the badge; just the slider's handle is rounded to a step.
  value_ = value;
  refresh();
}

QString EffectsSlider::badgeText() const {
  return decimals_ == 0 ? QString::number(static_cast<int>(value_)) : QString::number(value_, 'f', decimals_);
}

bool EffectsSlider::isEmphasised() const { return std::abs(value_ - (min_ + max_) / 2) > 1e-9; }

void EffectsSlider::refresh() {
  syncing_ = true;
  // The inverse of the step formula in the constructor, rounded to the nearest step: 90 on −180 to
  // 180 gives 750. It divides by the range, so max must differ from min.
  slider_->setValue(static_cast<int>(std::lround((value_ - min_) / (max_ - min_) * kEffectsSliderSteps)));
  syncing_ = false;
  core::widgets::setPlainText(badge_, badgeText());
  const auto& scheme = ThemeContextX::scheme(this);
  badge_->setStyleSheet(QStringLiteral("QLabel#image_effects_slider_badge { background: %1; color: %2; "
                                       "border-radius: 6px; padding: 2px 8px; font-weight: 700; }")
                            .arg(toQColor(isEmphasised() ? scheme.primaryContainer : scheme.surfaceContainerLow).name(),
                                 toQColor(isEmphasised() ? scheme.primary : scheme.onSurface).name()));
}

// ---- the page ----

ImageEffectsPage::ImageEffectsPage(int initialTab, QWidget* parent)
    : ImageToolPageHost(QStringLiteral("image_effects_page"), parent), tab_(std::clamp(initialTab, 0, 3)) {
  // tab_ is already clamped to 0–3 at this point, so a request for tab 7 opens the last one.
  // buildSettingsArea reads it when it selects the tab.
  startPage();
}

ImageToolLayout* ImageEffectsPage::buildFrame() {
  // These lists point into the widgets of the previous build. The builders below fill them again,
  // so entries left here would be refreshed along with the new ones.
  sliders_.clear();
  looks_.clear();
  folders_.clear();
  suffixes_.clear();
  content_ = new QStackedWidget;
  content_->setObjectName(QStringLiteral("image_effects_content"));
  // The drop zone has to be page 0 and the editor, added further down, page 1: refreshControls
  // switches between them by index.
  content_->addWidget(buildDropZone());
  const auto divider = ThemeContextX::scheme(this).outlineVariant;
  // The preview and the settings tabs stand together; the drop zone has the page to itself.
  auto* panel = buildSettingsArea();
  // The same options go to the layout and to keepPrimaryRoomWhenStacked, so both work from the
  // same widths.
  const core::widgets::AdaptiveSidePanelOptions sides{.primaryFlex = 2,
                                                      .minPrimaryWidth = 560,
                                                      .minSidePanelWidth = 300,
                                                      .maxSidePanelWidth = 380,
                                                      .sidePanelWidthFactor = 0.3,
                                                      .stackedPanelMaxHeight = 380,
                                                      .dividerColor = divider};
  auto* body = new core::widgets::AdaptiveSidePanelLayout(scrollWhenShort(buildEditorBody()), panel, sides);
  // The settings being set stay in reach while a bar reports the run.
  core::widgets::keepSnackBarsClearOf(panel);
  keepPrimaryRoomWhenStacked(body, panel, sides);
  content_->addWidget(body);
  bar_ = new ActionBottomBar({.primaryLabel = text("image_tools.effects.save_image", "保存图片"),
                              .primaryIcon = QStringLiteral("save"),
                              .onPrimary = [this] { saveImage(); }});
  bar_->primaryButton()->setObjectName(QStringLiteral("image_effects_save"));
  auto* frame = new ImageToolLayout({.title = text("image_tools.effects.title", "图片效果"),
                                     .subtitle = text("image_tools.effects.subtitle", "调色、滤镜、特效"),
                                     .icon = QStringLiteral("auto_awesome"),
                                     .content = content_,
                                     .bottomBar = bar_});
  reset_ = addImageToolAppBarAction(frame, QStringLiteral("refresh"), text("image_tools.common.reset", "重置"),
                                    [this] { resetAll(); });
  // The action can be null, which is why its uses in this class are guarded.
  if (reset_) {
    reset_->setObjectName(QStringLiteral("image_effects_reset"));
  }
  return frame;
}

void ImageEffectsPage::afterBuild() {
  // The stage has just been made and holds no picture. A copy already decoded for this path is
  // handed over again, and a failed one counts too, so a broken file is not read again after a
  // rebuild.
  if (selectedPath_) {
    if (copyOf_ == *selectedPath_ && (!copy_.isNull() || copyFailed_)) {
      stage_->setCopy(copy_, copyFailed_);
    } else {
      stage_->setFile(*selectedPath_);
    }
  }
  // Comes last because it needs the content, bar, stage and border rows that the build has
  // created.
  refreshControls();
}

QWidget* ImageEffectsPage::buildDropZone() {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Insets::all(Spacing::xxl));
  // Both handlers start coroutines whose tasks are not awaited. QCoro tasks begin at once, so the
  // call itself is enough.
  auto* zone = new ImageDropZone({.title = text("image_tools.effects.select_image", "选择需要编辑的图片"),
                                  .subtitle = text("image_tools.effects.edit_hint", "调整颜色、添加滤镜、特效等"),
                                  .icon = QStringLiteral("auto_awesome"),
                                  .onSelectFiles = [this] { selectFile(); },
                                  .allowMultiple = false,
                                  .allowedExtensions = {"JPG", "PNG", "WebP", "GIF", "BMP"},
                                  .onFilesDropped = [this](const QStringList& paths) { handleDroppedFiles(paths); }});
  zone->setObjectName(QStringLiteral("image_effects_drop_zone"));
  column->addWidget(zone);
  return holder;
}

QWidget* ImageEffectsPage::buildEditorBody() {
  auto* area = new QWidget;
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(Insets::all(Spacing::xxl));
  column->setSpacing(Spacing::xl);
  // The page padding of the area's own width: 16 below 600, else 24.
  onImageToolResize(area, [column](QSize size) {
    // Measured on this area and not on the window, since the settings panel may take part of the
    // width.
    const int padding = core::layout::AppBoxConstraintsX::isCompact(size.width()) ? 16 : 24;
    column->setContentsMargins(padding, padding, padding, padding);
  });
  auto* header = new QFrame(area);
  header->setObjectName(QStringLiteral("image_effects_header"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(Spacing::lgPlus, Spacing::mdPlus, Spacing::mdPlus, Spacing::mdPlus);
  row->setSpacing(Spacing::mdPlus);
  row->addWidget(imageToolIcon(QStringLiteral("image"), 20,
                               [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }, header));
  name_ = core::widgets::plainLabel(QString(), header);
  name_->setStyleSheet(QStringLiteral("font-weight: 600;"));
  // Together with the Ignored policy this lets the label shrink below its text, so a long file
  // name cannot widen the page.
  name_->setMinimumWidth(0);
  name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(name_, 1);
  auto* replace = new QPushButton(text("image_tools.effects.replace_image", "更换图片"), header);
  replace->setObjectName(QStringLiteral("image_effects_replace"));
  replace->setAutoDefault(false);
  core::theme::setVariant(replace, "variant", "outlined");
  connect(replace, &QPushButton::clicked, this, [this] { clearSelectedFile(); });
  row->addWidget(replace);
  core::theme::onThemeChange(header, [header, replace] {
    const auto& scheme = ThemeContextX::scheme(header);
    header->setStyleSheet(QStringLiteral("QFrame#image_effects_header { background: %1; border-radius: 12px; }")
                              .arg(toQColor(scheme.surfaceContainerHigh).name()));
    // The icon is a picture painted in one colour, so it has to be made again for the new scheme.
    replace->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("swap_horiz"), toQColor(scheme.primary), 18));
  });
  column->addWidget(header);
  stage_ = new EffectsPreviewStage(area);
  // A new stage starts with default settings. It gets the page's own before afterBuild hands it a
  // picture, so the first render already uses them.
  stage_->setSettings(settings_);
  stage_->setShowOriginal(showOriginal_);
  // Closes the loop of the long press: the stage reports it, the page stores it, and
  // setShowOriginal passes it back to the stage.
  stage_->setOnShowOriginal([this](bool on) { setShowOriginal(on); });
  stage_->setOnCopyLoaded([this](const QImage& copy, const std::exception_ptr& problem) {
    // The stage drops answers for older files, so this copy belongs to the selected path. If the
    // picture was cleared during the load, copyOf_ becomes empty and afterBuild will not reuse the
    // copy for a real path.
    copyOf_ = selectedPath_.value_or(QString());
    copy_ = copy;
    copyFailed_ = copy.isNull();
    // Named when it is chosen, not only when the save reads it.
    if (auto* notifier = problem ? feedback() : nullptr) notifier->warning(imageToolErrorMessage(this, problem));
  });
  // Never a strip: the stage keeps room for the picture when the settings stand below it.
  // Room for its margins, the hint strip and a picture one can still judge.
  stage_->setMinimumHeight(160);
  column->addWidget(stage_, 1);
  return area;
}

QWidget* ImageEffectsPage::tabPage(QList<QWidget*> rows) {
  auto* scroller = new QScrollArea;
  scroller->setWidgetResizable(true);
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("image_effects_tab_body"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xlPlus);
  column->setSpacing(Spacing::xl);
  // A widget can have one parent, so the output settings are built anew for each tab; folders_ and
  // suffixes_ keep the copies alike.
  rows << buildOutputSettings();
  for (QWidget* row : rows) {
    column->addWidget(row);
  }
  // Takes up the spare height, so a short tab keeps its rows together at the top.
  column->addStretch(1);
  scroller->setWidget(body);
  core::theme::onThemeChange(body, [body] {
    body->setStyleSheet(QStringLiteral("QWidget#image_effects_tab_body { background: transparent; }"));
  });
  return scroller;
}

QWidget* ImageEffectsPage::buildSettingsArea() {
  tabs_ = new QTabWidget;
  tabs_->setObjectName(QStringLiteral("image_effects_tabs"));
  tabs_->setDocumentMode(true);
  tabs_->setUsesScrollButtons(true);
  tabs_->setMinimumHeight(200);
  tabs_->setFocusPolicy(Qt::NoFocus);  // its tab bar takes the focus and carries the names
  const auto icon = [this](const char* name) {
    return core::theme::MaterialIcons::icon(QString::fromLatin1(name),
                                            toQColor(ThemeContextX::scheme(this).onSurfaceVariant), 18);
  };
  // The order of these four calls fixes the tab numbers that tab_, setTab and the constructor's
  // clamp work with.
  tabs_->addTab(buildColorAdjustTab(), icon("tune"), text("image_tools.effects.tab_adjust", "调色"));
  tabs_->addTab(buildFiltersTab(), icon("filter_vintage"), text("image_tools.effects.tab_filter", "滤镜"));
  tabs_->addTab(buildBlurSharpenTab(), icon("blur_on"), text("image_tools.effects.tab_blur", "模糊"));
  tabs_->addTab(buildBorderTab(), icon("border_style"), text("image_tools.effects.tab_border", "边框"));
  // The signal is connected after this on purpose. QTabWidget emits currentChanged when the first
  // tab is added, which would set tab_ to 0 before it is read here.
  tabs_->setCurrentIndex(tab_);
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { tab_ = index; });
  return tabs_;
}

QWidget* ImageEffectsPage::buildColorAdjustTab() {
  QList<QWidget*> rows;
  struct Row {
    const char* name;
    QString label;
    double min;
    double max;
    int decimals;
    // A pointer to the settings field lets one loop build the five sliders and lets
    // refreshControls read each value back without naming it.
    double EffectsPageSettings::*field;
  };
  const Row sliders[] = {
      {"image_effects_brightness", text("image_tools.effects.brightness", "亮度"), -100, 100, 0,
       &EffectsPageSettings::brightness},
      {"image_effects_contrast", text("image_tools.effects.contrast", "对比度"), -100, 100, 0,
       &EffectsPageSettings::contrast},
      {"image_effects_saturation", text("image_tools.effects.saturation", "饱和度"), -100, 100, 0,
       &EffectsPageSettings::saturation},
      {"image_effects_hue", text("image_tools.effects.hue", "色相"), -180, 180, 0, &EffectsPageSettings::hue},
      {"image_effects_gamma", text("image_tools.effects.gamma", "Gamma"), 0.1, 3.0, 2, &EffectsPageSettings::gamma},
  };
  for (const auto& row : sliders) {
    auto field = row.field;
    // As in effectsBoundTile, the callback is made before the slider it must set, so it reaches it
    // through a shared slot.
    auto holder = std::make_shared<QPointer<EffectsSlider>>();
    // The row shows what the page holds: the page sets the value back after each change.
    auto* slider = new EffectsSlider(row.label, settings_.*field, row.min, row.max, row.decimals,
                                     [this, holder, field](double v) {
                                       // Not structural: while dragging, the stage gets the new
                                       // value and this slider alone is set back, without a
                                       // refresh of all controls.
                                       change([field, v](EffectsPageSettings& s) { s.*field = v; });
                                       if (*holder) {
                                         (*holder)->setValue(settings_.*field);
                                       }
                                     });
    *holder = slider;
    slider->setObjectName(QString::fromLatin1(row.name));
    // Presets and reset change these fields from outside the sliders; refreshControls uses the
    // pairs to move the handles.
    sliders_.append({field, slider});
    rows << slider;
  }
  rows << imageToolNote(text("image_tools.effects.quick_presets", "快速预设"));
  auto* chips = new QWidget;
  auto* grid = new QGridLayout(chips);
  grid->setContentsMargins(Insets::none);
  grid->setSpacing(Spacing::md);
  // The first part of each pair is the key that applyPreset compares with, and it also ends the
  // chip's object name. A key without a branch there would change nothing.
  const QList<QPair<QString, QString>> presets{{"auto", text("image_tools.effects.auto_optimize", "自动优化")},
                                               {"contrast", text("image_tools.effects.high_contrast", "高对比度")},
                                               {"soft", text("image_tools.effects.soft", "柔和")},
                                               {"vivid", text("image_tools.effects.vivid", "鲜艳")}};
  for (int i = 0; i < presets.size(); ++i) {
    // Escaped so that an ampersand in a translation is shown and not taken as a shortcut mark.
    auto* chip = new QPushButton(core::widgets::escapeMnemonics(presets[i].second), chips);
    chip->setObjectName(QStringLiteral("image_effects_preset_") + presets[i].first);
    chip->setAutoDefault(false);
    chip->setCursor(Qt::PointingHandCursor);
    core::theme::setVariant(chip, "variant", "chip");
    const QString key = presets[i].first;
    connect(chip, &QPushButton::clicked, this, [this, key] { applyPreset(key); });
    // Two chips to a row: the fourth, i = 3, goes to row 1, column 1.
    grid->addWidget(chip, i / 2, i % 2);
  }
  rows << chips;
  return tabPage(rows);
}

QWidget* ImageEffectsPage::buildFiltersTab() {
  auto* grid = new QWidget;
  auto* cells = new QGridLayout(grid);
  cells->setContentsMargins(Insets::none);
  cells->setSpacing(Spacing::lg);
  const int columns = 3;
  const auto& options = effectsFilterOptions();
  for (int i = 0; i < options.size(); ++i) {
    const auto& option = options[i];
    const QString label = text(option.labelKey, option.fallback);
    auto* card = new QPushButton(grid);
    card->setObjectName(QStringLiteral("image_effects_filter_") + option.key);
    // A checkable button flips itself on a click, so clicking the chosen card would uncheck it.
    // The refresh after the click runs look, which sets the mark again from settings_.
    card->setCheckable(true);
    card->setAutoDefault(false);
    card->setCursor(Qt::PointingHandCursor);
    card->setAccessibleName(label);
    card->setFixedHeight(96);
    card->setMinimumWidth(0);
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(Spacing::sm, Spacing::md, Spacing::sm, Spacing::sm);
    inside->setSpacing(Spacing::sm);
    auto* swatch = new QLabel(card);
    swatch->setFixedSize(50, 50);
    swatch->setAlignment(Qt::AlignCenter);
    inside->addWidget(swatch, 0, Qt::AlignHCenter);
    auto* name = core::widgets::plainLabel(label, card);
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    // The labels cover much of the card, so both let the mouse through and the button beneath gets
    // the click.
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    swatch->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(name);
    QPointer<QPushButton> guard(card);
    const QString key = option.key;
    // Draws one card from settings_.filter. It runs on a theme change and from refreshControls
    // through looks_, so it checks first that the card still exists.
    auto look = [this, guard, swatch, name, option, key] {
      if (!guard) {
        return;
      }
      const bool chosen = key == settings_.filter;
      guard->setChecked(chosen);
      const auto& scheme = ThemeContextX::scheme(guard);
      // An option without a swatch gets the neutral status colour with a block icon on top, and
      // the primary colour as its accent when chosen.
      const QColor color = option.swatch.value_or(toQColor(ThemeContextX::statusVisual(guard).neutral));
      swatch->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(color.name()));
      if (!option.swatch) {
        swatch->setPixmap(core::theme::MaterialIcons::pixmap(QStringLiteral("block"), 24, Qt::white,
                                                              swatch->devicePixelRatioF()));
      }
      const QColor accent = option.swatch.value_or(toQColor(scheme.primary));
      QColor tint = accent;
      // 26 of 255 is about a tenth, a light wash of the accent behind the chosen card.
      tint.setAlpha(26);
      // The card that is not chosen has a transparent border of the same 2 px, so choosing one
      // does not shift its contents.
      guard->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 2px solid %2; border-radius: 12px; }")
                               .arg(chosen ? tint.name(QColor::HexArgb) : toQColor(scheme.surfaceContainerLow).name(),
                                    chosen ? accent.name() : QStringLiteral("transparent")));
      name->setStyleSheet(chosen ? QStringLiteral("font-size: 12px; font-weight: 700; color: %1;").arg(accent.name())
                                 : QStringLiteral("font-size: 12px;"));
    };
    core::theme::onThemeChange(card, look);
    looks_ << look;
    connect(card, &QPushButton::clicked, this, [this, key] {
      // Structural, because the previous card must lose its mark and the intensity tile is shown
      // or hidden with the filter.
      change([key](EffectsPageSettings& s) { s.filter = key; }, true);
    });
    // Three cards to a row: index 4 goes to row 1, column 1.
    cells->addWidget(card, i / columns, i % columns);
  }
  intensity_ = effectsBoundTile({.label = text("image_tools.effects.filter_intensity", "滤镜强度"),
                                 .value = settings_.filterIntensity,
                                 .min = 0,
                                 .max = 100,
                                 .divisions = 0,
                                 .suffix = QStringLiteral("%")},
                                [this](double v) {
                                  // Not structural, since no other control depends on the
                                  // intensity; effectsBoundTile sets the tile from the returned
                                  // value.
                                  change([v](EffectsPageSettings& s) { s.filterIntensity = v; });
                                  return settings_.filterIntensity;
                                });
  intensity_->setObjectName(QStringLiteral("image_effects_filter_intensity"));
  return tabPage({grid, intensity_});
}

QWidget* ImageEffectsPage::buildBlurSharpenTab() {
  blurDescription_ = imageToolNote(blurTypeDescription());
  blurDescription_->setObjectName(QStringLiteral("image_effects_blur_description"));
  blurAmount_ = effectsBoundTile({.label = text("image_tools.effects.blur_amount", "模糊程度"),
                                  .value = settings_.blurAmount,
                                  .min = 0,
                                  .max = 100,
                                  .divisions = 0,
                                  .suffix = QStringLiteral("%")},
                                 [this](double v) {
                                   // Structural although it is a slider: the description below
                                   // appears once the amount is above 0 and goes again at 0.
                                   change([v](EffectsPageSettings& s) { s.blurAmount = v; }, true);
                                   return settings_.blurAmount;
                                 });
  blurAmount_->setObjectName(QStringLiteral("image_effects_blur_amount"));
  // The keys gaussian, motion and radial must match those in blurTypeDescription, which returns an
  // empty text for others.
  auto* type = new SelectSettingTile<QString>(
      text("image_tools.effects.blur_type", "模糊类型"), std::nullopt, settings_.blurType,
      {{text("image_tools.effects.blur_gaussian", "高斯模糊"), QStringLiteral("gaussian"), {}},
       {text("image_tools.effects.blur_motion", "运动模糊"), QStringLiteral("motion"), {}},
       {text("image_tools.effects.blur_radial", "径向模糊"), QStringLiteral("radial"), {}}},
      [this](QString v) { change([v](EffectsPageSettings& s) { s.blurType = v; }, true); });
  type->setObjectName(QStringLiteral("image_effects_blur_type"));
  blurType_ = type;
  sharpenNote_ = imageToolNote(text("image_tools.effects.sharpen_preview_note",
                                    "预览中通过对比度增强模拟锐化效果，实际保存时将使用真正的锐化算法"));
  sharpen_ = effectsBoundTile({.label = text("image_tools.effects.sharpen_amount", "锐化程度"),
                               .value = settings_.sharpen,
                               .min = 0,
                               .max = 100,
                               .divisions = 0,
                               .suffix = QStringLiteral("%")},
                              [this](double v) {
                                // Structural, because the note about the simulated sharpening is
                                // shown just while the amount is above 0.
                                change([v](EffectsPageSettings& s) { s.sharpen = v; }, true);
                                return settings_.sharpen;
                              });
  sharpen_->setObjectName(QStringLiteral("image_effects_sharpen"));
  return tabPage({new SettingsSection({.title = text("image_tools.effects.blur_effect", "模糊效果"),
                                       .icon = QStringLiteral("blur_on"),
                                       .children = {blurAmount_, type, blurDescription_}}),
                  new SettingsSection({.title = text("image_tools.effects.sharpen_effect", "锐化效果"),
                                       .icon = QStringLiteral("deblur"),
                                       .children = {sharpen_, sharpenNote_}})});
}

QWidget* ImageEffectsPage::buildBorderTab() {
  borderEnabled_ = new SwitchSettingTile({.title = text("image_tools.effects.add_border", "添加边框"),
                                          .subtitle = text("image_tools.effects.border_desc", "为图片添加装饰边框"),
                                          .value = settings_.borderEnabled,
                                          .onChanged =
                                              [this](bool on) {
                                                // Structural, so that refreshControls shows or hides
                                                // the rows for width, colour and radius.
                                                change([on](EffectsPageSettings& s) { s.borderEnabled = on; }, true);
                                              }});
  borderEnabled_->setObjectName(QStringLiteral("image_effects_border_enabled"));
  // The three border rows share this holder, so one setVisible call covers them all.
  borderRows_ = new QWidget;
  auto* column = new QVBoxLayout(borderRows_);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xl);
  // The range starts at 1 because having no border is the switch's job; turning it off keeps the
  // chosen width for later.
  borderWidth_ = effectsBoundTile({.label = text("image_tools.effects.border_width", "边框宽度"),
                                   .value = static_cast<double>(settings_.borderWidth),
                                   .min = 1,
                                   .max = 50,
                                   .divisions = 0,
                                   .suffix = QStringLiteral("px")},
                                  [this](double v) {
                                    // Cut to whole pixels, so 12.7 is held as 12. The next line
                                    // returns the held number for the tile to show.
                                    change([v](EffectsPageSettings& s) { s.borderWidth = static_cast<int>(v); });
                                    return static_cast<double>(settings_.borderWidth);
                                  });
  borderWidth_->setObjectName(QStringLiteral("image_effects_border_width"));
  borderColor_ = new ColorPickerTile({.label = text("image_tools.effects.border_color", "边框颜色"),
                                      .color = settings_.borderColor,
                                      .onChanged =
                                          [this](const QColor& c) {
                                            change([c](EffectsPageSettings& s) { s.borderColor = c; }, true);
                                          }});
  borderColor_->setObjectName(QStringLiteral("image_effects_border_color"));
  borderRadius_ = effectsBoundTile({.label = text("image_tools.effects.border_radius", "圆角"),
                                    .value = static_cast<double>(settings_.borderRadius),
                                    .min = 0,
                                    .max = 100,
                                    .divisions = 0,
                                    .suffix = QStringLiteral("px")},
                                   [this](double v) {
                                     change([v](EffectsPageSettings& s) { s.borderRadius = static_cast<int>(v); });
                                     return static_cast<double>(settings_.borderRadius);
                                   });
  borderRadius_->setObjectName(QStringLiteral("image_effects_border_radius"));
  column->addWidget(borderWidth_);
  column->addWidget(borderColor_);
  column->addWidget(borderRadius_);
  return tabPage({borderEnabled_, borderRows_});
}

// Called once by every tabPage, so four copies exist. Each registers its folder button and suffix
// field, which is how a change in one tab reaches the others.
QWidget* ImageEffectsPage::buildOutputSettings() {
  auto* folder = new OutputFolderButton(outputDir_, text("image_tools.effects.select_output_dir", "点击选择输出目录"),
                                        [this] { selectOutputDir(); });
  folders_ << folder;
  // The placeholder repeats the suffix that saveImage falls back to when the field is blank; the
  // two have to change together.
  auto* suffix = new ControlledSettingTextField({.value = suffixText_,
                                                 .onChanged = [this](const QString& t) { setSuffixText(t); },
                                                 .label = text("image_tools.effects.file_suffix", "文件后缀"),
                                                 .placeholder = QStringLiteral("_effect")});
  suffix->setObjectName(QStringLiteral("image_effects_suffix"));
  suffixes_ << suffix;
  auto* hint = imageToolNote(text("image_tools.effects.default_suffix", "留空时将使用默认后缀 _effect"));
  return new SettingsSection({.title = text("image_tools.effects.output_settings", "输出设置"),
                              .icon = QStringLiteral("folder"),
                              .children = {folder, imageToolLabeledField(text("image_tools.effects.file_suffix", "文件后缀"), suffix),
                                           hint}});
}

// Writes the page's state into the widgets and reads nothing back from them, so a handler must
// store its change before calling this.
void ImageEffectsPage::refreshControls() {
  if (!content_ || !bar_ || !stage_ || !borderRows_) {
    return;  // still being built
  }
  const bool loaded = selectedPath_.has_value();
  // Whether a picture is selected decides which page is shown and whether the save bar and the
  // reset action are visible.
  content_->setCurrentIndex(loaded ? 1 : 0);
  bar_->setVisible(loaded);
  if (reset_) {
    reset_->setVisible(loaded);
  }
  bar_->setPrimaryLabel(isProcessing_ ? text("image_tools.layout.processing", "处理中...")
                                      : text("image_tools.effects.save_image", "保存图片"));
  bar_->setProcessing(isProcessing_);
  // While a save runs the button has an empty action; saveImage also checks isProcessing_ itself.
  bar_->setPrimaryAction(isProcessing_ ? std::function<void()>() : std::function<void()>([this] { saveImage(); }));
  // The placeholder name only beside a picture: the empty page holds no name at all.
  core::widgets::setPlainText(name_, loaded ? selectedName_.value_or(QStringLiteral("image.jpg")) : QString());
  // Cheap to repeat: the stage compares with what it has and renders again only if a setting that
  // alters pixels differs.
  stage_->setSettings(settings_);
  for (const auto& [field, slider] : sliders_) {
    if (slider) {
      slider->setValue(settings_.*field);
    }
  }
  // Repaints the filter cards, so the mark moves to the card whose key is in settings_.filter.
  for (const auto& look : looks_) {
    look();
  }
  // Without a filter there is nothing to weaken, so the tile is hidden; its value stays in
  // settings_ for the next filter.
  intensity_->setVisible(settings_.filter != QLatin1String("none"));
  intensity_->setValue(settings_.filterIntensity);
  blurAmount_->setValue(settings_.blurAmount);
  blurType_->setValue(QVariant::fromValue(settings_.blurType));
  core::widgets::setPlainText(blurDescription_, blurTypeDescription());
  blurDescription_->setVisible(settings_.blurAmount > 0);
  sharpen_->setValue(settings_.sharpen);
  sharpenNote_->setVisible(settings_.sharpen > 0);
  borderEnabled_->setValue(settings_.borderEnabled);
  borderRows_->setVisible(settings_.borderEnabled);
  borderWidth_->setValue(settings_.borderWidth);
  borderColor_->setColor(settings_.borderColor);
  borderRadius_->setValue(settings_.borderRadius);
  // The folder buttons and suffix fields exist once per tab, and all are set to the same page
  // value.
  for (const auto& folder : folders_) {
    if (folder) {
      folder->setFolder(outputDir_);
    }
  }
  for (const auto& suffix : suffixes_) {
    if (suffix) {
      suffix->setValue(suffixText_);
    }
  }
}

// ---- state changes ----

void ImageEffectsPage::change(const std::function<void(EffectsPageSettings&)>& edit, bool structural) {
  // The edit comes first, so the stage and the refresh both see the new settings. Pass structural
  // when the edit alters another control's value or visibility; otherwise the calling control must
  // set itself back.
  edit(settings_);
  // Settings can change without a stage; a stage built later takes settings_ over in
  // buildEditorBody.
  if (stage_) {
    stage_->setSettings(settings_);
  }
  if (structural) {
    refreshControls();
  }
}

void ImageEffectsPage::applyPreset(const QString& preset) {
  change(
      [preset](EffectsPageSettings& s) {
        // A preset sets the fields it names and leaves the rest: after auto, vivid raises
        // saturation to 50 while brightness stays 10 and contrast 15. Hue, gamma and the filter
        // are not touched by any of them, and an unknown key changes nothing.
        if (preset == QLatin1String("auto")) {
          s.brightness = 10;
          s.contrast = 15;
          s.saturation = 10;
        } else if (preset == QLatin1String("contrast")) {
          s.brightness = 0;
          s.contrast = 40;
          s.saturation = 20;
        } else if (preset == QLatin1String("soft")) {
          s.brightness = 10;
          s.contrast = -10;
          s.saturation = -20;
        } else if (preset == QLatin1String("vivid")) {
          s.saturation = 50;
        }
      },
      true);
}

void ImageEffectsPage::setSuffixText(const QString& text) {
  // Kept as typed, blanks included; saveImage trims it when the name is needed, so typing is not
  // disturbed.
  suffixText_ = text;
  // The four tabs' suffix fields are one setting.
  for (const auto& suffix : suffixes_) {
    if (suffix) {
      suffix->setValue(text);
    }
  }
}

void ImageEffectsPage::setTab(int index) {
  // Stored even when the tabs are not built yet, since buildSettingsArea selects tab_ later. An
  // index out of range goes to the nearest end.
  tab_ = std::clamp(index, 0, 3);
  if (tabs_) {
    tabs_->setCurrentIndex(tab_);
  }
}

QString ImageEffectsPage::blurTypeDescription() const {
  if (settings_.blurType == QLatin1String("gaussian")) {
    return text("image_tools.effects.gaussian_desc", "高斯模糊：均匀柔和的模糊效果，模拟失焦的朦胧感");
  }
  if (settings_.blurType == QLatin1String("motion")) {
    return text("image_tools.effects.motion_desc", "运动模糊：模拟物体快速移动时出现的拖影效果");
  }
  if (settings_.blurType == QLatin1String("radial")) {
    return text("image_tools.effects.radial_desc", "径向模糊：从中心向外扩散的模糊效果");
  }
  // An unknown type has no description, which leaves the note empty.
  return {};
}

void ImageEffectsPage::selectImage(const QString& name, const QString& path) {
  // Does not raise choice_ itself. The callers do so before they get here, so a drop still being
  // resolved cannot replace this picture.
  selectedName_ = name;
  selectedPath_ = path;
  if (stage_) {
    stage_->setFile(path);
  }
  refreshControls();
}

void ImageEffectsPage::clearSelectedFile() {
  // A drop still being resolved would otherwise bring a picture back after the page was emptied.
  ++choice_;
  // The path alone decides whether a picture is loaded. The old name may stay, because
  // refreshControls shows it just beside a picture.
  selectedPath_.reset();
  refreshControls();
}

void ImageEffectsPage::setShowOriginal(bool on) {
  // Remembered in the page so that a stage made by a rebuild starts in the same view.
  showOriginal_ = on;
  if (stage_) {
    stage_->setShowOriginal(on);
  }
}

void ImageEffectsPage::selectOutputDir() {
  const auto& pickers = imageToolPickers();
  if (!pickers.pickFolder) {
    return;
  }
  const auto folder = pickers.pickFolder(text("image_tools.common.select_output_dir", "选择输出目录"));
  // A cancelled dialog or an empty answer leaves the earlier folder in place. saveImage relies on
  // this when it checks outputDir_ again.
  if (folder && !folder->isEmpty()) {
    outputDir_ = *folder;
    refreshControls();
  }
}

void ImageEffectsPage::resetAll() {
  // Replaces the effect settings alone; the picture, output folder, suffix and open tab stay as
  // they are.
  change([](EffectsPageSettings& s) { s = EffectsPageSettings{}; }, true);
}

QCoro::Task<> ImageEffectsPage::selectFile() {
  const auto picked = EffectsActions::pickFile(text("image_tools.effects.select_image", "选择需要编辑的图片"));
  // Cancelling the picker does not raise choice_, so a drop that is still being resolved goes on.
  if (picked) {
    ++choice_;
    selectImage(picked->first, picked->second);
  }
  co_return;
}

// The paths are taken by value because the coroutine goes on after the caller's list may be gone.
QCoro::Task<> ImageEffectsPage::handleDroppedFiles(QStringList paths) {
  QPointer<ImageEffectsPage> self(this);
  auto token = alive();
  // Remembers which choice this drop is. If a file is picked or another drop comes during the
  // wait, choice_ has moved on and this result is discarded without a warning.
  const std::uint64_t choice = ++choice_;
  std::optional<QPair<QString, QString>> found;
  try {
    // If resolving throws, found stays empty and the user gets the same warning as for a drop
    // without a supported picture.
    found = co_await EffectsActions::resolveDroppedPaths(paths);
  } catch (...) {
  }
  // The order matters: choice_ is a member, so it may be read only after the token and the pointer
  // show that the page still exists.
  if (!token || !self || choice != choice_) {
    co_return;
  }
  if (found) {
    selectImage(found->first, found->second);
    co_return;
  }
  if (auto* notifier = feedback()) {
    notifier->warning(text("image_tools.effects.no_supported_image", "没有找到支持的图片文件"));
  }
}

QCoro::Task<> ImageEffectsPage::saveImage() {
  // The second test stops a repeated save while one is running.
  if (!selectedPath_ || isProcessing_) {
    co_return;
  }
  // Asks for a folder before the page is marked as busy, so cancelling the dialog ends here with
  // nothing to undo.
  if (outputDir_.isEmpty()) {
    selectOutputDir();
    if (outputDir_.isEmpty()) {
      co_return;
    }
  }
  // Set before the wait below, because the page stays usable meanwhile and a second call has to
  // find it.
  isProcessing_ = true;
  refreshControls();
  // Blanks around the suffix are dropped, and a field of blanks counts as empty: " _x " becomes _x
  // and "  " becomes _effect.
  const QString suffix = suffixText_.trimmed().isEmpty() ? QStringLiteral("_effect") : suffixText_.trimmed();
  QPointer<ImageEffectsPage> self(this);
  auto token = alive();
  const ImageEffectResult result =
      co_await EffectsActions::saveImage(settings_, *selectedPath_, selectedName_, outputDir_, suffix);
  // The page may be closed during the save. The result is then not reported, as the members and
  // the feedback belong to the page.
  if (!token || !self) {
    co_return;
  }
  // Cleared before the outcome is reported, so the button works again after a success as well as
  // after a failed result.
  isProcessing_ = false;
  refreshControls();
  if (result.success) {
    const QString title = text("image_tools.effects.save_success", "图片保存成功");
    // Without an output path the title doubles as the message, and the path is passed on empty.
    reportSaved(title,
                result.outputPath ? text("image_tools.effects.output_file", "输出文件：{path}",
                                         {{"path", QDir::toNativeSeparators(*result.outputPath)}})
                                  : title,
                result.outputPath.value_or(QString()));
  } else if (auto* notifier = feedback()) {
    // The reason for the failure is put into the translated text, and the result goes along with
    // it to build the failure that is posted.
    core::feedback::postFailure(*notifier, imageToolResultFailure(result, text("image_tools.effects.save_failed_with_error", "保存失败: {error}",
                                                                              {{"error", imageToolResultError(this, result)}})));
  }
}

}  // namespace features::image_tools
