/*
 * Builds page widgets whose colours follow the theme in two ways. Icons, label tints and the
 * dialog heading's font are set inside onThemeChange callbacks, which look the scheme up again on
 * each run; the chip and the card instead call their stored colour functions while painting, so a
 * repaint is enough. A tappable card funnels mouse, keyboard and accessibility presses into the
 * one clicked signal. The dialog helper puts a themed heading and the caller's content into one
 * options object, then opens the dialog and hands it back.
 */
#include "core/widgets/page_parts.h"

#include <QKeyEvent>

#include <QAction>
#include <QBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"

namespace core::widgets {

using core::theme::ThemeContextX;
using core::theme::toQColor;

QPushButton* pageButton(const QString& text, const char* variant, QWidget* parent, const QString& icon) {
  // A push button reads "&" as a shortcut marker, so the visible text is escaped while the
  // accessible name below takes it raw: "R&D" is shown and read out as written.
  auto* button = new QPushButton(escapeMnemonics(text), parent);
  button->setProperty("variant", QString::fromLatin1(variant));
  button->setCursor(Qt::PointingHandCursor);
  button->setAccessibleName(text);
  if (!icon.isEmpty()) {
    // Copied into a QString because the callback can run after this call has returned, when the
    // caller's variant pointer may no longer be valid.
    const QString kind = QString::fromLatin1(variant);
    core::theme::onThemeChange(button, [button, icon, kind] {
      const auto& s = ThemeContextX::scheme(button);
      const auto color = kind == QLatin1String("filled")  ? s.onPrimary
                         : kind == QLatin1String("tonal") ? s.onSecondaryContainer
                                                          : s.primary;
      button->setIcon(core::theme::MaterialIcons::icon(icon, toQColor(color), 16));
    });
  }
  return button;
}

QToolButton* pageIconButton(const QString& icon, const QString& tooltip, QWidget* parent, PageColor color,
                                  int size) {
  auto* button = new QToolButton(parent);
  button->setProperty("variant", QStringLiteral("icon"));
  setPlainToolTip(button, tooltip);
  button->setAccessibleName(tooltip);
  button->setCursor(Qt::PointingHandCursor);
  // Leaves 8 pixels on each side of the icon: the default size of 18 gives a 34 by 34 button.
  button->setFixedSize(size + 16, size + 16);
  button->setIconSize(QSize(size, size));
  core::theme::onThemeChange(button, [button, icon, color, size] {
    // An empty colour function is allowed here and falls back to onSurfaceVariant; pageIcon and
    // pageTint call theirs untested and need a real one.
    const QColor c = color ? color(button) : toQColor(ThemeContextX::scheme(button).onSurfaceVariant);
    button->setIcon(core::theme::MaterialIcons::icon(icon, c, size));
  });
  return button;
}

QLabel* pageIcon(const QString& icon, int size, PageColor color, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFixedSize(size, size);
  core::theme::onThemeChange(label, [label, icon, size, color] {
    core::theme::MaterialIcons::setOn(label, icon, size, color(label));
  });
  return label;
}

QLabel* pageLabel(const QString& text, core::theme::TextRole role, QWidget* parent, const char* tone, bool wrap) {
  auto* label = plainLabel(text, parent);
  core::theme::setTextRole(label, role);
  if (tone != nullptr) {
    label->setProperty("tone", QString::fromLatin1(tone));
  }
  label->setWordWrap(wrap);
  return label;
}

void pageTint(QLabel* label, PageColor color, double opacity) {
  core::theme::onThemeChange(label, [label, color, opacity] {
    QColor c = color(label);
    // Opacity scales the colour's own alpha instead of replacing it: alpha 0.5 with opacity 0.5
    // gives 0.25.
    c.setAlphaF(c.alphaF() * opacity);
    // HexArgb keeps that alpha in the style sheet. Each run replaces the label's whole own style
    // sheet, so other rules set on the label that way do not survive a theme change.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(c.name(QColor::HexArgb)));
  });
}

PageChip::PageChip(const QString& text, PageColor fill, PageColor ink, QWidget* parent,
                               int pixelSize, double radius)
    : QLabel(parent), fill_(std::move(fill)), radius_(radius) {
  setPlainText(this, text);
  setContentsMargins(8, 3, 8, 3);
  QFont f = font();
  f.setPixelSize(pixelSize);
  setFont(f);
  // Maximum lets a layout shrink the chip but not stretch it past its text and margins, so the
  // fill stays close around the words.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  pageTint(this, std::move(ink));
}

void PageChip::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), radius_, radius_);
  painter.fillPath(path, fill_(this));
  // The base class opens its own painter on this widget, and two may not be active at once, so
  // this one ends first. The text then lands on top of the fill.
  painter.end();
  QLabel::paintEvent(event);
}

PageCard::PageCard(QWidget* parent, bool tappable, PageColor fill, PageColor border)
    : QFrame(parent), tappable_(tappable), fill_(std::move(fill)), border_(std::move(border)) {
  if (tappable_) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessiblePress(this, [this] { emit clicked(); });
  }
}

QWidget* pageDivider(QWidget* parent) {
  // At a height of 1 the card's half-pixel insets leave a path of height 0, so the fill has no
  // area and the outline pen draws the rule.
  auto* rule = new PageCard(parent, false, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).outlineVariant); },
                            [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).outlineVariant); });
  rule->setFixedHeight(1);
  return rule;
}

void decorateSearchField(QLineEdit* field, const QString& searchName, const QString& clearName) {
  auto* search = field->addAction(QIcon(), QLineEdit::LeadingPosition);
  QAction* clear = clearName.isEmpty() ? nullptr : field->addAction(QIcon(), QLineEdit::TrailingPosition);
  const auto name = [field](QAction* action, const QString& text) {
    for (QObject* object : action->associatedObjects()) {
      // The action is associated with the field as well as with the button made for it; skipping
      // the field keeps its own accessible name.
      if (auto* button = qobject_cast<QWidget*>(object); button != nullptr && button != field) {
        button->setAccessibleName(text);
      }
    }
  };
  name(search, searchName);
  if (clear != nullptr) {
    clear->setToolTip(plainToolTip(clearName));
    name(clear, clearName);
    // Sets the state for text already present, since textChanged reports later changes only.
    clear->setVisible(!field->text().isEmpty());
    QObject::connect(clear, &QAction::triggered, field, [field] {
      field->clear();
      // QLineEdit::clear() emits textChanged but not textEdited, so the latter is sent by hand for
      // listeners that react to user edits alone.
      emit field->textEdited(QString());
    });
    QObject::connect(field, &QLineEdit::textChanged, clear, [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
  }
  const auto paint = [field, search, clear] {
    const QColor color = toQColor(ThemeContextX::scheme(field).onSurfaceVariant);
    search->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("search"), color, 18));
    if (clear != nullptr) {
      clear->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("clear"), color, 18));
    }
  };
  core::theme::onThemeChange(field, paint);
  // A field decorated after it was first shown is painted now, not at the next theme change.
  if (field->testAttribute(Qt::WA_WState_Polished)) {
    paint();
  }
}

void PageCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& s = ThemeContextX::scheme(this);
  QPainterPath path;
  // The half-pixel inset centres a one-pixel pen on whole pixels: in a card 100 wide the left edge
  // runs at 0.5 and covers 0 to 1, the right at 99.5 and covers 99 to 100.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  painter.fillPath(path, fill_ ? fill_(this) : toQColor(s.surfaceContainerLow));
  const bool ring = tappable_ && hasFocus();
  // The focus ring takes precedence over a custom border colour, so keyboard focus shows on every
  // tappable card.
  painter.setPen(QPen(ring ? toQColor(s.primary) : (border_ ? border_(this) : toQColor(s.outlineVariant)), ring ? 2 : 1));
  painter.drawPath(path);
}

void PageCard::keyPressEvent(QKeyEvent* event) {
  if (tappable_ && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    emit clicked();
    // Returning without the base call leaves the event accepted, so the same key press does not
    // travel on to the parent widget.
    return;
  }
  QFrame::keyPressEvent(event);
}

void PageCard::mousePressEvent(QMouseEvent* event) {
  // A plain card never reaches pointer_, and a press that pointer_ declines goes to the base class
  // as if the card were not tappable.
  if (!tappable_ || !pointer_.press(*this, *event)) QFrame::mousePressEvent(event);
}

void PageCard::mouseReleaseEvent(QMouseEvent* event) {
  if (!tappable_ || !pointer_.release(*this, *event)) {
    QFrame::mouseReleaseEvent(event);
    return;
  }
  // Emitted on release, once pointer_ has accepted it, and as the last step, so nothing here
  // touches the card after a slot has run.
  emit clicked();
}

ResponsiveDialog* openPageDialog(QWidget* context, const QString& title, QWidget* content,
                                                      QList<QWidget*> actions, const QString& objectName, bool barrier,
                                                      bool scrollable, const QString& icon) {
  auto* heading = new ElidedText(title);
  heading->setMaxLines(2);
  core::theme::onThemeChange(heading, [heading] {
    const auto& theme = ThemeContextX::theme(heading);
    // Text scale is read along with the theme, so the heading's font is worked out from both on
    // each run.
    heading->setFont(core::theme::fontFor(theme, theme.controls.dialog.title, ThemeContextX::textScale(heading)));
  });
  heading->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::theme(w).controls.dialog.titleColor); });
  ResponsiveDialog::Options options;
  options.icon = icon;
  options.title = heading;
  options.content = content;
  options.actions = std::move(actions);
  options.scrollable = scrollable;
  options.semanticLabel = title;
  options.cornerRadius = 16;
  options.barrierDismissible = barrier;
  auto* dialog = new ResponsiveDialog(context, std::move(options));
  dialog->setObjectName(objectName);
  dialog->setAccessibleName(title);
  // The returned pointer dangles once the dialog has closed; a caller that keeps it longer needs a
  // QPointer.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}

}  // namespace core::widgets
