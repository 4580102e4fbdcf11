#pragma once

// Quarter turns (clockwise) and mirrors of one image file, exact pixel moves without resampling.
// Output through the shared encoder, never over a file; the async call works on a worker thread.

#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

#include <exception>
#include <optional>

namespace features::image_tools {

struct ImageRotateResult final {
  bool success = false;
  std::optional<QString> outputPath;
  std::optional<int> width;
  std::optional<int> height;
  std::optional<QString> errorMessage;
  // The failure itself, for its text in the page's language.
  std::exception_ptr error;

  [[nodiscard]] static ImageRotateResult failure(const QString& message);
};

struct ImageRotateRequest final {
  QString inputPath;
  int angle = 0;  // 0, 90, 180 or 270
  bool flipHorizontal = false;
  bool flipVertical = false;
  int quality = 90;
  std::optional<QString> outputPath;
};

class ImageRotateService final {
 public:
  [[nodiscard]] static const ImageRotateService& instance();

  // Never raises. Rotation first, then the horizontal, then the vertical mirror; writes base name
  // + "_rotated" + the encoder's extension beside the input.
  [[nodiscard]] QCoro::Task<ImageRotateResult> transform(ImageRotateRequest request) const;
  [[nodiscard]] ImageRotateResult transformNow(const ImageRotateRequest& request) const;

  // Clockwise by 90, 180 or 270 degrees (any other angle gives the image unchanged).
  [[nodiscard]] static QImage rotated(const QImage& image, int angle);
  [[nodiscard]] static QImage mirrored(const QImage& image, bool horizontal, bool vertical);
};

}  // namespace features::image_tools
