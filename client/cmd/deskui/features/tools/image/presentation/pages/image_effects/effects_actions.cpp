/*
 * Turns a picked or dropped file into a (name, path) pair, and turns the page's settings into a
 * request to the effect service. Both ways of choosing a file accept the same extension list and
 * report "nothing usable" as an empty optional. A save first derives the output path from the
 * picked name, then converts the settings, then awaits the service. The only shared state is a few
 * constant tables built on first use.
 */
#include "features/tools/image/presentation/pages/image_effects/effects_actions.h"

#include "core/async/worker.h"
#include "core/file/safe_output_file.h"
#include "core/i18n/i18n_providers.h"
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/presentation/pages/image_effects/effects_models.h"

#include <QDir>
#include <QFileInfo>

namespace features::image_tools {

// The first string of each row is the key that parseFilter and the preview's matrix code compare
// against. A key added here alone would save as FilterType::none and preview as an unchanged
// picture, so all three places change together.
const QList<FilterOption>& effectsFilterOptions() {
  static const QList<FilterOption> options{
      {"none", "image_tools.effects.filter_original", QString::fromUtf8("原图"), std::nullopt},
      {"vintage", "image_tools.effects.filter_vintage", QString::fromUtf8("复古"), QColor(0x79, 0x55, 0x48)},
      {"sepia", "image_tools.effects.filter_nostalgic", QString::fromUtf8("怀旧"), QColor(0xff, 0x98, 0x00)},
      {"noir", "image_tools.effects.filter_bw_movie", QString::fromUtf8("黑白电影"), QColor(0x9e, 0x9e, 0x9e)},
      {"fade", "image_tools.effects.filter_faded", QString::fromUtf8("褪色"), QColor(0x60, 0x7d, 0x8b)},
      {"chrome", "image_tools.effects.filter_chrome", QString::fromUtf8("铬黄"), QColor(0xff, 0xc1, 0x07)},
      {"instant", "image_tools.effects.filter_instant", QString::fromUtf8("即时"), QColor(0x9c, 0x27, 0xb0)},
      {"mono", "image_tools.effects.filter_mono", QString::fromUtf8("单色"), QColor(Qt::black)},
      {"tonal", "image_tools.effects.filter_tone", QString::fromUtf8("色调"), QColor(0x00, 0x96, 0x88)},
  };
  return options;
}

const QStringList& EffectsActions::extensions() {
  static const QStringList list{"jpg", "jpeg", "png", "webp", "gif", "bmp"};
  return list;
}

std::optional<QPair<QString, QString>> EffectsActions::pickFile(const QString& title) {
  const auto& pickers = imageToolPickers();
  // An unset picker gives the same empty result as a cancelled dialog, so callers can't tell the
  // two apart.
  if (!pickers.pickFiles) {
    return std::nullopt;
  }
  const auto picked = pickers.pickFiles(title, extensions());
  // The order of the tests matters: first() may only be called once the list is known to exist and
  // hold an entry. Further picked files are ignored.
  if (!picked || picked->isEmpty() || picked->first().isEmpty()) {
    return std::nullopt;
  }
  return QPair<QString, QString>{imageToolFileName(picked->first()), picked->first()};
}

// Paths are tried in the given order and the first hit ends the search. An unsupported file is
// skipped, not treated as a failure: {"a.txt", "b.png"} gives b.png. This reads the disk on the
// calling thread; resolveDroppedPaths is the form that moves it to a worker.
std::optional<QPair<QString, QString>> EffectsActions::resolveDroppedPathsNow(const QStringList& paths) {
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (info.isFile()) {
      if (hasImageToolExtension(path, extensions())) {
        return QPair<QString, QString>{imageToolFileName(path), path};
      }
      continue;
    }
    if (info.isDir()) {
      // Unsorted, so the image taken from a folder is the first one the file system lists, not the
      // first by name.
      const auto entries = QDir(path).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
      for (const auto& entry : entries) {
        if (hasImageToolExtension(entry.filePath(), extensions())) {
          return QPair<QString, QString>{imageToolFileName(entry.filePath()), entry.filePath()};
        }
      }
    }
  }
  return std::nullopt;
}

// The list is taken by value and copied into the lambda, so the worker never depends on the
// caller's list while the coroutine is suspended.
QCoro::Task<std::optional<QPair<QString, QString>>> EffectsActions::resolveDroppedPaths(QStringList paths) {
  co_return co_await core::async::runOnWorker([paths] { return resolveDroppedPathsNow(paths); });
}

FilterType EffectsActions::parseFilter(const QString& key) {
  static const QList<QPair<QString, FilterType>> table{
      {"vintage", FilterType::vintage}, {"sepia", FilterType::sepia},     {"noir", FilterType::noir},
      {"fade", FilterType::fade},       {"chrome", FilterType::chrome},   {"instant", FilterType::instant},
      {"mono", FilterType::mono},       {"tonal", FilterType::tonal}};
  for (const auto& [name, type] : table) {
    if (name == key) {
      return type;
    }
  }
  // Reached for "none" and for an unknown key; the match is case-sensitive.
  return FilterType::none;
}

QString EffectsActions::outputPathFor(const std::optional<QString>& fileName, const QString& outputDir,
                                      const QString& suffix) {
  const QString name = fileName.value_or(QStringLiteral("image"));
  // Only the last dot splits the name: "photo.final.png" with suffix "_x" asks for
  // "photo.final_x.png", and "photo" asks for "photo_x.jpg".
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString stem = dot >= 0 ? name.left(dot) : name;
  const QString extension = dot >= 0 ? name.mid(dot) : QStringLiteral(".jpg");
  const QString normalized =
      core::file::LiteOutputFileTarget::normalizeFileName(extension, QStringLiteral("image"), stem + suffix + extension);
  return QDir(outputDir).filePath(normalized);
}

ImageEffectSettings EffectsActions::serviceSettings(const EffectsPageSettings& s, const QString& inputPath,
                                                    const QString& outputPath, const QString& suffix) {
  // The service takes whole steps, so 12.9 becomes 12, -12.9 becomes -12 and a blur of 0.9 becomes
  // 0, while the preview works with the fraction. Gamma skips this because its useful values lie
  // between whole numbers.
  const auto whole = [](double value) { return static_cast<int>(value); };  // towards zero
  // Designated initializers must keep the order in which the struct declares its fields. A blur
  // type other than "motion" or "radial" becomes gaussian.
  return {.inputPath = inputPath,
          .outputPath = outputPath,
          .suffix = suffix,
          .brightness = whole(s.brightness),
          .contrast = whole(s.contrast),
          .saturation = whole(s.saturation),
          .hue = whole(s.hue),
          .gamma = s.gamma,
          .filterType = parseFilter(s.filter),
          .filterIntensity = whole(s.filterIntensity),
          .blurAmount = whole(s.blurAmount),
          .blurType = s.blurType == QLatin1String("motion")   ? BlurType::motion
                      : s.blurType == QLatin1String("radial") ? BlurType::radial
                                                              : BlurType::gaussian,
          .sharpen = whole(s.sharpen),
          .borderEnabled = s.borderEnabled,
          .borderWidth = s.borderWidth,
          .borderColor = s.borderColor.rgba(),
          .borderRadius = s.borderRadius};
}

// The parameters are values because the coroutine can outlive the caller's own variables. fileName
// only shapes the output name; the picture itself is identified by inputPath.
QCoro::Task<ImageEffectResult> EffectsActions::saveImage(EffectsPageSettings settings, QString inputPath,
                                                         std::optional<QString> fileName, QString outputDir,
                                                         QString suffix) {
  const QString output = outputPathFor(fileName, outputDir, suffix);
  co_return co_await ImageEffectService::instance().applyEffects(serviceSettings(settings, inputPath, output, suffix));
}

}  // namespace features::image_tools
