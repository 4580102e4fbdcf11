#include "features/tools/convert/services/image_convert_service.h"

#include "core/async/worker.h"
#include "core/file/local_failure.h"
#include "core/file/picture_source.h"
#include "core/file/safe_output_file.h"
#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "features/tools/convert/data/services/convert_advanced_grpc_service.h"
#include "features/tools/convert/data/services/convert_services.h"
#include "features/tools/convert/domain/convert_naming.h"
#include "features/tools/convert/services/convert_image_reading.h"
#include "features/tools/image/services/encoding/image_codecs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace features::convert_tools {

namespace {

void putLe16(char* at, quint16 value) {
  at[0] = static_cast<char>(value & 0xFF);
  at[1] = static_cast<char>(value >> 8);
}

void putLe32(char* at, quint32 value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A path whose extension is the required one (kept as typed when it matches ignoring case).
QString withRequiredExtension(const QString& path, const QString& extension) {
  if (path.toLower().endsWith(QLatin1Char('.') + extension)) return path;
  const QString name = lastSegment(path);
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  const QString base = dot > 0 ? path.left(path.size() - (name.size() - dot)) : path;
  return base + QLatin1Char('.') + extension;
}

const char* localExtension(ImageOutputFormat format) {
  switch (format) {
    case ImageOutputFormat::png:
      return "png";
    case ImageOutputFormat::jpg:
      return "jpg";
    case ImageOutputFormat::bmp:
      return "bmp";
    case ImageOutputFormat::gif:
      return "gif";
    case ImageOutputFormat::tiff:
      return "tiff";
  }
  return "png";
}

QByteArray encodeLocal(const QImage& image, ImageOutputFormat format, bool lossless, int quality) {
  switch (format) {
    case ImageOutputFormat::png:
      return image_tools::encodePng(image, lossless ? 9 : 6);
    case ImageOutputFormat::jpg:
      return image_tools::encodeJpeg(image, lossless ? 100 : quality);
    case ImageOutputFormat::bmp:
      return image_tools::encodeBmp(image);
    case ImageOutputFormat::gif:
      return image_tools::encodeGif(image);
    case ImageOutputFormat::tiff:
      return encodeCompatibleTiff(image);
  }
  return {};
}

}  // namespace

QByteArray encodeCompatibleTiff(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_RGB888);
  const auto width = static_cast<quint32>(image.width());
  const auto height = static_cast<quint32>(image.height());
  const quint32 pixels = width * height * 3;
  QByteArray out(static_cast<qsizetype>(pixels) + 140, '\0');
  char* d = out.data();
  d[0] = 'I';
  d[1] = 'I';
  putLe16(d + 2, 42);
  putLe32(d + 4, 8);
  putLe16(d + 8, 10);
  struct Entry {
    quint16 tag, type;
    quint32 count, value;
  };
  const Entry entries[10] = {{256, 4, 1, width},  {257, 4, 1, height}, {258, 3, 3, 134}, {259, 3, 1, 1},
                             {262, 3, 1, 2},      {273, 4, 1, 140},    {277, 3, 1, 3},   {278, 4, 1, height},
                             {279, 4, 1, pixels}, {284, 3, 1, 1}};
  for (int i = 0; i < 10; ++i) {
    char* at = d + 10 + i * 12;
    putLe16(at, entries[i].tag);
    putLe16(at + 2, entries[i].type);
    putLe32(at + 4, entries[i].count);
    putLe32(at + 8, entries[i].value);
  }
  putLe32(d + 130, 0);
  for (int i = 0; i < 3; ++i) putLe16(d + 134 + i * 2, 8);
  const qsizetype row = static_cast<qsizetype>(width) * 3;
  for (quint32 y = 0; y < height; ++y) std::memcpy(d + 140 + y * row, image.constScanLine(static_cast<int>(y)), row);
  return out;
}

ImageConvertService& ImageConvertService::instance() {
  static ImageConvertService service;
  return service;
}

ImageConvertResult ImageConvertService::convertNow(const QString& inputPath, bool lossless, const QString& outputPath,
                                                   int quality, ImageOutputFormat format) {
  try {
    if (!QFileInfo::exists(inputPath)) {
      return ImageConvertResult::failure(
          QStringLiteral("输入文件不存在"),
          std::make_exception_ptr(core::file::LocalFileError(core::file::LocalFailureCause::fileNotFound, inputPath,
                                                             QStringLiteral("missing ") + inputPath)));
    }
    // Opened by the one opener (a pipe or a device is refused with its cause) and read by the reader.
    const core::file::PictureSource source = core::file::PictureSource::openFile(inputPath);
    const qint64 inputSize = source.size();
    // Checked by the format's own library before any pixel is decoded.
    const QImage image = decodeConvertImage(source, inputPath);
    const QByteArray encoded = encodeLocal(image, format, lossless, quality);
    const QString target = withRequiredExtension(outputPath, QString::fromLatin1(localExtension(format)));
    const QString written = core::file::SafeOutputFile::writeBytes(target, encoded);
    return {.success = true, .outputPath = written, .inputSize = inputSize, .outputSize = encoded.size()};
  } catch (const ConvertImageError& e) {
    return ImageConvertResult::failure(e.message(), std::current_exception());
  } catch (...) {
    return ImageConvertResult::publicFailure(core::services::publicErrorMessage(std::current_exception()),
                                             std::current_exception());
  }
}

QCoro::Task<ImageConvertResult> ImageConvertService::convert(QString inputPath, bool lossless, QString outputPath,
                                                             int quality, ImageOutputFormat format) const {
  co_return co_await core::async::runOnWorker([inputPath, lossless, outputPath, quality, format] {
    return convertNow(inputPath, lossless, outputPath, quality, format);
  });
}

GrpcAdvancedImageConvertExecutor::GrpcAdvancedImageConvertExecutor(const ConvertServices& services)
    : available_([services] { return services.channelAvailable(); }), gateway_(&services.advancedGateway()) {}

bool GrpcAdvancedImageConvertExecutor::isAvailable() const { return available_(); }

QCoro::Task<AdvancedImageConvertResult> GrpcAdvancedImageConvertExecutor::convertImage(QString inputPath,
                                                                                      QString outputPath, int quality,
                                                                                      QString targetFormat) const {
  const auto response = co_await gateway_->convertImage(inputPath, outputPath, targetFormat, quality);
  AdvancedImageConvertResult result;
  result.success = response.success();
  if (!response.output_file().empty()) result.outputFile = QString::fromStdString(response.output_file());
  if (response.has_error()) result.errorMessage = core::services::safePublicMessage(response.error());
  co_return result;
}

ImageConvertCoordinator::ImageConvertCoordinator(ConvertCapabilityPolicy policy, GrpcAdvancedImageConvertExecutor executor)
    : policy_(std::move(policy)), executor_(std::move(executor)) {}

QCoro::Task<ImageConvertResult> ImageConvertCoordinator::convert(QString inputPath, bool lossless, QString outputPath,
                                                                 int quality, QString targetFormat) const {
  if (policy_.routeForImage(inputPath, targetFormat) == ImageConvertRoute::nodeAgent) {
    co_return co_await convertWithNodeAgent(inputPath, outputPath, quality, targetFormat);
  }
  const auto format = policy_.localOutputFormat(targetFormat);
  if (!format) co_return ImageConvertResult::failure(QStringLiteral("当前版本不支持该输出格式"));
  co_return co_await ImageConvertService::instance().convert(inputPath, lossless, outputPath, quality, *format);
}

QCoro::Task<ImageConvertResult> ImageConvertCoordinator::convertWithNodeAgent(QString inputPath, QString outputPath,
                                                                              int quality, QString targetFormat) const {
  if (!executor_.isAvailable()) {
    co_return ImageConvertResult::failure(QStringLiteral("本地处理服务未连接，无法执行高级图片转换"));
  }
  try {
    const QFileInfo input(inputPath);
    if (!input.exists()) co_return ImageConvertResult::failure(QStringLiteral("输入文件不存在"));
    const qint64 inputSize = input.size();
    const QString extension = policy_.outputExtension(targetFormat);
    const auto resolved = freeNumberedPath(withRequiredExtension(outputPath, extension));
    if (!resolved) co_return ImageConvertResult::failure(QStringLiteral("输出文件已存在"));
    // A cause on this machine is named before anything is sent.
    if (auto problem = core::file::localOutputProblem(*resolved)) throw *std::move(problem);
    QDir().mkpath(QFileInfo(*resolved).absolutePath());
    const auto answer = co_await executor_.convertImage(inputPath, *resolved, quality, extension);
    if (!answer.success) {
      // A refusal's error is its public text; without one the client's own words.
      co_return answer.errorMessage ? ImageConvertResult::publicFailure(*answer.errorMessage)
                                    : ImageConvertResult::failure(QStringLiteral("图片转换失败"));
    }
    const QString written = answer.outputFile.value_or(*resolved);
    const QFileInfo output(written);
    co_return ImageConvertResult{.success = true,
                                 .outputPath = written,
                                 .inputSize = inputSize,
                                 .outputSize = output.exists() ? std::optional<qint64>(output.size()) : std::nullopt};
  } catch (...) {
    co_return ImageConvertResult::publicFailure(core::services::publicErrorMessage(std::current_exception()),
                                                std::current_exception());
  }
}

}  // namespace features::convert_tools
