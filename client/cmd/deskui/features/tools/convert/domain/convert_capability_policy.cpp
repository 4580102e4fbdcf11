/*
 * Decides from one fixed table of image formats which names can be offered, which file extensions
 * are accepted, and whether a conversion runs locally or through the node agent. A format name is
 * first brought to one spelling and then matched by findOutput, on which the local format, output
 * extension and route lookups build. The policy object holds no state, so its instances answer
 * alike and no call depends on an earlier one.
 */
#include "features/tools/convert/domain/convert_capability_policy.h"

#include <QFileInfo>

namespace features::convert_tools {

namespace {

const QList<ConvertImageFormatCapability>& capabilityRows() {
  // Built once on first use and constant afterwards, so the reference handed out by
  // imageOutputCapabilities stays valid. Row order is also the order of the format and extension
  // lists.
  static const QList<ConvertImageFormatCapability> rows{
      {"PNG", "png", {"png"}, ImageConvertRoute::local, ImageOutputFormat::png},
      {"JPG", "jpg", {"jpg", "jpeg"}, ImageConvertRoute::local, ImageOutputFormat::jpg},
      {"BMP", "bmp", {"bmp"}, ImageConvertRoute::local, ImageOutputFormat::bmp},
      {"TIFF", "tiff", {"tiff", "tif"}, ImageConvertRoute::local, ImageOutputFormat::tiff},
      {"GIF", "gif", {"gif"}, ImageConvertRoute::local, ImageOutputFormat::gif},
      {"WEBP", "webp", {"webp"}, ImageConvertRoute::nodeAgent, std::nullopt},
  };
  return rows;
}

QString normalizedImageFormat(const QString& format) {
  QString text = format.trimmed();
  const int dot = text.indexOf(QLatin1Char('.'));
  // One dot is dropped, not all: ".jpg" becomes "JPG", while "tar.gz" becomes "TARGZ" and finds no
  // row.
  if (dot >= 0) text.remove(dot, 1);
  text = text.toUpper();
  if (text == QLatin1String("JPEG")) return QStringLiteral("JPG");
  if (text == QLatin1String("TIF")) return QStringLiteral("TIFF");
  return text;
}

QString policyExtensionOf(const QString& path) { return QFileInfo(path).suffix().toLower(); }

}  // namespace

QString toString(ImageConvertRoute route) {
  return route == ImageConvertRoute::local ? QStringLiteral("ImageConvertRoute.local")
                                           : QStringLiteral("ImageConvertRoute.nodeAgent");
}

QString toString(ImageOutputFormat format) {
  // Indexed by the enum value, so the names must keep the declaration order of ImageOutputFormat,
  // where gif comes before tiff, unlike in the table above.
  static const char* const names[] = {"png", "jpg", "bmp", "gif", "tiff"};
  return QStringLiteral("ImageOutputFormat.") + QLatin1String(names[static_cast<int>(format)]);
}

ConvertCapabilityPolicy ConvertCapabilityPolicy::forFlavor(AppFlavor) { return ConvertCapabilityPolicy(); }

const QList<ConvertImageFormatCapability>& ConvertCapabilityPolicy::imageOutputCapabilities() const {
  return capabilityRows();
}

QStringList ConvertCapabilityPolicy::imageOutputFormats() const {
  QStringList labels;
  for (const auto& row : capabilityRows()) labels.append(row.label);
  return labels;
}

QStringList ConvertCapabilityPolicy::imageInputExtensions() const {
  QStringList extensions;
  for (const auto& row : capabilityRows()) {
    for (const auto& extension : row.extensions) {
      if (!extensions.contains(extension)) extensions.append(extension);
    }
  }
  return extensions;
}

std::optional<ConvertImageFormatCapability> ConvertCapabilityPolicy::findOutput(const QString& format) const {
  const QString wanted = normalizedImageFormat(format);
  for (const auto& row : capabilityRows()) {
    if (row.label == wanted || row.extension.toUpper() == wanted) return row;
  }
  return std::nullopt;
}

std::optional<ImageOutputFormat> ConvertCapabilityPolicy::localOutputFormat(const QString& format) const {
  const auto row = findOutput(format);
  // Empty in two cases: the name has no row, or its row belongs to the node agent, as WEBP does.
  return row ? row->localFormat : std::nullopt;
}

QString ConvertCapabilityPolicy::outputExtension(const QString& format) const {
  const auto row = findOutput(format);
  return row ? row->extension : format.trimmed().toLower();
}

ImageConvertRoute ConvertCapabilityPolicy::routeForImage(const QString& inputPath, const QString& format) const {
  const auto target = findOutput(format);
  // Tested before the input is looked at, so "/a/p.webp" to "ICO" stays local although a WEBP
  // input otherwise goes to the node agent.
  if (!target) return ImageConvertRoute::local;
  if (target->route == ImageConvertRoute::nodeAgent) return ImageConvertRoute::nodeAgent;
  const QString input = policyExtensionOf(inputPath);
  for (const auto& row : capabilityRows()) {
    if (row.route == ImageConvertRoute::nodeAgent && row.extensions.contains(input)) return ImageConvertRoute::nodeAgent;
  }
  return ImageConvertRoute::local;
}

bool ConvertCapabilityPolicy::isInputAllowed(const QString& path) const {
  // A path without a suffix yields an empty string, which is in no row, so it is refused.
  return imageInputExtensions().contains(policyExtensionOf(path));
}

QString ConvertCapabilityPolicy::imageConvertSubtitle() {
  return QStringLiteral("转换常见图片格式，支持 WebP 高级转换");
}
QString ConvertCapabilityPolicy::singleImageHint() {
  return QStringLiteral("Full 版会在需要时调用 node_agent 编码链路，支持 WebP 等高级格式。");
}
QString ConvertCapabilityPolicy::batchImageHint() {
  return QStringLiteral("Full 版会按文件格式自动选择本地或 node_agent 转换链路。");
}

}  // namespace features::convert_tools
