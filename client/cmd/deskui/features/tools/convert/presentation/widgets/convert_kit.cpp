/*
 * Draws the shared widgets of the conversion screens in theme roles rather than fixed colours.
 * Custom-painted widgets ask toneColor for their colours inside paintEvent, so a repaint is enough
 * to pick up new values. Labels, icons, buttons and chips hold colours baked into a style sheet or
 * pixmap, so they register a theme hook that bakes them again. For labels and icons the current
 * role lives in dynamic properties on the widget itself, which lets plain Qt widgets carry it
 * without a subclass. Selection in the chip row belongs to the caller: a click is only reported,
 * and setSelected changes what is shown.
 */
#include "features/tools/convert/presentation/widgets/convert_kit.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <QHBoxLayout>
#include <QMultiHash>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using core::theme::Insets;

namespace features::convert_tools {

using core::theme::ThemeContextX;
using core::theme::toQColor;

QString ct(const QWidget* context, const char* key, const QString& fallback, const core::i18n::I18nArgs& args) {
  return core::i18n::tr(context, QString::fromUtf8(key), fallback, args);
}

// Looks the role up in the theme that applies to the context widget, at the moment of the call.
// The result is a plain colour that does not follow later theme changes, so callers either ask
// again while painting or bake it again from a theme hook.
QColor toneColor(const QWidget* context, Tone tone, double alpha) {
  const auto& s = ThemeContextX::scheme(context);
  const auto& status = ThemeContextX::statusVisual(context);
  const auto& semantic = ThemeContextX::semantic(context);
  core::theme::Argb argb = 0;
  switch (tone) {
    case Tone::none:
      // Returns before the alpha step, so no role stays fully transparent whatever alpha is
      // passed.
      return Qt::transparent;
    case Tone::primary: argb = s.primary; break;
    case Tone::onPrimary: argb = s.onPrimary; break;
    case Tone::primaryContainer: argb = s.primaryContainer; break;
    case Tone::secondary: argb = s.secondary; break;
    case Tone::secondaryContainer: argb = s.secondaryContainer; break;
    case Tone::tertiary: argb = s.tertiary; break;
    case Tone::surface: argb = s.surface; break;
    case Tone::surfaceLowest: argb = s.surfaceContainerLowest; break;
    case Tone::surfaceLow: argb = s.surfaceContainerLow; break;
    case Tone::surfaceHigh: argb = s.surfaceContainerHigh; break;
    case Tone::surfaceHighest: argb = s.surfaceContainerHighest; break;
    case Tone::onSurface: argb = s.onSurface; break;
    case Tone::muted: argb = s.onSurfaceVariant; break;
    case Tone::outline: argb = s.outline; break;
    case Tone::divider: argb = semantic.divider; break;
    case Tone::scrim: argb = s.scrim; break;
    case Tone::success: argb = status.success; break;
    case Tone::successBackground: argb = status.successBackground; break;
    case Tone::warning: argb = status.warning; break;
    case Tone::warningBackground: argb = status.warningBackground; break;
    case Tone::error: argb = s.error; break;
    case Tone::errorBackground: argb = status.errorBackground; break;
    case Tone::info: argb = status.info; break;
    case Tone::infoBackground: argb = status.infoBackground; break;
    case Tone::neutral: argb = status.neutral; break;
    case Tone::neutralBackground: argb = status.neutralBackground; break;
  }
  QColor color = toQColor(argb);
  // Alpha scales the opacity the theme colour already has instead of replacing it: a role at 0.5
  // drawn with alpha 0.3 ends at 0.15, and 1.0 leaves the role as it is.
  color.setAlphaF(color.alphaF() * alpha);
  return color;
}

CtBox::CtBox(QWidget* parent, Tone fill, Tone border, double radius)
    : QFrame(parent), fill_(fill), border_(border), radius_(radius) {
  setAttribute(Qt::WA_StyledBackground, false);
}

// Replaces the whole look. Arguments left out fall back to their defaults, so an earlier alpha or
// border width does not survive a call that omits it. The radius is kept.
void CtBox::setLook(Tone fill, Tone border, double fillAlpha, double borderAlpha, double borderWidth) {
  fill_ = fill;
  border_ = border;
  fillAlpha_ = fillAlpha;
  borderAlpha_ = borderAlpha;
  borderWidth_ = borderWidth;
  update();
}

void CtBox::setRadius(double radius) {
  radius_ = radius;
  update();
}

void CtBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A pen is centred on its path, so half its width would fall outside the widget and be clipped.
  // With a 1 px border the box shrinks by 0.5 on each side and the stroke fits exactly; without a
  // border the fill reaches the edge.
  const double inset = border_ == Tone::none ? 0 : borderWidth_ / 2;
  const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  painter.setBrush(toneColor(this, fill_, fillAlpha_));
  painter.setPen(border_ == Tone::none ? QPen(Qt::NoPen) : QPen(toneColor(this, border_, borderAlpha_), borderWidth_));
  painter.drawRoundedRect(box, radius_, radius_);
}

ClickableBox::ClickableBox(QWidget* parent, Tone fill, Tone border, double radius) : CtBox(parent, fill, border, radius) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // Assistive tools trigger the same action as the mouse and keyboard. onTap_ is read when the
  // press happens, so setOnTap can be called after construction or replace the action later.
  core::widgets::setAccessiblePress(this, [this] {
    if (onTap_) onTap_();
  });
}

void ClickableBox::mouseReleaseEvent(QMouseEvent* event) {
  CtBox::mouseReleaseEvent(event);
  // Acts on release, and only inside the box, so dragging off before letting go cancels the click.
  // A box without an action ignores it.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

void ClickableBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (onTap_) onTap_();
    // These keys are consumed even when no action is set; the others go on to the base class,
    // which lets them reach the parent.
    return;
  }
  CtBox::keyPressEvent(event);
}

// Both label pointers are written without a check, so they must not be null. The labels come back
// empty for the caller to fill, and belong to the card through the Qt parent chain.
CtBox* toolHeaderCard(QWidget* parent, const QString& icon, Tone tone, QLabel** title, QLabel** text) {
  auto* header = new CtBox(parent, tone, Tone::none, 16);
  header->setLook(tone, Tone::none, 0.08);
  auto* row = ctRow(header, 14, {18, 16, 18, 16});
  auto* tile = new CtBox(header, tone, Tone::none, 12);
  tile->setLook(tone, Tone::none, 0.15);
  tile->setFixedSize(52, 52);
  // The 12 px margins inside the 52 px tile leave 52 - 24 = 28, exactly the icon size.
  ctRow(tile, 0, {12, 12, 12, 12})->addWidget(ctIcon(tile, icon, 28, tone));
  row->addWidget(tile);
  auto* texts = new QWidget(header);
  auto* column = ctColumn(texts, 4);
  *title = ctLabel(texts, core::theme::TextRole::titleMedium, Tone::onSurface);
  // ctLabel has already set the tone, but without bold; this second call adds the weight and
  // reuses the theme hook.
  setLabelTone(*title, Tone::onSurface, true);
  *text = ctLabel(texts, core::theme::TextRole::bodySmall, Tone::muted);
  column->addWidget(*title);
  column->addWidget(*text);
  row->addWidget(texts, 1);
  return header;
}

// Stores tone and weight on the label, then rebuilds its style sheet from them. The sheet is
// replaced whole, so any other rule set on the label is lost, and a call that leaves out bold
// turns bold off.
void setLabelTone(QLabel* label, Tone tone, bool bold) {
  label->setProperty("ctTone", static_cast<int>(tone));
  label->setProperty("ctBold", bold);
  // Captures only the label and reads the properties on each run. The hook registered by the first
  // call therefore applies the values of the latest one.
  const auto apply = [label] {
    const auto shown = static_cast<Tone>(label->property("ctTone").toInt());
    QString style;
    if (shown != Tone::none) style += QStringLiteral("color: %1;").arg(toneColor(label, shown).name(QColor::HexArgb));
    if (label->property("ctBold").toBool()) style += QStringLiteral("font-weight: 600;");
    label->setStyleSheet(style);
  };
  // Registers one hook per label however often the tone changes; without the flag, hooks would
  // pile up and each would restyle the label on a theme change.
  if (!label->property("ctToneHooked").toBool()) {
    label->setProperty("ctToneHooked", true);
    core::theme::onThemeChange(label, apply);
  }
  apply();
}

QLabel* ctLabel(QWidget* parent, core::theme::TextRole role, Tone tone, bool wrap) {
  auto* label = new QLabel(parent);
  // Keeps markup in file names or messages from being interpreted: "<b>a</b>" shows as those
  // characters.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wrap);
  core::theme::setTextRole(label, role);
  if (tone != Tone::none) setLabelTone(label, tone);
  return label;
}

// Works like setLabelTone: properties hold the icon, one hook redraws it on theme changes, and
// later calls only update the properties and redraw.
void setIconOf(QLabel* label, const QString& icon, int size, Tone tone) {
  label->setProperty("ctIcon", icon);
  label->setProperty("ctIconSize", size);
  label->setProperty("ctIconTone", static_cast<int>(tone));
  const auto apply = [label] {
    core::theme::MaterialIcons::setOn(label, label->property("ctIcon").toString(), label->property("ctIconSize").toInt(),
                                      toneColor(label, static_cast<Tone>(label->property("ctIconTone").toInt())));
  };
  if (!label->property("ctIconHooked").toBool()) {
    label->setProperty("ctIconHooked", true);
    core::theme::onThemeChange(label, apply);
  }
  apply();
}

QLabel* ctIcon(QWidget* parent, const QString& icon, int size, Tone tone) {
  auto* label = new QLabel(parent);
  // The square is fixed here only; setIconOf changes the drawn icon, not the size of the label.
  label->setFixedSize(size, size);
  setIconOf(label, icon, size, tone);
  return label;
}

void setButtonIcon(QPushButton* button, const QString& icon, Tone tone) {
  button->setProperty("ctIcon", icon);
  button->setProperty("ctIconTone", static_cast<int>(tone));
  const auto apply = [button] {
    const QString name = button->property("ctIcon").toString();
    // An empty name clears the icon, and the hook then keeps it cleared on theme changes until a
    // new name is set.
    button->setIcon(name.isEmpty() ? QIcon()
                                   : core::theme::MaterialIcons::icon(
                                         name, toneColor(button, static_cast<Tone>(button->property("ctIconTone").toInt())), 18));
  };
  if (!button->property("ctIconHooked").toBool()) {
    button->setProperty("ctIconHooked", true);
    core::theme::onThemeChange(button, apply);
  }
  apply();
}

QPushButton* ctButton(QWidget* parent, const QString& objectName, const char* variant, const QString& icon, Tone iconTone) {
  auto* button = new QPushButton(parent);
  button->setObjectName(objectName);
  button->setCursor(Qt::PointingHandCursor);
  core::theme::setVariant(button, "variant", variant);
  if (!icon.isEmpty()) setButtonIcon(button, icon, iconTone);
  return button;
}

QFrame* ctDivider(QWidget* parent) {
  auto* line = new CtBox(parent, Tone::divider, Tone::none, 0);
  line->setFixedHeight(1);
  return line;
}

// Passing the parent to the constructor installs the layout on it, so the widget must not have a
// layout yet. ctRow has the same condition.
QVBoxLayout* ctColumn(QWidget* parent, int spacing, QMargins margins) {
  auto* column = new QVBoxLayout(parent);
  column->setContentsMargins(margins);
  column->setSpacing(spacing);
  return column;
}

QHBoxLayout* ctRow(QWidget* parent, int spacing, QMargins margins) {
  auto* row = new QHBoxLayout(parent);
  row->setContentsMargins(margins);
  row->setSpacing(spacing);
  return row;
}

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(44, 24);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool on = isChecked();
  // The 44 x 24 widget leaves a 42 x 22 track, so the off-state outline of 1.5 px is not cut at
  // the edge.
  const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
  p.setPen(on ? QPen(Qt::NoPen) : QPen(toneColor(this, Tone::outline), 1.5));
  p.setBrush(toneColor(this, on ? Tone::primary : Tone::surfaceHighest));
  p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  // The knob is larger when on. On: 22 - 6 = 16 wide, starting at 43 - 3 - 16 = 24, which leaves 3
  // px around it. Off: 22 - 10 = 12 wide, starting at 1 + 5 = 6, which leaves 5 px.
  const double knob = on ? track.height() - 6 : track.height() - 10;
  const double x = on ? track.right() - 3 - knob : track.left() + 5;
  p.setPen(Qt::NoPen);
  p.setBrush(toneColor(this, on ? Tone::onPrimary : Tone::outline));
  p.drawEllipse(QRectF(x, track.center().y() - knob / 2, knob, knob));
  if (hasFocus()) {
    p.setPen(QPen(toneColor(this, Tone::primary), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
  }
}

ChoiceChips::ChoiceChips(QString objectPrefix, std::function<void(const QVariant&)> onChosen, QWidget* parent,
                         int spacing)
    : QWidget(parent), prefix_(std::move(objectPrefix)), onChosen_(std::move(onChosen)) {
  wrap_ = new core::widgets::WrapLayout(this, spacing, spacing);
  wrap_->setContentsMargins(Insets::none);
  // Chip colours are fixed in style sheets, so a theme change has to write them again; a repaint
  // alone would keep the old ones.
  core::theme::onThemeChange(this, [this] { restyle(); });
}

void ChoiceChips::setChoices(const QList<Choice>& choices) {
  // An identical list returns early, so a page may pass its choices on every render without
  // touching the chips.
  const bool same = choices.size() == choices_.size() &&
                    std::equal(choices.begin(), choices.end(), choices_.begin(), [](const Choice& a, const Choice& b) {
                      return a.value == b.value && a.label == b.label;
                    });
  if (same) return;
  // Keyed by value: a chip whose choice stays keeps its place in the focus chain and its state.
  QMultiHash<QString, QPushButton*> kept;
  // choices_ and chips_ run in parallel, so index i pairs a chip with its old value. A multi-hash
  // keeps both chips when two choices share the same text form.
  for (qsizetype i = 0; i < chips_.size(); ++i) kept.insert(choices_[i].value.toString(), chips_[i]);
  QList<QPushButton*> next;
  for (const auto& choice : choices) {
    QPushButton* chip = kept.take(choice.value.toString());
    if (chip == nullptr) chip = makeChip(choice.value);
    chip->setText(core::widgets::escapeMnemonics(choice.label));
    chip->setAccessibleName(choice.label);
    // Removing and adding again moves a reused chip to the end, which gives the layout the new
    // order. From A, B, C to C, A: C goes last, then A, giving B, C, A; B is dropped below and C,
    // A remains.
    wrap_->removeWidget(chip);
    wrap_->addWidget(chip);
    next.append(chip);
  }
  for (QPushButton* gone : std::as_const(kept)) {
    wrap_->removeWidget(gone);
    // Deletion is deferred because setChoices can run from onChosen_, while the clicked chip is
    // still emitting its signal.
    gone->deleteLater();
  }
  // Both lists must be replaced before restyle, which reads them by the same index.
  choices_ = choices;
  chips_ = next;
  restyle();
}

QPushButton* ChoiceChips::makeChip(const QVariant& value) {
  auto* chip = new QPushButton(this);
  // Builds a stable name from the value: prefix "out" with value "TAR.GZ" gives "out_tar_gz".
  chip->setObjectName(prefix_ + QLatin1Char('_') + value.toString().toLower().replace(QLatin1Char('.'), QLatin1Char('_')));
  chip->setCheckable(true);
  chip->setCursor(Qt::PointingHandCursor);
  connect(chip, &QPushButton::clicked, this, [this, value] {
    // A checkable button has already flipped itself when clicked arrives. Restyling first puts
    // back the state of selected_, and the callback may then call setSelected to move it.
    restyle();  // the chip shows the page's value, not its own toggle
    if (onChosen_) onChosen_(value);
  });
  return chip;
}

// The value is kept even if no chip has it. All chips then show unselected, and a later setChoices
// that brings the value selects its chip.
void ChoiceChips::setSelected(const QVariant& value) {
  selected_ = value;
  restyle();
}

void ChoiceChips::setChipsEnabled(bool enabled) {
  for (auto* chip : chips_) chip->setEnabled(enabled);
}

void ChoiceChips::restyle() {
  for (qsizetype i = 0; i < chips_.size(); ++i) {
    auto* chip = chips_[i];
    const bool on = choices_[i].value == selected_;
    // setChecked does not emit clicked, so restyling never reports a choice back to the page.
    chip->setChecked(on);
    const QColor fill = toneColor(this, on ? Tone::primary : Tone::surfaceHighest);
    const QColor text = toneColor(this, on ? Tone::onPrimary : Tone::onSurface);
    const QColor border = on ? toneColor(this, Tone::primary) : toneColor(this, Tone::outline, 0.3);
    chip->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:8px;"
                                       "padding:5px 12px;min-height:20px;font-weight:%4;}")
                            .arg(fill.name(QColor::HexArgb), text.name(QColor::HexArgb), border.name(QColor::HexArgb),
                                 on ? QStringLiteral("600") : QStringLiteral("400")));
  }
}

}  // namespace features::convert_tools
