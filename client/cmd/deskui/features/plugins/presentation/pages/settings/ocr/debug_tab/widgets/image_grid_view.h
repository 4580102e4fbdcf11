#pragma once

// The collected images of the OCR debug page as a grid of square tiles (at most 132 wide, 8 apart)
// under a header with the count and a clear button. The grid is a list view over a keyed model:
// a batch's progress repaints the tiles whose status changed, the scroll position, the current
// tile and the focus stay, and only the tiles in sight are painted and have their thumbnails
// decoded (off the Qt thread from the item's file, by the reader process at the tile's size, kept in
// a small cache). A tile whose file does not decode shows a broken-image mark.

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <vector>

#include "features/plugins/presentation/pages/settings/ocr/debug_tab/models/image_item.h"

class QLabel;
class QListView;
class QPushButton;
class QToolButton;

namespace core::widgets {
template <class Item>
class KeyedListModel;
}

namespace core::file {
class PictureSource;
}

namespace features::plugin_manager {

class PluginTintChip;

// Decoded previews of collected images, scaled to cover a square or to fit a box.
class OcrThumbnails final {
 public:
  enum class Fit { cover, contain };
  // Calls done with the image of the item's file, opened through the opener (null when it cannot be
  // read or does not decode, or its header claims more than the app's pixel cap) on the Qt
  // thread, while receiver exists.
  static void request(const ImageItemPtr& item, QSize size, Fit fit, QObject* receiver,
                      std::function<void(const QImage&)> done);
  [[nodiscard]] static QImage decode(const core::file::PictureSource& source, QSize size, Fit fit);
};

// One tile as the grid shows it: the item and the status it had when last given.
struct ImageTileEntry final {
  ImageItemPtr item;
  ImageItemStatus status = ImageItemStatus::pending;
  bool operator==(const ImageTileEntry& other) const { return item == other.item && status == other.status; }
};

class ImageGridView;

// Paints one tile: the thumbnail cropped to cover, the status badge at the top right, the name on
// a dark gradient along the bottom, the close mark at the top left while no run is in progress,
// and the border (primary with a glow when selected, else the status colour at half opacity).
class ImageTile final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit ImageTile(ImageGridView* grid);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The tile's square in a cell of the grid, and its close mark in that square.
  [[nodiscard]] static QRect tileIn(const QRect& cell);
  [[nodiscard]] static QRect removeIn(const QRect& tile);

 private:
  ImageGridView* grid_;
};

class ImageGridView final : public QWidget {
  Q_OBJECT

 public:
  ImageGridView(std::function<void(int)> onSelect, std::function<void(int)> onRemove, std::function<void()> onClear,
                QWidget* parent = nullptr);
  ~ImageGridView() override;

  // Kept tiles stay the same rows: they are moved, repainted when their status changed, and
  // removed only when their item goes.
  void setItems(const std::vector<ImageItemPtr>& items, int selectedIndex, bool processing);
  void setTexts(const QString& title, const QString& countText, const QString& clearText);

  [[nodiscard]] QPushButton* clearButton() const { return clear_; }
  [[nodiscard]] QListView* tileView() const { return view_; }
  // The close button of the current tile (for the keyboard and screen readers; the other tiles'
  // marks take clicks); hidden during a run or without a current tile.
  [[nodiscard]] QToolButton* removeButton() const { return remove_; }
  [[nodiscard]] int tileCount() const;
  [[nodiscard]] int tileSide() const { return side_; }
  [[nodiscard]] bool processing() const { return processing_; }
  // Whether a tile's thumbnail has been decoded for its current size, and whether it failed.
  [[nodiscard]] bool thumbnailReady(int index) const;
  [[nodiscard]] bool thumbnailBroken(int index) const;

  // For the delegate: the thumbnail of entry at side (an earlier size until it comes; asked for once).
  [[nodiscard]] const QImage* thumbnail(const ImageTileEntry& entry, int side, bool* broken) const;

 private:
  struct Thumb {
    int side = 0;        // asked for
    int readySide = 0;   // decoded
    QImage image;
    bool broken = false;
  };
  void placeRemoveButton();
  void syncSelection(int selectedIndex);
  void removeCurrent();

  std::function<void(int)> onSelect_;
  std::function<void(int)> onRemove_;
  QLabel* title_ = nullptr;
  PluginTintChip* count_ = nullptr;
  QPushButton* clear_ = nullptr;
  QListView* view_ = nullptr;
  core::widgets::KeyedListModel<ImageTileEntry>* model_ = nullptr;
  ImageTile* delegate_ = nullptr;
  QToolButton* remove_ = nullptr;
  QString clearText_;
  int side_ = 0;
  bool processing_ = false;
  bool syncing_ = false;
  mutable QHash<QString, Thumb> thumbs_;
};

}  // namespace features::plugin_manager
