#pragma once

// The effects page's live preview: a 4 × 5 colour matrix and a blur built from the settings,
// applied to a preview-sized copy of the picture (about 1024 px on its longer side) so that a
// slider move never touches the full file. It approximates the saved file on purpose (the
// saved file runs the full pixel chain of the effect service): contrast scales about 0, gamma is
// an offset, hue uses short sine and cosine series, a chosen filter hides the colour sliders.
// The pixel steps are pure and may run on a worker thread.

#include <QImage>
#include <QString>

#include <array>

namespace features::image_tools {

// Rows red, green, blue, alpha; columns red, green, blue, alpha and an offset in 0..255 units.
using EffectsColorMatrix = std::array<double, 20>;

// Deviations in logical pixels; a radial blur is two passes, the inner one first.
struct EffectsBlurSpec final {
  double sigmaX = 0;
  double sigmaY = 0;
  double outerSigma = 0;  // the second pass of "radial", on both axes; 0 for the others
  friend bool operator==(const EffectsBlurSpec&, const EffectsBlurSpec&) = default;
};

struct EffectsPreviewSettings final {
  QString filter = QStringLiteral("none");
  double brightness = 0;
  double contrast = 0;
  double filterIntensity = 100;
  double gamma = 1;
  double hue = 0;
  double saturation = 0;
  double sharpen = 0;
  QString blurType = QStringLiteral("gaussian");
  double blurAmount = 0;
};

class EffectsFilterUtils final {
 public:
  EffectsFilterUtils() = delete;

  [[nodiscard]] static EffectsColorMatrix buildColorFilter(const QString& filter, double brightness, double contrast,
                                                           double filterIntensity, double gamma, double hue,
                                                           double saturation, double sharpen);
  [[nodiscard]] static EffectsBlurSpec buildBlurFilter(const QString& blurType, double blurAmount);

  // The short series the preview's hue turn uses (not exact: at π the cosine is -1.2114).
  [[nodiscard]] static double previewCos(double x);
  [[nodiscard]] static double previewSin(double x);

  // The matrix on every pixel (straight alpha), channels clamped to 0..255 and rounded.
  [[nodiscard]] static QImage applyColorMatrix(const QImage& image, const EffectsColorMatrix& matrix);
  // Gaussian passes; outside the picture nothing is sampled (edges fade to transparent).
  // pixelsPerLogical converts the logical deviations to the copy's pixels.
  [[nodiscard]] static QImage applyBlur(const QImage& image, const EffectsBlurSpec& blur, double pixelsPerLogical);
  // The colour matrix, then the blur, of the settings.
  [[nodiscard]] static QImage renderPreview(const QImage& previewCopy, const EffectsPreviewSettings& settings,
                                            double pixelsPerLogical);

  // The copy the preview filters: the file decoded at about kPreviewSide on its longer side (never
  // larger than the file); a null image when it cannot be shown.
  [[nodiscard]] static QImage loadPreviewCopy(const QString& path);
  // The same, raising why it cannot be shown (cut short, damaged, too large, gone).
  [[nodiscard]] static QImage decodePreviewCopy(const QString& path);

  // The longer side of the copy the preview filters.
  static constexpr int kPreviewSide = 1024;
};

}  // namespace features::image_tools
