#include "features/tools/image/services/image_stitch_service.h"

#include "core/file/picture_memory.h"
#include "core/file/picture_row_reader.h"

#include "core/async/clock.h"
#include "core/async/worker.h"
#include "core/file/safe_output_file.h"
#include "core/services/public_failure.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/encoding/image_output_encoder.h"
#include "features/tools/image/services/encoding/jpeg_rows.h"
#include "features/tools/image/services/image_bands.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_row_stream.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <vector>
#include <numeric>

namespace features::image_tools {

namespace {

bool isStitchFormat(const QString& lowerFormat) {
  return lowerFormat == QLatin1String("jpg") || lowerFormat == QLatin1String("jpeg") ||
         lowerFormat == QLatin1String("png");
}

}  // namespace

QString stitchDirectionText(StitchDirection direction) {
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

QString ImageStitchService::outputFileName(qint64 milliseconds, const QString& fileSuffix, const QString& format) {
  const QString lower = format.toLower();
  const QString stem = QStringLiteral("stitch_") + QString::number(milliseconds);
  return core::file::LiteOutputFileTarget::normalizeFileName(lower, stem,
                                                             stem + fileSuffix + QLatin1Char('.') + lower);
}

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
    const double sum = std::accumulate(sorted.begin(), sorted.end(), 0.0);
    return static_cast<int>(roundHalfAway(sum / sorted.size()));
  }
  return std::nullopt;
}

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
  const auto toInt = [](long long v) { return static_cast<int>(std::clamp<long long>(v, 0, 1 << 30)); };
  switch (direction) {
    case StitchDirection::horizontal: {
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
      const int c = std::max(1, gridColumns);
      const int r = (n + c - 1) / c;
      out.canvas = {toInt(static_cast<long long>(c) * maxWidth + static_cast<long long>(s) * (c - 1)),
                    toInt(static_cast<long long>(r) * maxHeight + static_cast<long long>(s) * (r - 1))};
      for (int i = 0; i < n; ++i) {
        out.positions.append({(i % c) * (maxWidth + s), (i / c) * (maxHeight + s)});
      }
      break;
    }
  }
  return out;
}

QCoro::Task<ImageStitchResult> ImageStitchService::stitch(ImageStitchRequest request) const {
  const QString lower = request.outputFormat.toLower();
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

namespace {

// Canvas rows composed at a time; a few bands are in flight between composing and encoding.
constexpr int kStitchBandRows = 32;

// One input: its file and its rows from a reader only while the canvas passes over it (a JPEG or
// PNG decoded a few rows at a time, other formats decoded whole there when the canvas reaches them
// and let go once it has passed), so only the pictures a band crosses are held, and none in App.
struct StitchInput {
  QString path;
  QByteArray format;
  QSize size;          // as its header (and so its decode) says
  QSize placedSize;
  QPoint at;
  // What its reader holds while the canvas passes over it.
  qint64 held = 0;
  std::unique_ptr<ImageRowStream> stream;
  int rowsRead = 0;
  bool unreadable = false;

  void open() {
    stream = ImageRowStream::openChecked(openImageFile(path), format, size, path);
    if (placedSize != size) {
      stream->setOutput(placedSize, QRect(QPoint(0, 0), placedSize));
    }
    // Rows above the canvas are never drawn.
    std::vector<QRgb> skipped(static_cast<size_t>(placedSize.width()));
    for (; rowsRead < -at.y() && rowsRead < placedSize.height(); ++rowsRead) {
      stream->readRows(reinterpret_cast<uchar*>(skipped.data()), 0, 1);
    }
  }
};

// Draws the input's rows that fall into the band as drawImageOver would, source over the band.
void drawInputRows(StitchInput& input, uchar* band, qsizetype stride, int bandTop, int bandRows, int canvasWidth,
                   bool opaqueCanvas) {
  const int first = std::max(bandTop, input.at.y());
  const int end = std::min(bandTop + bandRows, input.at.y() + input.placedSize.height());
  if (first >= end) {
    return;
  }
  if (!input.stream) {
    input.open();
  }
  const int width = input.placedSize.width();
  const int left = std::max(0, input.at.x());
  const int right = std::min(canvasWidth, input.at.x() + width);
  std::vector<QRgb> row(static_cast<size_t>(width));
  for (int y = first; y < end; ++y) {
    input.stream->readRows(reinterpret_cast<uchar*>(row.data()), 0, 1);
    auto* out = reinterpret_cast<QRgb*>(band + stride * (y - bandTop));
    for (int col = left; col < right; ++col) {
      const QRgb src = row[static_cast<size_t>(col - input.at.x())];
      const int alpha = qAlpha(src);
      if (alpha == 255) {
        out[col] = src;
        continue;
      }
      QRgb blended = blendOver(out[col], qRed(src), qGreen(src), qBlue(src), alpha);
      if (opaqueCanvas) {
        blended |= 0xff000000u;
      }
      out[col] = blended;
    }
  }
  input.rowsRead += end - first;
  if (input.rowsRead >= input.placedSize.height()) {
    input.stream.reset();  // its decoder and rows go as soon as the canvas has passed it
  }
}

// Bands the compose and encode stages hold between them (image_bands.h pipes a few in flight).
constexpr qint64 kStitchBandsHeld = 4;

// What the inputs a row of the canvas crosses hold at once in their readers (a picture decoded
// whole, an interlaced PNG's rows, libjpeg's coefficients), at the row where that is most, beside
// the bands App holds: refused past the memory bound before anything is drawn, naming the input
// that passes it there.
void admitStitchMemory(std::vector<StitchInput>& inputs, qint64 bandBytes) {
  for (StitchInput& input : inputs) {
    const core::file::PictureRowsOpened probed =
        core::file::openPictureRows(openImageFile(input.path), {.format = input.format, .probe = true});
    if (!probed.rows && probed.refusal == core::file::PictureRowsRefusal::overMemory) {
      throw ImageTooLargeError(input.path, input.size, probed.memory);
    }
    input.held = probed.rows ? probed.rows->facts().heldBytes : qint64(input.size.width()) * input.size.height() * 4;
  }
  // Sums change only where an input starts.
  for (const StitchInput& row : inputs) {
    const int y = std::max(0, row.at.y());
    qint64 held = 0;
    for (const StitchInput& input : inputs) {
      if (input.at.y() > y || input.at.y() + input.placedSize.height() <= y) continue;
      held += input.held;
      const core::file::PictureMemoryNeed need = core::file::pictureMemoryNeed(bandBytes, held);
      if (need.refused()) throw ImageTooLargeError(input.path, input.size, need);
    }
  }
}

bool anyOverlap(const std::vector<StitchInput>& inputs) {
  for (size_t i = 0; i < inputs.size(); ++i) {
    const QRect a(inputs[i].at, inputs[i].placedSize);
    for (size_t j = i + 1; j < inputs.size(); ++j) {
      if (a.intersects(QRect(inputs[j].at, inputs[j].placedSize))) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

ImageStitchResult ImageStitchService::stitchByPathsNow(const ImageStitchPathsRequest& request) const {
  try {
    if (request.imagePaths.isEmpty()) {
      return ImageStitchResult::failure(QStringLiteral("没有输入图片"));
    }
    std::vector<StitchInput> inputs;
    for (const QString& path : request.imagePaths) {
      if (!imageInputExists(path)) {
        return ImageStitchResult::failure(QStringLiteral("文件不存在: ") + path);
      }
      StitchInput input;
      input.path = path;
      try {
        // The header and the completeness check read the file through; nothing of it is kept.
        const ImageHeader checked = readImageHeader(openImageFile(path), path);
        if (checked.tooLarge()) throw ImageTooLargeError(path, checked.canvas, kMaxImagePixels);
        input.format = checked.format;
        input.size = checked.size;
      } catch (const ImageUnreadableError&) {
        ImageStitchResult failed = ImageStitchResult::failure(QStringLiteral("无法解析图片: ") + path);
        failed.error = std::current_exception();
        return failed;
      }
      inputs.push_back(std::move(input));
    }
    const QString extension = pathExtension(request.outputPath).toLower();
    const bool png = extension == QLatin1String(".png");
    if (!png && extension != QLatin1String(".jpg") && extension != QLatin1String(".jpeg")) {
      return ImageStitchResult::failure(QStringLiteral("不支持的输出格式: ") + extension);
    }
    QList<int> widths;
    QList<int> heights;
    for (const StitchInput& input : inputs) {
      widths << input.size.width();
      heights << input.size.height();
    }
    const auto targetWidth = unifiedSize(widths, request.widthMode);
    const auto targetHeight = unifiedSize(heights, request.heightMode);
    QList<QSize> sizes;
    for (StitchInput& input : inputs) {
      input.placedSize = input.size;
      if (targetWidth || targetHeight) {
        input.placedSize = QSize(targetWidth.value_or(input.size.width()), targetHeight.value_or(input.size.height()));
      }
      sizes << input.placedSize;
    }
    const StitchLayout placed = layout(sizes, request.direction, request.spacing, request.gridColumns);
    for (size_t i = 0; i < inputs.size(); ++i) {
      inputs[i].at = placed.positions[static_cast<qsizetype>(i)];
    }
    const int canvasWidth = placed.canvas.width();
    const int canvasHeight = placed.canvas.height();
    if (canvasWidth < 1 || canvasHeight < 1) {
      throw ImageToolError(ImageToolErrorKind::state, QStringLiteral("图片尺寸无效"));
    }
    // The canvas is a picture like any other: within the cap, and with what the readers of the
    // pictures side by side hold at once within the memory bound, before any of it is made.
    if (qint64(canvasWidth) * canvasHeight > kMaxImagePixels) {
      throw ImageTooLargeError(request.outputPath, placed.canvas, kMaxImagePixels);
    }
    admitStitchMemory(inputs, qint64(canvasWidth) * 4 * kStitchBandRows * kStitchBandsHeld);
    // Without a colour a PNG keeps a transparent background instead of silently turning white.
    const bool transparent = png && !request.backgroundColor;
    QRgb fill = qRgb(255, 255, 255);
    if (transparent) {
      fill = qRgba(0, 0, 0, 0);
    } else if (request.backgroundColor) {
      const auto& c = *request.backgroundColor;
      fill = qRgb(c[0], c[1], c[2]);
    }
    // Inputs side by side in a band decode at once; overlapping ones keep their drawing order.
    const bool sequential = anyOverlap(inputs);
    const auto compose = [&](int top, int rows, uchar* band, qsizetype stride) {
      for (int i = 0; i < rows; ++i) {
        auto* row = reinterpret_cast<QRgb*>(band + stride * i);
        std::fill(row, row + canvasWidth, fill);
      }
      std::vector<StitchInput*> crossing;
      for (StitchInput& input : inputs) {
        if (input.at.y() < top + rows && input.at.y() + input.placedSize.height() > top) {
          crossing.push_back(&input);
        }
      }
      const auto draw = [&](int i) {
        StitchInput& input = *crossing[static_cast<size_t>(i)];
        try {
          drawInputRows(input, band, stride, top, rows, canvasWidth, !transparent);
        } catch (const ImageReadInterruptedError&) {
          throw;  // the reader ended: nothing is known against the file
        } catch (const ImageToolError&) {
          input.unreadable = true;
          throw;
        }
      };
      if (sequential) {
        for (int i = 0; i < static_cast<int>(crossing.size()); ++i) {
          draw(i);
        }
      } else {
        parallelFor(static_cast<int>(crossing.size()), draw);
      }
    };
    QString written;
    try {
      // Written as it is encoded, band by band: no more of the output is held than a few bands.
      written = core::file::SafeOutputFile::writeWith(request.outputPath, [&](QIODevice& file) {
        if (png) {
          PngRowEncoder encoder(canvasWidth, canvasHeight, transparent, pngLevelForQuality(request.quality));
          pipeBands(canvasHeight, canvasWidth, kStitchBandRows, compose, [&](int, int rows, uchar* band, qsizetype stride) {
            encoder.writeRows(band, stride, rows);
            writeImageOutput(file, encoder.takeWritten());
          });
          writeImageOutput(file, encoder.finish());
        } else {
          JpegRowEncoder encoder(canvasWidth, canvasHeight, request.quality);
          pipeBands(canvasHeight, canvasWidth, kStitchBandRows, compose, [&](int, int rows, uchar* band, qsizetype stride) {
            encoder.writeRows(band, stride, rows);
            writeImageOutput(file, encoder.takeWritten());
          });
          writeImageOutput(file, encoder.finish());
        }
      });
    } catch (const ImageToolError&) {
      for (const StitchInput& input : inputs) {
        if (input.unreadable) {
          return ImageStitchResult::failure(QStringLiteral("无法解析图片: ") + input.path);
        }
      }
      throw;
    }
    ImageStitchResult result;
    result.success = true;
    result.outputPath = written;
    return result;
  } catch (...) {
    return imageToolFailedResult<ImageStitchResult>(std::current_exception());
  }
}

}  // namespace features::image_tools
