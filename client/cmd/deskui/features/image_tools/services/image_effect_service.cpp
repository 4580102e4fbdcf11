/*
 * Turns an input file into an edited output file by running the decoded picture through the effect
 * processors. The asynchronous entry moves the settings to a worker thread, where the synchronous
 * one checks the input, decodes, applies the effects, encodes and writes. The effect chain itself
 * is a function of picture and settings and touches no files. Failures, thrown ones included, come
 * back as a result with a message.
 */
#include "features/image_tools/services/image_effect_service.h"

#include "core/async/worker.h"
#include "core/file/safe_output_file.h"
#include "core/services/public_failure.h"
#include "features/image_tools/services/encoding/image_output_encoder.h"
#include "features/image_tools/services/image_pixels.h"
#include "features/image_tools/services/image_service_support.h"

namespace features::image_tools {

QString filterTypeText(FilterType type) {
  // Indexed by the enum's value, so the names must stand in the enum's order, and a new filter
  // needs its name here.
  static const char* const names[] = {"none", "vintage", "sepia", "noir", "fade", "chrome", "instant", "mono", "tonal"};
  return QStringLiteral("FilterType.") + QLatin1String(names[static_cast<int>(type)]);
}

QString blurTypeText(BlurType type) {
  static const char* const names[] = {"gaussian", "motion", "radial"};
  return QStringLiteral("BlurType.") + QLatin1String(names[static_cast<int>(type)]);
}

ImageEffectResult ImageEffectResult::failure(const QString& message) {
  ImageEffectResult result;
  result.errorMessage = message;
  return result;
}

const ImageEffectService& ImageEffectService::instance() {
  static const ImageEffectService service;
  return service;
}

// Maps an amount to a radius of 1 to 20 in steps of five: 50 gives 10, 13 gives 3, and 1 would
// round to 0 but is raised to 1, so a small amount still blurs.
int ImageEffectService::blurRadiusFor(int blurAmount) {
  return static_cast<int>(std::clamp<long long>(roundHalfAway(blurAmount / 5.0), 1, 20));
}

// The order of the stages shapes the result: colours settle before blur and sharpen mix
// neighbouring pixels, and the border comes last so that no other stage alters it. Stages with
// neutral settings are skipped, so with none active the decoded picture is returned unchanged.
QImage ImageEffectService::processed(const QImage& decoded, const ImageEffectSettings& s) {
  using P = ImageEffectProcessors;
  QImage image = decoded;
  if (s.brightness != 0 || s.contrast != 0 || s.saturation != 0) {
    image = P::adjustColors(image, s.brightness, s.contrast, s.saturation);
  }
  if (s.hue != 0) {
    image = P::adjustHue(image, s.hue);
  }
  if (s.gamma != 1.0) {
    image = P::adjustGamma(image, s.gamma);
  }
  if (s.filterType != FilterType::none && s.filterIntensity > 0) {
    image = P::applyFilter(image, s.filterType, s.filterIntensity / 100.0);
  }
  if (s.blurAmount > 0) {
    const int radius = blurRadiusFor(s.blurAmount);
    switch (s.blurType) {
      case BlurType::radial:
        image = P::applyRadialBlur(image, radius);
        break;
      case BlurType::motion:
        image = P::applyMotionBlur(image, radius);
        break;
      case BlurType::gaussian:
        image = P::applyGaussianBlur(image, radius);
        break;
    }
  }
  if (s.sharpen > 0) {
    image = P::applySharpen(image, s.sharpen / 100.0);
  }
  if (s.borderEnabled && s.borderWidth > 0) {
    image = P::applyBorder(image, s.borderColor, s.borderRadius, s.borderWidth);
  }
  return image;
}

// Takes the settings by value and moves them into the worker's lambda, so the job does not depend
// on the caller's object staying alive.
QCoro::Task<ImageEffectResult> ImageEffectService::applyEffects(ImageEffectSettings settings) const {
  co_return co_await core::async::runOnWorker(
      [settings = std::move(settings)] { return instance().applyEffectsNow(settings); });
}

ImageEffectResult ImageEffectService::applyEffectsNow(const ImageEffectSettings& settings) const {
  try {
    if (!imageInputExists(settings.inputPath)) {
      return ImageEffectResult::failure(inputMissingMessage(settings.inputPath));
    }
    const QImage decoded = decodeImage(readImageFile(settings.inputPath));
    if (decoded.isNull()) {
      return ImageEffectResult::failure(QStringLiteral("Cannot parse image file"));
    }
    const QImage image = processed(decoded, settings);
    // An empty output path means beside the input, never a bare ".jpg" in the working folder.
    const std::optional<QString> output =
        settings.outputPath.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(settings.outputPath);
    const auto encoded = ImageOutputEncoder::encode(image, settings.inputPath, output, 90);
    // Writing starts only once the whole picture is encoded in memory, so an encoding failure
    // leaves no output behind. The path reported is the one writeBytes returns, not the one
    // requested.
    const QString written = core::file::SafeOutputFile::writeBytes(
        encoded.resolvePath(settings.suffix, settings.inputPath, output), encoded.bytes);
    ImageEffectResult result;
    result.success = true;
    result.outputPath = written;
    return result;
  } catch (...) {
    return ImageEffectResult::failure(core::services::publicErrorMessage(std::current_exception()));
  }
}

}  // namespace features::image_tools
