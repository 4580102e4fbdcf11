#pragma once

// The live QR code of the generate tab: a square card in the background colour with the code
// (and the logo over its centre, fitted without its white border), the error state when the
// content cannot be encoded, or the empty state. Its sizes follow the area it is given. The encoder
// comes with the image codes module, which the view loads off the Qt thread when it is made; until
// it is in, a content shows the empty state (the error state when the module cannot be had).

#include "features/tools/image/services/code/image_qrcode_render_service.h"

#include <QImage>
#include <QString>
#include <QWidget>

namespace features::image_tools {

// The preview's card and code sides for an area (compact below 600 wide; unbounded counts as 320).
struct QrPreviewSizes final {
  int card = 0;
  int code = 0;
  [[nodiscard]] static QrPreviewSizes forArea(int width, int height);
};

class QrCodePreviewView final : public QWidget {
  Q_OBJECT

 public:
  enum class Shown { code, empty, error };
  explicit QrCodePreviewView(QWidget* parent = nullptr);

  // The request as the page holds it (its logo path and ratio included); texts of the two states.
  void setRequest(const QrCodeRenderRequest& request, const QString& emptyText, const QString& errorText);
  [[nodiscard]] Shown shown() const { return shown_; }
  [[nodiscard]] const QImage& code() const { return code_; }
  // The logo drawn over the code: null until it is decoded on its worker, or when it cannot be.
  [[nodiscard]] const QImage& logo() const { return logo_; }
  [[nodiscard]] QrPreviewSizes sizes() const { return QrPreviewSizes::forArea(width(), height()); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render();
  void awaitCodesModule();
  void loadLogo();

  QrCodeRenderRequest request_;
  QString emptyText_;
  QString errorText_;
  QImage code_;
  QImage logo_;
  QString logoPath_;
  int logoRun_ = 0;
  int renderedSide_ = -1;
  Shown shown_ = Shown::empty;
  bool loadingCodes_ = false;
  bool codesUnavailable_ = false;
};

}  // namespace features::image_tools
