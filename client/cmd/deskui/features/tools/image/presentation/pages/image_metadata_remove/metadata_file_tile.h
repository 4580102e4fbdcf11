#pragma once

// One collected file of the metadata removal page: the thumbnail over its name, size and EXIF
// badge, the selection circle, the status badge and (outside a run) the remove button. A press
// toggles the selection.

#include "features/tools/image/presentation/pages/image_metadata_remove_page.h"

#include <QImage>
#include <QWidget>

namespace features::image_tools {

class MetadataFileTile final : public QWidget {
  Q_OBJECT

 public:
  explicit MetadataFileTile(QWidget* parent = nullptr);
  void setFile(const MetadataFileInfo& file, bool selected, bool removable);
  [[nodiscard]] const QString& path() const { return path_; }
  [[nodiscard]] bool isSelected() const { return selected_; }
  [[nodiscard]] MetadataProcessStatus status() const { return status_; }
  // The line under the size: why the file failed, or what its output lost.
  [[nodiscard]] const QString& note() const { return note_; }
  [[nodiscard]] QSize sizeHint() const override { return {180, 212}; }
  [[nodiscard]] QRect removeButtonRect() const;

 signals:
  void toggled(const QString& path);
  void removeRequested(const QString& path);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString path_;
  QString name_;
  QString size_;
  bool hasExif_ = false;
  QImage thumbnail_;
  QByteArray thumbnailBytes_;
  bool selected_ = false;
  bool removable_ = true;
  MetadataProcessStatus status_ = MetadataProcessStatus::pending;
  QString note_;
  bool noteIsError_ = false;
};

}  // namespace features::image_tools
