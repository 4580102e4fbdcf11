#include "features/tools/image/services/transform/image_rotate_service.h"

#include "core/async/worker.h"
#include "core/file/safe_output_file.h"
#include "features/tools/image/services/encoding/image_output_encoder.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <algorithm>
#include <vector>

namespace features::image_tools {

ImageRotateResult ImageRotateResult::failure(const QString& message) {
  ImageRotateResult result;
  result.errorMessage = message;
  return result;
}

const ImageRotateService& ImageRotateService::instance() {
  static const ImageRotateService service;
  return service;
}

QImage ImageRotateService::rotated(const QImage& image, int angle) {
  const QImage src = ensureWorkingImage(image);
  const int w = src.width();
  const int h = src.height();
  if (angle != 90 && angle != 180 && angle != 270) {
    return src;
  }
  const bool quarter = angle != 180;
  QImage out = newWorkingImage(quarter ? h : w, quarter ? w : h, src.hasAlphaChannel());
  const WritableRows rows(out);
  for (int y = 0; y < h; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      int ox = x;
      int oy = y;
      if (angle == 90) {
        ox = h - 1 - y;
        oy = x;
      } else if (angle == 180) {
        ox = w - 1 - x;
        oy = h - 1 - y;
      } else {
        ox = y;
        oy = w - 1 - x;
      }
      rows.row(oy)[ox] = in[x];
    }
  }
  return out;
}

QImage ImageRotateService::mirrored(const QImage& image, bool horizontal, bool vertical) {
  QImage out = ensureWorkingImage(image).copy();
  const int w = out.width();
  const int h = out.height();
  if (horizontal) {
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
      std::reverse(row, row + w);
    }
  }
  if (vertical) {
    for (int y = 0; y < h / 2; ++y) {
      auto* a = reinterpret_cast<QRgb*>(out.scanLine(y));
      auto* b = reinterpret_cast<QRgb*>(out.scanLine(h - 1 - y));
      std::swap_ranges(a, a + w, b);
    }
  }
  return out;
}

namespace {

// Mirrored where the pixels lie (the toolkit's own in-place mirror copies a buffer it does not own).
void mirrorRows(QImage& image, bool horizontal, bool vertical) {
  const int w = image.width();
  const int h = image.height();
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  const auto row = [&](int y) { return reinterpret_cast<QRgb*>(bits + stride * y); };
  if (horizontal) {
    for (int y = 0; y < h; ++y) std::reverse(row(y), row(y) + w);
  }
  if (vertical) {
    for (int y = 0; y < h / 2; ++y) std::swap_ranges(row(y), row(y) + w, row(h - 1 - y));
  }
}

// The picture turned by quarter turns and mirrored within its own buffer, so that a picture at the
// pixel cap is never held twice: a quarter turn is a transposition that follows each cycle of the
// permutation once (a bit a pixel marks where it has been), then a mirror. The same pixels as
// rotated() and mirrored().
QImage turnedInPlace(QImage image, int angle, bool horizontal, bool vertical) {
  image = ensureWorkingImage(image);
  const int w = image.width();
  const int h = image.height();
  const bool quarter = angle == 90 || angle == 270;
  if (quarter && image.bytesPerLine() != qsizetype(w) * 4) {
    image = ImageRotateService::rotated(image, angle);
    return horizontal || vertical ? ImageRotateService::mirrored(image, horizontal, vertical) : image;
  }
  auto* pixels = reinterpret_cast<QRgb*>(image.bits());
  if (quarter) {
    // Source pixel i = y × w + x goes to x × h + y: the cycles of i → i × h mod (n − 1).
    const qint64 n = qint64(w) * h;
    std::vector<bool> moved(size_t(n), false);
    for (qint64 start = 1; start < n - 1; ++start) {
      if (moved[size_t(start)]) continue;
      qint64 at = start;
      QRgb carried = pixels[at];
      do {
        const qint64 next = (at * h) % (n - 1);
        std::swap(carried, pixels[next]);
        moved[size_t(next)] = true;
        at = next;
      } while (at != start);
    }
    auto* holder = new QImage(std::move(image));
    image = QImage(holder->bits(), h, w, qsizetype(h) * 4, holder->format(),
                   [](void* held) { delete static_cast<QImage*>(held); }, holder);
    // Transposed: a quarter turn clockwise mirrors it left to right, anticlockwise top to bottom.
    mirrorRows(image, angle == 90, angle == 270);
  } else if (angle == 180) {
    mirrorRows(image, true, true);
  }
  mirrorRows(image, horizontal, vertical);
  return image;
}

}  // namespace

QCoro::Task<ImageRotateResult> ImageRotateService::transform(ImageRotateRequest request) const {
  co_return co_await core::async::runOnWorker(
      [request = std::move(request)] { return instance().transformNow(request); });
}

ImageRotateResult ImageRotateService::transformNow(const ImageRotateRequest& request) const {
  if (request.angle != 0 && request.angle != 90 && request.angle != 180 && request.angle != 270) {
    return imageToolFailedResult<ImageRotateResult>(
        ImageToolError(ImageToolErrorKind::invalidArgument, QStringLiteral("image_tools.rotate.quarter_turns_only"),
                       QString::fromUtf8("仅支持 0、90、180、270 度旋转"), {}));
  }
  try {
    if (!imageInputExists(request.inputPath)) {
      return imageToolFailedResult<ImageRotateResult>(inputMissingError(request.inputPath));
    }
    const QImage image =
        turnedInPlace(decodeImageFile(request.inputPath), request.angle, request.flipHorizontal, request.flipVertical);
    const auto encoded = ImageOutputEncoder::encode(image, request.inputPath, request.outputPath, request.quality);
    const QString written = core::file::SafeOutputFile::writeBytes(
        encoded.resolvePath(QStringLiteral("_rotated"), request.inputPath, request.outputPath), encoded.bytes);
    ImageRotateResult result;
    result.success = true;
    result.outputPath = written;
    result.width = image.width();
    result.height = image.height();
    return result;
  } catch (...) {
    return imageToolFailedResult<ImageRotateResult>(std::current_exception());
  }
}

}  // namespace features::image_tools
