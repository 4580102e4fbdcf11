/*
 * Reports the shown texts below a root widget that are elided or clipped. cutCardTexts first asks
 * a text whether it is elided, and only otherwise lets cutterOf compare its rectangle with its
 * ancestors. scrollAreaAbove tells cutterOf where to end that climb.
 */
#include "testing/card_text_checks.h"

#include "core/widgets/elided_text.h"

#include <QAbstractScrollArea>
#include <QWidget>

namespace deskui_testing {

namespace {

// The scroll area whose viewport holds widget's scrolled content, if any.
const QAbstractScrollArea* scrollAreaAbove(const QWidget* widget) {
  for (const QWidget* at = widget; at != nullptr; at = at->parentWidget()) {
    const QWidget* parent = at->parentWidget();
    if (parent == nullptr) return nullptr;
    // The viewport test rules out an area's other children, such as scroll bars.
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget())) {
      if (area->viewport() == parent) return area;
    }
  }
  return nullptr;
}

// The widget that cuts part of widget off: an ancestor up to the scrolled content (or root), or
// the viewport sideways; null when none does.
const QWidget* cutterOf(const QWidget* widget, const QWidget* root) {
  QRect part = widget->rect();
  QPoint offset;
  const QAbstractScrollArea* area = scrollAreaAbove(widget);
  const QWidget* stop = area != nullptr ? area->viewport() : root;
  for (const QWidget* at = widget; at != root && at->parentWidget() != nullptr && at->parentWidget() != stop;
       at = at->parentWidget()) {
    offset += at->pos();
    // The ancestor's rectangle in widget's coordinates: for a text at y 10 in a card 20 high it
    // spans y -10 to 9, so a text taller than 10 loses its lower rows and the card is returned.
    part &= at->parentWidget()->rect().translated(-offset);
    if (part != widget->rect()) return at->parentWidget();
  }
  if (area == nullptr) return nullptr;
  // Only the sideways position counts; a text above or below the viewport can be scrolled to.
  const int left = widget->mapTo(area->viewport(), QPoint(0, 0)).x();
  return left >= 0 && left + widget->width() <= area->viewport()->width() ? nullptr : area->viewport();
}

QString nameOf(const QWidget* widget) {
  return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName();
}

}  // namespace

QStringList cutCardTexts(const QWidget* root) {
  QStringList out;
  for (const auto* text : root->findChildren<core::widgets::ElidedText*>()) {
    // isVisibleTo judges as if root were shown, so root itself may still be hidden.
    if (!text->isVisibleTo(root) || text->text().isEmpty()) continue;
    const QString size = QStringLiteral("%1 × %2").arg(text->width()).arg(text->height());
    if (text->isElided()) {
      out << QStringLiteral("%1: elided at %2").arg(text->text(), size);
    } else if (const QWidget* cutter = cutterOf(text, root)) {
      out << QStringLiteral("%1: %2 cut off by %3").arg(text->text(), size, nameOf(cutter));
    }
  }
  return out;
}

}  // namespace deskui_testing
