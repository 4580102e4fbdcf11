#pragma once

// The strip at the top of the OCR debug page that takes dropped files and folders, a tap (to pick
// files) and its folder button. It accepts drops also during a run.

#include "core/widgets/file_drop.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace features::plugin_manager {

class OcrDropZone final : public QWidget {
  Q_OBJECT

 public:
  OcrDropZone(std::function<void(QStringList)> onDrop, std::function<void()> onPickFiles,
              std::function<void()> onPickFolder, QWidget* parent = nullptr);
  void setTexts(const QString& prompt, const QString& release, const QString& hint, const QString& folder);
  [[nodiscard]] bool isDragging() const { return drag_.dragging(); }
  [[nodiscard]] QPushButton* folderButton() const { return folder_; }
  [[nodiscard]] QString promptText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void setDragging(bool dragging);
  void applyLook();

  std::function<void(QStringList)> onDrop_;
  std::function<void()> onPickFiles_;
  core::widgets::FileDragTracker drag_;
  double highlight_ = 0;
  QVariantAnimation* animation_ = nullptr;
  QLabel* icon_ = nullptr;
  QLabel* prompt_ = nullptr;
  QLabel* hint_ = nullptr;
  QPushButton* folder_ = nullptr;
  QString promptText_;
  QString releaseText_;
};

}  // namespace features::plugin_manager
