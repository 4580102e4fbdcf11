#include "features/tools/image/services/image_compress_service.h"

#include "core/async/worker.h"
#include "core/file/safe_output_file.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/encoding/image_output_encoder.h"
#include "features/tools/image/services/encoding/jpeg_rows.h"
#include "features/tools/image/services/image_bands.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_row_stream.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"

namespace features::image_tools {

namespace {

constexpr int kCompressBandRows = 64;

}  // namespace

ImageCompressResult ImageCompressResult::failure(const QString& message) {
  ImageCompressResult result;
  result.errorMessage = message;
  return result;
}

const ImageCompressService& ImageCompressService::instance() {
  static const ImageCompressService service;
  return service;
}

QSize ImageCompressService::scaledSize(int width, int height, std::optional<int> maxWidth, std::optional<int> maxHeight) {
  if (!maxWidth && !maxHeight) {
    return {width, height};
  }
  const int boundWidth = maxWidth.value_or(width);
  const int boundHeight = maxHeight.value_or(height);
  double scale = 1;
  if (boundWidth < width) {
    scale = static_cast<double>(boundWidth) / width;
  }
  if (height * scale > boundHeight) {
    scale = static_cast<double>(boundHeight) / height;
  }
  if (scale >= 1) {
    return {width, height};
  }
  return {static_cast<int>(roundHalfAway(width * scale)), static_cast<int>(roundHalfAway(height * scale))};
}

QString ImageCompressService::outputExtensionFor(const QString& inputPath) {
  const QString extension = pathExtension(inputPath).toLower();
  if (extension == QLatin1String(".jpg") || extension == QLatin1String(".jpeg") || extension == QLatin1String(".png") ||
      extension == QLatin1String(".gif")) {
    return extension;
  }
  return QStringLiteral(".jpg");
}

QCoro::Task<ImageCompressResult> ImageCompressService::compress(ImageCompressRequest request) const {
  co_return co_await core::async::runOnWorker(
      [request = std::move(request)] { return instance().compressNow(request); });
}

ImageCompressResult ImageCompressService::compressNow(const ImageCompressRequest& request) const {
  try {
    if (!imageInputExists(request.inputPath)) {
      return imageToolFailedResult<ImageCompressResult>(inputMissingError(request.inputPath));
    }
    const QByteArray input = readImageFile(request.inputPath);
    const ImageHeader header = readImageHeader(input, request.inputPath);
    const bool animated = header.animated();
    std::unique_ptr<ImageRowStream> stream =
        header.format == "jpeg" && !header.tooLarge() ? ImageRowStream::openJpeg(input) : nullptr;
    if (!stream) {
      stream = ImageRowStream::ofImage(decodeImageBytes(input, request.inputPath));
    }
    const QSize source = stream->sourceSize();
    const QSize target = scaledSize(source.width(), source.height(), request.maxWidth, request.maxHeight);
    if (target.width() < 1 || target.height() < 1) {
      return imageToolFailedResult<ImageCompressResult>(
          ImageToolError(ImageToolErrorKind::invalidArgument, QStringLiteral("image_tools.compress.bounds_too_small"),
                         QString::fromUtf8("缩放后的图片宽度和高度至少为 1 像素，请放宽最大尺寸"), {}));
    }
    if (target != source) {
      stream->setOutput(target, QRect(QPoint(0, 0), target));
    }
    const QString extension = outputExtensionFor(request.inputPath);
    // Decoding (and scaling) on this thread, encoding on another, band by band.
    bool unreadable = false;
    const auto produce = [&](int, int rows, uchar* pixels, qsizetype stride) {
      try {
        stream->readRows(pixels, stride, rows);
      } catch (const ImageToolError&) {
        unreadable = true;
        throw;
      }
    };
    QByteArray bytes;
    try {
      if (extension == QLatin1String(".gif")) {
        bytes = encodeGif(stream->readAll());
      } else if (extension == QLatin1String(".png")) {
        PngRowEncoder encoder(target.width(), target.height(), stream->hasAlpha(), pngLevelForQuality(request.quality));
        pipeBands(target.height(), target.width(), kCompressBandRows, produce,
                  [&](int, int rows, uchar* pixels, qsizetype stride) { encoder.writeRows(pixels, stride, rows); });
        bytes = encoder.finish();
      } else {
        JpegRowEncoder encoder(target.width(), target.height(), request.quality);
        pipeBands(target.height(), target.width(), kCompressBandRows, produce,
                  [&](int, int rows, uchar* pixels, qsizetype stride) { encoder.writeRows(pixels, stride, rows); });
        bytes = encoder.finish();
      }
    } catch (const ImageToolError&) {
      if (!unreadable) {
        throw;
      }
      throw ImageUnreadableError(request.inputPath);  // data the decoder cannot read, as the toolkit says
    }
    QString path;
    if (!request.outputPath) {
      const QString name = pathFileName(request.inputPath);
      path = joinPath(pathFolder(request.inputPath), pathWithoutExtension(name) + request.suffix + extension);
    } else if (pathExtension(*request.outputPath).toLower() == extension) {
      path = *request.outputPath;
    } else {
      // The name carries the format written, whatever extension the caller's path had.
      path = pathWithoutExtension(*request.outputPath) + extension;
    }
    const QString written = core::file::SafeOutputFile::writeBytes(path, bytes);
    ImageCompressResult result;
    result.success = true;
    result.outputPath = written;
    result.compressedSize = bytes.size();
    result.inputSize = input.size();
    result.firstFrameOnly = animated;
    return result;
  } catch (...) {
    return imageToolFailedResult<ImageCompressResult>(std::current_exception());
  }
}

}  // namespace features::image_tools
