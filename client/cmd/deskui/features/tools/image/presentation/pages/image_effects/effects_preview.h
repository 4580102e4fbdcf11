#pragma once

// The stage of the effects page: the preview-sized copy of the picture through the preview's
// colour matrix and blur (rendered off the UI thread; a newer setting drops an older render),
// framed by the border decoration, on a dark checkerboard. A long press shows the original.

#include "core/async/lifetime.h"
#include "features/tools/image/presentation/pages/image_effects/effects_actions.h"
#include "features/tools/image/presentation/pages/image_effects/effects_filter_utils.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <exception>
#include <functional>

class QLabel;

namespace features::image_tools {

// Draws a preview copy through the settings, on a worker thread (pixels per logical pixel given).
using EffectsPreviewRenderer = std::function<QImage(const QImage&, const EffectsPreviewSettings&, double)>;

class EffectsPreviewStage final : public QWidget {
  Q_OBJECT

 public:
  explicit EffectsPreviewStage(QWidget* parent = nullptr);

  // Loads the copy of a new file (a newer file drops the older answer).
  void setFile(const QString& path);
  // Takes an already loaded copy (the page keeps it across rebuilds); null and failed: the placeholder.
  void setCopy(const QImage& copy, bool failed);
  void setSettings(const EffectsPageSettings& settings);
  void setShowOriginal(bool on);
  void setOnShowOriginal(std::function<void(bool)> onChanged) { onShowOriginal_ = std::move(onChanged); }
  // Hears the loaded copy, or why there is none.
  void setOnCopyLoaded(std::function<void(const QImage&, const std::exception_ptr&)> onLoaded) {
    onCopyLoaded_ = std::move(onLoaded);
  }

  // The preview's own filters unless another renderer is given (a test holds one).
  void setRenderer(EffectsPreviewRenderer renderer) { renderer_ = std::move(renderer); }

  [[nodiscard]] const QImage& copy() const { return copy_; }
  [[nodiscard]] const QImage& rendered() const { return rendered_; }
  [[nodiscard]] bool showsPlaceholder() const { return failed_; }
  [[nodiscard]] bool isRendering() const { return rendering_ || renderQueued_; }
  [[nodiscard]] static QColor checkerColor(int column, int row) {
    return (column + row) % 2 == 0 ? QColor(0xFF2A2A2A) : QColor(0xFF3A3A3A);
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void requestRender();
  void render();
  [[nodiscard]] QRectF pictureRect() const;
  [[nodiscard]] int margin() const;
  void refreshHint();

  QImage copy_;
  QImage rendered_;
  EffectsPageSettings settings_;
  bool failed_ = false;
  bool showOriginal_ = false;
  bool rendering_ = false;
  bool renderQueued_ = false;
  int loadRun_ = 0;
  int renderRun_ = 0;
  QTimer pressTimer_;
  QLabel* hint_ = nullptr;
  std::function<void(bool)> onShowOriginal_;
  std::function<void(const QImage&, const std::exception_ptr&)> onCopyLoaded_;
  EffectsPreviewRenderer renderer_ = &EffectsFilterUtils::renderPreview;
  core::async::Lifetime lifetime_;
};

}  // namespace features::image_tools
