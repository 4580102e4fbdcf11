/*
 * Compresses one picture in a single pass from reader to file, without holding the decoded
 * picture. The header comes first and settles the size check and the target size; a row stream
 * then hands out rows already scaled, and the encoder picked by the output extension turns them
 * into bytes that go straight to the new file. JPEG and PNG take their rows in bands through a
 * pipe, while GIF pulls them row by row and restarts the stream for its further pass. Failures on
 * the way are thrown, and all of them end as a failed result at the bottom of compressNow.
 */
#include "features/tools/image/services/image_compress_service.h"

#include "core/async/worker.h"
#include "core/file/picture_source.h"
#include "core/file/safe_output_file.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/encoding/image_output_encoder.h"
#include "features/tools/image/services/encoding/jpeg_rows.h"
#include "features/tools/image/services/image_bands.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_row_stream.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <vector>

namespace features::image_tools {

namespace {

// Rows per band passed from decoder to encoder for JPEG and PNG; the GIF path works on one row at
// a time and does not use it.
constexpr int kCompressBandRows = 64;

}  // namespace

// Fills in the text alone: success stays false and error stays null, so a reader of the result
// cannot count on an exception being there.
ImageCompressResult ImageCompressResult::failure(const QString& message) {
  ImageCompressResult result;
  result.errorMessage = message;
  return result;
}

const ImageCompressService& ImageCompressService::instance() {
  static const ImageCompressService service;
  return service;
}

// Both sides share one scale, the smaller that the bounds ask for. 4000 × 3000 into 1000 × 500:
// the width gives 0.25, the height would then be 750, so the scale becomes 500 / 3000 and the
// result is 667 × 500.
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
  // Rounding can bring a thin side to 0: 1000 × 1 with a width bound of 100 gives 100 × 0, which
  // compressNow turns down.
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
  // The request is moved into the job, so the worker reads its own copy whatever the caller does
  // with the original. compressNow does not throw, so failures come back as an ordinary result.
  co_return co_await core::async::runOnWorker(
      [request = std::move(request)] { return instance().compressNow(request); });
}

ImageCompressResult ImageCompressService::compressNow(const ImageCompressRequest& request) const {
  try {
    if (!imageInputExists(request.inputPath)) {
      return imageToolFailedResult<ImageCompressResult>(inputMissingError(request.inputPath));
    }
    // The file is read where the reader needs it; App holds none of it, nor its whole picture.
    const core::file::PictureSource input = openImageFile(request.inputPath);
    const ImageHeader header = readImageHeader(input, request.inputPath);
    // The pixel limit is tested on the header's canvas, before a row stream is opened.
    if (header.tooLarge()) {
      throw ImageTooLargeError(request.inputPath, header.canvas, kMaxImagePixels);
    }
    const bool animated = header.animated();
    const QSize source = header.size;
    const QSize target = scaledSize(source.width(), source.height(), request.maxWidth, request.maxHeight);
    // A bound of 0 or below ends here as well, because it makes the scale 0 or negative.
    if (target.width() < 1 || target.height() < 1) {
      return imageToolFailedResult<ImageCompressResult>(
          ImageToolError(ImageToolErrorKind::invalidArgument, QStringLiteral("image_tools.compress.bounds_too_small"),
                         QString::fromUtf8("缩放后的图片宽度和高度至少为 1 像素，请放宽最大尺寸"), {}));
    }
    // The rows from the reader at the target size; a GIF reads them twice (palette, then indices).
    const auto open = [&] {
      std::unique_ptr<ImageRowStream> stream = ImageRowStream::openChecked(input, header.format, source, request.inputPath);
      if (target != source) {
        stream->setOutput(target, QRect(QPoint(0, 0), target));
      }
      return stream;
    };
    std::unique_ptr<ImageRowStream> stream = open();
    const QString extension = outputExtensionFor(request.inputPath);
    QString path;
    if (!request.outputPath) {
      const QString name = pathFileName(request.inputPath);
      // The suffix goes between name and extension: photo.webp with the default suffix becomes
      // photo_compressed.jpg in the same folder.
      path = joinPath(pathFolder(request.inputPath), pathWithoutExtension(name) + request.suffix + extension);
    } else if (pathExtension(*request.outputPath).toLower() == extension) {
      path = *request.outputPath;
    } else {
      // The name carries the format written, whatever extension the caller's path had.
      path = pathWithoutExtension(*request.outputPath) + extension;
    }
    // Decoding (and scaling) on this thread, encoding on another, band by band, and the file
    // written as it is encoded.
    bool unreadable = false;
    // The first row number is ignored because the stream gives its rows in sequence, so bands have
    // to be requested from top to bottom, each row once.
    const auto produce = [&](int, int rows, uchar* pixels, qsizetype stride) {
      try {
        stream->readRows(pixels, stride, rows);
      } catch (const ImageReadInterruptedError&) {
        throw;  // the reader ended: nothing is known against the file
      } catch (const ImageToolError&) {
        unreadable = true;
        throw;
      }
    };
    qint64 written = 0;
    QString madePath;
    try {
      // The path returned is the one reported to the caller, since it may differ from the path
      // asked for.
      madePath = core::file::SafeOutputFile::writeWith(path, [&](QIODevice& file) {
        const auto put = [&](const QByteArray& bytes) {
          writeImageOutput(file, bytes);
          written += bytes.size();
        };
        if (extension == QLatin1String(".gif")) {
          bool first = true;
          std::vector<QRgb> row(static_cast<size_t>(target.width()));
          encodeGifRows(target.width(), target.height(), stream->hasAlpha(),
                        [&](const std::function<void(const QRgb*)>& eachRow) {
                          // The first pass uses the stream already open, the one hasAlpha() was
                          // asked of; a later pass needs a new stream to start from the top row
                          // again.
                          if (!first) stream = open();
                          first = false;
                          for (int y = 0; y < target.height(); ++y) {
                            produce(y, 1, reinterpret_cast<uchar*>(row.data()), 0);
                            eachRow(row.data());
                          }
                        },
                        put);
        } else if (extension == QLatin1String(".png")) {
          PngRowEncoder encoder(target.width(), target.height(), stream->hasAlpha(), pngLevelForQuality(request.quality));
          pipeBands(target.height(), target.width(), kCompressBandRows, produce, [&](int, int rows, uchar* pixels, qsizetype stride) {
            encoder.writeRows(pixels, stride, rows);
            put(encoder.takeWritten());
          });
          // finish() gives the bytes the encoder still holds after the last band, so it must
          // follow pipeBands and its output must be written too.
          put(encoder.finish());
        } else {
          JpegRowEncoder encoder(target.width(), target.height(), request.quality);
          pipeBands(target.height(), target.width(), kCompressBandRows, produce, [&](int, int rows, uchar* pixels, qsizetype stride) {
            encoder.writeRows(pixels, stride, rows);
            put(encoder.takeWritten());
          });
          put(encoder.finish());
        }
      });
    } catch (const ImageToolError&) {
      // An interrupted read also arrives with the flag unset and so keeps its own error.
      if (!unreadable) {
        throw;
      }
      throw ImageUnreadableError(request.inputPath);  // data the decoder cannot read, as the toolkit says
    }
    ImageCompressResult result;
    result.success = true;
    result.outputPath = madePath;
    result.compressedSize = written;
    result.inputSize = input.size();
    result.firstFrameOnly = animated;
    return result;
  } catch (...) {
    return imageToolFailedResult<ImageCompressResult>(std::current_exception());
  }
}

}  // namespace features::image_tools
