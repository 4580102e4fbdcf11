/*
 * Converts one picture file to another format, either on this machine or through the node agent.
 * The coordinator asks the capability policy for a route. The local route runs on a worker: it
 * opens the input once, passes its rows in bands to an encoder and lets the output writer choose
 * the final path. The remote route checks the channel, settles a free output path and then awaits
 * the gateway's answer. Both routes give the requested name the target's extension first, and what
 * is thrown inside their try blocks comes back as a failed result.
 */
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
#include "features/tools/image/services/encoding/image_row_output.h"
#include "features/tools/image/services/image_row_stream.h"
#include "features/tools/image/services/image_service_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace features::convert_tools {

namespace {

// A path whose extension is the required one (kept as typed when it matches ignoring case).
QString withRequiredExtension(const QString& path, const QString& extension) {
  // Only the path is lowered, so the extension must be passed in lower case: "photo.PNG" with
  // "png" is returned untouched.
  if (path.toLower().endsWith(QLatin1Char('.') + extension)) return path;
  const QString name = lastSegment(path);
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  // The cut assumes the name is the tail of the path. For "out/shot.jpeg" and "tiff" the name has
  // 9 characters with its dot at 4, so 13 - 5 = 8 characters, "out/shot", are kept. A dot at
  // position 0 starts a hidden file's name, not an extension, so the new one is appended there, as
  // it is when there is no dot.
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

// What the format is written with; lossless takes PNG's strongest level and JPEG's best quality.
image_tools::ImageRowOutput rowOutputFor(ImageOutputFormat format, bool lossless, int quality) {
  using image_tools::ImageRowFormat;
  // The quality matters to JPEG alone, and the lossless switch to PNG and JPEG.
  switch (format) {
    case ImageOutputFormat::png:
      return {.format = ImageRowFormat::png, .pngLevel = lossless ? 9 : 6};
    case ImageOutputFormat::jpg:
      // Out-of-range input is pulled in rather than refused: 0 becomes 1 and 250 becomes 100,
      // while lossless ignores the argument.
      return {.format = ImageRowFormat::jpeg, .quality = std::clamp(lossless ? 100 : quality, 1, 100)};
    case ImageOutputFormat::bmp:
      return {.format = ImageRowFormat::bmp};
    case ImageOutputFormat::gif:
      return {.format = ImageRowFormat::gif};
    case ImageOutputFormat::tiff:
      return {.format = ImageRowFormat::tiff};
  }
  // Must stay the same format as the fallback in localExtension, or a file's name and content
  // would disagree.
  return {.format = ImageRowFormat::png};
}

// Rows handed on in bands of this many.
constexpr int kConvertBandRows = 32;

}  // namespace

QByteArray encodeCompatibleTiff(const QImage& source) {
  // Both formats hold four bytes a pixel with the colour not premultiplied, so when the alpha is
  // dropped the colour stays as it was: red at alpha 10 is still written as FF 00 00.
  const QImage image = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image_tools::TiffRowWriter writer(buffer, image.width(), image.height());
  writer.writeRows(image.constBits(), image.bytesPerLine(), image.height());
  (void)writer.finish();
  return out;
}

ImageConvertService& ImageConvertService::instance() {
  static ImageConvertService service;
  return service;
}

// Blocks until the output is written, so a caller on the interface thread should use convert.
// Exceptions are caught here; the caller reads success, and the cause when it needs the exact
// reason.
ImageConvertResult ImageConvertService::convertNow(const QString& inputPath, bool lossless, const QString& outputPath,
                                                   int quality, ImageOutputFormat format) {
  try {
    // Asked before opening so that a missing input gets its own message. A link to itself passes
    // this test and is named by the opener instead.
    if (!image_tools::imageInputExists(inputPath)) {
      return ImageConvertResult::failure(
          QStringLiteral("输入文件不存在"),
          std::make_exception_ptr(core::file::LocalFileError(core::file::LocalFailureCause::fileNotFound, inputPath,
                                                             QStringLiteral("missing ") + inputPath)));
    }
    // Opened by the one opener (a pipe or a device is refused with its cause) and read by the reader.
    const core::file::PictureSource source = core::file::PictureSource::openFile(inputPath);
    const qint64 inputSize = source.size();
    // Checked by the format's own library before any pixel is decoded; its rows come from the
    // reader and go out as they are encoded, so App holds neither the picture nor the file.
    std::unique_ptr<image_tools::ImageRowStream> rows = openConvertRows(source, inputPath);
    const QSize size = rows->sourceSize();
    const bool alpha = rows->hasAlpha();
    const QString target = withRequiredExtension(outputPath, QString::fromLatin1(localExtension(format)));
    qint64 outputSize = 0;
    bool first = true;
    std::exception_ptr unreadable;
    // One buffer serves every band: a width of 4000 takes 4000 × 32 pixels, 512,000 bytes. The
    // width is widened before the multiplication so that it cannot overflow an int.
    std::vector<QRgb> band(static_cast<size_t>(size.width()) * kConvertBandRows);
    // Handed to the encoder, which may call it more than once. It captures locals by reference, so
    // it must not be kept beyond this call.
    const auto pass = [&](const image_tools::ImageRowsSink& sink) {
      // A format that reads the rows twice (a GIF) gets them from a fresh reader.
      if (!first) rows = openConvertRows(source, inputPath);
      first = false;
      for (int y = 0; y < size.height(); y += kConvertBandRows) {
        // The last band may be short: a height of 70 gives 32, 32 and 6 rows.
        const int count = std::min(kConvertBandRows, size.height() - y);
        try {
          rows->readRows(reinterpret_cast<uchar*>(band.data()), qsizetype(size.width()) * 4, count);
        } catch (const image_tools::ImageToolError&) {
          // Remembered before it travels through the encoder and the output writer, so the handler
          // below can tell an unreadable input from a failed write. The sink is called outside
          // this try, so its own errors are not taken for the input's.
          unreadable = std::current_exception();
          throw;
        }
        sink(reinterpret_cast<const uchar*>(band.data()), qsizetype(size.width()) * 4, count);
      }
    };
    QString written;
    try {
      // The path returned can differ from the target: a taken "photo.PNG" becomes "photo_1.PNG".
      // The source check has to stay inside the callback, because once writeWith returns the
      // output is already in place.
      written = core::file::SafeOutputFile::writeWith(target, [&](QIODevice& file) {
        outputSize = image_tools::writeImageRows(file, rowOutputFor(format, lossless, quality), size, alpha, pass);
        rows.reset();
        // A file that moved while it was read leaves no output.
        source.requireUnchanged();
      });
    } catch (...) {
      if (unreadable) throw convertRowsError(unreadable, inputPath);
      throw;
    }
    return {.success = true, .outputPath = written, .inputSize = inputSize, .outputSize = outputSize};
  } catch (const ConvertImageError& e) {
    // This handler must precede the general one: these errors carry their own message for the
    // user, the others are reduced to a public text. Both keep the exception as the cause.
    return ImageConvertResult::failure(e.message(), std::current_exception());
  } catch (...) {
    return ImageConvertResult::publicFailure(core::services::publicErrorMessage(std::current_exception()),
                                             std::current_exception());
  }
}

QCoro::Task<ImageConvertResult> ImageConvertService::convert(QString inputPath, bool lossless, QString outputPath,
                                                             int quality, ImageOutputFormat format) const {
  // The lambda owns copies of its arguments, so nothing on the worker refers to the caller's
  // strings.
  co_return co_await core::async::runOnWorker([inputPath, lossless, outputPath, quality, format] {
    return convertNow(inputPath, lossless, outputPath, quality, format);
  });
}

// The test of the channel works on its own copy of the services, but the gateway is held as a bare
// pointer and must outlive this executor.
GrpcAdvancedImageConvertExecutor::GrpcAdvancedImageConvertExecutor(const ConvertServices& services)
    : available_([services] { return services.channelAvailable(); }), gateway_(&services.advancedGateway()) {}

bool GrpcAdvancedImageConvertExecutor::isAvailable() const { return available_(); }

QCoro::Task<AdvancedImageConvertResult> GrpcAdvancedImageConvertExecutor::convertImage(QString inputPath,
                                                                                      QString outputPath, int quality,
                                                                                      QString targetFormat) const {
  // The gateway takes the target format before the quality, the reverse of this method's order.
  const auto response = co_await gateway_->convertImage(inputPath, outputPath, targetFormat, quality);
  AdvancedImageConvertResult result;
  result.success = response.success();
  // An empty path is left unset, so that the coordinator falls back to the path it asked for.
  if (!response.output_file().empty()) result.outputFile = QString::fromStdString(response.output_file());
  if (response.has_error()) result.errorMessage = core::services::safePublicMessage(response.error());
  co_return result;
}

ImageConvertCoordinator::ImageConvertCoordinator(ConvertCapabilityPolicy policy, GrpcAdvancedImageConvertExecutor executor)
    : policy_(std::move(policy)), executor_(std::move(executor)) {}

QCoro::Task<ImageConvertResult> ImageConvertCoordinator::convert(QString inputPath, bool lossless, QString outputPath,
                                                                 int quality, QString targetFormat) const {
  // The lossless switch is not passed on this route; the node agent gets the quality only.
  if (policy_.routeForImage(inputPath, targetFormat) == ImageConvertRoute::nodeAgent) {
    co_return co_await convertWithNodeAgent(inputPath, outputPath, quality, targetFormat);
  }
  const auto format = policy_.localOutputFormat(targetFormat);
  if (!format) co_return ImageConvertResult::failure(QStringLiteral("当前版本不支持该输出格式"));
  co_return co_await ImageConvertService::instance().convert(inputPath, lossless, outputPath, quality, *format);
}

QCoro::Task<ImageConvertResult> ImageConvertCoordinator::convertWithNodeAgent(QString inputPath, QString outputPath,
                                                                              int quality, QString targetFormat) const {
  // Comes before any look at the files, so a refusal leaves no folder behind.
  if (!executor_.isAvailable()) {
    co_return ImageConvertResult::failure(QStringLiteral("本地处理服务未连接，无法执行高级图片转换"));
  }
  try {
    const QFileInfo input(inputPath);
    if (!input.exists()) co_return ImageConvertResult::failure(QStringLiteral("输入文件不存在"));
    const qint64 inputSize = input.size();
    const QString extension = policy_.outputExtension(targetFormat);
    // The extension is settled before the number, since the name tested must be the one written:
    // "out.png" for WebP is tested as "out.webp" and, when that is taken, becomes "out_1.webp".
    const auto resolved = freeNumberedPath(withRequiredExtension(outputPath, extension));
    if (!resolved) co_return ImageConvertResult::failure(QStringLiteral("输出文件已存在"));
    // A cause on this machine is named before anything is sent.
    if (auto problem = core::file::localOutputProblem(*resolved)) throw *std::move(problem);
    QDir().mkpath(QFileInfo(*resolved).absolutePath());
    // Sends the policy's extension rather than the caller's spelling, so "WEBP" goes out as
    // "webp".
    const auto answer = co_await executor_.convertImage(inputPath, *resolved, quality, extension);
    if (!answer.success) {
      // A refusal's error is its public text; without one the client's own words.
      co_return answer.errorMessage ? ImageConvertResult::publicFailure(*answer.errorMessage)
                                    : ImageConvertResult::failure(QStringLiteral("图片转换失败"));
    }
    const QString written = answer.outputFile.value_or(*resolved);
    const QFileInfo output(written);
    // The size stays unset when the answered path cannot be found from here; the conversion still
    // counts as a success.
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
