/*
 * Crops in one pass over the input's rows: the fractional rectangle becomes a pixel area, and the
 * parts of rows inside it go straight to the encoder, without a cropped picture being built here
 * first. crop hands the work to cropNow on a worker, and exceptions raised there come back as a
 * failed result. applyAspectRatio stands apart: it works on fractions and cropNow does not call
 * it, so a wanted ratio must be applied to the request's rectangle beforehand.
 */
#include "features/tools/image/services/transform/image_crop_service.h"

#include "core/async/worker.h"
#include "core/file/safe_output_file.h"
#include "features/tools/image/services/encoding/image_output_encoder.h"
#include "features/tools/image/services/encoding/image_row_output.h"
#include "features/tools/image/services/image_input_rows.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <algorithm>

namespace features::image_tools {

ImageCropResult ImageCropResult::failure(const QString& message) {
  ImageCropResult result;
  result.errorMessage = message;
  return result;
}

const ImageCropService& ImageCropService::instance() {
  static const ImageCropService service;
  return service;
}

QRect ImageCropService::pixelRect(const NormalizedCropRect& rect, int width, int height) {
  // NaN would pass through std::clamp and make the later cast to int undefined, so it counts as 0.
  const auto clampUnit = [](double v, double hi) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, std::max(0.0, hi)); };
  const double left = clampUnit(rect.left, 1);
  const double top = clampUnit(rect.top, 1);
  const double w = clampUnit(rect.width, 1 - left);
  const double h = clampUnit(rect.height, 1 - top);
  const auto px = [](double v) { return static_cast<int>(roundHalfAway(v)); };
  const int x = std::clamp(px(left * width), 0, std::max(0, width - 1));
  const int y = std::clamp(px(top * height), 0, std::max(0, height - 1));
  // Start and size are rounded separately and can overrun together: left 0.5 and width 0.5 of 101
  // pixels both give 51, so the width is cut to 50.
  const int cw = std::clamp(px(w * width), 1, std::max(1, width - x));
  const int ch = std::clamp(px(h * height), 1, std::max(1, height - y));
  return {x, y, cw, ch};
}

NormalizedCropRect ImageCropService::applyAspectRatio(int imageHeight, int imageWidth, const NormalizedCropRect& rect,
                                                      double aspectRatio) {
  const double c = rect.width;
  const double d = rect.height;
  // Turns a ratio of fractions into one of pixels. For a full rectangle on 400 × 200 and ratio 1,
  // e and current are 2, so the width becomes 0.5, or 200 pixels, and left 0.25.
  const double e = static_cast<double>(imageWidth) / imageHeight;
  const double r = aspectRatio;
  const double current = (c / d) * e;
  double newWidth = c;
  double newHeight = d;
  if (r < current) {
    newWidth = r * d / e;
  } else {
    newHeight = e * c / r;
  }
  const double left = std::clamp(rect.left + c / 2 - newWidth / 2, 0.0, std::max(0.0, 1 - newWidth));
  const double top = std::clamp(rect.top + d / 2 - newHeight / 2, 0.0, std::max(0.0, 1 - newHeight));
  return {left, top, std::clamp(newWidth, 0.0, 1.0), std::clamp(newHeight, 0.0, 1.0)};
}

QCoro::Task<ImageCropResult> ImageCropService::crop(ImageCropRequest request) const {
  co_return co_await core::async::runOnWorker([request = std::move(request)] { return instance().cropNow(request); });
}

ImageCropResult ImageCropService::cropNow(const ImageCropRequest& request) const {
  try {
    if (!imageInputExists(request.inputPath)) {
      return imageToolFailedResult<ImageCropResult>(inputMissingError(request.inputPath));
    }
    // The rows come from the reader; only the area's go out, as they are encoded.
    ImageInputRows input(openImageFile(request.inputPath), request.inputPath);
    const QRect area = pixelRect(request.rect, input.size().width(), input.size().height());
    const ImageRowsPass rows = [&](const ImageRowsSink& sink) {
      input.pass(32, [&](int top, int count, uchar* first, qsizetype stride) {
        // QRect's bottom is its last row, hence the + 1. For an area of rows 40 to 49 and a band
        // of 32 to 63, from is 40 and to is 50: eight rows are skipped and ten sent.
        const int from = std::max(top, area.top());
        const int to = std::min(top + count, area.bottom() + 1);
        if (from < to) sink(first + stride * (from - top) + qsizetype(area.x()) * 4, stride, to - from);
        // True while the area reaches below this band, so rows past its end need not be read.
        return top + count <= area.bottom();
      });
    };
    // Chosen before the file is opened, because the extension forms part of the output name.
    const ImageEncodingChoice choice = ImageOutputEncoder::choose(request.inputPath, request.outputPath, request.quality);
    const QString written = core::file::SafeOutputFile::writeWith(
        EncodedImageOutput{{}, choice.extension}.resolvePath(QStringLiteral("_cropped"), request.inputPath, request.outputPath),
        [&](QIODevice& file) { (void)writeImageRows(file, rowOutputOf(choice), area.size(), input.alpha(), rows); });
    ImageCropResult result;
    result.success = true;
    result.outputPath = written;
    result.width = area.width();
    result.height = area.height();
    return result;
  } catch (...) {
    return imageToolFailedResult<ImageCropResult>(std::current_exception());
  }
}

}  // namespace features::image_tools
