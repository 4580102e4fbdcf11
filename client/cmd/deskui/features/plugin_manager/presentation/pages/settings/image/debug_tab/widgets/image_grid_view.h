#pragma once

// The collected images of the OCR debug page as a grid of square tiles (at most 132 wide, 8 apart)
// under a header with the count and a clear button. Thumbnails are decoded off the Qt thread and
// kept in a small cache; a tile whose bytes do not decode shows a broken-image mark.

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "features/plugin_manager/presentation/pages/settings/image/debug_tab/models/image_item.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace features::plugin_manager {

class StatusBadge;

// Decoded previews of collected images, scaled to cover a square or to fit a box.
class OcrThumbnails final {
 public:
  enum class Fit { cover, contain };
  // Calls done with the image (null when the bytes do not decode) on the Qt thread, while receiver exists.
  static void request(const ImageItemPtr& item, QSize size, Fit fit, QObject* receiver,
                      std::function<void(const QImage&)> done);
  [[nodiscard]] static QImage decode(const QByteArray& bytes, QSize size, Fit fit);
};

class ImageTile final : public QWidget {
  Q_OBJECT

 public:
  ImageTile(ImageItemPtr item, bool selected, bool processing, std::function<void()> onTap,
            std::function<void()> onRemove, QWidget* parent = nullptr);
  [[nodiscard]] const ImageItemPtr& item() const { return item_; }
  [[nodiscard]] QToolButton* removeButton() const { return remove_; }
  [[nodiscard]] bool thumbnailBroken() const { return broken_; }
  [[nodiscard]] bool thumbnailReady() const { return ready_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  ImageItemPtr item_;
  bool selected_;
  std::function<void()> onTap_;
  QImage thumbnail_;
  bool ready_ = false;
  bool broken_ = false;
  QToolButton* remove_ = nullptr;
  StatusBadge* badge_ = nullptr;
};

class ImageGridView final : public QWidget {
  Q_OBJECT

 public:
  ImageGridView(const std::vector<ImageItemPtr>& items, int selectedIndex, bool processing,
                std::function<void(int)> onSelect, std::function<void(int)> onRemove, std::function<void()> onClear,
                const QString& title, const QString& countText, const QString& clearText, QWidget* parent = nullptr);
  [[nodiscard]] QPushButton* clearButton() const { return clear_; }
  [[nodiscard]] QList<ImageTile*> tiles() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutTiles();
  QWidget* viewport_ = nullptr;
  QWidget* grid_ = nullptr;
  std::vector<ImageTile*> tiles_;
  QPushButton* clear_ = nullptr;
};

}  // namespace features::plugin_manager
