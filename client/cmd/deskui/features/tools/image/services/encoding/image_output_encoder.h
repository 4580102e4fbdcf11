#pragma once

// The last step of the resize, crop, rotate, effect and watermark services: the transformed image
// becomes the bytes of a file whose format follows the output extension (else the input's), and
// the path to write carries the extension of the format actually written.
//
//   const auto encoded = ImageOutputEncoder::encode(image, input, output, 90);
//   const QString written = SafeOutputFile::writeBytes(encoded.resolvePath("_rotated", input, output),
//                                                      encoded.bytes);

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace features::image_tools {

struct EncodedImageOutput final {
  QByteArray bytes;
  // The extension of the format written: ".jpg", ".jpeg", ".png", ".gif" or ".bmp".
  QString extension;

  // Without an output path: beside the input as its base name + suffix + extension
  // (photos/cat.PNG, "_resized", PNG → photos/cat_resized.png). With one: that path, its
  // extension replaced (or appended) when it is not this extension ignoring case.
  [[nodiscard]] QString resolvePath(const QString& suffix, const QString& inputPath,
                                    const std::optional<QString>& outputPath) const;
};

// What encode writes for a path pair and quality.
struct ImageEncodingChoice final {
  enum class Format { jpeg, png, gif, bmp };
  Format format = Format::jpeg;
  int quality = 90;   // for JPEG, 1..100
  int pngLevel = 6;   // for PNG
  QString extension;  // of the result
};

struct ImageOutputEncoder final {
  [[nodiscard]] static ImageEncodingChoice choose(const QString& inputPath, const std::optional<QString>& outputPath,
                                                  int quality);
  // By the lower-cased extension of the output path, else the input path: JPEG at the quality
  // (1..100) for ".jpg"/".jpeg", PNG at pngLevelForQuality for ".png", one-frame GIF for ".gif",
  // BMP for ".bmp", PNG at level 6 for ".webp", JPEG as ".jpg" for anything else or none.
  [[nodiscard]] static EncodedImageOutput encode(const QImage& image, const QString& inputPath,
                                                 const std::optional<QString>& outputPath, int quality);
};

// The extension of a path from the last dot of its last component, as written (".PNG"); empty
// when the name has no dot or its only dot is its first character.
[[nodiscard]] QString pathExtension(const QString& path);
// The last component of a path.
[[nodiscard]] QString pathFileName(const QString& path);
// The path without pathExtension.
[[nodiscard]] QString pathWithoutExtension(const QString& path);
// The folder part of a path ("" when the path is a bare name), without a trailing separator.
[[nodiscard]] QString pathFolder(const QString& path);
// folder + "/" + name, or the name alone when the folder is empty.
[[nodiscard]] QString joinPath(const QString& folder, const QString& name);

}  // namespace features::image_tools
