#pragma once

// Square QR code pictures: the symbol on a quiet zone of the background colour, an optional logo
// in the centre on a white square, encoded as PNG or JPEG. The pixel work runs on a worker
// thread; the result comes back on the caller's thread. Failures are raised: ImageToolArgumentError
// ("content" "不能为空", "size" "必须大于 0"), ImageToolError ("Logo 文件不存在", "无法解析 Logo 图片",
// "二维码内容过长…", "二维码渲染失败"), ImageTooLargeError for a logo over the pixel cap (checked
// from its header before decoding), and the output writer's errors for renderFile.

#include <QByteArray>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

#include <array>
#include <optional>

namespace features::image_tools {

struct QrCodeRenderRequest final {
  QString content;
  int size = 300;
  QColor foregroundColor = Qt::black;
  QColor backgroundColor = Qt::white;
  // "L", "Q", "H" exactly; anything else is M. A logo always forces H.
  QString errorCorrectionLevel = QStringLiteral("M");
  // "jpg" or "jpeg" exactly give JPEG at quality 95; anything else PNG.
  QString format = QStringLiteral("png");
  std::optional<QString> logoPath;
  double logoSizeRatio = 0.2;
};

// Where the parts of a picture of a given side go.
struct QrCodeGeometry final {
  int margin = 0;  // quiet zone
  int inner = 0;   // side of the module area, at (margin, margin)
  [[nodiscard]] static QrCodeGeometry forSize(int size);
};
struct QrLogoGeometry final {
  int side = 0;  // s
  int pad = 0;   // white border around the logo
  int x0 = 0;
  int y0 = 0;
  [[nodiscard]] static QrLogoGeometry forCanvas(int width, int height, double ratio);
};

class ImageQrcodeRenderService final {
 public:
  static ImageQrcodeRenderService& instance();

  [[nodiscard]] QCoro::Task<QByteArray> renderBytes(QrCodeRenderRequest request) const;
  // Writes the bytes to a free name next to outputPath (never overwriting); answers the path used.
  [[nodiscard]] QCoro::Task<QString> renderFile(QrCodeRenderRequest request, QString outputPath) const;

  // The same work on the calling thread.
  [[nodiscard]] QImage renderImageNow(const QrCodeRenderRequest& request) const;
  [[nodiscard]] QByteArray renderBytesNow(const QrCodeRenderRequest& request) const;

  // The level handed to the encoder: "L", "M", "Q" or "H".
  [[nodiscard]] static QString effectiveLevel(const QString& requested, bool withLogo);
  // Each channel × 255, rounded halves away from zero: red, green, blue, alpha.
  [[nodiscard]] static std::array<int, 4> toImageColor(const QColor& color);
  // Draws the logo of the file into the canvas in place (decoded by content, squeezed to s × s).
  static void compositeLogo(QImage& canvas, const QString& logoPath, double ratio);

 private:
  ImageQrcodeRenderService() = default;
};

}  // namespace features::image_tools
