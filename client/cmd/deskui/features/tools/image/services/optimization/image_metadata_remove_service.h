#pragma once

// Writes a copy of a picture without any metadata: the pixels are decoded and encoded afresh,
// so EXIF (camera, time, GPS, thumbnail), text and colour profiles stay behind. keepOrientation
// bakes the EXIF orientation into the pixels so the copy looks as the input did in a viewer;
// otherwise the pixels stay as stored. The async call works on a worker thread.

#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

#include <exception>
#include <optional>

namespace features::image_tools {

struct ImageMetadataRemoveResult final {
  bool success = false;
  std::optional<QString> outputPath;
  std::optional<int> width;
  std::optional<int> height;
  std::optional<QString> errorMessage;
  // The failure itself, for its text in the page's language.
  std::exception_ptr error;
  // The input was an animation written as a still picture: its first frame only.
  bool firstFrameOnly = false;

  [[nodiscard]] static ImageMetadataRemoveResult failure(const QString& message);
};

struct ImageMetadataRemoveRequest final {
  QString inputPath;
  QString outputDir;
  QString suffix = QStringLiteral("_clean");
  int quality = 95;
  bool keepOrientation = true;
};

class ImageMetadataRemoveService final {
 public:
  [[nodiscard]] static const ImageMetadataRemoveService& instance();

  // Never raises. PNG and WebP inputs give PNG (level 6, Paeth rows) named ".png"; a GIF keeps
  // every frame, only its metadata blocks left out, named ".gif"; JPEG inputs give baseline JPEG
  // at the quality, named with the input's lower-cased extension; any other gives JPEG named ".jpg".
  [[nodiscard]] QCoro::Task<ImageMetadataRemoveResult> remove(ImageMetadataRemoveRequest request) const;
  [[nodiscard]] ImageMetadataRemoveResult removeNow(const ImageMetadataRemoveRequest& request) const;

  // The EXIF meaning of the Orientation value (rotations clockwise); 1 and unknown values leave it.
  [[nodiscard]] static QImage applyOrientation(const QImage& image, int orientation);
};

}  // namespace features::image_tools
