/*
 * Places items from left to right and starts a new row when the next one would cross the right
 * edge. One routine, arrange, does both the measuring for heightForWidth and the placing for
 * setGeometry, so the height promised to the parent matches the rows drawn.
 */
#include "core/widgets/wrap_layout.h"
#include "core/theme/spacing.h"

#include <QWidget>

#include <algorithm>

using core::theme::Insets;

namespace core::widgets {

WrapLayout::WrapLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), hSpacing_(hSpacing), vSpacing_(vSpacing) {
  setContentsMargins(Insets::none);
}

// Deletes the layout items only; the widgets belong to their parent widget.
WrapLayout::~WrapLayout() { qDeleteAll(items_); }

void WrapLayout::addItem(QLayoutItem* item) { items_.append(item); }

void WrapLayout::insertWidget(int index, QWidget* widget) {
  addChildWidget(widget);
  items_.insert(std::clamp(index, 0, count()), new QWidgetItem(widget));
  // The list was changed directly, so cached sizes have to be dropped by hand.
  invalidate();
}

// The caller owns the item it gets. Null for an index out of range is what ends Qt's usual take
// loops.
QLayoutItem* WrapLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

void WrapLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

// Wide enough for the largest single item, not for a whole row.
QSize WrapLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : items_) {
    if (!item->isEmpty()) {
      size = size.expandedTo(item->minimumSize());
    }
  }
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int WrapLayout::arrange(const QRect& rect, bool apply) const {
  const QMargins m = contentsMargins();
  const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
  int x = area.x();
  int y = area.y();
  int rowHeight = 0;
  bool any = false;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) {
      continue;
    }
    QSize hint = item->sizeHint();
    // An item wider than the area is cut to it and gets a row of its own.
    hint.setWidth(std::min(hint.width(), std::max(1, area.width())));
    if (item->hasHeightForWidth()) {
      hint.setHeight(item->heightForWidth(hint.width()));
    }
    // QRect::right() is x + width - 1, hence the + 1. With width 100, spacing 16 and items 40, 40
    // and 30 wide, the second ends at 96 and stays, while the third would end at 142 and wraps to
    // x = 0. The any flag keeps the first item from wrapping below an empty row.
    if (any && x + hint.width() > area.right() + 1) {
      x = area.x();
      y += rowHeight + vSpacing_;
      rowHeight = 0;
    }
    if (apply) {
      item->setGeometry(QRect(QPoint(x, y), hint));
    }
    x += hint.width() + hSpacing_;
    rowHeight = std::max(rowHeight, hint.height());
    any = true;
  }
  return any ? y + rowHeight - rect.y() + m.bottom() : m.top() + m.bottom();
}

}  // namespace core::widgets
