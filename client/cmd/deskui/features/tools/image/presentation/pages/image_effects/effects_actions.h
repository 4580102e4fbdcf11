#pragma once

// The file work of the effects page: choosing the image, and the save through the effect service
// with the page's settings.

#include "features/tools/image/services/image_effect_service.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QPair>
#include <QStringList>

#include <optional>

namespace features::image_tools {

struct EffectsPageSettings final {
  double brightness = 0;
  double contrast = 0;
  double saturation = 0;
  double hue = 0;
  double gamma = 1.0;
  QString filter = QStringLiteral("none");
  double filterIntensity = 100;
  double blurAmount = 0;
  QString blurType = QStringLiteral("gaussian");
  double sharpen = 0;
  bool borderEnabled = false;
  int borderWidth = 10;
  QColor borderColor = Qt::white;
  int borderRadius = 0;
};

struct EffectsActions final {
  // "jpg", "jpeg", "png", "webp", "gif", "bmp".
  [[nodiscard]] static const QStringList& extensions();
  // (name, path) of the picked file; none when cancelled.
  [[nodiscard]] static std::optional<QPair<QString, QString>> pickFile(const QString& title);
  // The first usable image of the paths: a file of a supported extension, or the first such file
  // of a folder's own listing (one level, links followed).
  [[nodiscard]] static QCoro::Task<std::optional<QPair<QString, QString>>> resolveDroppedPaths(QStringList paths);
  [[nodiscard]] static std::optional<QPair<QString, QString>> resolveDroppedPathsNow(const QStringList& paths);
  [[nodiscard]] static FilterType parseFilter(const QString& key);
  // The requested output: the folder + stem + suffix + extension (".jpg" for a name without one;
  // "image" without a name).
  [[nodiscard]] static QString outputPathFor(const std::optional<QString>& fileName, const QString& outputDir,
                                             const QString& suffix);
  [[nodiscard]] static ImageEffectSettings serviceSettings(const EffectsPageSettings& settings, const QString& inputPath,
                                                           const QString& outputPath, const QString& suffix);
  [[nodiscard]] static QCoro::Task<ImageEffectResult> saveImage(EffectsPageSettings settings, QString inputPath,
                                                               std::optional<QString> fileName, QString outputDir,
                                                               QString suffix);
};

}  // namespace features::image_tools
