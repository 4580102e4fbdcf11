#pragma once

// Cuts a rectangle given in fractions of the picture out of one image file, and fits a fractional
// rectangle to an aspect ratio for the crop page's presets. Output through the shared encoder,
// never over a file; the async call works on a worker thread.

#include <QCoro/QCoroTask>
#include <QImage>
#include <QRect>
#include <QString>

#include <exception>
#include <optional>

namespace features::image_tools {

// Fractions of the picture's width (left, width) and height (top, height); values outside 0..1
// are clamped where used.
struct NormalizedCropRect final {
  double left = 0;
  double top = 0;
  double width = 1;
  double height = 1;
  bool operator==(const NormalizedCropRect&) const = default;
};

struct ImageCropResult final {
  bool success = false;
  std::optional<QString> outputPath;
  std::optional<int> width;
  std::optional<int> height;
  std::optional<QString> errorMessage;
  // The failure itself, for its text in the page's language.
  std::exception_ptr error;

  [[nodiscard]] static ImageCropResult failure(const QString& message);
};

struct ImageCropRequest final {
  QString inputPath;
  NormalizedCropRect rect;
  int quality = 90;
  std::optional<QString> outputPath;
};

class ImageCropService final {
 public:
  [[nodiscard]] static const ImageCropService& instance();

  // Never raises. Writes base name + "_cropped" + the encoder's extension beside the input.
  [[nodiscard]] QCoro::Task<ImageCropResult> crop(ImageCropRequest request) const;
  [[nodiscard]] ImageCropResult cropNow(const ImageCropRequest& request) const;

  // The pixel rectangle of a fractional one on a width × height picture: at least 1 × 1, inside it.
  [[nodiscard]] static QRect pixelRect(const NormalizedCropRect& rect, int width, int height);
  // The rectangle narrowed (or shortened) about its centre to the ratio width ÷ height in pixels.
  [[nodiscard]] static NormalizedCropRect applyAspectRatio(int imageHeight, int imageWidth,
                                                           const NormalizedCropRect& rect, double aspectRatio);
};

}  // namespace features::image_tools
