#pragma once

// Joins several image files side by side, one below the other or in a grid, after bringing
// their widths and/or heights to a common value, with a gap between neighbours and a background
// behind them; writes JPEG or PNG into a folder without overwriting. The async calls work on a
// worker thread.
//
// No background colour means white behind the pictures for JPEG and a transparent background for
// PNG (the page's "no background" choice); an explicit colour fills with its red, green and blue.

#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

#include <array>
#include <exception>
#include <optional>

namespace features::image_tools {

enum class StitchDirection { horizontal, vertical, grid };

// "StitchDirection.grid".
[[nodiscard]] QString stitchDirectionText(StitchDirection direction);

struct StitchImage final {
  QString path;
  QString name;
};

// A colour as fractions 0..1 of red, green, blue and alpha.
struct StitchColor final {
  double red = 1;
  double green = 1;
  double blue = 1;
  double alpha = 1;
};

struct ImageStitchResult final {
  bool success = false;
  std::optional<QString> outputPath;
  std::optional<QString> errorMessage;
  // The failure behind the message, when there was one: the page shows it in its language.
  std::exception_ptr error;

  [[nodiscard]] static ImageStitchResult failure(const QString& message);
};

struct ImageStitchRequest final {
  QList<StitchImage> images;
  QString outputDir;
  StitchDirection direction = StitchDirection::horizontal;
  int gridColumns = 2;
  QString widthMode = QStringLiteral("none");   // "min", "max", "avg" or "none"
  QString heightMode = QStringLiteral("none");
  int spacing = 0;
  std::optional<StitchColor> backgroundColor;
  QString outputFormat = QStringLiteral("jpg");  // "jpg", "jpeg" or "png", any case
  int quality = 90;
  QString fileSuffix = QStringLiteral("_stitched");
};

struct ImageStitchPathsRequest final {
  QStringList imagePaths;
  QString outputPath;  // its extension chooses the encoder
  StitchDirection direction = StitchDirection::horizontal;
  int gridColumns = 2;
  QString widthMode = QStringLiteral("none");
  QString heightMode = QStringLiteral("none");
  int spacing = 0;
  std::optional<std::array<int, 4>> backgroundColor;  // red, green, blue, alpha 0..255
  int quality = 90;
};

struct StitchLayout final {
  QSize canvas;
  QList<QPoint> positions;  // top-left of each picture, in input order
};

class ImageStitchService final {
 public:
  [[nodiscard]] static const ImageStitchService& instance();

  // Never raise. stitch names the output "stitch_" + milliseconds + suffix + "." + format in the
  // folder, the time read on the caller's clock.
  [[nodiscard]] QCoro::Task<ImageStitchResult> stitch(ImageStitchRequest request) const;
  [[nodiscard]] QCoro::Task<ImageStitchResult> stitchByPaths(ImageStitchPathsRequest request) const;
  [[nodiscard]] ImageStitchResult stitchByPathsNow(const ImageStitchPathsRequest& request) const;

  // The file name stitch asks for at the given time (before collision handling).
  [[nodiscard]] static QString outputFileName(qint64 milliseconds, const QString& fileSuffix, const QString& format);
  // The common size of a dimension by mode ("min", "max", "avg" rounded; none for anything else).
  [[nodiscard]] static std::optional<int> unifiedSize(const QList<int>& sizes, const QString& mode);
  // Canvas and positions for pictures of the given (normalised) sizes.
  [[nodiscard]] static StitchLayout layout(const QList<QSize>& sizes, StitchDirection direction, int spacing,
                                           int gridColumns);
};

}  // namespace features::image_tools
