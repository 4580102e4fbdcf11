#pragma once

// Resizes one image file (fit, fill or stretch, always bilinear), encodes it by the output
// extension and can keep the file between a minimum and a maximum size: too large, it searches
// the JPEG quality; too small, it pads the file; padding that overshoots the maximum makes it
// encode smaller first. Writes beside the input (or at the given path), never over a file.
//
// The async calls do all file and pixel work on a worker thread; the result comes back on the
// caller's thread. The *Now calls are the same work on the calling thread.

#include "features/tools/image/services/image_resize_parameters.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QSize>
#include <QString>

#include <exception>
#include <optional>

namespace features::image_tools {

struct ImageResizeResult final {
  bool success = false;
  std::optional<QString> outputPath;
  std::optional<int> width;
  std::optional<int> height;
  std::optional<qint64> fileSize;
  std::optional<QString> errorMessage;
  // The failure itself, for its text in the page's language.
  std::exception_ptr error;
  // The input was an animation: the file written holds its first frame only.
  bool firstFrameOnly = false;

  [[nodiscard]] static ImageResizeResult failure(const QString& message);
};

struct ImageResizeRequest final {
  QString inputPath;
  int width = 1;
  int height = 1;
  ResizeMode mode = ResizeMode::fit;
  int quality = 90;
  std::optional<QString> outputPath;
  QString suffix = QStringLiteral("_resized");
  std::optional<qint64> minBytes;
  std::optional<qint64> maxBytes;
};

// How one mode turns a w × h picture into the target: resize to resizeWidth × resizeHeight, then
// keep the window at (cropX, cropY) of outputWidth × outputHeight.
struct ResizePlan final {
  int resizeWidth = 1;
  int resizeHeight = 1;
  int cropX = 0;
  int cropY = 0;
  int outputWidth = 1;
  int outputHeight = 1;
  bool operator==(const ResizePlan&) const = default;
};

class ImageResizeService final {
 public:
  [[nodiscard]] static const ImageResizeService& instance();

  // Width and height of the decoded picture; none when it is missing, not a picture or unreadable.
  [[nodiscard]] QCoro::Task<std::optional<QSize>> getImageDimensions(QString path) const;
  [[nodiscard]] std::optional<QSize> getImageDimensionsNow(const QString& path) const;

  // Never raises: every failure is a result with its message.
  [[nodiscard]] QCoro::Task<ImageResizeResult> resize(ImageResizeRequest request) const;
  [[nodiscard]] ImageResizeResult resizeNow(const ImageResizeRequest& request) const;

  [[nodiscard]] static ResizePlan plan(ResizeMode mode, int width, int height, int targetWidth, int targetHeight);
  // The picture resized by the plan of the mode.
  [[nodiscard]] static QImage resized(const QImage& image, ResizeMode mode, int targetWidth, int targetHeight);
};

}  // namespace features::image_tools
