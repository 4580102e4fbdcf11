/*
 * Joins several pictures into one, in a row, a column or a grid, and writes it as PNG or JPEG. A
 * request with an output folder is turned into one with a full output path, which then runs on a
 * worker thread. There the pictures are loaded, optionally brought to a common width or height,
 * placed by the layout and drawn on one canvas. Size unification must come before the layout,
 * since positions follow from the final sizes.
 */
#include "features/image_tools/services/image_stitch_service.h"

#include "core/async/clock.h"
#include "core/async/worker.h"
#include "core/file/safe_output_file.h"
#include "core/services/public_failure.h"
#include "features/image_tools/services/encoding/image_codecs.h"
#include "features/image_tools/services/encoding/image_output_encoder.h"
#include "features/image_tools/services/image_pixels.h"
#include "features/image_tools/services/image_service_support.h"

#include <QFileInfo>

#include <algorithm>
#include <numeric>

namespace features::image_tools {

namespace {

// Expects lower case; the caller converts the format first.
bool isStitchFormat(const QString& lowerFormat) {
  return lowerFormat == QLatin1String("jpg") || lowerFormat == QLatin1String("jpeg") ||
         lowerFormat == QLatin1String("png");
}

}  // namespace

QString stitchDirectionText(StitchDirection direction) {
  // Indexed by the enum's value, so the order here must match the enum's.
  static const char* const names[] = {"horizontal", "vertical", "grid"};
  return QStringLiteral("StitchDirection.") + QLatin1String(names[static_cast<int>(direction)]);
}

ImageStitchResult ImageStitchResult::failure(const QString& message) {
  ImageStitchResult result;
  result.errorMessage = message;
  return result;
}

const ImageStitchService& ImageStitchService::instance() {
  static const ImageStitchService service;
  return service;
}

// The proposed name is stem, suffix and extension: 5 milliseconds, "_a" and "PNG" give
// "stitch_5_a.png" before normalizeFileName has its say.
QString ImageStitchService::outputFileName(qint64 milliseconds, const QString& fileSuffix, const QString& format) {
  const QString lower = format.toLower();
  const QString stem = QStringLiteral("stitch_") + QString::number(milliseconds);
  return core::file::LiteOutputFileTarget::normalizeFileName(lower, stem,
                                                             stem + fileSuffix + QLatin1Char('.') + lower);
}

// Finds the common length for one dimension. No value, for an empty list or any mode but min, max
// and avg, means the pictures keep their own size in that dimension.
std::optional<int> ImageStitchService::unifiedSize(const QList<int>& sizes, const QString& mode) {
  if (sizes.isEmpty()) {
    return std::nullopt;
  }
  QList<int> sorted = sizes;
  std::sort(sorted.begin(), sorted.end());
  if (mode == QLatin1String("min")) {
    return sorted.first();
  }
  if (mode == QLatin1String("max")) {
    return sorted.last();
  }
  if (mode == QLatin1String("avg")) {
    // Summed as a double, so large totals do not overflow and the average keeps its fraction: 100
    // and 201 give 150.5, rounded to 151.
    const double sum = std::accumulate(sorted.begin(), sorted.end(), 0.0);
    return static_cast<int>(roundHalfAway(sum / sorted.size()));
  }
  return std::nullopt;
}

// Computes canvas size and top-left positions without touching pixels. Positions come in the order
// of sizes, one for each entry, and the caller pairs them by index. No sizes give a default layout
// without positions.
StitchLayout ImageStitchService::layout(const QList<QSize>& sizes, StitchDirection direction, int spacing,
                                        int gridColumns) {
  StitchLayout out;
  const int n = static_cast<int>(sizes.size());
  if (n == 0) {
    return out;
  }
  const int s = spacing;
  int maxWidth = 0;
  int maxHeight = 0;
  long long sumWidth = 0;
  long long sumHeight = 0;
  for (const QSize& size : sizes) {
    maxWidth = std::max(maxWidth, size.width());
    maxHeight = std::max(maxHeight, size.height());
    sumWidth += size.width();
    sumHeight += size.height();
  }
  // Sums are kept in 64 bits and limited to 0 to 2^30 on the way back to int. A negative spacing
  // can therefore shrink the canvas to 0 but not below.
  const auto toInt = [](long long v) { return static_cast<int>(std::clamp<long long>(v, 0, 1 << 30)); };
  switch (direction) {
    case StitchDirection::horizontal: {
      // There is one gap fewer than there are pictures, and none at the outer edges. Sizes 100 ×
      // 80 and 50 × 40 with spacing 10 give a 160 × 80 canvas and positions (0, 0) and (110, 20),
      // the smaller one centred in height.
      out.canvas = {toInt(sumWidth + static_cast<long long>(s) * (n - 1)), maxHeight};
      long long x = 0;
      for (int i = 0; i < n; ++i) {
        out.positions.append({toInt(x + static_cast<long long>(s) * i), (maxHeight - sizes[i].height()) / 2});
        x += sizes[i].width();
      }
      break;
    }
    case StitchDirection::vertical: {
      out.canvas = {maxWidth, toInt(sumHeight + static_cast<long long>(s) * (n - 1))};
      long long y = 0;
      for (int i = 0; i < n; ++i) {
        out.positions.append({(maxWidth - sizes[i].width()) / 2, toInt(y + static_cast<long long>(s) * i)});
        y += sizes[i].height();
      }
      break;
    }
    case StitchDirection::grid: {
      // At least one column, since c is a divisor below.
      const int c = std::max(1, gridColumns);
      // Rounds up so that a partly filled last row counts: 5 pictures in 2 columns need 3 rows.
      const int r = (n + c - 1) / c;
      out.canvas = {toInt(static_cast<long long>(c) * maxWidth + static_cast<long long>(s) * (c - 1)),
                    toInt(static_cast<long long>(r) * maxHeight + static_cast<long long>(s) * (r - 1))};
      for (int i = 0; i < n; ++i) {
        // Cells are as large as the widest and the tallest picture, and a picture sits at its
        // cell's top left rather than in the middle. In 2 columns, index 4 falls in column 0 of
        // row 2.
        out.positions.append({(i % c) * (maxWidth + s), (i / c) * (maxHeight + s)});
      }
      break;
    }
  }
  return out;
}

QCoro::Task<ImageStitchResult> ImageStitchService::stitch(ImageStitchRequest request) const {
  const QString lower = request.outputFormat.toLower();
  // Refused before a file name is built, and the message shows the format as the caller wrote it.
  if (!isStitchFormat(lower)) {
    co_return ImageStitchResult::failure(QStringLiteral("不支持的输出格式: ") + request.outputFormat);
  }
  const qint64 milliseconds = core::async::clock().now().toMSecsSinceEpoch();
  ImageStitchPathsRequest byPaths;
  for (const StitchImage& image : request.images) {
    byPaths.imagePaths << image.path;
  }
  byPaths.outputPath = joinPath(request.outputDir, outputFileName(milliseconds, request.fileSuffix, lower));
  byPaths.direction = request.direction;
  byPaths.gridColumns = request.gridColumns;
  byPaths.widthMode = request.widthMode;
  byPaths.heightMode = request.heightMode;
  byPaths.spacing = request.spacing;
  if (request.backgroundColor) {
    // The request gives colour parts as fractions from 0 to 1; the path request wants whole
    // numbers from 0 to 255.
    const auto channel = [](double v) { return channelOfRounded(v * 255); };
    const StitchColor& c = *request.backgroundColor;
    byPaths.backgroundColor = std::array<int, 4>{channel(c.red), channel(c.green), channel(c.blue), channel(c.alpha)};
  }
  byPaths.quality = request.quality;
  co_return co_await stitchByPaths(std::move(byPaths));
}

QCoro::Task<ImageStitchResult> ImageStitchService::stitchByPaths(ImageStitchPathsRequest request) const {
  co_return co_await core::async::runOnWorker(
      [request = std::move(request)] { return instance().stitchByPathsNow(request); });
}

// Does the whole job on the calling thread. The first missing or unreadable picture ends it with a
// message naming its path, before anything is drawn or written.
ImageStitchResult ImageStitchService::stitchByPathsNow(const ImageStitchPathsRequest& request) const {
  try {
    if (request.imagePaths.isEmpty()) {
      return ImageStitchResult::failure(QStringLiteral("没有输入图片"));
    }
    QList<QImage> images;
    for (const QString& path : request.imagePaths) {
      if (!imageInputExists(path)) {
        return ImageStitchResult::failure(QStringLiteral("文件不存在: ") + path);
      }
      QImage image = decodeImage(readImageFile(path));
      if (image.isNull()) {
        return ImageStitchResult::failure(QStringLiteral("无法解析图片: ") + path);
      }
      images.append(std::move(image));
    }
    // The output format follows from the path's extension, dot included, as this request has no
    // format field of its own in use here.
    const QString extension = pathExtension(request.outputPath).toLower();
    const bool png = extension == QLatin1String(".png");
    if (!png && extension != QLatin1String(".jpg") && extension != QLatin1String(".jpeg")) {
      return ImageStitchResult::failure(QStringLiteral("不支持的输出格式: ") + extension);
    }
    QList<int> widths;
    QList<int> heights;
    for (const QImage& image : images) {
      widths << image.width();
      heights << image.height();
    }
    // Both targets are taken from the original sizes before any picture is resized, so the result
    // does not depend on the order of resizing.
    const auto targetWidth = unifiedSize(widths, request.widthMode);
    const auto targetHeight = unifiedSize(heights, request.heightMode);
    QList<QSize> sizes;
    for (QImage& image : images) {
      // Width and height are unified independently, and a dimension without a target stays as it
      // is. Proportions can change: 200 × 100 brought to width 100 becomes 100 × 100.
      if (targetWidth || targetHeight) {
        const int w = targetWidth.value_or(image.width());
        const int h = targetHeight.value_or(image.height());
        if (w != image.width() || h != image.height()) {
          image = resizeLinear(image, w, h);
        }
      }
      // Recorded after resizing, because the layout has to work with the sizes that will be drawn.
      sizes << image.size();
    }
    const StitchLayout placed = layout(sizes, request.direction, request.spacing, request.gridColumns);
    // Without a colour a PNG keeps a transparent background instead of silently turning white.
    const bool transparent = png && !request.backgroundColor;
    QImage canvas = newWorkingImage(placed.canvas.width(), placed.canvas.height(), transparent);
    if (transparent) {
      canvas.fill(qRgba(0, 0, 0, 0));
    } else if (request.backgroundColor) {
      const auto& c = *request.backgroundColor;
      canvas.fill(qRgb(c[0], c[1], c[2]));
    } else {
      canvas.fill(qRgb(255, 255, 255));
    }
    // Drawn in request order, so where a negative spacing makes pictures overlap, the later one
    // lies on top.
    for (qsizetype i = 0; i < images.size(); ++i) {
      drawImageOver(canvas, images[i], placed.positions[i].x(), placed.positions[i].y());
    }
    const QByteArray bytes = png ? encodePng(canvas, pngLevelForQuality(request.quality)) : encodeJpeg(canvas, request.quality);
    // Reached only when the complete picture is encoded, so earlier failures leave an existing
    // output file alone.
    const QString written = core::file::SafeOutputFile::writeBytes(request.outputPath, bytes);
    ImageStitchResult result;
    result.success = true;
    result.outputPath = written;
    return result;
  } catch (...) {
    return ImageStitchResult::failure(core::services::publicErrorMessage(std::current_exception()));
  }
}

}  // namespace features::image_tools
