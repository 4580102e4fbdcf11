#pragma once

// The empty state of an image tool page: drop image files or folders here, or press the buttons
// that open the page's own pickers. Dropped files are filtered by extension (folders pass as they
// are; the page scans them), rejected extensions are named in one warning, and the accepted paths
// go to the page.

#include "core/theme/motion_tween.h"
#include "core/widgets/file_drop.h"

#include <QFrame>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace features::image_tools {

using DroppedPaths = core::widgets::SortedDrop;

class ImageDropZone final : public QFrame {
  Q_OBJECT

 public:
  struct Options {
    QString title;
    QString subtitle;
    QString icon;  // Material icon name
    std::function<void()> onSelectFiles;
    std::function<void()> onSelectFolder;  // none hides the folder button
    bool allowMultiple = false;
    QStringList allowedExtensions;  // as displayed: "JPG", "WebP"
    std::function<void(const QStringList&)> onFilesDropped;
  };
  explicit ImageDropZone(Options options, QWidget* parent = nullptr);

  // The extension rule of a drop: the text after the last "." of the whole path, lower-cased
  // (the whole path when it has no "."); a folder (links followed) passes as it is.
  [[nodiscard]] static DroppedPaths filterDroppedPaths(const QStringList& paths, const QStringList& allowedExtensions,
                                                       bool allowMultiple);
  // What a drop does: filters, posts the warning, hands on the accepted paths.
  void handleDroppedPaths(const QStringList& paths);

  [[nodiscard]] bool isActive() const { return drag_.dragging() || hovering_; }
  [[nodiscard]] bool isDragging() const { return drag_.dragging(); }
  [[nodiscard]] QPushButton* selectFilesButton() const { return selectFiles_; }
  [[nodiscard]] QPushButton* selectFolderButton() const { return selectFolder_; }
  // The zone's growth while a drag is over it: 1.0 at rest, 1.05 fully grown.
  [[nodiscard]] double scale() const { return scale_; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setDragging(bool dragging);
  void applyTexts();
  void applyLook();
  void applyScale();

  Options options_;
  QWidget* inner_ = nullptr;
  QLabel* iconTile_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QLabel* hint_ = nullptr;
  QPushButton* selectFiles_ = nullptr;
  QPushButton* selectFolder_ = nullptr;
  core::widgets::FileDragTracker drag_;
  bool hovering_ = false;
  double scale_ = 1.0;
  // Below this height the zone takes its compact look whatever its width.
  static constexpr int kShortHeight = 340;
  int compact_ = -1;  // the look was laid out short (2), compact (1), wide (0), or not yet (-1)
  double look_ = 0;  // 0 inactive .. 1 active, eased over 200 ms
  core::theme::MotionTween scaleTween_;
  core::theme::MotionTween lookTween_;
};

}  // namespace features::image_tools
