#pragma once

// Which image formats the client encodes itself and which go to the node agent, the input
// extensions the image pages accept, and the result records of one image conversion. Pure.

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace features::convert_tools {

enum class AppFlavor { full };
enum class ImageConvertRoute { local, nodeAgent };
enum class ImageOutputFormat { png, jpg, bmp, gif, tiff };

// "ImageConvertRoute.local", "ImageOutputFormat.tiff".
[[nodiscard]] QString toString(ImageConvertRoute route);
[[nodiscard]] QString toString(ImageOutputFormat format);

struct ConvertImageFormatCapability final {
  QString label;           // "PNG": shown, and stored as the page's target format
  QString extension;       // "png"
  QStringList extensions;  // input extensions that denote the format
  ImageConvertRoute route;
  std::optional<ImageOutputFormat> localFormat;
};

struct QualityPreset final {
  QString label;
  int value = 0;
};

struct ImageConvertResult final {
  bool success = false;
  std::optional<QString> outputPath;
  std::optional<qint64> inputSize;
  std::optional<qint64> outputSize;
  std::optional<QString> errorMessage;
  // The caught failure behind the message, for the page to name a local cause in its language.
  std::exception_ptr cause;
  // The message is a service's public failure text, which names its id and guidance.
  bool publicText = false;

  [[nodiscard]] static ImageConvertResult failure(const QString& message, std::exception_ptr cause = nullptr) {
    return {.success = false, .errorMessage = message, .cause = std::move(cause)};
  }
  // A service's failure told by its public text.
  [[nodiscard]] static ImageConvertResult publicFailure(const QString& message, std::exception_ptr cause = nullptr) {
    auto result = failure(message, std::move(cause));
    result.publicText = true;
    return result;
  }
};

struct AdvancedImageConvertResult final {
  bool success = false;
  std::optional<QString> outputFile;
  std::optional<QString> errorMessage;
};

class ConvertCapabilityPolicy final {
 public:
  // Every flavor gives the full policy.
  [[nodiscard]] static ConvertCapabilityPolicy forFlavor(AppFlavor flavor = AppFlavor::full);

  // The local rows first, then the node agent's.
  [[nodiscard]] const QList<ConvertImageFormatCapability>& imageOutputCapabilities() const;
  [[nodiscard]] QStringList imageOutputFormats() const;
  // png, jpg, jpeg, bmp, tiff, tif, gif, webp.
  [[nodiscard]] QStringList imageInputExtensions() const;
  // By label or extension after trimming, dropping the first dot, upper-casing, JPEG → JPG and
  // TIF → TIFF.
  [[nodiscard]] std::optional<ConvertImageFormatCapability> findOutput(const QString& format) const;
  [[nodiscard]] std::optional<ImageOutputFormat> localOutputFormat(const QString& format) const;
  // The row's extension, else the name trimmed and lower-cased.
  [[nodiscard]] QString outputExtension(const QString& format) const;
  // A target without a row stays local (and is refused there); a node-agent target or a WEBP
  // input goes to the node agent.
  [[nodiscard]] ImageConvertRoute routeForImage(const QString& inputPath, const QString& format) const;
  [[nodiscard]] bool isInputAllowed(const QString& path) const;

  [[nodiscard]] static QString imageConvertSubtitle();
  [[nodiscard]] static QString singleImageHint();
  [[nodiscard]] static QString batchImageHint();

 private:
  ConvertCapabilityPolicy() = default;
};

}  // namespace features::convert_tools
