/*
 * Holds the image list and stitch settings and builds the page's widgets from them. Changes to
 * either replace the frame after the current event, so widget pointers taken earlier must not be
 * reused. Adding files and stitching are coroutines that may finish later.
 */
#pragma once

// The stitch tool: images gathered by picker, folder or drop, ordered by dragging, chosen for the
// stitch by a tap, laid out by the side panel's direction, spacing, background and size modes,
// previewed live, and joined into one file by the stitch service.

#include "features/tools/image/presentation/pages/common/image_tool_page_kit.h"
#include "features/tools/image/presentation/pages/image_stitch/stitch_actions.h"
#include "features/tools/image/presentation/pages/image_stitch/stitch_preview.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class QLabel;
class QScrollArea;

namespace features::image_tools {

class ImageToolThumbnails;

class ImageStitchHorizontalPage final : public ImageToolPageHost {
  Q_OBJECT

 public:
  explicit ImageStitchHorizontalPage(QWidget* parent = nullptr);

  [[nodiscard]] const QList<StitchImageItem>& images() const { return images_; }
  [[nodiscard]] QList<StitchImageItem> selectedImages() const;
  [[nodiscard]] const StitchSettings& settings() const { return settings_; }
  [[nodiscard]] const QString& suffixText() const { return suffix_; }
  [[nodiscard]] bool isProcessing() const { return isProcessing_; }
  [[nodiscard]] StitchPreviewBar* previewBar() const { return previewBar_; }
  // "2 张图片 (已选择 1)".
  [[nodiscard]] QString countText() const;

  QCoro::Task<> addImages();
  QCoro::Task<> addImagesFromFolder();
  // Folder listing takes time: if clearImages() runs before it ends, nothing from that folder is
  // added. Files already on the list are skipped.
  QCoro::Task<> handleDroppedFiles(QStringList paths);
  QCoro::Task<> addImageFiles(QStringList paths);
  void toggleSelected(qsizetype index);
  void toggleSelectAll();
  void removeImage(qsizetype index);
  void moveImage(qsizetype from, qsizetype to);
  void clearImages();
  void selectOutputDir();
  // Warns with fewer than two images to stitch, and ends quietly if the folder prompt is
  // cancelled. A blank suffix falls back to "_stitched".
  QCoro::Task<> doStitch();

  void setDirection(const QString& direction);
  void setGridColumns(int columns);
  void setSpacing(int spacing);
  // nullopt means no background and switches the format to png; setOutputFormat("jpg") then has no
  // effect until a colour is set, which itself leaves png in place.
  void setBackgroundColor(const std::optional<QColor>& color);
  void setWidthMode(const QString& mode);
  void setHeightMode(const QString& mode);
  void setOutputFormat(const QString& format);
  void setQuality(int quality);
  void setSuffix(const QString& suffix) { suffix_ = suffix; }

 protected:
  ImageToolLayout* buildFrame() override;
  void afterBuild() override;

 private:
  QWidget* buildEmptyState();
  QWidget* buildMainContent();
  QWidget* buildToolbar();
  QWidget* buildSettingsPanel();
  [[nodiscard]] StitchPreviewSettings previewSettings() const;
  void refreshPreview();

  QList<StitchImageItem> images_;
  StitchSettings settings_;
  QString suffix_ = QStringLiteral("_stitched");
  bool isProcessing_ = false;
  ImageToolThumbnails* thumbnails_ = nullptr;
  // QPointer becomes null once the widget is destroyed with its old frame, so test it before use.
  QPointer<StitchPreviewBar> previewBar_;
  QPointer<QScrollArea> gridScroller_;
  int gridScroll_ = 0;
};

}  // namespace features::image_tools
