#pragma once

// Re-encodes one image file smaller: scales it down (never up) into optional bounds, encodes it by
// the input's extension (its own table, not the shared output encoder) and writes it beside the
// input or at the given path, never over a file. The async call works on a worker thread.

#include <QCoro/QCoroTask>
#include <QImage>
#include <QSize>
#include <QString>

#include <exception>
#include <optional>

namespace features::image_tools {

struct ImageCompressResult final {
  bool success = false;
  std::optional<QString> outputPath;
  std::optional<qint64> compressedSize;
  std::optional<QString> errorMessage;
  // The failure itself, for its text in the page's language.
  std::exception_ptr error;
  // Bytes of the input, known on success.
  qint64 inputSize = 0;
  // The input was an animation: the file written holds its first frame only.
  bool firstFrameOnly = false;

  // The output came out larger than its input: no saving.
  [[nodiscard]] bool grew() const { return success && compressedSize && *compressedSize > inputSize; }
  [[nodiscard]] static ImageCompressResult failure(const QString& message);
};

struct ImageCompressRequest final {
  QString inputPath;
  int quality = 80;
  std::optional<int> maxWidth;
  std::optional<int> maxHeight;
  std::optional<QString> outputPath;
  QString suffix = QStringLiteral("_compressed");
};

class ImageCompressService final {
 public:
  [[nodiscard]] static const ImageCompressService& instance();

  // Never raises.
  [[nodiscard]] QCoro::Task<ImageCompressResult> compress(ImageCompressRequest request) const;
  [[nodiscard]] ImageCompressResult compressNow(const ImageCompressRequest& request) const;

  // The size after scaling a width × height picture into the bounds (the picture's own size when
  // it fits); a side may come out 0 for a bound of 0.
  [[nodiscard]] static QSize scaledSize(int width, int height, std::optional<int> maxWidth, std::optional<int> maxHeight);
  // The output extension for an input path: ".jpg"/".jpeg" (lower-cased) stay, ".png", ".gif"
  // stay, anything else (".webp" too) becomes ".jpg".
  [[nodiscard]] static QString outputExtensionFor(const QString& inputPath);
};

}  // namespace features::image_tools
