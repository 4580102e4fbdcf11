#pragma once

// The stitch page's image grid: square tiles in as many columns as fit (at least 140 wide, at
// most six), each showing its picture, its place among the selected images and its pixel size;
// a tap selects or deselects it, dragging it onto another tile moves it there.

#include "features/tools/image/presentation/pages/image_stitch/models.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QToolButton;

namespace features::image_tools {

class ImageToolThumbnails;

struct StitchGridCallbacks final {
  std::function<void(qsizetype index)> onToggle;
  std::function<void(qsizetype index)> onRemove;
  std::function<void(qsizetype from, qsizetype to)> onMove;
};

class StitchImageTile final : public QWidget {
  Q_OBJECT

 public:
  // The mime type that carries a dragged tile's index.
  static constexpr const char* kDragFormat = "application/x-corvane-stitch-tile";

  StitchImageTile(const StitchImageItem& item, qsizetype index, int badge, ImageToolThumbnails* thumbnails,
                  const StitchGridCallbacks& callbacks, QWidget* parent = nullptr);
  [[nodiscard]] qsizetype index() const { return index_; }
  [[nodiscard]] bool isDropTarget() const { return dropTarget_; }
  [[nodiscard]] QToolButton* removeButton() const { return remove_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void startDrag();

  StitchImageItem item_;
  qsizetype index_;
  int badge_;
  QPointer<ImageToolThumbnails> thumbnails_;
  StitchGridCallbacks callbacks_;
  QToolButton* remove_ = nullptr;
  QString incompleteText_;
  QPoint pressAt_;
  bool pressed_ = false;
  bool dragging_ = false;
  bool dropTarget_ = false;
};

class StitchImageGrid final : public QWidget {
  Q_OBJECT

 public:
  StitchImageGrid(const QList<StitchImageItem>& items, ImageToolThumbnails* thumbnails, StitchGridCallbacks callbacks,
                  QWidget* parent = nullptr);
  [[nodiscard]] QList<StitchImageTile*> tiles() const { return tiles_; }
  [[nodiscard]] int columns() const { return columns_; }
  // Columns for a width: as many tiles of at least 140 as fit beside gaps of 12, at most six.
  [[nodiscard]] static int columnsFor(int width);
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QList<StitchImageTile*> tiles_;
  int columns_ = 1;
};

}  // namespace features::image_tools
