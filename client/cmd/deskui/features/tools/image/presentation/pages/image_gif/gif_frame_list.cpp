/*
 * Shows the frames of a GIF as a reorderable list, each row with a thumbnail, a title, its delay
 * and a remove mark. The model keeps its own copy of the frames and changes it only in follow(). A
 * drop or a removal in the view therefore goes out through a callback, and the rows change when
 * the resulting GifFramesChange comes back. The delegate paints a remove mark on each row, while
 * one real button is laid over the current row's mark for keyboard and accessibility use.
 * Painting, hit testing and button placement share the same rectangle arithmetic, so they have to
 * change together.
 */
#include "features/tools/image/presentation/pages/image_gif/gif_frame_list.h"

#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
#include "features/tools/image/presentation/pages/common/image_tool_thumbnails.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// A row is painted 2 px inside its 56 px cell, which leaves 52 px: the 40 px thumbnail then has 6
// px free above and below.
constexpr int kRowHeight = 56;
constexpr int kThumbSide = 40;
constexpr int kRemoveSide = 28;
constexpr int kRemoveGlyph = 18;

// Delays in the list are milliseconds, whereas AnimatedGifEncoder::addFrame takes hundredths of a
// second: 250 here corresponds to 25 there.
QString delayText(int milliseconds) { return QString::number(milliseconds) + QStringLiteral("ms"); }

}  // namespace

// ---- GifFrameListModel ----

GifFrameListModel::GifFrameListModel(std::function<QString(int)> title, QObject* parent)
    : QAbstractListModel(parent), title_(std::move(title)) {}

// The list is flat, so a valid parent has no children.
int GifFrameListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(frames_.size());
}

QVariant GifFrameListModel::data(const QModelIndex& index, int role) const {
  const GifFrame* frame = index.isValid() ? frameAt(index.row()) : nullptr;
  if (frame == nullptr) {
    return {};
  }
  // The title follows the row's place; what the row holds stays with the frame.
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleDescriptionRole:
      return frame->name;
    // This is the only role built from the row number, which is why titlesFrom() names it alone
    // when rows shift.
    case Qt::AccessibleTextRole:
      return titleOf(index.row()) + QStringLiteral(", ") + delayText(frame->delay);
    case Qt::ToolTipRole:
      return core::widgets::plainToolTip(frame->name);
    case PathRole:
      return frame->path;
    case DelayRole:
      return frame->delay;
    default:
      return {};
  }
}

Qt::ItemFlags GifFrameListModel::flags(const QModelIndex& index) const {
  // Drops land between rows, never on one.
  if (!index.isValid()) {
    return Qt::ItemIsDropEnabled;
  }
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

// Changes no rows itself. destinationChild is a gap counted with the dragged row still in place,
// and is handed on in that form; follow() later receives the row's final index instead.
bool GifFrameListModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                                 const QModelIndex& destinationParent, int destinationChild) {
  if (sourceParent.isValid() || destinationParent.isValid() || count != 1 || !onReorder_ ||
      frameAt(sourceRow) == nullptr) {
    return false;
  }
  // The sequence moves the frame and its change comes back through follow().
  onReorder_(sourceRow, destinationChild);
  return true;
}

// Announces new titles from the given row to the end. After the last row is removed, first is
// already past the end (4 when rows 0 to 3 remain), so nothing is emitted.
void GifFrameListModel::titlesFrom(int first) {
  const int last = static_cast<int>(frames_.size()) - 1;
  if (first >= 0 && first <= last) {
    emit dataChanged(index(first), index(last), {Qt::AccessibleTextRole});
  }
}

// Takes the whole list as it stands after the change and replays the change as the narrowest model
// signal, so that selection, current row and persistent indexes survive. Each case first checks
// that the counts and positions fit what is shown; if they don't, it breaks out to the full reset
// at the end, which brings the copy back in step but loses that view state.
void GifFrameListModel::follow(const QList<GifFrame>& frames, const GifFramesChange& change) {
  const auto count = frames.size();
  const auto shown = frames_.size();
  using Kind = GifFramesChange::Kind;
  switch (change.kind) {
    case Kind::current:
      // The current row isn't stored in the model; the delegate asks for it when painting, so with
      // equal counts there is nothing to update.
      if (count == shown) {
        return;
      }
      break;
    case Kind::appended:
      // The new frame has to be the last one: with 3 rows shown, the list must hold 4 and
      // change.to must be 3.
      if (count == shown + 1 && change.to == shown) {
        beginInsertRows(QModelIndex(), change.to, change.to);
        frames_.append(frames.at(change.to));
        endInsertRows();
        return;
      }
      break;
    case Kind::removed:
      if (count + 1 == shown && change.from >= 0 && change.from < shown) {
        beginRemoveRows(QModelIndex(), change.from, change.from);
        frames_.removeAt(change.from);
        endRemoveRows();
        // Rows below the gap have moved up by one and carry new titles. This waits until
        // endRemoveRows(), when the indexes are valid again.
        titlesFrom(change.from);
        return;
      }
      break;
    // Equal positions are kept out because beginMoveRows() refuses a move onto itself. Moving row
    // 1 to final place 3 in A B C D E passes 4 to Qt, while frames_.move(1, 3) gives A C D B E.
    case Kind::moved:
      if (count == shown && change.from >= 0 && change.from < shown && change.to >= 0 && change.to < shown &&
          change.from != change.to) {
        // Qt counts the destination before the removal.
        beginMoveRows(QModelIndex(), change.from, change.from, QModelIndex(),
                      change.to > change.from ? change.to + 1 : change.to);
        frames_.move(change.from, change.to);
        endMoveRows();
        titlesFrom(std::min(change.from, change.to));
        return;
      }
      break;
    case Kind::delays:
      if (count == shown) {
        frames_ = frames;
        // An empty list would otherwise ask for index(-1).
        if (count > 0) {
          emit dataChanged(index(0), index(static_cast<int>(count) - 1), {Qt::AccessibleTextRole, DelayRole});
        }
        return;
      }
      break;
    case Kind::cleared:
      break;
  }
  beginResetModel();
  frames_ = frames;
  endResetModel();
}

// ---- GifFrameRowDelegate ----

GifFrameRowDelegate::GifFrameRowDelegate(ImageToolThumbnails* thumbnails, std::function<int()> currentRow, QWidget* view)
    : QStyledItemDelegate(view), thumbnails_(thumbnails), currentRow_(std::move(currentRow)), view_(view) {}

// Takes the row already inset by 2 px, as paint() and removeMarkOf() both pass it. The + 1 makes
// up for center() rounding down on an even height: for a row from y 2 to 53 the centre is 27, so
// the mark spans 14 to 41 with 12 px free on either side.
QRect GifFrameRowDelegate::removeIn(const QRect& row) {
  return {row.right() - 6 - kRemoveSide, row.center().y() - kRemoveSide / 2 + 1, kRemoveSide, kRemoveSide};
}

QSize GifFrameRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {std::max(160, option.rect.width()), kRowHeight};
}

void GifFrameRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The cast is unchecked, so this delegate must be used on a GifFrameListModel directly, not
  // through a proxy model.
  const auto* model = static_cast<const GifFrameListModel*>(index.model());
  const GifFrame* frame = model->frameAt(index.row());
  if (frame == nullptr) {
    return;
  }
  const bool current = currentRow_ && currentRow_() == index.row();
  const auto& scheme = ThemeContextX::scheme(view_);
  const auto& status = ThemeContextX::statusVisual(view_);
  const QRect row = option.rect.adjusted(2, 2, -2, -2);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (current) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(toQColor(status.warningBackgroundStrong));
    painter->drawRoundedRect(QRectF(row), 8, 8);
  }
  if ((option.state & QStyle::State_HasFocus) != 0) {
    painter->setPen(QPen(toQColor(scheme.primary), 1, Qt::DashLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(row).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
  const QRectF thumb(row.left() + 8, row.center().y() - kThumbSide / 2.0 + 1, kThumbSide, kThumbSide);
  const QImage picture = thumbnails_ ? thumbnails_->get(frame->path) : QImage();
  // Without a picture the row gets a plain tile, and the broken icon is added only once the cache
  // reports the path as broken.
  if (picture.isNull()) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(toQColor(scheme.surfaceContainerHighest));
    painter->drawRoundedRect(thumb, 6, 6);
    if (thumbnails_ && thumbnails_->isBroken(frame->path)) {
      core::theme::MaterialIcons::paint(*painter, thumb.adjusted(10, 10, -10, -10), QStringLiteral("broken_image"),
                                        toQColor(scheme.onSurfaceVariant));
    }
  } else {
    paintImageToolThumbnail(*painter, thumb, picture, /*cover=*/true, 6);
  }
  painter->setBrush(Qt::NoBrush);
  painter->setPen(current ? QPen(toQColor(status.warning), 2) : QPen(toQColor(ThemeContextX::semantic(view_).divider), 1));
  // The outline is inset by half its pen width, 1 px for the 2 px pen and 0.5 px for the 1 px pen,
  // so the stroke stays within the thumbnail.
  painter->drawRoundedRect(current ? thumb.adjusted(1, 1, -1, -1) : thumb.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);

  const QRect mark = removeIn(row);
  const QRect texts(static_cast<int>(thumb.right()) + 12, row.top() + 8, mark.left() - 8 - static_cast<int>(thumb.right()) - 12,
                    row.height() - 16);
  QFont titleFont = option.font;
  titleFont.setBold(current);
  painter->setFont(titleFont);
  painter->setPen(current ? toQColor(status.warning) : toQColor(scheme.onSurface));
  const QRect titleBox(texts.left(), texts.top(), texts.width(), texts.height() / 2);
  painter->drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(titleFont).elidedText(model->titleOf(index.row()), Qt::ElideRight, titleBox.width()));
  QFont small = option.font;
  // pointSizeF() is -1 for a font sized in pixels; the floor of 7 keeps the size valid then too.
  small.setPointSizeF(std::max(7.0, option.font.pointSizeF() - 1));
  painter->setFont(small);
  painter->setPen(toQColor(scheme.onSurfaceVariant));
  painter->drawText(QRect(texts.left(), titleBox.bottom(), texts.width(), texts.height() - titleBox.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, delayText(frame->delay));
  const QPointF centre = QRectF(mark).center();
  core::theme::MaterialIcons::paint(
      *painter, QRectF(centre - QPointF(kRemoveGlyph / 2.0, kRemoveGlyph / 2.0), QSizeF(kRemoveGlyph, kRemoveGlyph)),
      QStringLiteral("close"), toQColor(scheme.onSurfaceVariant));
  painter->restore();
}

// ---- GifFrameListView ----

GifFrameListView::GifFrameListView(QWidget* parent) : QListView(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformItemSizes(true);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setDragDropMode(QAbstractItemView::InternalMove);
  setDefaultDropAction(Qt::MoveAction);
  setDropIndicatorShown(true);
  // The button is a child of the viewport, so its geometry uses the same coordinates as
  // visualRect().
  remove_ = core::widgets::pageIconButton(
      QStringLiteral("close"), QString(), viewport(),
      [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); }, kRemoveGlyph);
  remove_->setObjectName(QStringLiteral("image_gif_remove_frame"));
  remove_->setFixedSize(kRemoveSide, kRemoveSide);
  // Tab reaches the button, but clicking it does not take the focus away from the list.
  remove_->setFocusPolicy(Qt::TabFocus);
  remove_->hide();
  connect(remove_, &QToolButton::clicked, this, [this] {
    if (currentIndex().isValid()) {
      removeRow(currentIndex().row());
    }
  });
  core::theme::onThemeChange(this, [this] { viewport()->update(); });
}

void GifFrameListView::setRemoveText(const QString& text) {
  removeText_ = text;
  core::widgets::setPlainToolTip(remove_, text);
  placeRemoveButton();
}

QRect GifFrameListView::removeMarkOf(const QModelIndex& index) const {
  return GifFrameRowDelegate::removeIn(visualRect(index).adjusted(2, 2, -2, -2));
}

bool GifFrameListView::onRemoveMark(const QModelIndex& index, const QPoint& at) const {
  return index.isValid() && removeMarkOf(index).contains(at);
}

// Only passes the request on; the row disappears when follow() is given the removal.
void GifFrameListView::removeRow(int row) {
  if (onRemove_ && row >= 0 && row < model()->rowCount()) {
    onRemove_(row);
  }
}

void GifFrameListView::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const QModelIndex index = indexAt(at);
  // The base class is skipped for a press on the mark, so it neither selects the row nor begins a
  // drag.
  if (event->button() == Qt::LeftButton && onRemoveMark(index, at)) {
    // A persistent index follows its row if others are inserted or removed before the release, and
    // turns invalid if the row itself goes.
    pressedRemove_ = QPersistentModelIndex(index);
    event->accept();
    return;
  }
  pressedRemove_ = QPersistentModelIndex();
  QListView::mousePressEvent(event);
}

void GifFrameListView::mouseReleaseEvent(QMouseEvent* event) {
  if (pressedRemove_.isValid()) {
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    const int row = pressedRemove_.row();
    pressedRemove_ = QPersistentModelIndex();
    // Removal needs the release on the same row's mark; sliding off cancels it. The release is
    // swallowed either way, since the base class never saw the press.
    if (index.row() == row && onRemoveMark(index, at)) {
      removeRow(row);
    }
    event->accept();
    return;
  }
  QListView::mouseReleaseEvent(event);
}

void GifFrameListView::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && currentIndex().isValid()) {
    removeRow(currentIndex().row());
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

// Handles drags from this list itself instead of leaving them to QListView, and turns the pointer
// position into a gap between rows.
void GifFrameListView::dropEvent(QDropEvent* event) {
  const QModelIndex dragged = selectionModel()->selectedIndexes().value(0);
  if (event->source() != this || !dragged.isValid()) {
    QListView::dropEvent(event);
    return;
  }
  const QModelIndex at = indexAt(event->position().toPoint());
  // A drop below the last row goes to the end. Otherwise the gap is before or after the row under
  // the pointer: dropping below row 2 gives 3, above it gives 2.
  int to = model()->rowCount();
  if (at.isValid()) {
    to = dropIndicatorPosition() == QAbstractItemView::BelowItem ? at.row() + 1 : at.row();
  }
  model()->moveRow(QModelIndex(), dragged.row(), QModelIndex(), to);
  // The row has moved: the drag's source takes nothing out.
  event->setDropAction(Qt::CopyAction);
  event->accept();
  // The base handler isn't called on this path, so the auto-scroll and the dragging state have to
  // be ended here.
  stopAutoScroll();
  setState(NoState);
  viewport()->update();
}

void GifFrameListView::updateGeometries() {
  // The base class goes first here, as in the two overrides below, so that visualRect() already
  // reflects the new layout or scroll offset when the button is placed.
  QListView::updateGeometries();
  placeRemoveButton();
}

void GifFrameListView::scrollContentsBy(int dx, int dy) {
  QListView::scrollContentsBy(dx, dy);
  placeRemoveButton();
}

void GifFrameListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QListView::currentChanged(current, previous);
  placeRemoveButton();
}

// Keeps the single button over the current row's painted mark, or hides it when there is no
// current row. It runs on each scroll and layout, so geometry and name are set only when they
// differ.
void GifFrameListView::placeRemoveButton() {
  // The view lays itself out while it is being set up, before the button exists.
  if (remove_ == nullptr || model() == nullptr) {
    return;
  }
  const QModelIndex current = currentIndex();
  if (!current.isValid()) {
    remove_->hide();
    return;
  }
  const QRect mark = removeMarkOf(current);
  if (remove_->geometry() != mark) {
    remove_->setGeometry(mark);
  }
  const auto* frames = qobject_cast<const GifFrameListModel*>(model());
  const QString name = removeText_ + QStringLiteral(" ") + (frames ? frames->titleOf(current.row()) : QString());
  if (remove_->accessibleName() != name) {
    remove_->setAccessibleName(name);
  }
  remove_->show();
}

}  // namespace features::image_tools
