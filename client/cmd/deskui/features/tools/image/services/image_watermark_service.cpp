/*
 * Stamps a text or a picture mark onto one image file and reports the outcome as a result record
 * instead of an exception. Both paths run alike: check that the input exists, open its rows, work
 * out the mark's corners in picture coordinates, then pull the rows through a draw callback band
 * by band while the encoder writes them. The main picture is therefore never held whole, and a
 * read failure can still surface during the write. Text runs gather their log lines in a list,
 * which the caller's side writes out or hands on afterwards; image runs log nothing.
 */
#include "features/tools/image/services/image_watermark_service.h"

#include "core/async/worker.h"
#include "core/file/safe_output_file.h"
#include "core/log/log.h"
#include "features/tools/image/services/encoding/image_output_encoder.h"
#include "features/tools/image/services/encoding/image_row_output.h"
#include "features/tools/image/services/image_input_rows.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"
#include "features/tools/image/services/watermark_bitmap_font.h"

#include <optional>
#include <vector>

namespace features::image_tools {

namespace {

// One logger for the process, built on first use and shared by all calls of writeLog.
const core::log::TaggedLogger& watermarkLogger() {
  static const core::log::TaggedLogger logger(QStringLiteral("ImageWatermark"));
  return logger;
}

// Visits the grid of corners from (startX, startY) while inside width × height, row by row.
template <class Visit>
void forEachWatermarkTile(long long startX, long long startY, int width, int height, long long stepX, long long stepY,
                          Visit visit) {
  // Both steps must be above zero or the loops never end; the step helpers below see to that.
  // Counting in long long keeps the last addition from overflowing when a start or step is near
  // the int limit, and the casts lose nothing because callers pass int starts and the loop stops
  // below width and height. A start at or past the edge visits nothing, and a negative one yields
  // corners off the picture.
  for (long long y = startY; y < height; y += stepY) {
    for (long long x = startX; x < width; x += stepX) {
      visit(WatermarkOffset{static_cast<int>(x), static_cast<int>(y)});
    }
  }
}

// Widened before the 100 pixel gap is added, so a very long text cannot overflow: a width of 50
// steps by 150, an empty text by 100.
long long textTileStepX(int textWidth) { return static_cast<long long>(std::max(0, textWidth)) + 100; }
long long textTileStepY(int cell) { return static_cast<long long>(std::max(0, cell)) + 100; }
// A watermark is at least one pixel in each direction, so every step moves on.
long long imageTileStep(int size, int margin, int limit) {
  // The gap is the margin, held between 0 and the picture's own size: a mark 30 wide with margin
  // 30 on a picture 150 wide steps by 60. A negative margin closes the gap but never makes copies
  // overlap.
  return static_cast<long long>(std::max(1, size)) + std::clamp(margin, 0, std::max(0, limit));
}

// Carries the log beside the result, so the run itself touches no logger and can happen on a
// worker thread.
struct TextWatermarkOutcome {
  ImageWatermarkResult result;
  QList<WatermarkLogLine> log;
};

// Paints from back to front: shadow, outline, then the text, so the later layers cover the
// earlier. The shadow is black with the text's own alpha. The layers reach one pixel left and
// above and two right and below, and the row test in runTextWatermark counts on that reach; widen
// one and the other must follow.
void drawTextWithOutline(QImage& image, const WatermarkBitmapFont& font, const QString& text, int x, int y,
                         quint32 color, quint32 outline, bool shadow) {
  const quint32 alpha = color & 0xff000000u;
  if (shadow) {
    font.draw(image, text, x + 2, y + 2, alpha);
  }
  // Eight copies, one for each neighbouring offset; the centre is left out because the text itself
  // goes there.
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      if (dx != 0 || dy != 0) {
        font.draw(image, text, x + dx, y + dy, outline);
      }
    }
  }
  font.draw(image, text, x, y, color);
}

// Every failure inside the try ends as a failed result with its exception kept, and the log
// gathered so far is returned with it. The glyphs of request.text are prepared by both callers
// beforehand, not here.
TextWatermarkOutcome runTextWatermark(const TextWatermarkRequest& request) {
  using Level = WatermarkLogLine::Level;
  TextWatermarkOutcome out;
  auto log = [&out](Level level, const QString& message, bool stack = false) {
    out.log.append({level, message, stack});
  };
  log(Level::info, QStringLiteral("=== 开始添加文字水印 ==="));
  log(Level::info, QStringLiteral("输入路径: ") + request.inputPath);
  log(Level::info, QStringLiteral("水印文字: \"") + request.text + QLatin1Char('"'));
  log(Level::info, QStringLiteral("颜色(ARGB): 0x") + QStringLiteral("%1").arg(request.colorArgb, 8, 16, QLatin1Char('0')));
  log(Level::info, QStringLiteral("位置: ") + watermarkPositionText(request.position) + QStringLiteral(", 边距: X=") +
                       QString::number(request.marginX) + QStringLiteral(", Y=") + QString::number(request.marginY));
  try {
    if (!imageInputExists(request.inputPath)) {
      const QString message = inputMissingMessage(request.inputPath);
      log(Level::error, message);
      out.result = imageToolFailedResult<ImageWatermarkResult>(inputMissingError(request.inputPath));
      return out;
    }
    const core::file::PictureSource source = openImageFile(request.inputPath);
    // Optional, so that it can be built inside the inner try and still live until the rows are
    // written further down.
    std::optional<ImageInputRows> input;
    try {
      // Only an unreadable file, including one of a format not taken or cut short, gets the short
      // log line. A picture too large or an interrupted reader is not an ImageUnreadableError and
      // falls to the outer catch, which logs with a stack trace.
      input.emplace(source, request.inputPath);
    } catch (const ImageUnreadableError&) {
      // The user reads which file and why in their language; the log keeps its fixed line.
      log(Level::error, QStringLiteral("Cannot parse image file"));
      out.result = imageToolFailedResult<ImageWatermarkResult>(std::current_exception());
      return out;
    }
    const QSize size = input->size();
    log(Level::debug, QStringLiteral("图片尺寸: %1 x %2").arg(size.width()).arg(size.height()));
    const quint32 c = request.colorArgb;
    log(Level::debug, QStringLiteral("颜色: R=%1, G=%2, B=%3, A=%4")
                          .arg((c >> 16) & 0xff)
                          .arg((c >> 8) & 0xff)
                          .arg(c & 0xff)
                          .arg((c >> 24) & 0xff));
    const WatermarkBitmapFont& font = WatermarkBitmapFont::forRequestedSize(request.fontSize);
    const int cell = font.pixelSize();
    const int width = font.measure(request.text);
    log(Level::debug, QStringLiteral("文字尺寸: %1 x %2").arg(width).arg(cell));
    const quint32 outline = ImageWatermarkService::outlineColorFor(c);
    std::vector<WatermarkOffset> places;
    // All corners are settled before any row is read, since each band needs to know which texts
    // cross it. Tiling starts at the margins; every other position gives a single corner.
    if (request.position == WatermarkPosition::tile) {
      forEachWatermarkTile(request.marginX, request.marginY, size.width(), size.height(), textTileStepX(width),
                           textTileStepY(cell), [&](const WatermarkOffset& at) { places.push_back(at); });
    } else {
      const WatermarkOffset at = WatermarkLayout::offsetFor(size.width(), size.height(), width, cell, request.marginX,
                                                            request.marginY, request.position);
      log(Level::info, QStringLiteral("绘制水印: 位置=(%1, %2)").arg(at.x).arg(at.y));
      places.push_back(at);
    }
    const bool alpha = input->alpha();
    // Each band of rows is drawn as it passes (the outline reaches a row above the cell, the shadow
    // two below): the same pixels as drawing on the whole picture, which is never held.
    const auto draw = [&](int top, int count, uchar* first, qsizetype stride) {
      // Wraps the band's memory without copying, so drawing changes the rows in place. The format
      // has to agree with the alpha flag given to writeImageRows.
      QImage band(first, size.width(), count, stride, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
      for (const WatermarkOffset& at : places) {
        // Skips texts that cannot touch this band. With a cell of 24 at y 50 the layers cover rows
        // 49 to 75, so a band starting at 64 draws it and one starting at 77 does not.
        if (at.y + cell + 2 < top || at.y - 1 >= top + count) continue;
        // y is relative to the band and turns negative for a text begun in an earlier one, which
        // lines its remaining rows up with what was drawn there.
        drawTextWithOutline(band, font, request.text, at.x, at.y - top, c, outline, request.shadow);
      }
    };
    // Chosen once and used for both the output name's extension and the encoder, so the two cannot
    // disagree.
    const ImageEncodingChoice choice = ImageOutputEncoder::choose(request.inputPath, request.outputPath, 90);
    // The path returned is the one really written, which gains a number when the wanted name is
    // taken. Rows are read and drawn inside the callback, so input and draw must outlive this
    // call.
    const QString written = core::file::SafeOutputFile::writeWith(
        EncodedImageOutput{{}, choice.extension}.resolvePath(request.suffix, request.inputPath, request.outputPath),
        [&](QIODevice& file) { (void)writeImageRows(file, rowOutputOf(choice), size, alpha, editedRowsPass(*input, draw)); });
    log(Level::info, QStringLiteral("=== 文字水印添加成功: ") + written + QStringLiteral(" ==="));
    out.result.success = true;
    out.result.outputPath = written;
  } catch (...) {
    log(Level::error, QStringLiteral("添加文字水印失败"), true);
    out.result = imageToolFailedResult<ImageWatermarkResult>(std::current_exception());
  }
  return out;
}

}  // namespace

// Leaves error empty, so imageToolResultError shows the message just as given instead of a
// translated text.
ImageWatermarkResult ImageWatermarkResult::failure(const QString& message) {
  ImageWatermarkResult result;
  result.errorMessage = message;
  return result;
}

const ImageWatermarkService& ImageWatermarkService::instance() {
  static const ImageWatermarkService service;
  return service;
}

// Uses the same walk and steps as runTextWatermark, so what it returns is what gets drawn.
QList<WatermarkOffset> ImageWatermarkService::textTileOrigins(int width, int height, int textWidth, int cell,
                                                              int marginX, int marginY) {
  QList<WatermarkOffset> origins;
  forEachWatermarkTile(marginX, marginY, width, height, textTileStepX(textWidth), textTileStepY(cell),
                       [&origins](const WatermarkOffset& at) { origins.append(at); });
  return origins;
}

// Each margin serves twice, as the first corner and as the gap between copies.
QList<WatermarkOffset> ImageWatermarkService::imageTileOrigins(int width, int height, int watermarkWidth,
                                                               int watermarkHeight, int marginX, int marginY) {
  QList<WatermarkOffset> origins;
  forEachWatermarkTile(marginX, marginY, width, height, imageTileStep(watermarkWidth, marginX, width),
                       imageTileStep(watermarkHeight, marginY, height),
                       [&origins](const WatermarkOffset& at) { origins.append(at); });
  return origins;
}

// The colour's alpha plays no part in the luminance. Whole-number weights divided once keep the
// border exact: grey 128 gives 128000 / 1000 = 128, which is not above 128, so its outline is
// white.
quint32 ImageWatermarkService::outlineColorFor(quint32 colorArgb) {
  const double luminance =
      (299.0 * ((colorArgb >> 16) & 0xff) + 587.0 * ((colorArgb >> 8) & 0xff) + 114.0 * (colorArgb & 0xff)) / 1000.0;
  const quint32 alpha = colorArgb & 0xff000000u;
  return luminance > 128 ? alpha : alpha | 0x00ffffffu;
}

// The height follows from the width already rounded, which keeps the proportions: a 40 × 20 mark
// for a picture 100 wide at scale 0.2 becomes 20 × 10. The ratio divides by the mark's width, so
// the mark must not be empty.
QImage ImageWatermarkService::preparedWatermark(const QImage& watermark, int mainWidth, double scale, double opacity) {
  const int width = static_cast<int>(std::clamp<long long>(roundHalfAway(mainWidth * scale), 1, 1 << 20));
  const int height = static_cast<int>(
      std::clamp<long long>(roundHalfAway(static_cast<double>(width) * watermark.height() / watermark.width()), 1, 1 << 20));
  QImage resized = resizeLinear(watermark, width, height);
  if (opacity >= 1) {
    return resized;
  }
  // An opaque mark needs an alpha channel before it can fade, and the deep copy keeps the loop
  // from writing into shared pixels. The QRgb cast below relies on four-byte pixels.
  QImage out = withAlphaChannel(resized).copy();
  const double factor = std::max(0.0, opacity);
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb p = row[x];
      // Only alpha is scaled and the colour stays: alpha 200 at opacity 0.5 becomes 100, and 255
      // becomes 128. An opacity below 0 counts as 0.
      row[x] = qRgba(qRed(p), qGreen(p), qBlue(p), channelOfRounded(qAlpha(p) * factor));
    }
  }
  return out;
}

// Keeps the order in which the run gathered the lines. Only the run's catch-all failure asks for a
// stack trace.
void ImageWatermarkService::writeLog(const QList<WatermarkLogLine>& lines) {
  for (const auto& line : lines) {
    switch (line.level) {
      case WatermarkLogLine::Level::debug:
        watermarkLogger().d(line.message);
        break;
      case WatermarkLogLine::Level::info:
        watermarkLogger().i(line.message);
        break;
      case WatermarkLogLine::Level::error:
        watermarkLogger().e(line.message, std::nullopt, line.withStackTrace);
        break;
    }
  }
}

QCoro::Task<ImageWatermarkResult> ImageWatermarkService::addTextWatermark(TextWatermarkRequest request) const {
  // Must come before the request is moved into the lambda below, which leaves its text
  // unspecified, and before the worker starts to measure and draw.
  WatermarkBitmapFont::forRequestedSize(request.fontSize).prepare(request.text);
  TextWatermarkOutcome outcome =
      co_await core::async::runOnWorker([request = std::move(request)] { return runTextWatermark(request); });
  writeLog(outcome.log);
  co_return outcome.result;
}

ImageWatermarkResult ImageWatermarkService::addTextWatermarkNow(const TextWatermarkRequest& request,
                                                                QList<WatermarkLogLine>* log) const {
  WatermarkBitmapFont::forRequestedSize(request.fontSize).prepare(request.text);
  TextWatermarkOutcome outcome = runTextWatermark(request);
  // The caller's list is replaced, not added to, so a list used again holds the latest run alone.
  if (log != nullptr) {
    *log = outcome.log;
  } else {
    writeLog(outcome.log);
  }
  return outcome.result;
}

QCoro::Task<ImageWatermarkResult> ImageWatermarkService::addImageWatermark(ImageWatermarkRequest request) const {
  // The lambda owns the request and goes through instance(), so it does not depend on this object
  // or the caller's arguments while the worker runs.
  co_return co_await core::async::runOnWorker(
      [request = std::move(request)] { return instance().addImageWatermarkNow(request); });
}

ImageWatermarkResult ImageWatermarkService::addImageWatermarkNow(const ImageWatermarkRequest& request) const {
  try {
    // Both existence checks come before any decoding, input first, so a missing mark is reported
    // even when the main picture is damaged.
    if (!imageInputExists(request.inputPath)) {
      return imageToolFailedResult<ImageWatermarkResult>(inputMissingError(request.inputPath));
    }
    if (!imageInputExists(request.watermarkPath)) {
      return imageToolFailedResult<ImageWatermarkResult>(
          ImageToolError(ImageToolErrorKind::fileSystem, QStringLiteral("image_tools.watermark.watermark_missing"),
                         QString::fromUtf8("水印图片不存在: {path}"), {{QStringLiteral("path"), request.watermarkPath}},
                         request.watermarkPath));
    }
    // A picture over the size cap says so; one that does not decode keeps the text naming which.
    const auto decodeNamed = [](const QString& path, const char* key, const char* fallback) {
      const core::file::PictureSource source = openImageFile(path);
      try {
        return decodeImageBytes(source, path);
      } catch (const ImageFormatNotTakenError&) {
        // This type derives from ImageUnreadableError, so its catch has to stand first; its text
        // names the format and would otherwise be replaced by the general one.
        throw;
      } catch (const ImageUnreadableError&) {
        throw ImageToolError(ImageToolErrorKind::format, QString::fromLatin1(key), QString::fromUtf8(fallback), {}, path);
      }
    };
    // The main picture's rows come from the reader and go out as they are drawn on; the mark, made
    // to its share of the width, is held. Both are admitted together before either is read.
    const core::file::PictureSource mainSource = openImageFile(request.inputPath);
    const core::file::PictureSource markSource = openImageFile(request.watermarkPath);
    std::optional<ImageHeader> main;
    std::optional<ImageHeader> markHeader;
    try {
      // If either header fails, the joint admission is skipped and the reads below raise the
      // failure with its proper text.
      main = readImageHeader(mainSource, request.inputPath);
      markHeader = readImageHeader(markSource, request.watermarkPath);
    } catch (const ImageToolError&) {
      // Each picture's own read below names which one and why.
    }
    if (main && markHeader && !main->tooLarge() && !markHeader->tooLarge()) {
      admitConcurrentPictures({{mainSource, request.inputPath, main->format, main->size},
                               {markSource, request.watermarkPath, markHeader->format, markHeader->size, true}},
                              0);
    }
    std::optional<ImageInputRows> input;
    try {
      // Opened before the mark is decoded, so when both files are damaged the main picture is the
      // one named.
      input.emplace(mainSource, request.inputPath);
    } catch (const ImageFormatNotTakenError&) {
      throw;
    } catch (const ImageUnreadableError&) {
      throw ImageToolError(ImageToolErrorKind::format, QStringLiteral("image_tools.watermark.main_unreadable"),
                           QString::fromUtf8("无法解析主图"), {}, request.inputPath);
    }
    const QSize size = input->size();
    const QImage mark = decodeNamed(request.watermarkPath, "image_tools.watermark.mark_unreadable", "无法解析水印图片");
    const QImage prepared = preparedWatermark(mark, size.width(), request.scale, request.opacity);
    std::vector<WatermarkOffset> places;
    if (request.position == WatermarkPosition::tile) {
      forEachWatermarkTile(request.marginX, request.marginY, size.width(), size.height(),
                           imageTileStep(prepared.width(), request.marginX, size.width()),
                           imageTileStep(prepared.height(), request.marginY, size.height()),
                           [&](const WatermarkOffset& at) { places.push_back(at); });
    } else {
      places.push_back(WatermarkLayout::offsetFor(size.width(), size.height(), prepared.width(), prepared.height(),
                                                  request.marginX, request.marginY, request.position));
    }
    const bool alpha = input->alpha();
    const auto draw = [&](int top, int count, uchar* first, qsizetype stride) {
      QImage band(first, size.width(), count, stride, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
      for (const WatermarkOffset& at : places) {
        // A mark has no outline or shadow, so the test is exact: 10 rows at y 54 end at row 63,
        // and a band starting at 64 skips them.
        if (at.y + prepared.height() <= top || at.y >= top + count) continue;
        drawImageOver(band, prepared, at.x, at.y - top);
      }
    };
    const ImageEncodingChoice choice = ImageOutputEncoder::choose(request.inputPath, request.outputPath, 90);
    const QString written = core::file::SafeOutputFile::writeWith(
        EncodedImageOutput{{}, choice.extension}.resolvePath(request.suffix, request.inputPath, request.outputPath),
        [&](QIODevice& file) { (void)writeImageRows(file, rowOutputOf(choice), size, alpha, editedRowsPass(*input, draw)); });
    ImageWatermarkResult result;
    result.success = true;
    result.outputPath = written;
    return result;
  } catch (...) {
    // Also catches a refused admission and a failure during the write; success is set only after
    // writeWith has returned.
    return imageToolFailedResult<ImageWatermarkResult>(std::current_exception());
  }
}

}  // namespace features::image_tools
