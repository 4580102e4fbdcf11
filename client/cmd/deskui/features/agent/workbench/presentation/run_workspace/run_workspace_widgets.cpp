/*
 * Builds the pieces a run workspace is drawn from: a tile that rearranges itself by width, a
 * collapsible entry, a status dot, and free functions for labels, buttons, chips and cards.
 * Colours are looked up from a context widget through toneColor, and translated texts through
 * textTableOf, so both depend on where in the widget tree that context sits. Tiles, entries, dots
 * and chips are made once and then updated through their setters, some of which compare first so
 * that an unchanged refresh costs little. Qt parents own the widgets made here, and the tile also
 * deletes actions it is no longer given.
 */
#include "features/agent/workbench/presentation/run_workspace/run_workspace_widgets.h"

#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/wrap_layout.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent::run_workspace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// Primary and error come from the colour scheme, success and warning from the separate status
// palette. The switch has no default, so onSurfaceVariant breaks out to the last return, which
// also catches a value outside the enum.
QColor toneColor(const QWidget* context, Tone tone) {
  const auto& scheme = ThemeContextX::scheme(context);
  const auto& status = ThemeContextX::statusVisual(context);
  switch (tone) {
    case Tone::primary: return toQColor(scheme.primary);
    case Tone::success: return toQColor(status.success);
    case Tone::warning: return toQColor(status.warning);
    case Tone::error: return toQColor(scheme.error);
    case Tone::onSurfaceVariant: break;
  }
  return toQColor(scheme.onSurfaceVariant);
}

// Gives an empty table when the widget has no scope or the provider read throws. Callers hand that
// empty value on to the text helpers, so a lookup failure never leaves this function as an
// exception.
TextTable textTableOf(const QWidget* context) {
  auto* scope = core::state::findScope(context);
  if (!scope) return std::nullopt;
  try {
    return scope->read(core::i18n::effectiveI18nProvider);
  } catch (...) {
    return std::nullopt;
  }
}

QLabel* textLabel(QWidget* parent, const QString& text, core::theme::TextRole role, Tone tone, bool bold) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  // Plain text keeps names and messages that contain markup from being rendered as rich text.
  label->setTextFormat(Qt::PlainText);
  core::theme::setTextRole(label, role);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, toneColor(parent, tone));
  label->setPalette(palette);
  // The colour goes into the style sheet as well as the palette, written as #AARRGGBB.
  // setLabelTone compares against this exact string, so both must keep the same format.
  label->setStyleSheet(QStringLiteral("color:%1;%2")
                           .arg(toneColor(parent, tone).name(QColor::HexArgb),
                                bold ? QStringLiteral("font-weight:700;") : QString()));
  return label;
}

// The style sheet doubles as the record of the current tone and weight: when the new string equals
// it, nothing is set and Qt need not restyle the label. A change of bold alone alters the string
// too, so it is still applied.
void setLabelTone(QLabel* label, Tone tone, bool bold) {
  const QColor color = toneColor(label, tone);
  const QString sheet = QStringLiteral("color:%1;%2").arg(color.name(QColor::HexArgb), bold ? QStringLiteral("font-weight:700;") : QString());
  if (label->styleSheet() == sheet) return;
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  label->setStyleSheet(sheet);
}

void setLabelText(QLabel* label, const QString& text) {
  if (label->text() != text) core::widgets::setPlainText(label, text);
}

QLabel* iconLabel(QWidget* parent, const QString& icon, int size, const QColor& color) {
  auto* label = new QLabel(parent);
  core::theme::MaterialIcons::setOn(label, icon, size, color);
  return label;
}

QPushButton* actionButton(QWidget* parent, const char* variant, const QString& icon, const QString& label,
                          const QString& key) {
  // Escaping keeps an ampersand in the label visible instead of turning it into a keyboard
  // mnemonic. The accessible name takes the unescaped label, so the escape is not read aloud.
  auto* button = new QPushButton(core::widgets::escapeMnemonics(label), parent);
  button->setCursor(Qt::PointingHandCursor);
  button->setAccessibleName(label);
  if (!key.isEmpty()) button->setObjectName(key);
  const QString kind = QString::fromLatin1(variant);
  // An outlined button carries no variant property. The icon colour below must follow the same
  // choice: onPrimary for filled, onSecondaryContainer for tonal, and primary for outlined or any
  // other name.
  if (kind != QLatin1String("outlined")) core::theme::setVariant(button, "variant", variant);
  if (!icon.isEmpty()) {
    const auto& scheme = ThemeContextX::scheme(parent);
    const auto colour = kind == QLatin1String("filled")  ? scheme.onPrimary
                        : kind == QLatin1String("tonal") ? scheme.onSecondaryContainer
                                                         : scheme.primary;
    button->setIcon(core::theme::MaterialIcons::icon(icon, toQColor(colour), 18));
  }
  return button;
}

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setProperty("surface", "divider");
  line->setFixedHeight(1);
  return line;
}

// ---- Tile -------------------------------------------------------------------------------------

RunWorkspaceTile::RunWorkspaceTile(QWidget* parent) : QFrame(parent) {
  core::widgets::setAccessibleRole(this, QAccessible::Section);
  setObjectName(QStringLiteral("run_workspace_tile"));
  setAttribute(Qt::WA_StyledBackground, true);
  const auto& scheme = ThemeContextX::scheme(parent ? parent : this);
  // The object name in the selector limits the border to the tile itself; a bare property list
  // would be inherited by the child labels and frames.
  setStyleSheet(QStringLiteral("#run_workspace_tile{border:1px solid %1;border-radius:10px;background:transparent;}")
                    .arg(toQColor(scheme.outlineVariant).name(QColor::HexArgb)));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::md));
  row->setSpacing(Spacing::mdPlus);
  icon_ = new QLabel(this);
  row->addWidget(icon_, 0, Qt::AlignTop);

  auto* middle = new QWidget(this);
  middle_ = new QVBoxLayout(middle);
  middle_->setContentsMargins(Insets::none);
  middle_->setSpacing(3);
  const auto variantColour = [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); };
  title_ = new core::widgets::ElidedText({}, middle);
  title_->setTextRole(core::theme::TextRole::titleSmall);
  badge_ = new core::widgets::ElidedText({}, middle);
  badge_->setTextRole(core::theme::TextRole::labelSmall);
  badge_->setColorOf(variantColour);
  subtitle_ = new core::widgets::ElidedText({}, middle);
  subtitle_->setTextRole(core::theme::TextRole::bodySmall);
  subtitle_->setColorOf(variantColour);
  actions_ = new QWidget(middle);
  auto* wrap = new core::widgets::WrapLayout(actions_, 8, 6);
  wrap->setContentsMargins(Spacing::none, Spacing::xs, Spacing::none, Spacing::none);
  auto* extraHost = new QWidget(middle);
  extra_ = new QVBoxLayout(extraHost);
  extra_->setContentsMargins(Spacing::none, Spacing::xs, Spacing::none, Spacing::none);
  extra_->setSpacing(Spacing::sm);
  // applyLayout puts the badge back at index 1, between title and subtitle, so the title has to
  // stay the first entry of this column.
  middle_->addWidget(title_);
  middle_->addWidget(badge_);
  middle_->addWidget(subtitle_);
  middle_->addWidget(extraHost);
  middle_->addWidget(actions_);
  row->addWidget(middle, 1);

  right_ = new QWidget(this);
  auto* rightColumn = new QVBoxLayout(right_);
  rightColumn->setContentsMargins(Insets::none);
  // The stretch fills the column below the badge, which applyLayout inserts at index 0, above it.
  rightColumn->addStretch(1);
  row->addWidget(right_, 0, Qt::AlignTop);
  // Both hosts carry a top margin, so they stay hidden while empty and take no room in the column.
  actions_->hide();
  extraHost->hide();
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  // Comes last because it touches the title, the subtitle, the badge and the right column, which
  // must all exist by now.
  applyLayout();
}

// The name is kept so that applyLayout can draw the icon again at the other size, 18 in a compact
// tile and 22 in a wide one.
void RunWorkspaceTile::setIcon(const QString& icon) {
  iconName_ = icon;
  const int size = compact_ ? 18 : 22;
  core::theme::MaterialIcons::setOn(icon_, icon, size, toQColor(ThemeContextX::scheme(this).onSurfaceVariant));
}

void RunWorkspaceTile::setTitle(const QString& title) {
  // Keeps the title as given, since the text shown is what tileTitle makes of it with the current
  // text table.
  rawTitle_ = title;
  const QString shown = tileTitle(textTableOf(this), title);
  title_->setText(shown);
  // Tool and file names are often identifiers: read them as words.
  title_->setAccessibleName(QString(shown).replace(QLatin1Char('_'), QLatin1Char(' ')));
}

void RunWorkspaceTile::setSubtitle(const QString& subtitle) {
  subtitle_->setText(subtitle);
  // A hidden label is skipped by the layout along with its spacing, so an empty subtitle leaves no
  // gap.
  subtitle_->setVisible(!subtitle.isEmpty());
}

void RunWorkspaceTile::setBadge(const QString& badge) {
  badge_->setText(badge);
  badge_->setVisible(!badge.isEmpty());
}

// Takes the full list of actions and owns them from then on: those left out are deleted, so a
// caller must not use them again. With A, B, C in place and C, A given, B goes, the counts match
// at 2, but the order differs, so C and A are both taken out and added again. Given A, C instead,
// neither is moved.
void RunWorkspaceTile::setActions(const QList<QWidget*>& actions) {
  QLayout* wrap = actions_->layout();
  // Actions given again keep their place, and with it the keyboard focus; the others go.
  for (int i = wrap->count() - 1; i >= 0; --i) {
    // Counting down keeps the indices still to visit valid while entries are removed.
    QWidget* w = wrap->itemAt(i)->widget();
    if (w == nullptr || actions.contains(w)) continue;
    wrap->removeWidget(w);
    w->hide();
    // Deletion is deferred because the button's own click may have led here; hiding it first takes
    // it off the screen at once.
    w->deleteLater();
  }
  // The count is compared first, so itemAt below never runs past the end of the layout.
  bool inOrder = wrap->count() == actions.size();
  for (int i = 0; inOrder && i < actions.size(); ++i) inOrder = wrap->itemAt(i)->widget() == actions[i];
  if (!inOrder) {
    for (QWidget* w : actions) wrap->removeWidget(w);
    for (QWidget* w : actions) {
      if (w->parentWidget() != actions_) w->setParent(actions_);
      wrap->addWidget(w);
    }
  }
  // Needed for actions that showActions hid earlier and for those just given a new parent, since
  // setParent hides a widget.
  for (QWidget* w : actions) w->show();
  actions_->setVisible(!actions.isEmpty());
}

// Only switches visibility: actions not listed stay in the layout, in their place, and can be
// shown again later. setActions would delete them.
void RunWorkspaceTile::showActions(const QList<QWidget*>& shown) {
  QLayout* wrap = actions_->layout();
  for (int i = 0; i < wrap->count(); ++i) {
    if (QWidget* w = wrap->itemAt(i)->widget()) w->setVisible(shown.contains(w));
  }
  actions_->setVisible(!shown.isEmpty());
}

QString RunWorkspaceTile::titleText() const { return title_->text(); }
QString RunWorkspaceTile::subtitleText() const { return subtitle_->text(); }
QString RunWorkspaceTile::badgeText() const { return badge_->text(); }
bool RunWorkspaceTile::badgeInRightColumn() const { return badge_->parentWidget() == right_; }
// In the wide layout setFixedWidth makes the maximum equal to the column width. In the compact one
// the limit is lifted, so this returns QWIDGETSIZE_MAX.
int RunWorkspaceTile::badgeColumnWidth() const { return badge_->maximumWidth(); }

void RunWorkspaceTile::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  applyLayout();
}

// Runs on every resize and can be repeated freely: the badge changes parent only when it is in the
// wrong column, and the icon is redrawn only when the tile crosses between compact and wide.
void RunWorkspaceTile::applyLayout() {
  const bool compact = isCompactTileWidth(width());
  const bool changed = compact != compact_;
  compact_ = compact;
  title_->setMaxLines(compact ? 3 : 2);
  subtitle_->setMaxLines(compact ? 3 : 2);
  if (compact) {
    badge_->setMaxLines(2);
    // Undoes the wide branch, where setFixedWidth set both the minimum and the maximum; resetting
    // just one would leave the badge bound to its old column width.
    badge_->setMaximumWidth(QWIDGETSIZE_MAX);
    badge_->setMinimumWidth(0);
    if (badge_->parentWidget() == right_) {
      right_->layout()->removeWidget(badge_);
      middle_->insertWidget(1, badge_);
    }
    right_->hide();
  } else {
    badge_->setMaxLines(1);
    const int column = tileBadgeColumnWidth(width());
    badge_->setFixedWidth(column);
    badge_->setAlignment(Qt::AlignRight);
    if (badge_->parentWidget() != right_) {
      middle_->removeWidget(badge_);
      // Inserting into this layout makes right_ the badge's parent, which is what the test above
      // and badgeInRightColumn read.
      static_cast<QVBoxLayout*>(right_->layout())->insertWidget(0, badge_);
    }
    right_->show();
  }
  // Changing parent can hide a widget, so visibility is set again from the text, after any move.
  badge_->setVisible(!badge_->text().isEmpty());
  if (changed && !iconName_.isEmpty()) setIcon(iconName_);
}

// ---- Building blocks ----------------------------------------------------------------------------

QWidget* sectionTitle(QWidget* parent, const QString& icon, const QString& label) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(Spacing::none, Spacing::xs, Spacing::none, Spacing::xxs);
  layout->setSpacing(Spacing::sm);
  layout->addWidget(iconLabel(row, icon, 18, toneColor(parent, Tone::primary)));
  auto* text = new core::widgets::ElidedText(label, row);
  text->setMaxLines(1);
  text->setTextRole(core::theme::TextRole::titleSmall);
  layout->addWidget(text, 1);
  return row;
}

StatusDot::StatusDot(const QString& status, QWidget* parent) : QWidget(parent), tone_(runStatusTone(status)) {
  core::widgets::setAccessibleRole(this, QAccessible::Indicator);
  setFixedSize(10, 10);
  setObjectName(QStringLiteral("llm-run-workspace-status"));
  setStatus(status);
}

void StatusDot::setStatus(const QString& status) {
  // The dot itself shows the status by colour alone, so the same wording goes into the tooltip and
  // the accessible name.
  tone_ = runStatusTone(status);
  const QString tooltip = runStatusTooltip(textTableOf(this), status);
  core::widgets::setPlainToolTip(this, tooltip);
  setAccessibleName(tooltip);
  update();
}

void StatusDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // The tone is turned into a colour at paint time, so a repaint picks up the theme then in force.
  p.setBrush(toneColor(this, tone_));
  // One pixel is left free on each side, an 8 by 8 circle in the 10 by 10 widget, so the smoothed
  // edge is not clipped.
  p.drawEllipse(rect().adjusted(1, 1, -1, -1));
}

QWidget* metricChip(QWidget* parent, const QString& icon, const QString& label, qint64 count) {
  auto* chip = new QFrame(parent);
  chip->setObjectName(QStringLiteral("run_workspace_metric"));
  chip->setStyleSheet(QStringLiteral("#run_workspace_metric{border:1px solid %1;border-radius:8px;}")
                          .arg(toQColor(ThemeContextX::scheme(parent).outlineVariant).name(QColor::HexArgb)));
  auto* layout = new QHBoxLayout(chip);
  layout->setContentsMargins(8, 3, 10, 3);
  layout->setSpacing(Spacing::xs);
  layout->addWidget(iconLabel(chip, icon, 14, toneColor(parent, Tone::onSurfaceVariant)));
  auto* text = new core::widgets::ElidedText(metricChipText(textTableOf(parent), label, count), chip);
  text->setMaxLines(1);
  text->setTextRole(core::theme::TextRole::labelMedium);
  // Keeps a narrow row from squeezing the text away entirely.
  text->setMinimumWidth(40);
  layout->addWidget(text);
  return chip;
}

void setMetricChip(QWidget* chip, const QString& label, qint64 count) {
  // Finds the text by its type, not by name, so a chip must hold just one ElidedText. A widget
  // without one is left as it is.
  if (auto* text = chip->findChild<core::widgets::ElidedText*>()) text->setText(metricChipText(textTableOf(chip), label, count));
}

CollapsibleEntry::CollapsibleEntry(const QString& key, const QString& icon, const QString& title, const QString& subtitle,
                                   bool expanded, QWidget* parent)
    : QWidget(parent) {
  core::widgets::setAccessibleRole(this, QAccessible::Section);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xs);
  header_ = new QToolButton(this);
  if (!key.isEmpty()) header_->setObjectName(key);
  // The button's checked state is the one record of whether the entry is open; isExpanded and
  // setExpanded go straight to it.
  header_->setCheckable(true);
  header_->setAutoRaise(true);
  header_->setCursor(Qt::PointingHandCursor);
  header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  header_->setAccessibleName(subtitle.isEmpty() ? title : title + QStringLiteral("，") + subtitle);
  header_->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;text-align:left;padding:0px;}"));
  auto* headerRow = new QHBoxLayout(header_);
  headerRow->setContentsMargins(Insets::symmetric(Spacing::xxs, Spacing::xs));
  headerRow->setSpacing(Spacing::md);
  headerRow->addWidget(iconLabel(header_, icon, 20, toneColor(parent, Tone::onSurfaceVariant)), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(1);
  title_ = textLabel(header_, title, core::theme::TextRole::titleSmall, Tone::onSurfaceVariant);
  // Clears the colour sheet textLabel wrote, leaving the title without one of its own until
  // setTitleTone sets it.
  title_->setStyleSheet(QString());
  texts->addWidget(title_);
  subtitle_ = textLabel(header_, subtitle, core::theme::TextRole::bodySmall);
  subtitle_->setVisible(!subtitle.isEmpty());
  texts->addWidget(subtitle_);
  headerRow->addLayout(texts, 1);
  chevron_ = new QLabel(header_);
  headerRow->addWidget(chevron_, 0, Qt::AlignVCenter);
  // Lets clicks on the icon, texts and chevron reach the button beneath them. It covers the labels
  // present now, so the chevron has to be created before this.
  for (QLabel* label : header_->findChildren<QLabel*>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(header_);
  bodyHost_ = new QWidget(this);
  bodyLayout_ = new QVBoxLayout(bodyHost_);
  bodyLayout_->setContentsMargins(28, 0, 0, 4);
  bodyLayout_->setSpacing(Spacing::sm);
  column->addWidget(bodyHost_);
  // Set before the signal is connected, so the starting state does not call toggled_; body and
  // chevron are therefore brought in line by hand.
  header_->setChecked(expanded);
  bodyHost_->setVisible(expanded);
  refreshChevron();
  connect(header_, &QToolButton::toggled, this, [this](bool on) {
    bodyHost_->setVisible(on);
    refreshChevron();
    // Reached by setExpanded as well as by a click, but only when the state really changes, as Qt
    // does not emit toggled for the same value.
    if (toggled_) toggled_(on);
  });
  // The header's height follows its texts; a tool button does not size itself to a layout.
  header_->setMinimumHeight(headerRow->sizeHint().height());
}

// The texts appear in the labels and again in the header's accessible name, so all are updated
// together. The minimum height is measured again because a subtitle that appears or vanishes
// changes what the header needs.
void CollapsibleEntry::setTexts(const QString& title, const QString& subtitle) {
  if (title_->text() == title && subtitle_->text() == subtitle) return;
  title_->setText(title);
  subtitle_->setText(subtitle);
  subtitle_->setVisible(!subtitle.isEmpty());
  header_->setAccessibleName(subtitle.isEmpty() ? title : title + QStringLiteral("，") + subtitle);
  header_->setMinimumHeight(header_->layout()->sizeHint().height());
}

bool CollapsibleEntry::isExpanded() const { return header_->isChecked(); }
void CollapsibleEntry::setExpanded(bool expanded) { header_->setChecked(expanded); }

void CollapsibleEntry::setTitleTone(Tone tone, bool bold) {
  // Replaces the whole sheet, so calling with bold off also drops a weight set earlier.
  title_->setStyleSheet(QStringLiteral("color:%1;%2")
                            .arg(toneColor(this, tone).name(QColor::HexArgb),
                                 bold ? QStringLiteral("font-weight:700;") : QString()));
}

void CollapsibleEntry::refreshChevron() {
  core::theme::MaterialIcons::setOn(chevron_, isExpanded() ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                    20, toneColor(this, Tone::onSurfaceVariant));
}

QFrame* statusCard(QWidget* parent, const QString& icon, const QString& title, const QString& detail, bool busy) {
  auto* card = new QFrame(parent);
  core::widgets::setAccessibleRole(card, QAccessible::StatusBar);
  card->setProperty("surface", "card");
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  row->setSpacing(Spacing::mdPlus);
  // A busy card shows the progress ring in place of the icon, and the icon argument is then
  // ignored.
  if (busy) {
    row->addWidget(new core::widgets::ProgressRing(16, false, card), 0, Qt::AlignTop);
  } else {
    row->addWidget(iconLabel(card, icon, 18, toneColor(parent, Tone::onSurfaceVariant)), 0, Qt::AlignTop);
  }
  auto* texts = new QVBoxLayout();
  texts->addWidget(textLabel(card, title, core::theme::TextRole::bodyMedium, Tone::onSurfaceVariant, true));
  if (!detail.isEmpty()) texts->addWidget(textLabel(card, detail, core::theme::TextRole::bodySmall));
  row->addLayout(texts, 1);
  // Title and detail are joined so the card is announced as one message; without a detail the
  // separator is left out too.
  card->setAccessibleName(detail.isEmpty() ? title : title + QStringLiteral("。") + detail);
  return card;
}

}  // namespace features::agent::run_workspace
