/*
 * Places the visible items row by row in equal columns and reports the height this takes.
 * Measuring and placing share arrange, so the height promised to the parent is the height used.
 */
#include "features/home/presentation/tile_grid_layout.h"

#include "core/theme/spacing.h"

#include <QWidget>

#include <algorithm>

using core::theme::Insets;

namespace features::home {

TileGridLayout::TileGridLayout(Columns columns, int hSpacing, int vSpacing, QWidget* parent)
    : QLayout(parent), columns_(std::move(columns)), hSpacing_(hSpacing), vSpacing_(vSpacing) {
  setContentsMargins(Insets::none);
}

// Deletes the layout items; the widgets they wrap belong to their parent widget.
TileGridLayout::~TileGridLayout() { qDeleteAll(items_); }

void TileGridLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* TileGridLayout::takeAt(int index) {
  // Null past the end is how callers that empty a layout know when to stop.
  if (index < 0 || index >= items_.size()) {
    return nullptr;
  }
  return items_.takeAt(index);
}

int TileGridLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize TileGridLayout::sizeHint() const {
  // Before the first setGeometry there is no width to measure with, so 800 stands in.
  const int width = geometry().width() > 0 ? geometry().width() : 800;
  return {width, heightForWidth(width)};
}

// Lets the parent shrink the grid freely; the column function then adapts to the width.
QSize TileGridLayout::minimumSize() const { return {0, 0}; }

void TileGridLayout::setGeometry(const QRect& rect) {
  // Stores the rectangle that sizeHint later reads through geometry().
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

// Returns the total height and moves items only if apply is set. Five tiles of height 100 in two
// columns with a spacing of 16 give 3 * 100 + 2 * 16 = 332.
int TileGridLayout::arrange(const QRect& rect, bool apply) const {
  QList<QLayoutItem*> shown;
  for (QLayoutItem* item : items_) {
    if (item->widget() == nullptr || !item->widget()->isHidden()) {
      shown.append(item);
    }
  }
  if (shown.isEmpty()) {
    return 0;
  }
  const int columns = columnsFor(rect.width());
  const double tileWidth = std::max(0.0, (rect.width() - (columns - 1) * hSpacing_) / double(columns));
  int y = rect.y();
  for (int start = 0; start < shown.size(); start += columns) {
    const int end = std::min<int>(start + columns, shown.size());
    int rowHeight = 0;
    for (int i = start; i < end; ++i) {
      QLayoutItem* item = shown[i];
      const int w = static_cast<int>(tileWidth);
      const int h = tileHeight_ ? tileHeight_(rect.width(), w) : (item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height());
      rowHeight = std::max(rowHeight, h);
    }
    if (apply) {
      for (int i = start; i < end; ++i) {
        const int column = i - start;
        // Both edges are rounded from the exact position, so rounding errors do not add up. For a
        // width of 801, two columns and a spacing of 16, tiles are 392.5 wide and span 0 to 392
        // and 408 to 801.
        const int x0 = rect.x() + static_cast<int>(column * (tileWidth + hSpacing_));
        const int x1 = rect.x() + static_cast<int>(column * (tileWidth + hSpacing_) + tileWidth);
        shown[i]->setGeometry(QRect(x0, y, x1 - x0, rowHeight));
      }
    }
    y += rowHeight + (end < shown.size() ? vSpacing_ : 0);
  }
  return y - rect.y();
}

}  // namespace features::home
