/*
 * Turns and mirrors pictures along two separate paths. rotated() and mirrored() move the pixels of
 * a QImage already in memory, while transform() goes from file to file. transform() hands its
 * request to a worker thread and runs transformNow() there, which checks the angle and the input,
 * settles the output size, encoding and target path, and then writes turned rows into the output
 * file. Failures in transformNow() come back as a failed result, not as an exception.
 */
#include "features/tools/image/services/transform/image_rotate_service.h"

#include "core/async/worker.h"
#include "core/file/safe_output_file.h"
#include "features/tools/image/services/encoding/image_output_encoder.h"
#include "features/tools/image/services/encoding/image_row_output.h"
#include "features/tools/image/services/image_input_rows.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <algorithm>
#include <vector>

namespace features::image_tools {

// success keeps its default of false and error stays null, so a result made here carries only its
// text.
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
      // With w = 3 and h = 2 the output is 2 wide and 3 high. The top-left pixel (0, 0) lands at
      // (1, 0), the top right, for 90 and at (0, 2), the bottom left, for 270.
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
  // The deep copy leaves the caller's pixels untouched while rows are reversed and swapped in
  // place.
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
    // Stopping at h / 2 swaps each pair once; going on would swap them back. With h = 5, rows 0
    // and 4, then 1 and 3, trade places and row 2 stays.
    for (int y = 0; y < h / 2; ++y) {
      auto* a = reinterpret_cast<QRgb*>(out.scanLine(y));
      auto* b = reinterpret_cast<QRgb*>(out.scanLine(h - 1 - y));
      std::swap_ranges(a, a + w, b);
    }
  }
  return out;
}

QCoro::Task<ImageRotateResult> ImageRotateService::transform(ImageRotateRequest request) const {
  // The closure owns the request, so it lives as long as the work does, and it uses the shared
  // instance instead of capturing this.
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
    // The rows come from the reader and go out turned as they are encoded: the picture is never
    // held whole in App, a quarter turn reading it once for each band of columns that fits.
    ImageInputRows input(openImageFile(request.inputPath), request.inputPath);
    const ImageTurn turn{request.angle, request.flipHorizontal, request.flipVertical};
    const QSize size = turn.turnedSize(input.size());
    const ImageEncodingChoice choice = ImageOutputEncoder::choose(request.inputPath, request.outputPath, request.quality);
    const QString target =
        EncodedImageOutput{{}, choice.extension}.resolvePath(QStringLiteral("_rotated"), request.inputPath, request.outputPath);
    const QString written = core::file::SafeOutputFile::writeWith(target, [&](QIODevice& file) {
      (void)writeImageRows(file, rowOutputOf(choice), size, input.alpha(), turnedRowsPass(input, turn));
    });
    ImageRotateResult result;
    result.success = true;
    result.outputPath = written;
    result.width = size.width();
    result.height = size.height();
    return result;
  } catch (...) {
    return imageToolFailedResult<ImageRotateResult>(std::current_exception());
  }
}

}  // namespace features::image_tools
