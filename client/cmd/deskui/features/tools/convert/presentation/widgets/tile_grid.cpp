/*
 * Reconciles a keyed list of widgets into a grid. setKeys() carries live widgets over by key,
 * measure() turns the width into columns and a tile size, placeAll() sets positions and the
 * height, and makeInSight() fills empty slots through makeTile(). keys_ and tiles_ run in
 * parallel, index for index, while byKey_ holds the made widgets by key, so the three must change
 * together. Measuring comes before placing or making, because cellRect() reads the measured
 * values.
 */
#include "features/tools/convert/presentation/widgets/tile_grid.h"

#include "core/widgets/keyed_rows.h"

#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace features::convert_tools {

namespace {

// isAncestorOf() is false for the widget itself, so the tile holding the focus directly is
// compared separately.
bool holds(const QWidget* tile, const QWidget* focus) {
  return tile != nullptr && focus != nullptr && (tile == focus || tile->isAncestorOf(focus));
}

}  // namespace

TileGrid::TileGrid(Shape shape, Make make, Show show, QWidget* parent)
    : QWidget(parent), shape_(shape), make_(std::move(make)), show_(std::move(show)) {}

// Call this before the first setKeys(): while area_ is null, every key gets its tile at once. The
// viewport is watched as well as the scroll bar, since a resize can bring rows into sight without
// changing the scroll value.
void TileGrid::makeOnlyInSightOf(QScrollArea* area) {
  area_ = area;
  area->viewport()->installEventFilter(this);
  connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { makeInSight(); });
}

void TileGrid::setKeys(const QStringList& given) {
  // A tile destroyed elsewhere leaves a null pointer here, and then even unchanged keys go through
  // the rebuild so that its slot can be made again.
  const bool allAlive = std::all_of(byKey_.cbegin(), byKey_.cend(), [](const QPointer<QWidget>& t) { return !t.isNull(); });
  if (given == given_ && allAlive) {
    showTiles();
    return;
  }
  given_ = given;
  QStringList keys = core::widgets::uniqueRowKeys(given);
  QWidget* focus = QApplication::focusWidget();
  qsizetype lostFocusAt = -1;
  QHash<QString, QPointer<QWidget>> next;
  next.reserve(keys.size());
  QList<QPointer<QWidget>> ordered;
  ordered.reserve(keys.size());
  for (const QString& key : keys) {
    // take() empties byKey_ of all that stays, so what is left after the loop is what goes. A key
    // without a live tile still appends a null, which keeps the list aligned with keys.
    QPointer<QWidget> tile = byKey_.take(key);
    if (tile) next.insert(key, tile);
    ordered.append(tile);
  }
  // Needs the old tiles_ and keys_, so it runs before they are replaced.
  for (qsizetype i = 0; i < tiles_.size(); ++i) {
    if (holds(tiles_[i], focus) && !next.contains(keys_.value(i))) lostFocusAt = i;
  }
  const QList<QPointer<QWidget>> gone = byKey_.values();
  byKey_ = std::move(next);
  keys_ = std::move(keys);
  tiles_ = std::move(ordered);
  measure();
  placeAll();
  // Kept tiles are shown before new ones are made; makeTile() shows its own, so no tile is shown
  // twice.
  showTiles();
  makeInSight();
  if (lostFocusAt >= 0 && !tiles_.isEmpty()) {
    QWidget* target = nullptr;
    // With focus lost at index 4 and three tiles left, the search starts at 2 and walks back to 0,
    // past slots not made or without anything focusable.
    const qsizetype start = std::min(lostFocusAt, tiles_.size() - 1);
    for (qsizetype i = start; target == nullptr && i >= 0; --i) {
      if (tiles_[i]) target = core::widgets::firstFocusableIn(tiles_[i]);
    }
    if (target != nullptr) target->setFocus(Qt::OtherFocusReason);
  }
  // Focus has moved by now, so hiding a tile does not make Qt pick the next focus itself.
  // deleteLater() lets a tile whose own signal led here finish its handler.
  for (const auto& tile : gone) {
    if (tile.isNull()) continue;
    tile->hide();
    tile->deleteLater();
  }
}

void TileGrid::showTiles() {
  for (qsizetype i = 0; i < tiles_.size(); ++i) {
    if (QWidget* tile = tiles_[i]) show_(*tile, i);
  }
}

qsizetype TileGrid::madeCount() const {
  return std::count_if(tiles_.cbegin(), tiles_.cend(), [](const QPointer<QWidget>& t) { return !t.isNull(); });
}

QRect TileGrid::cellRect(qsizetype index) const {
  const int i = static_cast<int>(index);
  return {shape_.padding.left() + (i % columns_) * (tileWidth_ + shape_.spacing),
          shape_.padding.top() + (i / columns_) * (tileHeight_ + shape_.spacing), tileWidth_, tileHeight_};
}

void TileGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int columns = columns_;
  const int width = tileWidth_;
  measure();
  if (columns != columns_ || width != tileWidth_) placeAll();
  makeInSight();
}

bool TileGrid::eventFilter(QObject* watched, QEvent* event) {
  if (area_ && watched == area_->viewport() && event->type() == QEvent::Resize) makeInSight();
  return QWidget::eventFilter(watched, event);
}

// A row of n tiles has n - 1 gaps, so one spacing is added before dividing. Rounding up gives the
// fewest columns that keep tiles within maxTileWidth: 500 px free with 160 and 12 gives 512 / 172,
// so 3 columns of (500 - 24) / 3 = 158 px. Less room than one full tile counts as one full tile.
void TileGrid::measure() {
  const int available = std::max(shape_.maxTileWidth, width() - shape_.padding.left() - shape_.padding.right());
  columns_ = std::max(1, static_cast<int>(std::ceil((available + shape_.spacing) / double(shape_.maxTileWidth + shape_.spacing))));
  tileWidth_ = (available - shape_.spacing * (columns_ - 1)) / columns_;
  tileHeight_ = std::max(shape_.minTileHeight, static_cast<int>(tileWidth_ / shape_.widthToHeight));
}

void TileGrid::placeAll() {
  for (qsizetype i = 0; i < tiles_.size(); ++i) {
    if (QWidget* tile = tiles_[i]) tile->setGeometry(cellRect(i));
  }
  // Rows come from the keys, not the made tiles, so the scroll range is right before the tiles
  // exist. 7 keys in 3 columns give (7 + 2) / 3 = 3 rows.
  const int rows = (static_cast<int>(keys_.size()) + columns_ - 1) / columns_;
  setMinimumHeight(rows == 0 ? 0
                             : shape_.padding.top() + shape_.padding.bottom() + rows * tileHeight_ +
                                   (rows - 1) * shape_.spacing);
}

void TileGrid::makeInSight() {
  if (keys_.isEmpty()) return;
  qsizetype first = 0;
  qsizetype last = keys_.size() - 1;
  if (area_) {
    QWidget* viewport = area_->viewport();
    // mapFrom() is valid only from an ancestor, so nothing is made until the grid sits inside the
    // viewport.
    if (!viewport->isAncestorOf(this)) return;
    // A viewport's height above and below the viewport: a tile is there before it is scrolled to.
    const int top = mapFrom(viewport, QPoint(0, 0)).y();
    const int height = viewport->height();
    const int rowHeight = tileHeight_ + shape_.spacing;
    // With top 1000, a viewport 400 high, rows of 172 and no padding, this gives rows 3 to 10; in
    // 3 columns, indexes 9 to 32, cut to the last key.
    const int firstRow = std::max(0, (top - height - shape_.padding.top()) / rowHeight);
    const int lastRow = std::max(0, (top + 2 * height - shape_.padding.top()) / rowHeight);
    first = std::min<qsizetype>(last, qsizetype(firstRow) * columns_);
    last = std::min<qsizetype>(last, qsizetype(lastRow + 1) * columns_ - 1);
  }
  for (qsizetype i = first; i <= last; ++i) {
    if (!tiles_[i]) makeTile(i);
  }
}

// setParent() hides a widget, hence the show() at the end, once its place and content are set. The
// entry in byKey_ is what lets the next setKeys() keep this tile.
void TileGrid::makeTile(qsizetype index) {
  QWidget* tile = make_(index);
  tile->setParent(this);
  tiles_[index] = tile;
  byKey_.insert(keys_[index], tile);
  tile->setGeometry(cellRect(index));
  show_(*tile, index);
  tile->show();
}

}  // namespace features::convert_tools
