/*
 * Builds the settings side of an image tool page: a titled panel that scrolls a divided list of
 * sections, and the slider, switch and choice rows that go into them. Data runs in a loop: a user
 * action in a row calls its onChanged, the owner decides, and setValue stores the accepted value
 * and redraws the controls from it. The stored options_ is therefore what a row displays, and
 * setValue itself reports nothing back. Qt flips checkable buttons on a click by itself, so the
 * click handlers here write the checked look again from the stored state.
 */
#include "features/tools/image/presentation/widgets/settings_panel.h"

#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/adaptive_side_panel_layout.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// The colour comes as a function, not a QColor, so each theme change asks for the colour of that
// moment. The pixmap is drawn for the label's current device pixel ratio, with size in logical
// pixels.
QLabel* settingsIconLabel(QWidget* parent, const QString& icon, int size, std::function<QColor()> color) {
  auto* label = new QLabel(parent);
  label->setFixedSize(size, size);
  core::theme::onThemeChange(label, [label, icon, size, color] {
    label->setPixmap(core::theme::MaterialIcons::pixmap(icon, size, color(), label->devicePixelRatioF()));
  });
  return label;
}

QFrame* settingsDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  line->setAttribute(Qt::WA_StyledBackground);
  // HexArgb writes the colour as #AARRGGBB, so a translucent outline keeps its alpha in the style
  // sheet.
  core::theme::onThemeChange(line, [line] {
    line->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(toQColor(ThemeContextX::scheme(line).outlineVariant).name(QColor::HexArgb)));
  });
  return line;
}

// A checkable button flips its own checked state before clicked is emitted, so whoever connects to
// a chip has to set the state again from its stored value. The accessible name takes the raw
// label, because only the visible text needs its ampersands escaped.
QPushButton* settingsChip(QWidget* parent, const QString& label, const QString& icon) {
  auto* chip = new QPushButton(core::widgets::escapeMnemonics(label), parent);
  chip->setCheckable(true);
  // Keeps Enter in a surrounding dialog from pressing a chip as the default button.
  chip->setAutoDefault(false);
  chip->setCursor(Qt::PointingHandCursor);
  chip->setAccessibleName(label);
  core::theme::setVariant(chip, "variant", "chip");
  if (!icon.isEmpty()) {
    core::theme::onThemeChange(chip, [chip, icon] {
      chip->setIcon(core::theme::MaterialIcons::icon(icon, toQColor(ThemeContextX::scheme(chip).onSurfaceVariant), 16));
    });
  }
  return chip;
}

}  // namespace

// ---- SettingsPanel ----

SettingsPanel::SettingsPanel(const QString& title, QList<QWidget*> children, QWidget* trailing, QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("image_tool_settings_panel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  auto* header = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
  headerRow->setSpacing(Spacing::mdPlus);
  auto* tile = settingsIconLabel(header, QStringLiteral("tune"), 18,
                                 [header] { return toQColor(ThemeContextX::scheme(header).primary); });
  headerRow->addWidget(tile);
  auto* heading = new core::widgets::ElidedText(title, header);
  heading->setObjectName(QStringLiteral("image_tool_settings_title"));
  heading->setMaxLines(1);
  heading->setTextRole(core::theme::TextRole::titleSmall);
  headerRow->addWidget(heading, 1);
  // The trailing widget is optional; when given, the layout makes it a child of the header, which
  // then owns it.
  if (trailing != nullptr) {
    headerRow->addWidget(trailing);
  }
  column->addWidget(header);
  column->addWidget(settingsDivider(this));

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("image_tool_settings_scroll"));
  // The body follows the viewport's width and the horizontal bar is off, so rows have to wrap or
  // elide; only the height scrolls.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  body_ = new QWidget(scroll);
  body_->setObjectName(QStringLiteral("image_tool_settings_body"));
  auto* list = new QVBoxLayout(body_);
  list->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xlPlus);
  list->setSpacing(Spacing::none);
  // Dividers go between children, not before the first or after the last: three children get two
  // dividers, each gap being 20 + 1 + 20 = 41 pixels.
  for (qsizetype i = 0; i < children.size(); ++i) {
    if (i > 0) {
      list->addSpacing(20);
      list->addWidget(settingsDivider(body_));
      list->addSpacing(20);
    }
    // The panel takes ownership here: the children now live and die with body_.
    children[i]->setParent(body_);
    list->addWidget(children[i]);
  }
  // Takes up spare height, so a short list stays at the top instead of spreading out.
  list->addStretch(1);
  scroll->setWidget(body_);
  column->addWidget(scroll, 1);
  // The id selector limits the transparent background to the body itself, leaving the rows inside
  // it alone. update() is needed as well, because the edge line is painted by hand in paintEvent
  // from the theme's colour.
  core::theme::onThemeChange(this, [this] {
    body_->setStyleSheet(QStringLiteral("QWidget#image_tool_settings_body { background: transparent; }"));
    update();
  });
}

int SettingsPanel::widthOutsideSidePanel(int offeredWidth) {
  if (core::layout::AppBoxConstraintsX::isWide(offeredWidth)) {
    // For an offered width of 1200 that counts as wide, 0.3 gives 360, which lies within the
    // limits; lround turns the result into whole pixels.
    return static_cast<int>(std::lround(core::layout::AppLayoutConstraints::toolSidePanelWidth(offeredWidth, 0.3, 300, 420)));
  }
  return offeredWidth;
}

// Works out the edge line and the width limits from where the panel sits now. Inside an adaptive
// scope the axis alone decides; otherwise the parent's width does. With neither a scope nor a
// parent, the edge is the top and the width limits stay as they are.
void SettingsPanel::place() {
  const auto axis = core::widgets::AdaptiveSidePanelScope::maybeAxisOf(this);
  Edge edge = Edge::top;
  if (axis) {
    edge = *axis == core::widgets::SidePanelAxis::horizontal ? Edge::left : Edge::top;
    // Lifts a fixed width that an earlier placement outside a scope may have left, so that the
    // surrounding layout can size the panel.
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
  } else if (parentWidget() != nullptr) {
    const int offered = parentWidget()->width();
    const bool wide = core::layout::AppBoxConstraintsX::isWide(offered);
    edge = wide ? Edge::left : Edge::top;
    const int width = widthOutsideSidePanel(offered);
    if (wide) {
      // This can resize the panel and so call place() again through resizeEvent. The width comes
      // from the parent, not from the panel, so the second pass finds the same number and the
      // recursion ends.
      setFixedWidth(width);
    } else {
      setMinimumWidth(0);
      setMaximumWidth(QWIDGETSIZE_MAX);
    }
  }
  // Only the painted line depends on edge_, so an unchanged edge needs no repaint.
  if (edge != edge_) {
    edge_ = edge;
    update();
  }
}

void SettingsPanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  place();
}

bool SettingsPanel::event(QEvent* event) {
  // A new parent can mean another scope or another offered width, and showing or polishing is a
  // chance to catch what was not yet settled at construction. Placement runs before the base class
  // handles the event.
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show || event->type() == QEvent::Polish) {
    place();
  }
  return QFrame::event(event);
}

void SettingsPanel::paintEvent(QPaintEvent* event) {
  // The base frame paints first so that the one pixel line ends up on top of it.
  QFrame::paintEvent(event);
  QPainter painter(this);
  const QColor line = toQColor(ThemeContextX::scheme(this).outlineVariant);
  painter.fillRect(edge_ == Edge::left ? QRect(0, 0, 1, height()) : QRect(0, 0, width(), 1), line);
}

// ---- SettingsSection ----

SettingsSection::SettingsSection(Options options, QWidget* parent)
    : QWidget(parent), collapsible_(options.collapsible), expanded_(!options.collapsible || options.initiallyExpanded) {
  // A section that is not collapsible starts expanded whatever initiallyExpanded says; the
  // initializer list settles that before any widget is built.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::mdPlus);
  row->addWidget(settingsIconLabel(header, options.icon, 20,
                                   [header] { return toQColor(ThemeContextX::scheme(header).primary); }),
                 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xxs);
  auto* title = new QLabel(options.title, header);
  title->setTextFormat(Qt::PlainText);
  title->setWordWrap(true);
  core::theme::setTextRole(title, core::theme::TextRole::titleSmall);
  texts->addWidget(title);
  if (options.subtitle) {
    auto* subtitle = new QLabel(*options.subtitle, header);
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setWordWrap(true);
    core::theme::setTextRole(subtitle, core::theme::TextRole::bodySmall);
    core::theme::setVariant(subtitle, "tone", "secondary");
    texts->addWidget(subtitle);
  }
  row->addLayout(texts, 1);
  // toggle_ stays null for a fixed section, and the later null checks rely on that.
  if (collapsible_) {
    toggle_ = new QToolButton(header);
    toggle_->setAutoRaise(true);
    toggle_->setCursor(Qt::PointingHandCursor);
    toggle_->setAccessibleName(options.title);
    toggle_->setCheckable(true);
    // Inverts expanded_ rather than reading the button, whose checked state Qt has already
    // flipped; setExpanded then writes the button's state to match.
    connect(toggle_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });
    row->addWidget(toggle_, 0, Qt::AlignTop);
  }
  column->addWidget(header);
  body_ = new QWidget(this);
  auto* list = new QVBoxLayout(body_);
  list->setContentsMargins(0, collapsible_ ? 12 : 16, 0, 0);
  list->setSpacing(Spacing::lg);
  for (QWidget* child : options.children) {
    child->setParent(body_);
    list->addWidget(child);
  }
  column->addWidget(body_);
  if (toggle_ != nullptr) {
    // Calls setExpanded with the unchanged state just to rebuild the arrow icon in the new theme's
    // colour.
    core::theme::onThemeChange(toggle_, [this] { setExpanded(expanded_); });
  }
  // Has to come after body_ and toggle_ are set up, since setExpanded uses both.
  setExpanded(expanded_);
}

void SettingsSection::setExpanded(bool expanded) {
  // A fixed section cannot be closed: with collapsible_ false, setExpanded(false) still gives
  // true.
  expanded_ = !collapsible_ || expanded;
  body_->setVisible(expanded_);
  if (toggle_ != nullptr) {
    toggle_->setChecked(expanded_);
    toggle_->setIcon(core::theme::MaterialIcons::icon(expanded_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                                      toQColor(ThemeContextX::scheme(toggle_).onSurfaceVariant), 20));
  }
}

// ---- SliderSettingTile ----

SliderSettingTile::SliderSettingTile(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::sm);
  auto* row = new QHBoxLayout;
  auto* label = new core::widgets::ElidedText(options_.label, this);
  label->setMaxLines(2);
  label->setTextRole(core::theme::TextRole::bodyMedium);
  row->addWidget(label, 1);
  badge_ = new QLabel(this);
  badge_->setObjectName(QStringLiteral("image_tool_slider_badge"));
  badge_->setTextFormat(Qt::PlainText);
  core::theme::setTextRole(badge_, core::theme::TextRole::labelMedium);
  core::theme::onThemeChange(badge_, [this] {
    const auto& s = ThemeContextX::scheme(badge_);
    badge_->setStyleSheet(QStringLiteral("QLabel#image_tool_slider_badge { background: %1; color: %2; "
                                         "border-radius: 6px; padding: 2px 8px; }")
                              .arg(toQColor(s.primaryContainer).name(QColor::HexArgb),
                                   toQColor(s.onPrimaryContainer).name(QColor::HexArgb)));
  });
  row->addWidget(badge_);
  column->addLayout(row);
  slider_ = new QSlider(Qt::Horizontal, this);
  // QSlider holds integers only, so it counts steps from 0 to stepCount(), and valueOfStep and
  // stepOfValue convert to and from the real range.
  slider_->setRange(0, stepCount());
  slider_->setAccessibleName(options_.label);
  connect(slider_, &QSlider::valueChanged, this, [this](int step) {
    // syncing_ is set while refresh() moves the slider, so only moves that come from the user
    // reach the callback.
    if (!syncing_ && options_.onChanged) {
      options_.onChanged(valueOfStep(step));
    }
  });
  column->addWidget(slider_);
  if (!options_.presets.isEmpty()) {
    auto* chips = new QWidget(this);
    auto* wrap = new core::widgets::WrapLayout(chips, 8, 8);
    wrap->setContentsMargins(Insets::none);
    for (const PresetValue& preset : options_.presets) {
      auto* chip = settingsChip(chips, preset.label, {});
      // Copied so that the handler does not hold a reference to the loop's preset.
      const double value = preset.value;
      connect(chip, &QPushButton::clicked, this, [this, chip, value] {
        // Deselecting the selected chip changes nothing; the page's value decides the look.
        if (options_.value != value && options_.onChanged) {
          options_.onChanged(value);
        }
        // Runs after the callback, so if the owner has called setValue in it, the chip already
        // shows the new value; if the owner refused, the chip goes back to unchecked.
        chip->setChecked(options_.value == value);
      });
      wrap->addWidget(chip);
      chips_.append(chip);
    }
    column->addWidget(chips);
  }
  refresh();
}

int SliderSettingTile::stepCount() const { return options_.divisions > 0 ? options_.divisions : 1000; }

double SliderSettingTile::valueOfStep(int step) const {
  // For 10..50 with 8 divisions, step 3 gives 10 + 40 * 3 / 8 = 25. The arithmetic is in double
  // from the first product on, so the division does not cut off the fraction.
  return options_.min + (options_.max - options_.min) * step / stepCount();
}

int SliderSettingTile::stepOfValue(double value) const {
  // An empty or reversed range has no steps to choose from; leaving here avoids a division by zero
  // and a std::clamp call with its bounds the wrong way round.
  if (options_.max <= options_.min) {
    return 0;
  }
  // The inverse of valueOfStep, rounded to the nearest step and clamped: in 10..50 with 8
  // divisions, 27 gives 17 / 40 * 8 = 3.4, so step 3, and 60 gives step 8.
  return static_cast<int>(std::lround((std::clamp(value, options_.min, options_.max) - options_.min) /
                                      (options_.max - options_.min) * stepCount()));
}

QString SliderSettingTile::badgeTextFor(double value, const std::optional<QString>& suffix,
                                        const std::function<std::optional<QString>(double)>& formatter) {
  // The formatter may decline a value by returning nullopt, which falls through to the plain
  // number: 12.9 with the suffix "%" then reads "12%".
  if (formatter) {
    if (auto text = formatter(value)) {
      return *text;
    }
  }
  return QString::number(static_cast<long long>(std::trunc(value))) + suffix.value_or(QString());
}

QString SliderSettingTile::badgeText() const { return badgeTextFor(options_.value, options_.suffix, options_.valueFormatter); }

void SliderSettingTile::setValue(double value) {
  // The value is kept exactly as given, neither clamped nor snapped to a step; only the slider's
  // position is rounded.
  options_.value = value;
  refresh();
}

void SliderSettingTile::refresh() {
  // QSlider::setValue emits valueChanged at once. Without the flag, setting 27 in a 10..50 range
  // with 8 divisions would move the slider to step 3 and report 25 back to the owner.
  syncing_ = true;
  slider_->setValue(stepOfValue(options_.value));
  syncing_ = false;
  badge_->setText(badgeText());
  slider_->setAccessibleDescription(badgeText());
  for (qsizetype i = 0; i < chips_.size(); ++i) {
    // chips_ and presets were filled in the same loop, so index i means the same preset in both.
    // The comparison is exact: a value close to a preset leaves its chip unchecked.
    chips_[i]->setChecked(options_.value == options_.presets[i].value);
  }
}

// ---- SettingSwitch ----

SettingSwitch::SettingSwitch(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(44, 24);
  // An assistive press takes the same route as a click or a key: it asks for the other state and
  // leaves on_ alone until setOn is called.
  core::widgets::setAccessiblePress(this, [this] { emit toggleRequested(!on_); }, QAccessible::CheckBox);
  core::widgets::setAccessibleChecked(this, on_);
}

// Emits no signal, so the owner can call it while handling toggleRequested without starting a
// loop. The accessible state and description are updated along with the painted look.
void SettingSwitch::setOn(bool on) {
  on_ = on;
  core::widgets::setAccessibleChecked(this, on);
  setAccessibleDescription(on ? core::i18n::tr(this, QStringLiteral("image_tools.common.on"), QString::fromUtf8("开"))
                              : core::i18n::tr(this, QStringLiteral("image_tools.common.off"), QString::fromUtf8("关")));
  update();
}

void SettingSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& s = ThemeContextX::scheme(this);
  // The inset of 1 leaves a 42 x 22 track in the 44 x 24 widget, with room for the outer half of
  // the 1.5 wide outline.
  const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
  p.setPen(on_ ? Qt::NoPen : QPen(toQColor(s.outline), 1.5));
  p.setBrush(toQColor(on_ ? s.primary : s.surfaceContainerHighest));
  p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  // The knob is 22 - 6 = 16 wide when on and 22 - 10 = 12 when off. On, it starts at 43 - 3 - 16 =
  // 24; off, at 1 + 5 = 6. The gap to the track's end thus equals the gap above and below: 3 when
  // on, 5 when off.
  const double knob = on_ ? track.height() - 6 : track.height() - 10;
  const double x = on_ ? track.right() - 3 - knob : track.left() + 5;
  p.setPen(Qt::NoPen);
  p.setBrush(toQColor(on_ ? s.onPrimary : s.outline));
  p.drawEllipse(QRectF(x, track.center().y() - knob / 2, knob, knob));
  if (hasFocus()) {
    p.setPen(QPen(toQColor(s.primary), 1));
    p.setBrush(Qt::NoBrush);
    // The half pixel inset puts the 1 wide focus ring fully inside the widget, so it is not
    // clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
  }
}

// Accepting the press brings the matching release here and keeps it from the row behind, which
// would otherwise ask for a toggle too.
void SettingSwitch::mousePressEvent(QMouseEvent* event) { event->accept(); }

void SettingSwitch::mouseReleaseEvent(QMouseEvent* event) {
  // Dragging off the switch before letting go cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit toggleRequested(!on_);
  }
}

void SettingSwitch::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit toggleRequested(!on_);
    return;
  }
  // Other keys go to the base class, so that Tab and the parent's shortcuts keep working.
  QWidget::keyPressEvent(event);
}

// ---- SwitchSettingTile ----

SwitchSettingTile::SwitchSettingTile(Options options, QWidget* parent) : QFrame(parent), options_(std::move(options)) {
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xs));
  row->setSpacing(Spacing::lg);
  // Without an icon name, icon_ stays null and refreshIcon() does nothing.
  if (!options_.icon.isEmpty()) {
    icon_ = new QLabel(this);
    icon_->setFixedSize(22, 22);
    row->addWidget(icon_, 0, Qt::AlignTop);
    // refreshIcon() touches only icon_ and options_, so it may run here although switch_ does not
    // exist yet.
    core::theme::onThemeChange(icon_, [this] { refreshIcon(); });
  }
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xxs);
  auto* title = new QLabel(options_.title, this);
  title->setTextFormat(Qt::PlainText);
  title->setWordWrap(true);
  core::theme::setTextRole(title, core::theme::TextRole::bodyMedium);
  auto* subtitle = new QLabel(options_.subtitle, this);
  subtitle->setTextFormat(Qt::PlainText);
  subtitle->setWordWrap(true);
  core::theme::setTextRole(subtitle, core::theme::TextRole::bodySmall);
  core::theme::setVariant(subtitle, "tone", "secondary");
  texts->addWidget(title);
  texts->addWidget(subtitle);
  row->addLayout(texts, 1);
  switch_ = new SettingSwitch(this);
  switch_->setAccessibleName(options_.title);
  row->addWidget(switch_, 0, Qt::AlignVCenter);
  // Only passes the request on; the switch keeps its old look until the owner calls setValue.
  connect(switch_, &SettingSwitch::toggleRequested, this, [this](bool on) {
    if (options_.onChanged) {
      options_.onChanged(on);
    }
  });
  // Brings the switch, its accessible texts and the icon in line with the starting value, so it
  // comes after all of them are created.
  setValue(options_.value);
}

void SwitchSettingTile::setValue(bool value) {
  // Stored first, because refreshIcon() picks its colour from it.
  options_.value = value;
  switch_->setOn(value);
  refreshIcon();
}

void SwitchSettingTile::refreshIcon() {
  if (icon_ == nullptr) {
    return;
  }
  const QColor color = options_.value ? toQColor(ThemeContextX::scheme(icon_).primary)
                                      : toQColor(ThemeContextX::statusVisual(icon_).neutral);
  icon_->setPixmap(core::theme::MaterialIcons::pixmap(options_.icon, 22, color, icon_->devicePixelRatioF()));
}

void SwitchSettingTile::mousePressEvent(QMouseEvent* event) { event->accept(); }

void SwitchSettingTile::mouseReleaseEvent(QMouseEvent* event) {
  // The rest of the row works as a second, larger toggle. It asks for the opposite of the stored
  // value and, like the switch, changes nothing by itself.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && options_.onChanged) {
    options_.onChanged(!options_.value);
  }
}

// ---- SelectSettingTileBase ----

SelectSettingTileBase::SelectSettingTileBase(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xxs);
  auto* label = new QLabel(options_.label, this);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  core::theme::setTextRole(label, core::theme::TextRole::bodyMedium);
  column->addWidget(label);
  if (options_.subtitle) {
    auto* subtitle = new QLabel(*options_.subtitle, this);
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setWordWrap(true);
    core::theme::setTextRole(subtitle, core::theme::TextRole::bodySmall);
    core::theme::setVariant(subtitle, "tone", "secondary");
    column->addWidget(subtitle);
  }
  column->addSpacing(10);
  // Either dropdown_ or chips_ gets filled, not both; refresh() copes with the one that stays null
  // or empty.
  if (options_.useDropdown) {
    dropdown_ = new QComboBox(this);
    core::widgets::setComboBoxTitle(dropdown_, options_.label);
    for (const Choice& choice : options_.options) {
      if (choice.icon.isEmpty()) {
        dropdown_->addItem(choice.label);
      } else {
        dropdown_->addItem(
            core::theme::MaterialIcons::icon(choice.icon, toQColor(ThemeContextX::scheme(this).onSurfaceVariant), 16),
            choice.label);
      }
    }
    // activated fires for the user's choice only, not for setCurrentIndex, so refresh() needs no
    // guard flag as the slider does. It also fires when the current entry is picked again, so the
    // owner can be told the same value twice.
    connect(dropdown_, &QComboBox::activated, this, [this](int index) {
      if (index >= 0 && index < options_.options.size() && options_.onChanged) {
        options_.onChanged(options_.options[index].value);
      }
    });
    column->addWidget(dropdown_);
  } else {
    auto* chips = new QWidget(this);
    auto* wrap = new core::widgets::WrapLayout(chips, 8, 8);
    wrap->setContentsMargins(Insets::none);
    for (const Choice& choice : options_.options) {
      auto* chip = settingsChip(chips, choice.label, choice.icon);
      const QVariant value = choice.value;
      connect(chip, &QPushButton::clicked, this, [this, value] {
        if (options_.value != value && options_.onChanged) {
          options_.onChanged(value);
        }
        // Undoes the flip Qt made on the clicked chip. The chips are not in an exclusive group, so
        // all of them are set again from the stored value, old or new.
        refresh();
      });
      wrap->addWidget(chip);
      chips_.append(chip);
    }
    column->addWidget(chips);
  }
  refresh();
}

void SelectSettingTileBase::setValue(const QVariant& value) {
  options_.value = value;
  refresh();
}

void SelectSettingTileBase::refresh() {
  for (qsizetype i = 0; i < chips_.size(); ++i) {
    // chips_ runs parallel to options_.options, index for index; in dropdown mode it is empty and
    // this loop does nothing.
    chips_[i]->setChecked(options_.options[i].value == options_.value);
  }
  if (dropdown_ != nullptr) {
    for (qsizetype i = 0; i < options_.options.size(); ++i) {
      // If no option matches the value, the dropdown keeps its present entry.
      if (options_.options[i].value == options_.value) {
        dropdown_->setCurrentIndex(static_cast<int>(i));
      }
    }
  }
}

}  // namespace features::image_tools
