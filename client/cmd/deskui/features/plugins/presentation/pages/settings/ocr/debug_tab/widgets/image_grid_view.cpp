/*
 * Shows images as square tiles and passes selecting, removing and clearing to callbacks. The grid
 * drops no tile by itself: a removal shows once the owner calls setItems with the new list.
 * Painting drives the thumbnails: the delegate asks the grid, the grid asks a shared cache or a
 * worker decode, and the answer repaints that tile. The list view reports resizes, layouts and
 * scrolls through hooks, which set the cell size and keep one real close button over the current
 * tile. While processing_ is set, the removal paths do nothing.
 */
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/widgets/image_grid_view.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCache>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QToolButton>
#include <cmath>
#include <utility>

#include "core/async/worker.h"
#include "core/file/picture_cap.h"
#include "core/file/picture_source.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/widgets/ocr_result_display.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

constexpr int kTileMax = 132;
constexpr int kTileGap = 8;

// At four bytes a pixel a 132 by 132 preview costs 132 * 132 * 4 / 1024 = 68, so about 720 of them
// fit before QCache evicts the least recently used.
QCache<QString, QImage>& ocrThumbnailCache() {
  // About 48 MB of decoded previews; costs are in kilobytes.
  static QCache<QString, QImage> cache(48 * 1024);
  return cache;
}

// The size and the fit are part of the key, so a cropped and a whole preview of one item are
// separate entries: "7|/a.png|132x132c" and "7|/a.png|132x132f".
QString ocrThumbnailKey(const ImageItem& item, QSize size, OcrThumbnails::Fit fit) {
  return item.id + QLatin1Char('|') + item.path + QLatin1Char('|') + QString::number(size.width()) + QLatin1Char('x') +
         QString::number(size.height()) +
         (fit == OcrThumbnails::Fit::cover ? QStringLiteral("c") : QStringLiteral("f"));
}

QColor tileStatusColor(const QWidget* w, ImageItemStatus status) {
  const auto& v = ThemeContextX::statusVisual(w);
  switch (status) {
    case ImageItemStatus::pending:
      return toQColor(v.neutral);
    case ImageItemStatus::processing:
      return toQColor(v.info);
    case ImageItemStatus::completed:
      return toQColor(v.success);
    case ImageItemStatus::error:
      return toQColor(v.error);
  }
  // Reached by a value outside the enumerators; the switch has no default, so a compiler can still
  // warn about a status without a case.
  return toQColor(v.neutral);
}

}  // namespace

QImage OcrThumbnails::decode(const core::file::PictureSource& source, QSize size, Fit fit) {
  // Refused from the header's canvas, as everywhere, and decoded at the size shown, so a large photo
  // never lands whole in memory.
  QImage image =
      core::file::decodeCheckedPicture(
          source, {.fitInside = size,
                  .fit = fit == Fit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio,
                  .autoTransform = true})
          .image;
  if (image.isNull()) {
    return {};
  }
  // The picture is brought to the exact size here. For a 400 by 200 picture and a size of 100 by
  // 100, cover gives 200 by 100 and contain gives 100 by 50.
  image = image.scaled(size, fit == Fit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio,
                       Qt::SmoothTransformation);
  if (fit == Fit::cover) {
    // Cuts the middle out of the side that overhangs: 200 by 100 for a 100 square gives x = 50 and
    // y = 0. The clamp to 0 below keeps the copy from starting outside the image.
    const int x = (image.width() - size.width()) / 2;
    const int y = (image.height() - size.height()) / 2;
    image = image.copy(std::max(0, x), std::max(0, y), size.width(), size.height());
  }
  return image;
}

// On a cache hit done runs before request returns, otherwise after the worker has finished.
// Callers must have their own state ready before the call.
void OcrThumbnails::request(const ImageItemPtr& item, QSize size, Fit fit, QObject* receiver,
                            std::function<void(const QImage&)> done) {
  const QString key = ocrThumbnailKey(*item, size, fit);
  if (const QImage* cached = ocrThumbnailCache().object(key)) {
    done(*cached);
    return;
  }
  QPointer<QObject> guard(receiver);
  // The values go in as parameters, not captures: the lambda object is gone after this statement,
  // while the coroutine's frame keeps its parameters across the co_await.
  [](QString path, QSize size, Fit fit, QString key, QPointer<QObject> guard,
     std::function<void(const QImage&)> done) -> QCoro::Task<> {
    auto work = [path, size, fit] { return decode(core::file::PictureSource::openFile(path), size, fit); };
    QImage image;
    try {
      image = co_await core::async::runOnWorker(work);
    } catch (...) {
      image = QImage();
    }
    // A failure is cached too, so an unreadable file is not decoded again while its entry lasts. A
    // null image has 0 bytes, and the minimum cost of 1 lets the cache limit count it. The cache
    // owns its own copy; done gets the local one, which eviction can't delete.
    ocrThumbnailCache().insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    if (guard) {
      done(image);
    }
  }(item->path, size, fit, key, guard, std::move(done));
}


namespace {

// The grid's list view: the square cells follow the viewport's width, a press on a tile's close
// mark removes it instead of selecting it, and Delete removes the current tile.
class OcrTileListView final : public QListView {
 public:
  // The view calls these without testing them, so each must be set before the view is built.
  struct Hooks {
    std::function<void(int width)> resized;
    std::function<void()> laidOut;
    std::function<bool(const QModelIndex&, const QPoint&)> onRemoveMark;
    std::function<void(int row)> remove;
  };
  OcrTileListView(Hooks hooks, QWidget* parent) : QListView(parent), hooks_(std::move(hooks)) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    // The cell size is set before the base class lays out for the new width, and the close button
    // is placed after it, when the cells have their new positions.
    hooks_.resized(event->size().width());
    QListView::resizeEvent(event);
    hooks_.laidOut();
  }
  void updateGeometries() override {
    QListView::updateGeometries();
    hooks_.laidOut();
  }
  // The close button is a child of the viewport, so after a scroll it is put back on its tile's
  // new position.
  void scrollContentsBy(int dx, int dy) override {
    QListView::scrollContentsBy(dx, dy);
    hooks_.laidOut();
  }
  // A left press on a close mark doesn't reach QListView, so it changes neither the selection nor
  // the current tile. Removal waits for the release.
  void mousePressEvent(QMouseEvent* event) override {
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (event->button() == Qt::LeftButton && index.isValid() && hooks_.onRemoveMark(index, at)) {
      pressedRemove_ = QPersistentModelIndex(index);
      event->accept();
      return;
    }
    pressedRemove_ = QPersistentModelIndex();
    QListView::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The removal happens if the release is on the mark of the tile that was pressed; sliding off
    // cancels it. The persistent index follows its tile when rows move in between, and an invalid
    // index has row -1, which matches no pressed row.
    if (pressedRemove_.isValid()) {
      const QPoint at = event->position().toPoint();
      const QModelIndex index = indexAt(at);
      const int row = pressedRemove_.row();
      // Cleared before the hook runs, because the owner may rebuild the model from inside it.
      pressedRemove_ = QPersistentModelIndex();
      if (index.row() == row && hooks_.onRemoveMark(index, at)) {
        hooks_.remove(row);
      }
      event->accept();
      return;
    }
    QListView::mouseReleaseEvent(event);
  }
  // The key is consumed even during a run, when the remove hook ignores the request.
  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && currentIndex().isValid()) {
      hooks_.remove(currentIndex().row());
      event->accept();
      return;
    }
    QListView::keyPressEvent(event);
  }

 private:
  Hooks hooks_;
  QPersistentModelIndex pressedRemove_;
};

constexpr int kRemoveSize = 30;  // the close button: a 14 glyph in an icon button
constexpr int kRemoveGlyph = 14;

}  // namespace

ImageTile::ImageTile(ImageGridView* grid) : QStyledItemDelegate(grid), grid_(grid) {}

// The gap is taken from the right and the bottom, so a 140 cell at 0, 0 holds a 132 tile at 0, 0
// and its close mark covers 4 to 34 in both directions. Painting, hit testing and the real button
// share these two functions, which keeps them aligned.
QRect ImageTile::tileIn(const QRect& cell) {
  return {cell.topLeft(), QSize(cell.width() - kTileGap, cell.height() - kTileGap)};
}

QRect ImageTile::removeIn(const QRect& tile) { return {tile.left() + 4, tile.top() + 4, kRemoveSize, kRemoveSize}; }

QSize ImageTile::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  // tileSide() is 0 until the first resize, so the minimum keeps the hint positive.
  const int side = std::max(1, grid_->tileSide());
  return {side + kTileGap, side + kTileGap};
}

void ImageTile::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The cast is unchecked: the view must show this keyed model directly, with no proxy model
  // between.
  const auto* model = static_cast<const core::widgets::KeyedListModel<ImageTileEntry>*>(index.model());
  const ImageTileEntry* entry = model->itemAt(index.row());
  if (entry == nullptr || !entry->item) {
    return;
  }
  const QWidget* context = grid_;
  const QRect tile = tileIn(option.rect);
  const bool selected = (option.state & QStyle::State_Selected) != 0;
  const bool focused = (option.state & QStyle::State_HasFocus) != 0;
  const auto& scheme = ThemeContextX::scheme(context);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // Inset by one pixel so that the 2 wide selection border, which straddles this edge, stays
  // inside the tile.
  const QRectF r = QRectF(tile).adjusted(1, 1, -1, -1);
  QPainterPath clip;
  clip.addRoundedRect(r, 10, 10);
  // The inner save ends the rounded clip and the name's font before the borders are drawn; under
  // the clip, their outer half would be cut off.
  painter->save();
  painter->setClipPath(clip);
  painter->fillRect(r, toQColor(scheme.surfaceContainerHighest));
  bool broken = false;
  // Stretched to the tile, so a thumbnail of an earlier size fills it until the right one comes.
  // With neither an image nor a failure, the plain fill shows.
  if (const QImage* thumb = grid_->thumbnail(*entry, tile.width(), &broken); thumb != nullptr && !thumb->isNull()) {
    painter->drawImage(r, *thumb, QRectF(thumb->rect()));
  } else if (broken) {
    // The 32 glyph is centred sideways and sits 6 above the middle, away from the name band.
    core::theme::MaterialIcons::paint(*painter, QRectF(r.center() - QPointF(16, 22), QSizeF(32, 32)),
                                      QStringLiteral("broken_image"), toQColor(scheme.onSurfaceVariant));
  }
  // The name on a dark gradient along the bottom.
  const QRectF band(r.left(), r.bottom() - 28, r.width(), 28);
  QLinearGradient gradient(band.topLeft(), band.bottomLeft());
  gradient.setColorAt(0, QColor(0, 0, 0, 0));
  gradient.setColorAt(1, QColor(0, 0, 0, 170));
  painter->fillRect(band, gradient);
  QFont f = option.font;
  f.setPixelSize(11);
  painter->setFont(f);
  painter->setPen(Qt::white);
  const QRectF textRect = band.adjusted(6, 8, -6, -2);
  // Eliding in the middle keeps the start of a long name and its extension readable.
  painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(f).elidedText(entry->item->name, Qt::ElideMiddle, static_cast<int>(textRect.width())));
  painter->restore();
  if (selected) {
    const QColor primary = toQColor(scheme.primary);
    // The wide translucent stroke goes first, so the sharp border lies on top of it.
    painter->setPen(QPen(withAlpha(primary, 0.25), 6));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(r.adjusted(1, 1, -1, -1), 10, 10);
    painter->setPen(QPen(primary, 2));
    painter->drawRoundedRect(r, 10, 10);
  } else {
    painter->setPen(QPen(withAlpha(tileStatusColor(context, entry->status), 0.5), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(r, 10, 10);
  }
  if (focused) {
    painter->setPen(QPen(toQColor(scheme.primary), 1, Qt::DashLine));
    painter->drawRoundedRect(r.adjusted(3, 3, -3, -3), 8, 8);
  }
  // QRect::right() is left + width - 1, hence the + 1: in a 132 tile at 0 the badge runs from 104
  // to 126, 6 from the edge.
  StatusBadge::paintBadge(*painter, QRectF(tile.right() + 1 - 22 - 6, tile.top() + 6, 22, 22), entry->status, context);
  if (!grid_->processing()) {
    const QRect mark = removeIn(tile);
    const QPointF centre = QRectF(mark).center();
    core::theme::MaterialIcons::paint(
        *painter, QRectF(centre - QPointF(kRemoveGlyph / 2.0, kRemoveGlyph / 2.0), QSizeF(kRemoveGlyph, kRemoveGlyph)),
        QStringLiteral("close"), toQColor(scheme.onSurface));
  }
  painter->restore();
}

ImageGridView::ImageGridView(std::function<void(int)> onSelect, std::function<void(int)> onRemove,
                             std::function<void()> onClear, QWidget* parent)
    : QWidget(parent), onSelect_(std::move(onSelect)), onRemove_(std::move(onRemove)) {
  setObjectName(QStringLiteral("ocr_image_grid"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
  column->setSpacing(Spacing::md);
  auto* header = new QHBoxLayout;
  header->setSpacing(Spacing::md);
  header->addWidget(core::widgets::pageIcon(
      QStringLiteral("collections"), 18, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); },
      this));
  title_ = core::widgets::pageLabel(QString(), core::theme::TextRole::titleSmall, this);
  title_->setTextFormat(Qt::PlainText);
  header->addWidget(title_);
  count_ = new PluginTintChip(
      QString(), {}, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }, this);
  header->addWidget(count_);
  header->addStretch(1);
  clear_ = core::widgets::pageButton(QString(), "text", this, QStringLiteral("clear_all"));
  clear_->setObjectName(QStringLiteral("ocr_images_clear"));
  clear_->setEnabled(false);
  core::theme::onThemeChange(clear_, [this] {
    clear_->setStyleSheet(QStringLiteral("color: %1;").arg(toQColor(ThemeContextX::statusVisual(this).error).name()));
  });
  connect(clear_, &QPushButton::clicked, this, [onClear = std::move(onClear)] {
    if (onClear) {
      onClear();
    }
  });
  header->addWidget(clear_);
  column->addLayout(header);

  // Rows are keyed by the item's id, the same key thumbs_ uses, so a finished decode can find its
  // row after the tiles have moved. The item pointer must not be null here.
  model_ = new core::widgets::KeyedListModel<ImageTileEntry>(
      [](const ImageTileEntry& e) { return e.item->id; },
      [this](const ImageTileEntry& e, int role) -> QVariant {
        switch (role) {
          case Qt::DisplayRole:
          case Qt::AccessibleTextRole:
            return e.item->name;
          case Qt::ToolTipRole:
            // Qt renders a tooltip that looks like markup as rich text, so a file name containing
            // tags is escaped.
            return e.item->name.toHtmlEscaped();
          case Qt::AccessibleDescriptionRole:
            return StatusBadge::textOf(this, e.status);
          default:
            return {};
        }
      },
      this);
  const QPointer<ImageGridView> self(this);
  OcrTileListView::Hooks hooks;
  hooks.resized = [this](int width) {
    // Rounding the column count up keeps a tile at 132 or less: a width of 700 gives 5 columns of
    // 132, and 701 gives 6 columns with 701 / 6 - 8 = 108. The minimum of 40 takes effect below a
    // width of 48.
    const int columns = std::max(1, static_cast<int>(std::ceil(static_cast<double>(width) / (kTileMax + kTileGap))));
    const int side = std::max(40, width / columns - kTileGap);
    if (side != side_ && view_ != nullptr) {
      // Stored before setGridSize, because the layout that follows reads it back through the
      // delegate's size hint.
      side_ = side;
      view_->setGridSize(QSize(side + kTileGap, side + kTileGap));
    }
  };
  hooks.laidOut = [self] {
    if (self) {
      self->placeRemoveButton();
    }
  };
  hooks.onRemoveMark = [this](const QModelIndex& index, const QPoint& at) {
    // visualRect gives the whole cell, so the gap is taken off before the mark is located.
    return !processing_ && ImageTile::removeIn(ImageTile::tileIn(view_->visualRect(index))).contains(at);
  };
  hooks.remove = [this](int row) {
    if (!processing_ && onRemove_) {
      onRemove_(row);
    }
  };
  auto* view = new OcrTileListView(std::move(hooks), this);
  view_ = view;
  view_->setObjectName(QStringLiteral("ocr_image_tiles"));
  view_->setViewMode(QListView::IconMode);
  view_->setMovement(QListView::Static);
  view_->setFlow(QListView::LeftToRight);
  view_->setWrapping(true);
  view_->setResizeMode(QListView::Adjust);
  view_->setUniformItemSizes(true);
  view_->setSpacing(Spacing::none);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_->setFrameShape(QFrame::NoFrame);
  view_->viewport()->setAutoFillBackground(false);
  view_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  view_->viewport()->setCursor(Qt::PointingHandCursor);
  delegate_ = new ImageTile(this);
  view_->setItemDelegate(delegate_);
  // setModel installs a new selection model, so the connections to selectionModel() below must
  // come after it.
  view_->setModel(model_);
  column->addWidget(view_, 1);

  // Parented to the viewport so that visualRect coordinates can be used as its geometry, and so
  // that it is clipped with the tiles.
  remove_ = core::widgets::pageIconButton(
      QStringLiteral("close"), QString(), view_->viewport(),
      [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurface); }, kRemoveGlyph);
  remove_->setObjectName(QStringLiteral("ocr_image_tile_remove"));
  remove_->setFocusPolicy(Qt::TabFocus);
  remove_->hide();
  connect(remove_, &QToolButton::clicked, this, [this] { removeCurrent(); });

  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    // Changes made by setItems or syncSelection are not echoed to onSelect_. A selection that
    // becomes empty is not reported either.
    if (syncing_ || view_ == nullptr) {
      return;
    }
    const auto rows = view_->selectionModel()->selectedIndexes();
    if (rows.size() == 1 && onSelect_) {
      onSelect_(rows.front().row());
    }
  });
  connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { placeRemoveButton(); });
  core::theme::onThemeChange(view_, [this] { view_->viewport()->update(); });
}

ImageGridView::~ImageGridView() {
  // The view goes before the model and the delegate (earlier children), so that no layout or
  // selection signal of the dying view reaches them or this half-destroyed grid.
  remove_ = nullptr;
  // view_ is null before the delete starts, so the hooks and handlers that still fire find nothing
  // to work on. The close button dies with the viewport.
  delete std::exchange(view_, nullptr);
}

int ImageGridView::tileCount() const { return model_->rowCount(); }

void ImageGridView::setTexts(const QString& title, const QString& countText, const QString& clearText) {
  if (title_->text() != title) {
    title_->setText(title);
    view_->setAccessibleName(title);
  }
  if (count_->text() != countText) {
    count_->setText(countText);
  }
  const QString shown = core::widgets::escapeMnemonics(clearText);
  if (clear_->text() != shown) {
    clear_->setText(shown);
    clear_->setAccessibleName(clearText);
  }
  // The text is kept because the close button's accessible name is built from it, as in "Clear
  // a.png".
  if (clearText != clearText_) {
    clearText_ = clearText;
    placeRemoveButton();
  }
}

void ImageGridView::setItems(const std::vector<ImageItemPtr>& items, int selectedIndex, bool processing) {
  QList<ImageTileEntry> entries;
  entries.reserve(static_cast<qsizetype>(items.size()));
  for (const auto& item : items) {
    // The status is copied beside the pointer: two entries with the same item compare equal unless
    // this copy differs, and that is how a status change is noticed.
    entries.append({item, item->status});
  }
  // Read before the model changes, since hiding the close button moves the focus elsewhere.
  const QPointer<QWidget> focused = QApplication::focusWidget();
  {
    const QScopedValueRollback guard(syncing_, true);
    model_->setItems(entries);
  }
  if (processing != processing_) {
    processing_ = processing;
    // The close marks depend on processing_, which is not in the model, so the tiles are repainted
    // here.
    view_->viewport()->update();
  }
  clear_->setEnabled(!items.empty() && !processing);
  syncSelection(selectedIndex);
  // Runs when there are more thumbnails than rows, so a removed tile's entry may stay a while, but
  // the table doesn't outgrow the list.
  if (thumbs_.size() > model_->rowCount()) {
    for (auto it = thumbs_.begin(); it != thumbs_.end();) {
      it = model_->rowOf(it.key()) < 0 ? thumbs_.erase(it) : std::next(it);
    }
  }
  placeRemoveButton();
  // The close button of a tile that went hands the keyboard to the grid.
  if (focused == remove_ && !remove_->isVisible()) {
    view_->setFocus(Qt::OtherFocusReason);
  }
}

// An index outside the list, such as -1, clears the selection. If the selection already matches,
// nothing is touched.
void ImageGridView::syncSelection(int selectedIndex) {
  auto* selection = view_->selectionModel();
  const QModelIndex wanted = selectedIndex >= 0 && selectedIndex < model_->rowCount() ? model_->index(selectedIndex)
                                                                                       : QModelIndex();
  const auto selected = selection->selectedIndexes();
  const bool same = wanted.isValid() ? selected.size() == 1 && selected.front() == wanted : selected.isEmpty();
  if (same) {
    return;
  }
  const QScopedValueRollback guard(syncing_, true);
  // The state chose this tile (a removal moved it, or a click made it): no scrolling to it.
  const bool autoScroll = view_->hasAutoScroll();
  view_->setAutoScroll(false);
  if (wanted.isValid()) {
    selection->setCurrentIndex(wanted, QItemSelectionModel::ClearAndSelect);
  } else {
    selection->clearSelection();
  }
  view_->setAutoScroll(autoScroll);
}

// Runs after layouts, scrolls, item, text and current tile changes, so it sets the geometry and
// the name only when they differ.
void ImageGridView::placeRemoveButton() {
  // The view lays itself out while it is being set up, before the button exists.
  if (view_ == nullptr || remove_ == nullptr) {
    return;
  }
  const QModelIndex current = view_->currentIndex();
  const ImageTileEntry* entry = current.isValid() ? model_->itemAt(current.row()) : nullptr;
  if (processing_ || entry == nullptr) {
    remove_->hide();
    return;
  }
  const QRect mark = ImageTile::removeIn(ImageTile::tileIn(view_->visualRect(current)));
  if (remove_->geometry() != mark) {
    remove_->setGeometry(mark);
  }
  const QString name = clearText_ + QStringLiteral(" ") + entry->item->name;
  if (remove_->accessibleName() != name) {
    remove_->setAccessibleName(name);
  }
  remove_->show();
}

void ImageGridView::removeCurrent() {
  const QModelIndex current = view_->currentIndex();
  if (current.isValid() && !processing_ && onRemove_) {
    onRemove_(current.row());
  }
}

// Called from paint, hence const with a mutable table. The pointer refers into thumbs_ and is
// meant for immediate use. After a resize from 132 to 108 it returns the 132 image until the 108
// one is ready.
const QImage* ImageGridView::thumbnail(const ImageTileEntry& entry, int side, bool* broken) const {
  const QString id = entry.item->id;
  auto it = thumbs_.find(id);
  if (it == thumbs_.end()) {
    it = thumbs_.insert(id, Thumb{});
  }
  if (it->side != side && side > 0) {
    // Recorded before the request: repaints then don't ask again, and a cached image, delivered
    // during the call, passes the callback's side check.
    it->side = side;
    const QPointer<ImageGridView> self(const_cast<ImageGridView*>(this));
    OcrThumbnails::request(entry.item, QSize(side, side), OcrThumbnails::Fit::cover, self,
                           [self, id, side](const QImage& image) {
                             if (!self) {
                               return;
                             }
                             const auto found = self->thumbs_.find(id);
                             // An answer for a removed tile, or for a size no longer wanted, is
                             // dropped.
                             if (found == self->thumbs_.end() || found->side != side) {
                               return;
                             }
                             found->image = image;
                             found->broken = image.isNull();
                             found->readySide = side;
                             if (const int row = self->model_->rowOf(id); row >= 0) {
                               self->view_->update(self->model_->index(row));
                             }
                           });
    // Looked up again because the callback may already have used the table during request.
    it = thumbs_.find(id);
  }
  *broken = it->readySide > 0 && it->broken;
  return it->readySide > 0 ? &it->image : nullptr;
}

// A failed decode counts as ready too, since readySide is set either way. With side 108 and
// readySide 132 the answer is false.
bool ImageGridView::thumbnailReady(int index) const {
  const auto it = thumbs_.constFind(model_->keyAt(index));
  return it != thumbs_.constEnd() && it->readySide > 0 && it->readySide == it->side;
}

// Tells how the last finished decode went, even if a new size is still pending.
bool ImageGridView::thumbnailBroken(int index) const {
  const auto it = thumbs_.constFind(model_->keyAt(index));
  return it != thumbs_.constEnd() && it->readySide > 0 && it->broken;
}

}  // namespace features::plugin_manager
