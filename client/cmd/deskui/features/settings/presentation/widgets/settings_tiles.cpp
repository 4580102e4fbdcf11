/*
 * Builds and paints the settings rows, their switch, chevron and divider. TileParts lays an icon,
 * a title line, a subtitle and an optional trailing widget into the row that holds it, so the
 * read-only tile and the tappable tile share one look. Its tone, icon and title-tone setters store
 * a value and then run applyTheme, which recomputes the colours from the stored state; theme
 * changes and enabled changes lead to the same method. The tappable tile adds an action, whose
 * presence decides whether the row is enabled, and paints its own hover, press and focus marks
 * beneath the labels.
 */
#include "features/settings/presentation/widgets/settings_tiles.h"

#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::settings {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// Primary and secondary come from the colour scheme, the other tones from the theme's status
// colours. The switch lists every enumerator, so the return after it serves only a value outside
// the enum.
QColor toneColour(const QWidget* context, TileTone tone) {
  const auto& scheme = ThemeContextX::scheme(context);
  const auto& status = ThemeContextX::statusVisual(context);
  switch (tone) {
    case TileTone::primary:
      return toQColor(scheme.primary);
    case TileTone::secondary:
      return toQColor(scheme.secondary);
    case TileTone::info:
      return toQColor(status.info);
    case TileTone::success:
      return toQColor(status.success);
    case TileTone::warning:
      return toQColor(status.warning);
    case TileTone::error:
      return toQColor(status.error);
    case TileTone::neutral:
      return toQColor(status.neutral);
  }
  return toQColor(scheme.primary);
}

// Replaces the colour's alpha rather than multiplying it; the argument is a copy, so the caller's
// colour stays as it was.
QColor withAlpha(QColor colour, double alpha) {
  colour.setAlphaF(alpha);
  return colour;
}

}  // namespace

// The row is the parent of every label and receives the layout, so it must not have a layout
// already, and Qt deletes the parts along with it.
TileParts::TileParts(QWidget* row, const QString& icon, TileTone tone, bool iconBadge)
    : row_(row), icon_(icon), tone_(tone), iconBadge_(iconBadge) {
  layout_ = new QHBoxLayout(row);
  layout_->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::mdPlus));
  layout_->setSpacing(Spacing::xl);
  leading_ = new QLabel(row);
  leading_->setAlignment(Qt::AlignCenter);
  // A hidden label takes no room in the layout, so a row without an icon starts with its text.
  leading_->setVisible(!icon.isEmpty());
  layout_->addWidget(leading_, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(Insets::none);
  texts->setSpacing(Spacing::xxs);
  titleLine_ = new QHBoxLayout;
  titleLine_->setContentsMargins(Insets::none);
  titleLine_->setSpacing(Spacing::md);
  title_ = new QLabel(row);
  title_->setObjectName(QStringLiteral("settings_tile_title"));
  title_->setWordWrap(true);
  core::theme::setTextRole(title_, core::theme::TextRole::bodyLarge);
  titleLine_->addWidget(title_, 0);
  // The stretch keeps the title to the left. setTitleAccessory relies on it being the item at
  // index 1.
  titleLine_->addStretch(1);
  texts->addLayout(titleLine_);
  subtitle_ = new QLabel(row);
  subtitle_->setObjectName(QStringLiteral("settings_tile_subtitle"));
  subtitle_->setWordWrap(true);
  subtitle_->setProperty("tone", QStringLiteral("variant"));
  core::theme::setTextRole(subtitle_, core::theme::TextRole::bodyMedium);
  subtitle_->hide();
  texts->addWidget(subtitle_);
  layout_->addLayout(texts, 1);
  // The callback captures this object's address, so the parts must stay where they were built for
  // as long as the row lives; both tiles hold them as a direct member.
  core::theme::onThemeChange(row, [this] { applyTheme(); });
}

// Works only from stored fields and the row's current state, so it can be repeated at will. A
// disabled row overrides the tone on the icon and the title, but a badge keeps its tinted
// background.
void TileParts::applyTheme() {
  const QColor colour = toneColour(row_, tone_);
  const bool enabled = row_->isEnabled();
  const auto& scheme = ThemeContextX::scheme(row_);
  const QColor iconColour = enabled ? colour : withAlpha(toQColor(scheme.onSurface), 0.38);
  if (!icon_.isEmpty()) {
    const int size = iconBadge_ ? 20 : 24;
    leading_->setPixmap(core::theme::MaterialIcons::pixmap(icon_, size, iconColour, row_->devicePixelRatioF()));
    if (iconBadge_) {
      // A badge is 20 + 16 = 36 px square, which leaves 8 px around the centred icon. The colour
      // is written with HexArgb because the plain form of name() would drop the alpha.
      leading_->setFixedSize(size + 16, size + 16);
      leading_->setStyleSheet(QStringLiteral("QLabel{background:%1;border-radius:8px;}")
                                  .arg(withAlpha(colour, 0.10).name(QColor::HexArgb)));
    } else {
      leading_->setFixedSize(size, size);
    }
  }
  QColor titleColour = titleToned_ ? colour : toQColor(scheme.onSurface);
  if (!enabled) {
    titleColour = withAlpha(toQColor(scheme.onSurface), 0.38);
  }
  title_->setStyleSheet(QStringLiteral("QLabel{color:%1;}").arg(titleColour.name(QColor::HexArgb)));
  // Only the weight changes on a copy of the label's font, so the family and size it already has
  // are kept.
  QFont font = title_->font();
  font.setWeight(titleToned_ ? QFont::DemiBold : QFont::Normal);
  title_->setFont(font);
  if (!enabled) {
    subtitle_->setStyleSheet(QStringLiteral("QLabel{color:%1;}")
                                 .arg(withAlpha(toQColor(scheme.onSurfaceVariant), 0.6).name(QColor::HexArgb)));
  } else {
    // Clearing the label's own sheet removes the disabled colour, which would otherwise stay after
    // the row is enabled again.
    subtitle_->setStyleSheet(QString());
  }
}

void TileParts::setTitle(const QString& title) { core::widgets::setPlainText(title_, title); }

void TileParts::setSubtitle(const QString& subtitle) {
  core::widgets::setPlainText(subtitle_, subtitle);
  subtitle_->setVisible(!subtitle.isEmpty());
}

// With an empty icon applyTheme leaves the old pixmap in place; it isn't seen because the label is
// hidden.
void TileParts::setIcon(const QString& icon) {
  icon_ = icon;
  leading_->setVisible(!icon.isEmpty());
  applyTheme();
}

void TileParts::setTone(TileTone tone) {
  tone_ = tone;
  applyTheme();
}

void TileParts::setTitleToned(bool toned) {
  titleToned_ = toned;
  applyTheme();
}

void TileParts::setTrailing(QWidget* trailing) {
  // Without this check, setting the same widget again would schedule it for deletion and then put
  // it back in the row.
  if (trailing_ == trailing) {
    return;
  }
  if (trailing_ != nullptr) {
    layout_->removeWidget(trailing_);
    // Deletion waits for the event loop, so a trailing control can be replaced from inside its own
    // signal handler.
    trailing_->deleteLater();
  }
  trailing_ = trailing;
  if (trailing != nullptr) {
    trailing->setParent(row_);
    layout_->addWidget(trailing, 0, Qt::AlignVCenter);
    // Changing a widget's parent hides it, so it has to be shown again.
    trailing->show();
  }
}

void TileParts::setTitleAccessory(QWidget* accessory) {
  if (accessory_ != nullptr) {
    titleLine_->removeWidget(accessory_);
    accessory_->deleteLater();
  }
  accessory_ = accessory;
  if (accessory != nullptr) {
    accessory->setParent(row_);
    // Index 1 lies between the title and the stretch, which gives title, accessory, stretch: the
    // badge follows the text instead of moving to the far edge.
    titleLine_->insertWidget(1, accessory, 0, Qt::AlignVCenter);
    accessory->show();
  }
}

QString TileParts::title() const { return title_->text(); }
QString TileParts::subtitle() const { return subtitle_->text(); }

SettingsTile::SettingsTile(const QString& icon, TileTone tone, bool iconBadge, QWidget* parent)
    : QWidget(parent), parts_(this, icon, tone, iconBadge) {
  setFocusPolicy(Qt::NoFocus);
}

// Qt also sends this event when an ancestor is enabled or disabled, so the colours follow a whole
// section being switched off.
void SettingsTile::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) {
    parts_.applyTheme();
  }
}

// Plain labels let mouse presses through to the row, so pressing the title or icon counts too. The
// signal comes on button down, without waiting for the release.
void SettingsTile::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) {
    emit pressed();
  }
}

SettingsActionTile::SettingsActionTile(const QString& icon, TileTone tone, bool iconBadge, QWidget* parent)
    : QAbstractButton(parent), parts_(this, icon, tone, iconBadge) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  // Matches the empty action_; setAction enables the row once there is something to run.
  setEnabled(false);
  setAttribute(Qt::WA_Hover);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (action_) {
      // A copy: the action may replace this row's action or delete the row.
      auto action = action_;
      action();
    }
  });
}

// The enabled state is derived from the action, so a separate setEnabled call lasts only until the
// next setAction. When the state flips, changeEvent recolours the row.
void SettingsActionTile::setAction(std::function<void()> action) {
  action_ = std::move(action);
  setEnabled(static_cast<bool>(action_));
}

void SettingsActionTile::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) {
    parts_.applyTheme();
  }
}

// Shares the single trailing slot: true does nothing while the slot is filled, and false clears
// whatever widget is in it.
void SettingsActionTile::setChevron(bool shown) {
  if (shown && parts_.trailing() == nullptr) {
    parts_.setTrailing(makeChevron(this));
  } else if (!shown && parts_.trailing() != nullptr) {
    parts_.setTrailing(nullptr);
  }
}

// setTitle and setSubtitle on the parts change only the labels, so call this after them.
void SettingsActionTile::syncAccessibleText() {
  setAccessibleName(parts_.title());
  setAccessibleDescription(parts_.subtitle());
}

QSize SettingsActionTile::sizeHint() const { return layout() != nullptr ? layout()->sizeHint() : QSize(200, 56); }

void SettingsActionTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = ThemeContextX::scheme(this);
  QPainterPath shape;
  // The inset leaves room for the 2 px focus pen, which is centred on the path. In a 100 by 56 row
  // the shape runs from 2 to 98 and 1 to 55, and the pen covers 1 to 99 and 0 to 56.
  shape.addRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 8, 8);
  if (isEnabled() && (isDown() || hovered_)) {
    painter.fillPath(shape, withAlpha(toQColor(scheme.onSurface), isDown() ? 0.12 : 0.08));
  }
  if (hasFocus()) {
    painter.setPen(QPen(toQColor(scheme.primary), 2));
    painter.drawPath(shape);
  }
}

void SettingsActionTile::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void SettingsActionTile::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

SettingsSwitch::SettingsSwitch(QWidget* parent) : QAbstractButton(parent) {
  // QAbstractButton ignores setChecked on a button that isn't checkable.
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
}

// The same 52 by 32 is written into paintEvent's track, so both must change together.
QSize SettingsSwitch::sizeHint() const { return {52, 32}; }

void SettingsSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = ThemeContextX::scheme(this);
  // Centres the track in whatever size the layout gives, then insets it by 1 px so that the 2 px
  // outline fits within 52 by 32.
  const QRectF track = QRectF(0, 0, 52, 32).translated((width() - 52) / 2.0, (height() - 32) / 2.0).adjusted(1, 1, -1, -1);
  const bool on = isChecked();
  QColor trackFill = on ? toQColor(scheme.primary) : toQColor(scheme.surfaceContainerHighest);
  QColor outline = on ? trackFill : toQColor(scheme.outline);
  QColor thumb = on ? toQColor(scheme.onPrimary) : toQColor(scheme.outline);
  if (!isEnabled()) {
    trackFill = withAlpha(on ? toQColor(scheme.onSurface) : toQColor(scheme.surfaceContainerHighest), on ? 0.12 : 0.12);
    outline = withAlpha(toQColor(scheme.onSurface), 0.12);
    thumb = on ? toQColor(scheme.surface) : withAlpha(toQColor(scheme.onSurface), 0.38);
  }
  painter.setPen(QPen(outline, 2));
  painter.setBrush(trackFill);
  painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  const double radius = on ? 12 : 8;
  // At the preferred size the track runs from 1 to 51. On, the thumb's centre is 51 - 15 = 36 and
  // it spans 24 to 48; off, the centre is 16 and it spans 8 to 24.
  const QPointF centre(on ? track.right() - 15 : track.left() + 15, track.center().y());
  painter.setPen(Qt::NoPen);
  painter.setBrush(thumb);
  painter.drawEllipse(centre, radius, radius);
  if (hasFocus()) {
    painter.setPen(QPen(toQColor(scheme.primary), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(track.adjusted(-3, -3, 3, 3), track.height() / 2 + 3, track.height() / 2 + 3);
  }
}

QLabel* makeChevron(QWidget* parent) {
  auto* chevron = new QLabel(parent);
  chevron->setObjectName(QStringLiteral("settings_tile_chevron"));
  // The icon is a coloured pixmap, so it has to be made anew for each theme.
  core::theme::onThemeChange(chevron, [chevron] {
    core::theme::MaterialIcons::setOn(chevron, QStringLiteral("arrow_forward_ios"), 16,
                                      toQColor(ThemeContextX::semantic(chevron).textMuted));
  });
  return chevron;
}

QWidget* makeDivider(QWidget* parent, int inset) {
  auto* holder = new QWidget(parent);
  auto* layout = new QHBoxLayout(holder);
  // The inset is a margin inside the holder, so the holder can fill the card's width while the
  // line is shorter: 300 px with an inset of 16 gives a line of 268.
  layout->setContentsMargins(inset, 0, inset, 0);
  auto* line = new QFrame(holder);
  core::theme::setVariant(line, "surface", "divider");
  line->setFixedHeight(1);
  layout->addWidget(line);
  return holder;
}

}  // namespace features::settings
