#pragma once

// Text and image watermarks on one image file, placed by WatermarkLayout or tiled, encoded at
// quality 90 by the output extension and written without overwriting. The async calls work on a
// worker thread; the text watermark's log lines are written on the caller's thread.

#include "features/tools/image/services/watermark_layout.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

namespace features::image_tools {

struct ImageWatermarkResult final {
  bool success = false;
  std::optional<QString> outputPath;
  std::optional<QString> errorMessage;
  // The failure behind the message, when there was one: the page shows it in its language.
  std::exception_ptr error;

  [[nodiscard]] static ImageWatermarkResult failure(const QString& message);
};

struct TextWatermarkRequest final {
  QString inputPath;
  QString text;
  int fontSize = 24;
  quint32 colorArgb = 0x80FFFFFF;
  WatermarkPosition position = WatermarkPosition::bottomRight;
  int marginX = 20;
  int marginY = 20;
  bool shadow = false;
  std::optional<QString> outputPath;
  QString suffix = QStringLiteral("_watermarked");
};

struct ImageWatermarkRequest final {
  QString inputPath;
  QString watermarkPath;
  double scale = 0.2;    // watermark width as a share of the picture's width
  double opacity = 1.0;  // 0..1
  WatermarkPosition position = WatermarkPosition::bottomRight;
  int marginX = 20;
  int marginY = 20;
  std::optional<QString> outputPath;
  QString suffix = QStringLiteral("_watermarked");
};

// A line the text watermark logs (tag "ImageWatermark").
struct WatermarkLogLine final {
  enum class Level { debug, info, error };
  Level level = Level::info;
  QString message;
  bool withStackTrace = false;
};

class ImageWatermarkService final {
 public:
  [[nodiscard]] static const ImageWatermarkService& instance();

  // Never raise.
  [[nodiscard]] QCoro::Task<ImageWatermarkResult> addTextWatermark(TextWatermarkRequest request) const;
  [[nodiscard]] QCoro::Task<ImageWatermarkResult> addImageWatermark(ImageWatermarkRequest request) const;
  // The same on the calling thread; the text watermark's log lines go to `log` when given, else
  // to the log (which needs the Qt thread).
  [[nodiscard]] ImageWatermarkResult addTextWatermarkNow(const TextWatermarkRequest& request,
                                                         QList<WatermarkLogLine>* log = nullptr) const;
  [[nodiscard]] ImageWatermarkResult addImageWatermarkNow(const ImageWatermarkRequest& request) const;

  // The cells' top-left corners of tiled text: rows from marginY while y < height stepping
  // F + 100, columns from marginX while x < width stepping textWidth + 100.
  [[nodiscard]] static QList<WatermarkOffset> textTileOrigins(int width, int height, int textWidth, int cell,
                                                              int marginX, int marginY);
  // The copies' corners of a tiled image watermark (gaps of the margins, clamped to the picture).
  [[nodiscard]] static QList<WatermarkOffset> imageTileOrigins(int width, int height, int watermarkWidth,
                                                               int watermarkHeight, int marginX, int marginY);
  // Black for a colour whose luminance (299 r + 587 g + 114 b) ÷ 1000 is above 128, else white;
  // with the colour's alpha.
  [[nodiscard]] static quint32 outlineColorFor(quint32 colorArgb);
  // The watermark resized to round(width × scale) wide (at least 1 × 1) with its alpha × opacity.
  [[nodiscard]] static QImage preparedWatermark(const QImage& watermark, int mainWidth, double scale, double opacity);

 private:
  static void writeLog(const QList<WatermarkLogLine>& lines);
};

}  // namespace features::image_tools
