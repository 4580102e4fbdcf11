#pragma once

// Layout checks of the image tool galleries: texts cut short by a too narrow widget, controls
// standing partly outside the area that shows them, drop zones whose buttons are cut, and views
// squeezed below a useful size.

#include "features/tools/image/presentation/widgets/image_drop_zone.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <string>

namespace itt {

// The widget shows when root does (no hidden ancestor, not a page a stack hides).
inline bool shownBelow(const QWidget* widget, const QWidget* root) { return widget->isVisibleTo(root); }

inline QString describe(const QWidget* widget, const QString& text) {
  return (widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName()) +
         QStringLiteral(": ") + text;
}

// Shown one-line labels and buttons narrower than their text needs (a word-wrapped label, which
// takes more lines, or an elided one, is fine).
inline QStringList clippedTexts(const QWidget* root) {
  QStringList out;
  for (const QLabel* label : root->findChildren<QLabel*>()) {
    if (!shownBelow(label, root) || label->text().isEmpty() || label->wordWrap() || !label->pixmap().isNull()) {
      continue;
    }
    if (label->width() + 2 < label->sizeHint().width()) {
      out << describe(label, label->text());
    }
  }
  for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
    const auto* tool = qobject_cast<const QToolButton*>(button);
    if (!shownBelow(button, root) || button->text().isEmpty() ||
        (tool != nullptr && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)) {
      continue;
    }
    const int needed = button->fontMetrics().horizontalAdvance(button->text().section(QLatin1Char('\n'), 0, 0));
    const int needed2 = button->fontMetrics().horizontalAdvance(button->text().section(QLatin1Char('\n'), 1, 1));
    if (button->width() < std::max(needed, needed2) + 8) {
      out << describe(button, button->text());
    }
  }
  return out;
}

// Shown controls that stand partly outside their window or outside the viewport of the scroll
// area they are in, sideways (a scroll area's own vertical scrolling is fine).
inline QStringList controlsCutSideways(const QWidget* root) {
  QStringList out;
  const auto check = [&](const QWidget* widget, const QString& text) {
    if (!shownBelow(widget, root) || widget->width() <= 0) {
      return;
    }
    QRect clip = root->rect();
    for (const QWidget* at = widget->parentWidget(); at != nullptr && at != root; at = at->parentWidget()) {
      if (const auto* area = qobject_cast<const QAbstractScrollArea*>(at)) {
        const QRect viewport(area->viewport()->mapTo(root, QPoint(0, 0)), area->viewport()->size());
        clip.setLeft(std::max(clip.left(), viewport.left()));
        clip.setRight(std::min(clip.right(), viewport.right()));
      }
    }
    const QRect shown(widget->mapTo(root, QPoint(0, 0)), widget->size());
    if (shown.left() < clip.left() - 1 || shown.right() > clip.right() + 1) {
      out << describe(widget, text);
    }
  };
  for (const QLineEdit* field : root->findChildren<QLineEdit*>()) {
    check(field, field->text());
  }
  for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
    check(button, button->text());
  }
  return out;
}

// The widget is shown and no parent up to root cuts any of it off (neither a squeezed frame nor
// the edge of a scroll area's viewport).
inline bool shownWhole(const QWidget* widget, const QWidget* root) {
  if (widget == nullptr || !shownBelow(widget, root) || widget->width() <= 0 || widget->height() <= 0) {
    return false;
  }
  QRect part = widget->rect();
  QPoint offset;
  for (const QWidget* at = widget; at != root && at->parentWidget() != nullptr; at = at->parentWidget()) {
    offset += at->pos();
    part &= at->parentWidget()->rect().translated(-offset);
  }
  return part == widget->rect();
}

// Shown drop zones whose own buttons are not shown whole (a zone squeezed under the settings).
inline QStringList cutDropZoneButtons(const QWidget* root) {
  QStringList out;
  for (const auto* zone : root->findChildren<features::image_tools::ImageDropZone*>()) {
    if (!shownBelow(zone, root)) {
      continue;
    }
    for (const QPushButton* button : {zone->selectFilesButton(), zone->selectFolderButton()}) {
      if (button != nullptr && !shownWhole(button, root)) {
        out << describe(button, button->text());
      }
    }
  }
  return out;
}

// One finding a line, for a failure message.
inline std::string listed(const QStringList& findings) { return findings.join(QLatin1Char('\n')).toStdString(); }

}  // namespace itt
