/*
 * Draws and wires the small controls that plugin forms are put together from. The composite
 * widgets create their labels and inputs once, in the constructor, and their setters change those
 * same children in place, so a form can be refreshed without being rebuilt. User input travels
 * upwards: the inner switch, line edit or slider reports a change, and the widget around it stores
 * the value where it keeps one and emits its own signal. Custom paint handlers ask the theme for
 * colours while painting, whereas colours written into style sheets are set again by theme-change
 * callbacks.
 */
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <cmath>

#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// Takes the widget rather than returning a fixed colour, so that colorLabel can be handed the
// function and the colour comes from the theme that applies to that label.
QColor formHintColor(const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); }

}  // namespace

PluginCard::PluginCard(const QString& icon, const QString& title, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Spacing::xl, Spacing::lgPlus, Spacing::xl, Spacing::xl);
  column->setSpacing(Spacing::mdPlus);
  header_ = new QHBoxLayout;
  header_->setSpacing(Spacing::md);
  header_->addWidget(core::widgets::pageIcon(
      icon, 20, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }, this));
  title_ = core::widgets::pageLabel(title, core::theme::TextRole::titleMedium, this);
  title_->setTextFormat(Qt::PlainText);
  QFont f = title_->font();
  f.setBold(true);
  title_->setFont(f);
  // With the Ignored policy a long title does not widen the card; it takes what the icon and
  // spinner leave, down to 40 pixels.
  title_->setMinimumWidth(40);
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  header_->addWidget(title_, 1);
  spinner_ = new PluginSpinner(16, this);
  // A hidden widget takes no room in the layout, so the title uses the full header until
  // setBusy(true).
  spinner_->hide();
  header_->addWidget(spinner_);
  column->addLayout(header_);
  body_ = new QVBoxLayout;
  body_->setSpacing(Spacing::mdPlus);
  column->addLayout(body_);
  // The card paints its own background from the theme, so a theme change needs no stored colours
  // to be replaced, just a repaint.
  core::theme::onThemeChange(this, [this] { update(); });
}

void PluginCard::setTitle(const QString& title) { title_->setText(title); }

void PluginCard::setBusy(bool busy) { spinner_->setVisible(busy); }

// Asks for visibility relative to the card, so the answer is right even while the card itself sits
// on a page that is not shown.
bool PluginCard::busy() const { return spinner_->isVisibleTo(const_cast<PluginCard*>(this)); }

void PluginCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = ThemeContextX::scheme(this);
  painter.setPen(QPen(toQColor(scheme.outlineVariant), 1));
  painter.setBrush(toQColor(scheme.surfaceContainerLow));
  // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the whole outline inside
  // the widget and sharp on straight edges.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

PluginSwitch::PluginSwitch(QWidget* parent) : QAbstractButton(parent) {
  // Without this the base class would treat the widget as a push button: a click would not flip it
  // and toggled would not be emitted.
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  core::widgets::setAccessibleRole(this, QAccessible::CheckBox);
}

void PluginSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = ThemeContextX::scheme(this);
  // The 46 by 26 track is centred in whatever size the widget has. At the hinted 48 by 28 it
  // starts at (1, 1).
  const QRectF track = QRectF(0, 0, 46, 26).translated((width() - 46) / 2.0, (height() - 26) / 2.0);
  const bool on = isChecked();
  QColor fill = on ? toQColor(scheme.primary) : toQColor(scheme.surfaceContainerHighest);
  QColor outline = on ? fill : toQColor(scheme.outline);
  QColor thumb = on ? toQColor(scheme.onPrimary) : toQColor(scheme.outline);
  // Disabled colours replace both the on and the off set; the state can still be read from the
  // thumb's place and size.
  if (!isEnabled()) {
    fill = withAlpha(toQColor(scheme.onSurface), 0.12);
    outline = fill;
    thumb = withAlpha(toQColor(scheme.onSurface), 0.38);
  }
  painter.setPen(QPen(outline, 2));
  painter.setBrush(fill);
  painter.drawRoundedRect(track.adjusted(1, 1, -1, -1), 12, 12);
  // The thumb grows from radius 7 to 10 when on, and its centre stays 13 from the track's end. In
  // a 48-pixel widget the track runs from 1 to 47, so the centre moves from x = 14 to x = 34.
  const double radius = on ? 10 : 7;
  const QPointF centre(on ? track.right() - 13 : track.left() + 13, track.center().y());
  painter.setPen(Qt::NoPen);
  painter.setBrush(thumb);
  painter.drawEllipse(centre, radius, radius);
  if (hasFocus()) {
    painter.setPen(QPen(toQColor(scheme.primary), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(track.adjusted(-2, -2, 2, 2), 15, 15);
  }
}

PluginSwitchRow::PluginSwitchRow(const QString& title, const QString& subtitle, bool dense, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, dense ? 2 : 6, 0, dense ? 2 : 6);
  row->setSpacing(Spacing::lg);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xxs);
  title_ = core::widgets::pageLabel(title, core::theme::TextRole::bodyLarge, this, nullptr, true);
  title_->setTextFormat(Qt::PlainText);
  texts->addWidget(title_);
  subtitle_ = core::widgets::pageLabel(subtitle, core::theme::TextRole::bodySmall, this, nullptr, true);
  subtitle_->setTextFormat(Qt::PlainText);
  colorLabel(subtitle_, formHintColor);
  subtitle_->setVisible(!subtitle.isEmpty());
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);
  switch_ = new PluginSwitch(this);
  // The switch has no text of its own, so a screen reader needs the row's title as its name.
  switch_->setAccessibleName(title);
  row->addWidget(switch_, 0, Qt::AlignVCenter);
  // Signal to signal: the row reports changes made by setChecked as well as those made by the
  // user.
  connect(switch_, &QAbstractButton::toggled, this, &PluginSwitchRow::toggled);
  setCursor(Qt::PointingHandCursor);
}

void PluginSwitchRow::setTexts(const QString& title, const QString& subtitle) {
  title_->setText(title);
  subtitle_->setText(subtitle);
  subtitle_->setVisible(!subtitle.isEmpty());
  switch_->setAccessibleName(title);
  switch_->setAccessibleDescription(subtitle);
}

// A real change still makes the row emit toggled, so a caller that loads stored state through here
// must expect the signal. Setting the state it already has is silent.
void PluginSwitchRow::setChecked(bool checked) {
  if (switch_->isChecked() != checked) {
    switch_->setChecked(checked);
  }
}

bool PluginSwitchRow::isChecked() const { return switch_->isChecked(); }

void PluginSwitchRow::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the row cancels the click. The enabled test is needed because toggle()
  // called from code also flips a disabled button.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && switch_->isEnabled()) {
    switch_->toggle();
  }
  QWidget::mouseReleaseEvent(event);
}

PluginNumberField::PluginNumberField(const QString& label, int min, int max, int value, QWidget* parent)
    : QWidget(parent), min_(min), max_(max), value_(value) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xs);
  // A label with a buddy reads an ampersand as a shortcut mark, so the caption is escaped here,
  // while the accessible name below gets the raw text.
  label_ = core::widgets::pageLabel(core::widgets::escapeMnemonics(label), core::theme::TextRole::labelMedium, this);
  label_->setTextFormat(Qt::PlainText);
  colorLabel(label_, formHintColor);
  column->addWidget(label_);
  edit_ = new QLineEdit(QString::number(value), this);
  edit_->setAccessibleName(label);
  edit_->setInputMethodHints(Qt::ImhDigitsOnly);
  label_->setBuddy(edit_);
  column->addWidget(edit_);
  // textEdited fires for typing but not for setText, so setValue does not come back through here
  // as a user change.
  connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    bool ok = false;
    const int parsed = text.trimmed().toInt(&ok);
    // Empty text, letters and numbers too large for an int fail the parse. With a range of 10 to
    // 100 and a value of 50, typing "5" leaves the value at 50, and going on to "55" makes it 55
    // and emits once.
    if (ok && parsed >= min_ && parsed <= max_) {
      value_ = parsed;
      emit valueChanged(parsed);
    }
  });
}

// Stores the value without a range check and without a signal, and replaces whatever the user has
// typed so far. Callers pass a value that already fits.
void PluginNumberField::setValue(int value) {
  value_ = value;
  edit_->setText(QString::number(value));
}

void PluginNumberField::setLabel(const QString& label) {
  label_->setText(core::widgets::escapeMnemonics(label));
  edit_->setAccessibleName(label);
}

// Without divisions there is one step per whole number. The floor of 1 keeps divisions_ usable as
// a divisor in valueAt even when min equals max.
PluginSliderField::PluginSliderField(const QString& label, int min, int max, std::optional<int> divisions, int value,
                                     QWidget* parent)
    : QWidget(parent), min_(min), max_(max), divisions_(std::max(1, divisions.value_or(max - min))), value_(value) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xxs);
  auto* row = new QHBoxLayout;
  label_ = core::widgets::pageLabel(label, core::theme::TextRole::bodyMedium, this, nullptr, true);
  label_->setTextFormat(Qt::PlainText);
  row->addWidget(label_, 1);
  number_ = core::widgets::pageLabel(QString::number(value), core::theme::TextRole::bodyMedium, this);
  QFont f = number_->font();
  f.setBold(true);
  number_->setFont(f);
  row->addWidget(number_);
  column->addLayout(row);
  slider_ = new QSlider(Qt::Horizontal, this);
  // The slider counts steps, not values; valueAt turns a step into a value and setValue goes the
  // other way.
  slider_->setRange(0, divisions_);
  slider_->setSingleStep(1);
  slider_->setPageStep(1);
  slider_->setAccessibleName(label);
  column->addWidget(slider_);
  setValue(value);
  connect(slider_, &QSlider::valueChanged, this, [this](int step) {
    const int next = valueAt(step);
    // With more divisions than whole numbers, neighbouring steps round to the same value: for 0 to
    // 2 in 4 divisions, steps 1 and 2 both give 1, and moving between them emits nothing.
    if (next == value_) {
      return;
    }
    value_ = next;
    number_->setText(QString::number(next));
    slider_->setAccessibleDescription(QString::number(next));
    emit valueChanged(next);
  });
}

// Interpolates in floating point and rounds to the nearest integer. For 10 to 50 in 8 divisions,
// step 3 gives 10 + 3 * 40 / 8 = 25; step 0 gives min and the last step gives max.
int PluginSliderField::valueAt(int step) const {
  return static_cast<int>(std::lround(min_ + static_cast<double>(step) * (max_ - min_) / divisions_));
}

void PluginSliderField::setValue(int value) {
  value_ = value;
  number_->setText(QString::number(value));
  slider_->setAccessibleDescription(QString::number(value));
  // Just the thumb is clamped and snapped; value_ and the number keep what was passed. With 10 to
  // 50 in 8 divisions, 27 gives 17 * 8 / 40 = 3.4, so the thumb goes to step 3 while the label
  // reads 27. min must not exceed max here, and the floor of 1 avoids dividing by zero when they
  // are equal.
  const double clamped = std::clamp(value, min_, max_);
  const int step = static_cast<int>(std::lround((clamped - min_) * divisions_ / std::max(1, max_ - min_)));
  // Unblocked, the move to step 3 would run the handler, turn the 27 into 25 and emit
  // valueChanged.
  const QSignalBlocker blocker(slider_);
  slider_->setValue(step);
}

void PluginSliderField::setLabel(const QString& label) {
  label_->setText(label);
  slider_->setAccessibleName(label);
}

PluginTintChip::PluginTintChip(const QString& text, const QString& icon, Color color, QWidget* parent, bool bold)
    : QWidget(parent), color_(std::move(color)), icon_(icon) {
  core::widgets::setAccessibleRole(this, QAccessible::StaticText);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 3, 8, 3);
  row->setSpacing(Spacing::xs);
  // The glyph label is made here or not at all: a chip built with an empty icon shows no glyph
  // after setLook either.
  if (!icon.isEmpty()) {
    iconLabel_ = new QLabel(this);
    row->addWidget(iconLabel_);
  }
  label_ = new QLabel(text, this);
  label_->setTextFormat(Qt::PlainText);
  QFont f = label_->font();
  f.setPixelSize(11);
  f.setBold(bold);
  // The weight set here has the last word, so a chip that is not bold gets Medium rather than the
  // normal weight.
  f.setWeight(bold ? QFont::Bold : QFont::Medium);
  label_->setFont(f);
  row->addWidget(label_);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(text);
  core::theme::onThemeChange(this, [this] { applyColor(); });
}

void PluginTintChip::setText(const QString& text) {
  label_->setText(text);
  setAccessibleName(text);
}

QString PluginTintChip::text() const { return label_->text(); }

// color must hold a callable, because applyColor calls it at once and paintEvent calls it again
// for each repaint.
void PluginTintChip::setLook(const QString& icon, Color color) {
  icon_ = icon;
  color_ = std::move(color);
  applyColor();
}

void PluginTintChip::applyColor() {
  const QColor c = color_(this);
  // HexArgb keeps the colour's alpha, which the plain name() form would drop.
  label_->setStyleSheet(QStringLiteral("color: %1;").arg(c.name(QColor::HexArgb)));
  if (iconLabel_ != nullptr) {
    core::theme::MaterialIcons::setOn(iconLabel_, icon_, 12, c);
  }
  update();
}

void PluginTintChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor c = color_(this);
  painter.setPen(QPen(withAlpha(c, 0.3), 1));
  painter.setBrush(withAlpha(c, 0.12));
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // Half the height as radius makes the short ends full half circles, whatever the font height.
  painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

QLabel* pluginErrorLine(QWidget* parent) {
  auto* line = new QLabel(parent);
  line->setTextFormat(Qt::PlainText);
  line->setWordWrap(true);
  QFont f = line->font();
  f.setPixelSize(12);
  line->setFont(f);
  colorLabel(line, [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); });
  line->hide();
  return line;
}

// An absent text and an empty one mean the same: the line is cleared and hidden.
void setPluginErrorLine(QLabel* line, const std::optional<QString>& text) {
  core::widgets::setPlainText(line, text.value_or(QString()));
  line->setVisible(text.has_value() && !text->isEmpty());
}

void setPluginFieldNotice(QWidget* field, QLabel* line, const std::optional<QString>& text) {
  const bool shown = text.has_value() && !text->isEmpty();
  // Nothing is shown and nothing is asked for, so the field is left alone. isHidden reads the
  // line's own flag, which also holds while the page around it is not on screen.
  if (!shown && line->isHidden() && field->accessibleDescription().isEmpty()) {
    return;
  }
  setPluginErrorLine(line, text);
  field->setAccessibleDescription(shown ? *text : QString());
  // Each call with a text moves the focus, even when the text is unchanged, so a repeated refusal
  // brings the user back to the field.
  if (shown) {
    field->setFocus(Qt::OtherFocusReason);
  }
}

QLabel* pluginSectionTitle(const QString& text, QWidget* parent) {
  auto* label = core::widgets::pageLabel(text, core::theme::TextRole::titleSmall, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QLabel* pluginHintLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  QFont f = label->font();
  f.setPixelSize(12);
  label->setFont(f);
  colorLabel(label, formHintColor);
  return label;
}

QWidget* pluginDivider(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedHeight(1);
  core::theme::onThemeChange(line, [line] {
    line->setStyleSheet(
        QStringLiteral("background: %1;").arg(toQColor(ThemeContextX::scheme(line).outlineVariant).name()));
  });
  line->setAttribute(Qt::WA_StyledBackground);
  return line;
}

PluginPairRow::PluginPairRow(QWidget* first, QWidget* second, int minSideBySide, int gap, QWidget* parent)
    : QWidget(parent), first_(first), second_(second), minSideBySide_(minSideBySide), gap_(gap) {
  layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
  layout_->setContentsMargins(Insets::none);
  layout_->setSpacing(gap_);
  // The row becomes the parent of both widgets and so deletes them with itself; neither may be
  // null.
  first_->setParent(this);
  second_->setParent(this);
  layout_->addWidget(first_, 1);
  layout_->addWidget(second_, 1);
}

void PluginPairRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange(width());
}

void PluginPairRow::arrange(int width) {
  const bool side = width >= minSideBySide_;
  // Direction is touched just when the threshold is crossed, not on each resize. With a minimum of
  // 480, width 480 is side by side and 479 is stacked with a spacing of 10. sideBySide_ starts
  // true to match the direction set in the constructor.
  if (side == sideBySide_) {
    return;
  }
  sideBySide_ = side;
  layout_->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  layout_->setSpacing(side ? gap_ : 10);
}

}  // namespace features::plugin_manager
