#pragma once

// The stitch page's live pictures of the result, without running the stitch: the strip below
// the image grid and the large dialog it opens, both laid out by the page's direction, column
// count, spacing and background from the image files as they are; the checkerboard they share
// with the settings panel.

#include "core/widgets/responsive_dialog.h"
#include "features/tools/image/presentation/pages/image_stitch/models.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QScrollArea>

#include <optional>

class QLabel;
class QPushButton;

namespace features::image_tools {

class ImageToolThumbnails;

// Squares of `side` from the top-left corner, grey 0xFFBDBDBD where column + row is even, else
// white; the last ones may reach past the area (the caller clips).
void paintStitchCheckerboard(QPainter& painter, const QRectF& area, double side = 6);

class CheckerboardWidget final : public QWidget {
  Q_OBJECT

 public:
  explicit CheckerboardWidget(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// What both previews show: the page's images and its layout settings.
struct StitchPreviewSettings final {
  QList<StitchImageItem> images;    // all of the page's images
  QString direction = QStringLiteral("horizontal");
  int gridColumns = 2;
  int spacing = 10;
  std::optional<QColor> backgroundColor = QColor(Qt::white);
  QString widthMode = QStringLiteral("none");
  QString heightMode = QStringLiteral("none");
  QString outputFormat = QStringLiteral("jpg");  // no background: white in a JPEG, transparent in a PNG

  [[nodiscard]] QList<StitchImageItem> selected() const;
};

// The strip's picture: the stitched result of the selected images scaled to the viewport, or a
// centred hint.
class StitchPreviewWidget final : public QScrollArea {
  Q_OBJECT

 public:
  StitchPreviewWidget(ImageToolThumbnails* thumbnails, QWidget* parent = nullptr);
  void setSettings(const StitchPreviewSettings& settings);
  [[nodiscard]] const StitchTileLayout& tileLayout() const { return layout_; }
  // The hint shown instead of tiles; empty while tiles show.
  [[nodiscard]] QString hintText() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void relayout();

  QPointer<ImageToolThumbnails> thumbnails_;
  StitchPreviewSettings settings_;
  StitchTileLayout layout_;
  QWidget* canvas_ = nullptr;
  QLabel* hint_ = nullptr;
};

// The strip under the grid: a header with the title, the scroll hint and the fullscreen chip,
// then the picture, on the stitch's background colour.
class StitchPreviewBar final : public QFrame {
  Q_OBJECT

 public:
  StitchPreviewBar(ImageToolThumbnails* thumbnails, QWidget* parent = nullptr);
  void setSettings(const StitchPreviewSettings& settings);
  [[nodiscard]] StitchPreviewWidget* preview() const { return preview_; }
  [[nodiscard]] QPushButton* fullscreenButton() const { return fullscreen_; }
  // Opens the dialog with the values of this moment (none while no image is selected).
  QDialog* showFullscreenPreview();

 private:
  void applyLook();

  QPointer<ImageToolThumbnails> thumbnails_;
  StitchPreviewSettings settings_;
  StitchPreviewWidget* preview_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* hint_ = nullptr;
  QPushButton* fullscreen_ = nullptr;
};

// The large preview: built once from the values at opening, with the size modes applied; a
// checkerboard behind a stitch without background. Closed by its button or a click outside.
class StitchFullscreenPreviewDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  StitchFullscreenPreviewDialog(QWidget* parent, const StitchPreviewSettings& settings, ImageToolThumbnails* thumbnails);
  // "拼接预览 - 横向", "拼接预览 - 网格(3列)".
  [[nodiscard]] static QString titleText(const QWidget* context, const QString& direction, int gridColumns);
  [[nodiscard]] const StitchTileLayout& tileLayout() const { return layout_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fitBox();
  void relayout();

  StitchPreviewSettings settings_;
  QPointer<ImageToolThumbnails> thumbnails_;
  StitchTileLayout layout_;
  QScrollArea* scroller_ = nullptr;
  QWidget* canvas_ = nullptr;
};

}  // namespace features::image_tools
