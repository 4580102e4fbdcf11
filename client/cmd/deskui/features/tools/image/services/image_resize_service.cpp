/*
 * Takes a resize from request to written file in one pass: check the limits, make the pixels,
 * encode, adjust the byte count, write. JPEG input is first tried row by row through
 * ImageRowStream; when that gives nothing, the picture is decoded whole and goes through resized.
 * Both roads take their sizes from plan, so they agree on scale and crop. The file is written
 * last, once its size meets the limits, so a failure before that point leaves no output. The
 * service holds no state between runs.
 */
#include "features/tools/image/services/image_resize_service.h"

#include "core/async/worker.h"
#include "core/file/safe_output_file.h"
#include "features/tools/image/services/encoding/image_file_size_padding.h"
#include "features/tools/image/services/encoding/image_output_encoder.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_row_stream.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"

namespace features::image_tools {

namespace {

// Builds the failure through the same helper that resizeNow uses for caught exceptions, so both
// kinds reach the page in one form. The text is UTF-8 and must be read as such; the key is plain
// Latin-1.
ImageResizeResult resizeFailure(const char* key, const char* text) {
  return imageToolFailedResult<ImageResizeResult>(
      ImageToolError(ImageToolErrorKind::state, QString::fromLatin1(key), QString::fromUtf8(text), {}));
}

ImageResizeResult resizeLimitsUnreachable() {
  return resizeFailure("image_tools.resize.limits_unreachable", "格式元数据的最小开销无法同时满足当前文件体积上下限");
}

// The quality travels with the bytes because a second pass, made when padding overshoots, starts
// one step below it.
struct QualifiedEncoding {
  EncodedImageOutput output;
  int quality = 1;
};

bool isJpegExtension(const QString& extension) {
  return extension == QLatin1String(".jpg") || extension == QLatin1String(".jpeg");
}

// Gives the encoding at the wanted quality when it fits or no maximum is set, else a smaller one,
// else none. Pixel size and format stay fixed; quality is the only thing varied.
std::optional<QualifiedEncoding> encodeWithinMaximum(const QImage& image, const QString& inputPath,
                                                     std::optional<qint64> maximum, int quality,
                                                     const std::optional<QString>& outputPath) {
  EncodedImageOutput first = ImageOutputEncoder::encode(image, inputPath, outputPath, quality);
  if (!maximum || first.bytes.size() <= *maximum) {
    return QualifiedEncoding{std::move(first), quality};
  }
  if (isJpegExtension(first.extension)) {
    std::optional<QualifiedEncoding> chosen;
    int low = 1;
    int high = quality;
    // Binary search for the highest quality that fits, relying on the size growing with quality.
    // From 90 it tries 45; if that fits it is kept and 67 or 68 comes next, otherwise 22. When
    // even quality 1 is too large, chosen stays empty.
    while (low <= high) {
      const int mid = (low + high) / 2;
      EncodedImageOutput probe = ImageOutputEncoder::encode(image, inputPath, outputPath, mid);
      if (probe.bytes.size() > *maximum) {
        high = mid - 1;
      } else {
        chosen = QualifiedEncoding{std::move(probe), mid};
        low = mid + 1;
      }
    }
    return chosen;
  }
  // PNG gets a single further try at quality 1 instead of a search. Formats other than JPEG and
  // PNG go straight to none.
  if (first.extension == QLatin1String(".png")) {
    EncodedImageOutput smallest = ImageOutputEncoder::encode(image, inputPath, outputPath, 1);
    if (smallest.bytes.size() <= *maximum) {
      return QualifiedEncoding{std::move(smallest), 1};
    }
  }
  return std::nullopt;
}

// A JPEG resized while it is decoded, row by row, with the same pixels as decoding it whole and
// resizing; none when the bytes take the whole-picture road (other formats, CMYK, damaged data).
std::optional<QImage> resizedWhileDecoding(const core::file::PictureSource& input, const ImageHeader& header, ResizeMode mode,
                                           int width, int height) {
  if (header.format != "jpeg" || header.tooLarge()) {
    return std::nullopt;
  }
  auto stream = ImageRowStream::openJpeg(input);
  if (!stream) {
    return std::nullopt;
  }
  const QSize source = stream->sourceSize();
  // The plan uses the size the stream reports, because its rows arrive in that size. The output
  // must be set before the first row is read.
  const ResizePlan p = ImageResizeService::plan(mode, source.width(), source.height(), width, height);
  stream->setOutput(QSize(p.resizeWidth, p.resizeHeight), QRect(p.cropX, p.cropY, p.outputWidth, p.outputHeight));
  // Damage may show only halfway through the rows. The partial picture is dropped and the caller
  // decodes the file whole, which either succeeds or raises the error the user sees.
  try {
    return stream->readAll();
  } catch (const ImageToolError&) {
    return std::nullopt;
  }
}

QByteArray applyMinimumSize(const QByteArray& bytes, const QString& extension, std::optional<qint64> minimum) {
  if (minimum && bytes.size() < *minimum) {
    return ImageFileSizePadding::pad(bytes, extension, *minimum);
  }
  return bytes;
}

}  // namespace

ImageResizeResult ImageResizeResult::failure(const QString& message) {
  ImageResizeResult result;
  result.errorMessage = message;
  return result;
}

// A function-local static is initialised once even when several threads arrive together. The
// worker lambdas go through it instead of capturing this.
const ImageResizeService& ImageResizeService::instance() {
  static const ImageResizeService service;
  return service;
}

QCoro::Task<std::optional<QSize>> ImageResizeService::getImageDimensions(QString path) const {
  co_return co_await core::async::runOnWorker([path] { return instance().getImageDimensionsNow(path); });
}

std::optional<QSize> ImageResizeService::getImageDimensionsNow(const QString& path) const {
  try {
    if (!imageInputExists(path)) {
      return std::nullopt;
    }
    return decodeImageFile(path).size();
  } catch (...) {
    // A size hint for the form only: the run decodes the file and reports its failure.
    return std::nullopt;
  }
}

// Sizes below 1 are raised to 1 first, so the divisions are defined. The window it returns lies
// inside the resized picture for each mode.
ResizePlan ImageResizeService::plan(ResizeMode mode, int width, int height, int targetWidth, int targetHeight) {
  const int w = std::max(1, width);
  const int h = std::max(1, height);
  const int tw = std::max(1, targetWidth);
  const int th = std::max(1, targetHeight);
  // An extreme scale can exceed int: filling 999999×1 from 1×1000000 scales by 999999. The cap of
  // 2^30 keeps the cast valid.
  const auto rounded = [](double v) { return static_cast<int>(std::clamp<long long>(roundHalfAway(v), 1, 1 << 30)); };
  switch (mode) {
    case ResizeMode::fit: {
      const double s = std::min(static_cast<double>(tw) / w, static_cast<double>(th) / h);
      // The smaller scale keeps both sides inside the target; the clamp stops rounding from
      // passing it or reaching 0. A 1000×1 picture fitted into 10×10 becomes 10×1.
      const int rw = std::clamp(rounded(w * s), 1, tw);
      const int rh = std::clamp(rounded(h * s), 1, th);
      return {rw, rh, 0, 0, rw, rh};
    }
    case ResizeMode::fill: {
      const double s = std::max(static_cast<double>(tw) / w, static_cast<double>(th) / h);
      // The larger scale covers the target, and max keeps rounding from falling short, so the crop
      // offset is never negative. For 4000×3000 into 800×800 the scale is 0.2667: 1067×800,
      // cropped from x = 267 / 2 = 133.
      const int rw = std::max(rounded(w * s), tw);
      const int rh = std::max(rounded(h * s), th);
      return {rw, rh, (rw - tw) / 2, (rh - th) / 2, tw, th};
    }
    case ResizeMode::stretch:
      break;
  }
  return {tw, th, 0, 0, tw, th};
}

QImage ImageResizeService::resized(const QImage& image, ResizeMode mode, int targetWidth, int targetHeight) {
  const ResizePlan p = plan(mode, image.width(), image.height(), targetWidth, targetHeight);
  // A fill's crop is made alone: the picture it is cut from may be far larger than it.
  return resizeLinearWindow(image, p.resizeWidth, p.resizeHeight, QRect(p.cropX, p.cropY, p.outputWidth, p.outputHeight));
}

QCoro::Task<ImageResizeResult> ImageResizeService::resize(ImageResizeRequest request) const {
  // The request is moved into the lambda, so the work on the other thread owns its data.
  co_return co_await core::async::runOnWorker([request = std::move(request)] { return instance().resizeNow(request); });
}

ImageResizeResult ImageResizeService::resizeNow(const ImageResizeRequest& request) const {
  const auto& minimum = request.minBytes;
  const auto& maximum = request.maxBytes;
  // The limits are checked before the file system is touched, so a bad range is reported even when
  // the input is missing.
  if (minimum && *minimum <= 0) {
    return resizeFailure("image_tools.resize.minimum_not_positive", "最小文件体积必须大于 0");
  }
  if (maximum && *maximum <= 0) {
    return resizeFailure("image_tools.resize.maximum_not_positive", "最大文件体积必须大于 0");
  }
  if (minimum && maximum && *minimum > *maximum) {
    return resizeFailure("image_tools.resize.minimum_above_maximum", "最小文件体积不能大于最大文件体积");
  }
  try {
    if (!imageInputExists(request.inputPath)) {
      return imageToolFailedResult<ImageResizeResult>(inputMissingError(request.inputPath));
    }
    const core::file::PictureSource input = openImageFile(request.inputPath);
    const ImageHeader header = readImageHeader(input, request.inputPath);
    const bool animated = header.animated();
    QImage image;
    if (auto streamed = resizedWhileDecoding(input, header, request.mode, request.width, request.height)) {
      image = std::move(*streamed);
    } else {
      // Also the place where a damaged JPEG gets its error, since the row-by-row attempt reports
      // nothing.
      image = resized(decodeImageBytes(input, request.inputPath), request.mode, request.width, request.height);
    }
    const int quality = std::clamp(request.quality, 1, 100);
    auto encoding = encodeWithinMaximum(image, request.inputPath, maximum, quality, request.outputPath);
    if (!encoding) {
      return resizeFailure("image_tools.resize.over_maximum_at_lowest_quality",
                           "固定尺寸和格式即使使用最低质量仍超过最大文件体积");
    }
    QByteArray bytes = applyMinimumSize(encoding->output.bytes, encoding->output.extension, minimum);
    // The encoding already fits the maximum, so exceeding it here comes from padding, which cannot
    // add fewer bytes than its format's minimum.
    if (maximum && bytes.size() > *maximum) {
      if (!minimum) {
        return resizeLimitsUnreachable();
      }
      // An encoding no larger than this leaves room for the smallest padding below the minimum. If
      // that padding were 4 bytes and both limits 5000, a 4999-byte encoding would end above 5000,
      // while one of at most 4996 can be padded.
      const qint64 reduced = *minimum - ImageFileSizePadding::minimumAddedBytes(encoding->output.extension);
      // At quality 1 there is no lower step to try.
      if (reduced < 1 || encoding->quality == 1) {
        return resizeLimitsUnreachable();
      }
      encoding = encodeWithinMaximum(image, request.inputPath, reduced, encoding->quality - 1, request.outputPath);
      if (!encoding) {
        return resizeLimitsUnreachable();
      }
      bytes = applyMinimumSize(encoding->output.bytes, encoding->output.extension, minimum);
      // Padding may still land above the minimum, as GIF padding can by a byte, so the result is
      // measured again.
      if (bytes.size() > *maximum) {
        return resizeLimitsUnreachable();
      }
    }
    // The path comes from the encoding, whose extension may differ from the one asked for. The
    // path returned is the one to report, since a taken name gets a number.
    const QString written = core::file::SafeOutputFile::writeBytes(
        encoding->output.resolvePath(request.suffix, request.inputPath, request.outputPath), bytes);
    ImageResizeResult result;
    result.success = true;
    result.outputPath = written;
    result.width = image.width();
    result.height = image.height();
    result.fileSize = bytes.size();
    result.firstFrameOnly = animated;
    return result;
  } catch (...) {
    return imageToolFailedResult<ImageResizeResult>(std::current_exception());
  }
}

}  // namespace features::image_tools
