#include "features/tools/image/services/encoding/image_output_encoder.h"

#include "features/tools/image/services/encoding/image_codecs.h"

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
  return dot <= 0 ? QString() : name.mid(dot);
}

QString pathFileName(const QString& path) { return path.mid(lastSeparatorOf(path) + 1); }

QString pathWithoutExtension(const QString& path) { return path.left(path.size() - pathExtension(path).size()); }

QString pathFolder(const QString& path) {
  const qsizetype cut = lastSeparatorOf(path);
  if (cut < 0) {
    return {};
  }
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

ImageEncodingChoice ImageOutputEncoder::choose(const QString& inputPath, const std::optional<QString>& outputPath,
                                               int quality) {
  using Format = ImageEncodingChoice::Format;
  const QString extension = pathExtension(outputPath.value_or(inputPath)).toLower();
  const int q = std::clamp(quality, 1, 100);
  if (extension == QLatin1String(".jpg") || extension == QLatin1String(".jpeg")) {
    return {Format::jpeg, q, 6, extension};
  }
  if (extension == QLatin1String(".png")) {
    return {Format::png, q, pngLevelForQuality(q), QStringLiteral(".png")};
  }
  if (extension == QLatin1String(".gif")) {
    return {Format::gif, q, 6, QStringLiteral(".gif")};
  }
  if (extension == QLatin1String(".bmp")) {
    return {Format::bmp, q, 6, QStringLiteral(".bmp")};
  }
  if (extension == QLatin1String(".webp")) {
    return {Format::png, q, 6, QStringLiteral(".png")};
  }
  return {Format::jpeg, q, 6, QStringLiteral(".jpg")};
}

EncodedImageOutput ImageOutputEncoder::encode(const QImage& image, const QString& inputPath,
                                              const std::optional<QString>& outputPath, int quality) {
  using Format = ImageEncodingChoice::Format;
  const ImageEncodingChoice choice = choose(inputPath, outputPath, quality);
  EncodedImageOutput out;
  switch (choice.format) {
    case Format::jpeg:
      out = {encodeJpeg(image, choice.quality), choice.extension};
      break;
    case Format::png:
      out = {encodePng(image, choice.pngLevel), choice.extension};
      break;
    case Format::gif:
      out = {encodeGif(image), choice.extension};
      break;
    case Format::bmp:
      out = {encodeBmp(image), choice.extension};
      break;
  }
  // A buffer of its own, exactly as long as the file.
  out.bytes = QByteArray(out.bytes.constData(), out.bytes.size());
  return out;
}

QString EncodedImageOutput::resolvePath(const QString& suffix, const QString& inputPath,
                                        const std::optional<QString>& outputPath) const {
  if (!outputPath) {
    const QString name = pathFileName(inputPath);
    return joinPath(pathFolder(inputPath), pathWithoutExtension(name) + suffix + extension);
  }
  const QString own = pathExtension(*outputPath);
  if (own.toLower() == extension) {
    return *outputPath;
  }
  return pathWithoutExtension(*outputPath) + extension;
}

}  // namespace features::image_tools
