#pragma once

// The GIF page's frame sequence as a model and a view. The model follows the sequence change by
// change (a frame added, removed or moved is one row signal, a new delay one data change), so the
// view keeps its rows, selection, scroll position and the screen reader's place, and an event
// costs the rows in sight, never the whole list. Rows paint their thumbnails from the page's
// cache as they come into sight; each row carries its remove mark.

#include "features/tools/image/presentation/pages/image_gif/gif_frame_sequence.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

class QToolButton;

namespace features::image_tools {

class ImageToolThumbnails;

class GifFrameListModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  static constexpr int PathRole = Qt::UserRole + 1;
  static constexpr int DelayRole = Qt::UserRole + 2;

  // title(n) gives "帧 {n}" in the page's language.
  explicit GifFrameListModel(std::function<QString(int)> title, QObject* parent = nullptr);

  // Follows one change of the sequence, now holding frames; what it cannot follow row by row
  // (a sequence changed behind its back) resets the rows.
  void follow(const QList<GifFrame>& frames, const GifFramesChange& change);
  // A move the view asks for (a drag ends): from and to as the view reports them.
  void setOnReorder(std::function<void(int from, int to)> onReorder) { onReorder_ = std::move(onReorder); }
  [[nodiscard]] const GifFrame* frameAt(int row) const {
    return row >= 0 && row < frames_.size() ? &frames_[row] : nullptr;
  }
  [[nodiscard]] QString titleOf(int row) const { return title_(row + 1); }

  [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
  [[nodiscard]] Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
  bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count, const QModelIndex& destinationParent,
                int destinationChild) override;

 private:
  // The titles of the rows from first on follow their new places.
  void titlesFrom(int first);

  std::function<QString(int)> title_;
  std::function<void(int, int)> onReorder_;
  QList<GifFrame> frames_;
};

// A frame's row: the 40 × 40 thumbnail (cropped to fill), the title and the delay, and the remove
// mark at the end. The current frame's row is marked in the page's warning tone.
class GifFrameRowDelegate final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  GifFrameRowDelegate(ImageToolThumbnails* thumbnails, std::function<int()> currentRow, QWidget* view);

  [[nodiscard]] static QRect removeIn(const QRect& row);
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  QPointer<ImageToolThumbnails> thumbnails_;
  std::function<int()> currentRow_;
  QWidget* view_;
};

// The list: a press on a row's remove mark removes that frame, Delete removes the current one,
// and a real button over the current row's mark takes the keyboard and the screen reader there.
// A row dragged within the list is one move of the model (where the drop line shows).
class GifFrameListView final : public QListView {
  Q_OBJECT

 public:
  explicit GifFrameListView(QWidget* parent = nullptr);

  void setOnRemove(std::function<void(int row)> onRemove) { onRemove_ = std::move(onRemove); }
  // The remove button's tooltip; its accessible name adds the frame's title.
  void setRemoveText(const QString& text);
  // Puts the button over the current row's mark (hidden without one).
  void placeRemoveButton();
  // Where the row of index paints its remove mark, in the viewport.
  [[nodiscard]] QRect removeMarkOf(const QModelIndex& index) const;
  [[nodiscard]] QToolButton* removeButton() const { return remove_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void updateGeometries() override;
  void scrollContentsBy(int dx, int dy) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  [[nodiscard]] bool onRemoveMark(const QModelIndex& index, const QPoint& at) const;
  void removeRow(int row);

  std::function<void(int)> onRemove_;
  QString removeText_;
  QToolButton* remove_ = nullptr;
  QPersistentModelIndex pressedRemove_;
};

}  // namespace features::image_tools
