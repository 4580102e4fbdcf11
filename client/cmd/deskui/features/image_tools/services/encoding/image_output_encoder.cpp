/*
 * Chooses an image format from a path's extension, encodes to it and works out the file path that
 * fits. encode returns the bytes with the extension really written, and resolvePath relies on that
 * extension so that name and content agree. The path helpers work on text alone, without touching
 * the file system, and accept both slash and backslash.
 */
#include "features/image_tools/services/encoding/image_output_encoder.h"

#include "features/image_tools/services/encoding/image_codecs.h"

#include <algorithm>

namespace features::image_tools {

namespace {

qsizetype lastSeparatorOf(const QString& path) {
  return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

}  // namespace

QString pathExtension(const QString& path) {
  const QString name = path.mid(lastSeparatorOf(path) + 1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // The dot is part of the result: "a.tar.gz" gives ".gz". A leading dot does not count, so
  // ".profile" has no extension.
  return dot <= 0 ? QString() : name.mid(dot);
}

QString pathFileName(const QString& path) { return path.mid(lastSeparatorOf(path) + 1); }

QString pathWithoutExtension(const QString& path) { return path.left(path.size() - pathExtension(path).size()); }

QString pathFolder(const QString& path) {
  const qsizetype cut = lastSeparatorOf(path);
  if (cut < 0) {
    return {};
  }
  // A file directly under the root keeps the separator: "/a.png" gives "/".
  return cut == 0 ? path.left(1) : path.left(cut);
}

QString joinPath(const QString& folder, const QString& name) {
  if (folder.isEmpty()) {
    return name;
  }
  if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))) {
    return folder + name;
  }
  return folder + QLatin1Char('/') + name;
}

EncodedImageOutput ImageOutputEncoder::encode(const QImage& image, const QString& inputPath,
                                              const std::optional<QString>& outputPath, int quality) {
  const QString extension = pathExtension(outputPath.value_or(inputPath)).toLower();
  const int q = std::clamp(quality, 1, 100);
  EncodedImageOutput out;
  if (extension == QLatin1String(".jpg") || extension == QLatin1String(".jpeg")) {
    out = {encodeJpeg(image, q), extension};
  } else if (extension == QLatin1String(".png")) {
    out = {encodePng(image, pngLevelForQuality(q)), QStringLiteral(".png")};
  } else if (extension == QLatin1String(".gif")) {
    out = {encodeGif(image), QStringLiteral(".gif")};
  } else if (extension == QLatin1String(".bmp")) {
    out = {encodeBmp(image), QStringLiteral(".bmp")};
  } else if (extension == QLatin1String(".webp")) {
    // WebP input is written as PNG at a fixed level, whatever the quality.
    out = {encodePng(image, 6), QStringLiteral(".png")};
  } else {
    // Also reached when the path has no extension.
    out = {encodeJpeg(image, q), QStringLiteral(".jpg")};
  }
  // A buffer of its own, exactly as long as the file.
  out.bytes = QByteArray(out.bytes.constData(), out.bytes.size());
  return out;
}

QString EncodedImageOutput::resolvePath(const QString& suffix, const QString& inputPath,
                                        const std::optional<QString>& outputPath) const {
  if (!outputPath) {
    const QString name = pathFileName(inputPath);
    // With suffix "_out" and PNG output, "/a/photo.webp" becomes "/a/photo_out.png".
    return joinPath(pathFolder(inputPath), pathWithoutExtension(name) + suffix + extension);
  }
  const QString own = pathExtension(*outputPath);
  // A matching extension keeps its case, so "b.PNG" stays; "b.webp" holding PNG data becomes
  // "b.png".
  if (own.toLower() == extension) {
    return *outputPath;
  }
  return pathWithoutExtension(*outputPath) + extension;
}

}  // namespace features::image_tools
