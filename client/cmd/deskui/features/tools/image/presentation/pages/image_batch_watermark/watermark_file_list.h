#pragma once

// The list side of the batch watermark page: the whole panel takes dropped files and folders;
// while the list is empty it shows its own drop zone (a press anywhere picks files, the text says
// "release to add" while files hover), else the tool row and a grid of one card per image. Rows
// are keyed by the list's ids: made once, updated in place, removed when their image goes, so a
// change never rebuilds the panel (focus, scroll and a screen reader's place stay).

#include "core/widgets/file_drop.h"
#include "features/tools/image/presentation/pages/image_batch_watermark/watermark_models.h"

#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace core::widgets {
class WrapLayout;
}

namespace features::image_tools {

class ImageToolPicture;

// One listed image: the picture, its name and size, a border and badge by its state.
class WatermarkFileCard final : public QFrame {
  Q_OBJECT

 public:
  WatermarkFileCard(const BatchWatermarkFile& file, std::function<void()> onRemove, QWidget* parent = nullptr);
  void setState(const BatchWatermarkFile& file, bool mismatched, bool isProcessing);
  [[nodiscard]] QString status() const { return status_; }
  [[nodiscard]] QToolButton* removeButton() const { return remove_; }

 private:
  void restyle();

  QLabel* size_ = nullptr;
  QLabel* badge_ = nullptr;
  QFrame* veil_ = nullptr;
  QToolButton* remove_ = nullptr;
  QString status_;
  bool mismatched_ = false;
};

// The empty list: a large box that picks files on a press anywhere (or Enter, Space), with the
// formats note and the two pick buttons under it.
class BatchWatermarkDropZone final : public QFrame {
  Q_OBJECT

 public:
  struct Texts final {
    QString hint;     // "点击选择图片或拖放图片/文件夹到这里"
    QString release;  // "松开以添加文件"
    QString formats;  // three lines
    QString selectImage;
    QString selectFolder;
  };
  BatchWatermarkDropZone(std::function<void()> onSelectFiles, std::function<void()> onSelectFolder,
                         QWidget* parent = nullptr);
  void setTexts(const Texts& texts);
  void setDragging(bool dragging);
  [[nodiscard]] bool isDragging() const { return dragging_; }
  [[nodiscard]] QLabel* mainText() const { return main_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void apply();

  std::function<void()> onSelectFiles_;
  QLabel* icon_ = nullptr;
  QLabel* main_ = nullptr;
  QLabel* formats_ = nullptr;
  QPushButton* selectImage_ = nullptr;
  QPushButton* selectFolder_ = nullptr;
  Texts texts_;
  bool dragging_ = false;
};

class BatchWatermarkListPanel final : public QWidget {
  Q_OBJECT

 public:
  struct Callbacks final {
    std::function<void()> onSelectFiles;
    std::function<void()> onSelectFolder;
    std::function<void(const QStringList&)> onDrop;
    std::function<void(quint64 id)> onRemove;
    std::function<void()> onRemoveInvalid;
  };
  struct Texts final {
    BatchWatermarkDropZone::Texts zone;
    QString sizeLine;  // the size bar's text; empty hides the bar
    QString removeUnmatched;
    QString addImage;
    QString addFolder;
    QString total;
  };
  BatchWatermarkListPanel(Callbacks callbacks, QWidget* parent = nullptr);

  // Brings every row to the list: new ids get a card, gone ids lose theirs, the rest update.
  void setState(const BatchWatermarkFileList& list, bool isProcessing, const Texts& texts);

  [[nodiscard]] bool isDragging() const { return drag_.dragging(); }
  [[nodiscard]] BatchWatermarkDropZone* dropZone() const { return zone_; }
  [[nodiscard]] WatermarkFileCard* cardOf(quint64 id) const { return cards_.value(id); }
  [[nodiscard]] int cardCount() const { return static_cast<int>(cards_.size()); }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void restyleSizeBar();

  Callbacks callbacks_;
  QFrame* sizeBar_ = nullptr;
  QLabel* sizeIcon_ = nullptr;
  QLabel* sizeText_ = nullptr;
  QPushButton* removeUnmatched_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  BatchWatermarkDropZone* zone_ = nullptr;
  QPushButton* addImage_ = nullptr;
  QPushButton* addFolder_ = nullptr;
  QLabel* total_ = nullptr;
  QWidget* grid_ = nullptr;
  core::widgets::WrapLayout* wrap_ = nullptr;
  QHash<quint64, WatermarkFileCard*> cards_;
  bool mismatch_ = false;
  core::widgets::FileDragTracker drag_;
};

}  // namespace features::image_tools
