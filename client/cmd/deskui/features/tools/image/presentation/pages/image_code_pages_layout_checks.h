#pragma once

// Layout checks of the image tool galleries: what a user would see cut. A button or a one-line
// label narrower than its text, a control that its parents cut off outside a scrolled area, and
// a settings row (a slider's value badge, a switch) pushed out of its panel.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace itt {

inline QString layoutCheckName(const QWidget* widget) {
  QString name = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName();
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button != nullptr && !button->text().isEmpty()) {
    name += QStringLiteral(" \"") + button->text() + QLatin1Char('"');
  } else if (const auto* label = qobject_cast<const QLabel*>(widget); label != nullptr && !label->text().isEmpty()) {
    name += QStringLiteral(" \"") + label->text().left(40) + QLatin1Char('"');
  }
  return name;
}

// True when a scrolled area between the widget and root clips it by design.
inline bool insideScrolledArea(const QWidget* widget, const QWidget* root) {
  for (const QWidget* at = widget->parentWidget(); at != nullptr && at != root; at = at->parentWidget()) {
    if (qobject_cast<const QAbstractScrollArea*>(at) != nullptr) return true;
  }
  return false;
}

// The part of the widget that its ancestors up to root let through, in the widget's coordinates.
inline QRect unclippedPart(const QWidget* widget, const QWidget* root) {
  QRect part = widget->rect();
  QPoint offset;
  for (const QWidget* at = widget; at != nullptr && at != root; at = at->parentWidget()) {
    const QWidget* parent = at->parentWidget();
    if (parent == nullptr) break;
    offset += at->pos();
    part &= parent->rect().translated(-offset);
  }
  return part;
}

inline QStringList clippedControls(const QWidget* root) {
  QStringList problems;
  for (const QWidget* widget : root->findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(root) || !widget->isVisible()) continue;
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    const auto* label = qobject_cast<const QLabel*>(widget);
    if (button == nullptr && label == nullptr) continue;
    // A text shortened on purpose ("…") fits by design.
    const bool elided = (button != nullptr ? button->text() : label->text()).contains(QChar(0x2026));
    if (!elided && button != nullptr && !button->text().isEmpty() && button->width() + 1 < button->sizeHint().width()) {
      problems << layoutCheckName(widget) + QStringLiteral(": text cut (%1 of %2)").arg(button->width()).arg(button->sizeHint().width());
    }
    if (!elided && label != nullptr && !label->wordWrap() && !label->text().isEmpty() && label->pixmap().isNull() &&
        label->textFormat() != Qt::RichText && label->width() + 1 < label->sizeHint().width()) {
      problems << layoutCheckName(widget) + QStringLiteral(": text cut (%1 of %2)").arg(label->width()).arg(label->sizeHint().width());
    }
    if (insideScrolledArea(widget, root)) continue;
    const QRect part = unclippedPart(widget, root);
    if (part.width() + 1 < widget->width() || part.height() + 1 < widget->height()) {
      problems << layoutCheckName(widget) + QStringLiteral(": cut by its parents (%1×%2 of %3×%4)")
                                               .arg(part.width())
                                               .arg(part.height())
                                               .arg(widget->width())
                                               .arg(widget->height());
    }
  }
  return problems;
}

// Rows of a settings panel that stand (partly) outside its visible width: a value badge or a
// switch pushed out by a wide row above them.
inline QStringList rowsOutsidePanel(const QWidget* panel) {
  QStringList problems;
  const QWidget* viewport = panel;
  for (const QWidget* child : panel->findChildren<QWidget*>()) {
    if (child->objectName() == QLatin1String("image_tool_settings_scroll")) {
      viewport = static_cast<const QAbstractScrollArea*>(child)->viewport();
      break;
    }
  }
  for (const QWidget* widget : panel->findChildren<QWidget*>()) {
    const bool row = widget->objectName() == QLatin1String("image_tool_slider_badge") ||
                     QLatin1String(widget->metaObject()->className()).endsWith(QLatin1String("SettingSwitch"));
    if (!row || !widget->isVisible()) continue;
    const QRect at(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
    if (at.right() > viewport->width() || at.left() < 0 || widget->width() < 8) {
      problems << layoutCheckName(widget) + QStringLiteral(": outside the panel (x %1..%2 of %3)")
                                               .arg(at.left())
                                               .arg(at.right())
                                               .arg(viewport->width());
    }
  }
  return problems;
}

}  // namespace itt
