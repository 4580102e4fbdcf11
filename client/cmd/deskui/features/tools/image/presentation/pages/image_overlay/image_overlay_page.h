#pragma once

// The layer overlay tool: image files gathered as layers (the first is the base), ordered in a
// list that shows the top layer first, each shown or hidden and with its own opacity, all placed
// at one of nine anchors, previewed over a checkerboard and written as one PNG.

#include "features/tools/image/presentation/pages/common/image_tool_page_kit.h"
#include "features/tools/image/presentation/pages/image_overlay/overlay_layer_stack.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <QListWidget>

namespace features::image_tools {

class ImageToolThumbnails;

// The preview: the checkerboard, then every visible layer in order (base first) at the anchor;
// the base shrunk to fit, the others at their own size, each at its opacity.
class OverlayPreviewPane final : public QWidget {
  Q_OBJECT

 public:
  OverlayPreviewPane(ImageToolThumbnails* pictures, QWidget* parent = nullptr);
  void setLayers(const QList<OverlayImage>& images, const QString& position);
  // The text shown instead of layers; empty while layers show.
  [[nodiscard]] QString message() const;
  [[nodiscard]] QList<QRectF> shownRects() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refreshMessage();

  QPointer<ImageToolThumbnails> pictures_;
  QList<OverlayImage> images_;
  QString position_;
  QWidget* label_ = nullptr;
};

class ImageOverlayPage final : public ImageToolPageHost {
  Q_OBJECT

 public:
  explicit ImageOverlayPage(QWidget* parent = nullptr);

  [[nodiscard]] const OverlayLayerStack& layers() const { return stack_; }
  [[nodiscard]] const QString& position() const { return position_; }
  [[nodiscard]] const QString& outputDir() const { return outputDir_; }
  [[nodiscard]] bool isProcessing() const { return processing_; }
  [[nodiscard]] OverlayPreviewPane* preview() const { return preview_; }
  [[nodiscard]] QListWidget* layerList() const { return list_; }
  // "底图" for the base, "图层 n" above it.
  [[nodiscard]] QString layerLabel(int index) const;

  QCoro::Task<> addImages();
  QCoro::Task<> addImagesFromFolder();
  QCoro::Task<> handleDroppedFiles(QStringList paths);
  QCoro::Task<> addImageFiles(QStringList paths);
  void selectOutputDir();
  QCoro::Task<> doOverlay();

  void selectLayer(std::optional<int> index);
  void removeLayer(int index);
  void toggleVisible(int index);
  void reorderRows(int oldRow, int newRow);
  void setPosition(const QString& position);
  void setSelectedOpacity(double percent);
  void setSuffix(const QString& suffix) { suffix_ = suffix; }
  void clearLayers();

 protected:
  ImageToolLayout* buildFrame() override;
  void afterBuild() override;

 private:
  QWidget* buildEmptyState();
  QWidget* buildMainContent();
  QWidget* buildHeader();
  QWidget* buildLayerListPane();
  QWidget* buildLayerItem(int index);
  QWidget* buildSettingsPanel();
  void refreshPreview();

  OverlayLayerStack stack_;
  QString position_ = QStringLiteral("center");
  QString outputDir_;
  QString suffix_ = QStringLiteral("_overlay");
  bool processing_ = false;
  ImageToolThumbnails* thumbnails_ = nullptr;
  ImageToolThumbnails* pictures_ = nullptr;
  QPointer<OverlayPreviewPane> preview_;
  QPointer<QListWidget> list_;
};

}  // namespace features::image_tools
