/*
 * Computes the effects page's preview by reducing the settings to one colour matrix and one blur
 * description, then running both over a small copy of the picture. renderPreview is the whole
 * path: buildColorFilter, applyColorMatrix, buildBlurFilter, applyBlur. Pixel loops are split into
 * row bands, and a band writes only its own rows. Nothing is kept between calls, so the result
 * depends only on the arguments.
 */
#include "features/tools/image/presentation/pages/image_effects/effects_filter_utils.h"

#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_service_support.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace features::image_tools {
namespace {

using EffectsMatrix3 = std::array<std::array<double, 3>, 3>;

constexpr double kEffectsPi = 3.14159265;
constexpr double kEffectsTwoPi = 6.2831853;
// The three weights add up to 1, which is what lets the saturation and grey matrices leave a grey
// pixel's value unchanged.
constexpr double kEffectsWeightR = 0.2126;
constexpr double kEffectsWeightG = 0.7152;
constexpr double kEffectsWeightB = 0.0722;

// Brings an angle into -π..π by whole turns, because the short series below drift quickly further
// from zero. 270° (4.712) becomes -1.571.
double effectsReduceAngle(double x) {
  while (x > kEffectsPi) x -= kEffectsTwoPi;
  while (x < -kEffectsPi) x += kEffectsTwoPi;
  return x;
}

// Blends each channel with the pixel's weighted grey: sigma 0 gives pure grey, 1 changes nothing,
// above 1 strengthens colour. Each row sums to 1; for sigma 0.5 the red row is 0.6063, 0.3576,
// 0.0361.
EffectsMatrix3 effectsSaturation(double sigma) {
  const double r = kEffectsWeightR * (1 - sigma);
  const double g = kEffectsWeightG * (1 - sigma);
  const double b = kEffectsWeightB * (1 - sigma);
  return {{{r + sigma, g, b}, {r, g + sigma, b}, {r, g, b + sigma}}};
}

EffectsMatrix3 effectsScaled(const EffectsMatrix3& m, double k) {
  EffectsMatrix3 out{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = m[i][j] * k;
  return out;
}

// Widens a 3 × 3 matrix to 4 × 5. The alpha row copies alpha and the alpha column is zero, so
// colours don't depend on transparency.
EffectsColorMatrix effectsMatrixOf(const EffectsMatrix3& m, double offsetR, double offsetG, double offsetB) {
  return {m[0][0], m[0][1], m[0][2], 0, offsetR, m[1][0], m[1][1], m[1][2], 0, offsetG,
          m[2][0], m[2][1], m[2][2], 0, offsetB, 0,       0,       0,       1, 0};
}

// In every row the factors of c and of s cancel out, so the row sums to 1 for any c and s. Greys
// therefore keep their value even though the preview's sine and cosine are inexact.
EffectsMatrix3 effectsHueRotation(double c, double s) {
  return {{{0.2126 + 0.7874 * c - 0.2126 * s, 0.7152 - 0.7152 * c - 0.7152 * s, 0.0722 - 0.0722 * c + 0.9278 * s},
           {0.2126 - 0.2126 * c + 0.143 * s, 0.7152 + 0.2848 * c + 0.14 * s, 0.0722 - 0.0722 * c - 0.283 * s},
           {0.2126 - 0.2126 * c - 0.7874 * s, 0.7152 - 0.7152 * c + 0.7152 * s, 0.0722 + 0.9278 * c + 0.0722 * s}}};
}

// Sharpening is imitated by extra gain and saturation, without looking at neighbouring pixels.
// Contrast 20 with sharpen 50 gives a gain of 0.2 + 1 + 0.15 = 1.35, and sigma becomes 1.05 at
// saturation 0.
EffectsColorMatrix effectsColorAdjust(double b, double c, double gamma, double hue, double s, double p) {
  const double theta = hue * kEffectsPi / 180;
  const double k = c / 100 + 1 + 0.3 * p / 100;
  const double sigma = s / 100 + 1 + 0.1 * p / 100;
  EffectsMatrix3 m = effectsScaled(effectsSaturation(sigma), k);
  if (hue != 0) {
    const EffectsMatrix3 h = effectsHueRotation(EffectsFilterUtils::previewCos(theta), EffectsFilterUtils::previewSin(theta));
    EffectsMatrix3 product{};
    // With the hue matrix on the right, the hue turn acts on the pixel first, then saturation and
    // gain. Swapping the factors would change the colours.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) product[i][j] = m[i][0] * h[0][j] + m[i][1] * h[1][j] + m[i][2] * h[2][j];
    m = product;
  }
  // Added after the gain, so contrast doesn't scale it. Brightness 10 adds 25.5 and gamma 1.5
  // takes away 25, leaving 0.5.
  const double o = b / 100 * 255 + (1 - gamma) * 50;
  return effectsMatrixOf(m, o, o, o);
}

EffectsColorMatrix effectsFilterMatrix(const QString& key, double intensity) {
  const double t = intensity / 100;
  // Both keys give the same full grey, whatever the intensity.
  if (key == QLatin1String("mono") || key == QLatin1String("noir")) {
    const EffectsMatrix3 grey{{{kEffectsWeightR, kEffectsWeightG, kEffectsWeightB},
                               {kEffectsWeightR, kEffectsWeightG, kEffectsWeightB},
                               {kEffectsWeightR, kEffectsWeightG, kEffectsWeightB}}};
    return effectsMatrixOf(grey, 0, 0, 0);
  }
  if (key == QLatin1String("sepia")) {
    // A blend between the identity and the full sepia matrix: at intensity 50 the red row is
    // 0.6965, 0.3845, 0.0945. At full intensity that row sums to 1.351, so bright pixels rely on
    // the later clamp.
    return effectsMatrixOf({{{0.393 * t + (1 - t), 0.769 * t, 0.189 * t},
                             {0.349 * t, 0.686 * t + (1 - t), 0.168 * t},
                             {0.272 * t, 0.534 * t, 0.131 * t + (1 - t)}}},
                           0, 0, 0);
  }
  if (key == QLatin1String("vintage")) {
    // The matrix equals effectsSaturation(0.7) written out. Intensity moves only the offsets: at
    // 50 they are 5, 2.5 and -5.
    return effectsMatrixOf({{{0.76378, 0.21456, 0.02166}, {0.06378, 0.91456, 0.02166}, {0.06378, 0.21456, 0.72166}}},
                           10 * t, 5 * t, -10 * t);
  }
  if (key == QLatin1String("fade")) {
    // At full intensity black rises to 15 and white falls to 0.8 × 255 + 15 = 219, which narrows
    // the tonal range.
    return effectsMatrixOf(effectsScaled(effectsSaturation(1 - 0.4 * t), 1 - 0.2 * t), 15 * t, 15 * t, 15 * t);
  }
  if (key == QLatin1String("chrome")) {
    return effectsMatrixOf(effectsScaled(effectsSaturation(1 + 0.3 * t), 1 + 0.25 * t), 5 * t, 0, 0);
  }
  if (key == QLatin1String("instant")) {
    return effectsMatrixOf({{{1.1, 0, 0}, {0, 1.0, 0}, {0, 0, 0.9}}}, 5 * t, 5 * t, -5 * t);
  }
  if (key == QLatin1String("tonal")) {
    return effectsMatrixOf({{{1 - 0.2 * t, 0, 0.1 * t}, {0, 1 - 0.1 * t, 0.1 * t}, {0.1 * t, 0.2 * t, 1.0}}}, 0, 0, 0);
  }
  return effectsMatrixOf({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 0, 0, 0);
}

// The offset keeps mid-grey in place: at p = 100 the gain is 1.3 and the offset -38.4, so 128
// stays 128. Filters other than the two grey ones contribute no tint here.
EffectsColorMatrix effectsFilterWithSharpen(const QString& key, double p) {
  const double k = 1 + 0.3 * p / 100;
  const double o = (1 - k) * 128;
  if (key == QLatin1String("mono") || key == QLatin1String("noir")) {
    const EffectsMatrix3 grey{{{kEffectsWeightR * k, kEffectsWeightG * k, kEffectsWeightB * k},
                               {kEffectsWeightR * k, kEffectsWeightG * k, kEffectsWeightB * k},
                               {kEffectsWeightR * k, kEffectsWeightG * k, kEffectsWeightB * k}}};
    return effectsMatrixOf(grey, o, o, o);
  }
  return effectsMatrixOf({{{k, 0, 0}, {0, k, 0}, {0, 0, k}}}, o, o, o);
}

// One separable Gaussian pass pair on premultiplied values; samples outside the picture count as
// transparent black, so the edges fade.
QImage effectsGaussian(const QImage& source, double sigmaX, double sigmaY) {
  if (sigmaX <= 0 && sigmaY <= 0) {
    return source;
  }
  const QImage image = withAlphaChannel(ensureWorkingImage(source));
  const int width = image.width();
  const int height = image.height();
  const auto kernelOf = [](double sigma) {
    std::vector<double> kernel;
    if (sigma <= 0) {
      kernel.push_back(1);
      return kernel;
    }
    // Three deviations on each side hold nearly all of the curve's weight. Sigma 1.5 gives radius
    // 5 and 11 weights; the odd length is why size / 2 below gives the radius back.
    const int radius = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
      kernel.push_back(std::exp(-(i * i) / (2 * sigma * sigma)));
      sum += kernel.back();
    }
    // Weights that sum to 1 keep flat areas away from the edges at their value.
    for (double& w : kernel) w /= sum;
    return kernel;
  };
  const std::vector<double> kx = kernelOf(sigmaX);
  const std::vector<double> ky = kernelOf(sigmaY);
  const int rx = static_cast<int>(kx.size() / 2);
  const int ry = static_cast<int>(ky.size() / 2);
  std::vector<std::array<float, 4>> premultiplied(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      const float a = static_cast<float>(qAlpha(row[x])) / 255.f;
      // Colour is weighted by alpha so that hidden colour in transparent pixels can't bleed into
      // visible ones. Alpha itself stays in 0..255, which the division at the end relies on.
      premultiplied[static_cast<size_t>(y) * width + x] = {qRed(row[x]) * a, qGreen(row[x]) * a, qBlue(row[x]) * a,
                                                           static_cast<float>(qAlpha(row[x]))};
    }
  }
  std::vector<std::array<float, 4>> across(premultiplied.size());
  forEachRowBand(height, width, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      for (int x = 0; x < width; ++x) {
        std::array<float, 4> sum{};
        for (int i = -rx; i <= rx; ++i) {
          const int sx = x + i;
          // The skipped weight isn't shared among the other samples, and this loss is what fades
          // the edges.
          if (sx < 0 || sx >= width) continue;
          const auto& p = premultiplied[static_cast<size_t>(y) * width + sx];
          const auto w = static_cast<float>(kx[static_cast<size_t>(i + rx)]);
          for (int c = 0; c < 4; ++c) sum[c] += p[c] * w;
        }
        across[static_cast<size_t>(y) * width + x] = sum;
      }
    }
  });
  QImage out(width, height, QImage::Format_ARGB32);
  WritableRows rows(out);
  // The vertical pass reads rows of other bands from the horizontal result, so the first pass must
  // have finished completely.
  forEachRowBand(height, width, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      QRgb* row = rows.row(y);
      for (int x = 0; x < width; ++x) {
        std::array<float, 4> sum{};
        for (int j = -ry; j <= ry; ++j) {
          const int sy = y + j;
          if (sy < 0 || sy >= height) continue;
          const auto& p = across[static_cast<size_t>(sy) * width + x];
          const auto w = static_cast<float>(ky[static_cast<size_t>(j + ry)]);
          for (int c = 0; c < 4; ++c) sum[c] += p[c] * w;
        }
        const float a = sum[3];
        // Undoes the alpha weighting: red 200 at alpha 128 was stored as about 100.4, and 100.4 ×
        // 255 / 128 is 200 again. Zero alpha gives transparent black instead of a division by
        // zero.
        const float unpremultiply = a > 0.f ? 255.f / a : 0.f;
        row[x] = qRgba(roundChannel(sum[0] * unpremultiply), roundChannel(sum[1] * unpremultiply),
                       roundChannel(sum[2] * unpremultiply), roundChannel(a));
      }
    }
  });
  return out;
}

}  // namespace

// The cosine series up to the sixth power, in nested form; at 90° it gives about -0.0009. Below
// 0.01 the true value differs from 1 by less than 0.0001.
double EffectsFilterUtils::previewCos(double x) {
  if (std::abs(x) < 0.01) {
    return 1;
  }
  x = effectsReduceAngle(x);
  const double x2 = x * x;
  return 1 - x2 / 2 * (1 - x2 / 12 * (1 - x2 / 30));
}

// The sine series up to the seventh power; it gives about 0.9998 at 90° but about -0.075 at π.
double EffectsFilterUtils::previewSin(double x) {
  if (x == 0) {
    return 0;
  }
  x = effectsReduceAngle(x);
  const double x2 = x * x;
  return x * (1 - x2 / 6 * (1 - x2 / 20 * (1 - x2 / 42)));
}

EffectsColorMatrix EffectsFilterUtils::buildColorFilter(const QString& filter, double brightness, double contrast,
                                                        double filterIntensity, double gamma, double hue,
                                                        double saturation, double sharpen) {
  if (filter == QLatin1String("none")) {
    return effectsColorAdjust(brightness, contrast, gamma, hue, saturation, sharpen);
  }
  // Any positive sharpen replaces the chosen filter's own matrix, and filterIntensity is then
  // unused.
  if (sharpen > 0) {
    return effectsFilterWithSharpen(filter, sharpen);
  }
  return effectsFilterMatrix(filter, filterIntensity);
}

EffectsBlurSpec EffectsFilterUtils::buildBlurFilter(const QString& blurType, double blurAmount) {
  if (blurAmount <= 0) {
    return {};
  }
  const double x = blurAmount / 10;
  if (blurType == QLatin1String("motion")) {
    return {2 * x, 0.3 * x, 0};
  }
  if (blurType == QLatin1String("radial")) {
    return {1.2 * x, 1.2 * x, 0.8 * x};
  }
  return {x, x, 0};
}

QImage EffectsFilterUtils::applyColorMatrix(const QImage& source, const EffectsColorMatrix& m) {
  QImage image = workingImage(source);
  const bool alpha = image.hasAlphaChannel();
  WritableRows rows(image);
  forEachRowBand(image.height(), image.width(), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      QRgb* row = rows.row(y);
      for (int x = 0; x < image.width(); ++x) {
        // All four inputs are read before the pixel is overwritten, since each output channel
        // needs the original values.
        const double r = qRed(row[x]);
        const double g = qGreen(row[x]);
        const double b = qBlue(row[x]);
        const double a = qAlpha(row[x]);
        const int outR = roundChannel(m[0] * r + m[1] * g + m[2] * b + m[3] * a + m[4]);
        const int outG = roundChannel(m[5] * r + m[6] * g + m[7] * b + m[8] * a + m[9]);
        const int outB = roundChannel(m[10] * r + m[11] * g + m[12] * b + m[13] * a + m[14]);
        // A picture without an alpha channel stays fully opaque, whatever the matrix's alpha row
        // says.
        const int outA = alpha ? roundChannel(m[15] * r + m[16] * g + m[17] * b + m[18] * a + m[19]) : 255;
        row[x] = qRgba(outR, outG, outB, outA);
      }
    }
  });
  return image;
}

QImage EffectsFilterUtils::applyBlur(const QImage& image, const EffectsBlurSpec& blur, double pixelsPerLogical) {
  // A zero or negative ratio counts as 1, so the blur isn't lost. A deviation of 2 at ratio 1.5
  // becomes 3 pixels of the copy.
  const double scale = pixelsPerLogical > 0 ? pixelsPerLogical : 1;
  QImage out = effectsGaussian(image, blur.sigmaX * scale, blur.sigmaY * scale);
  if (blur.outerSigma > 0) {
    out = effectsGaussian(out, blur.outerSigma * scale, blur.outerSigma * scale);
  }
  return out;
}

QImage EffectsFilterUtils::loadPreviewCopy(const QString& path) { return loadCheckedThumbnail(path, kPreviewSide); }

QImage EffectsFilterUtils::decodePreviewCopy(const QString& path) { return decodeCheckedThumbnail(path, kPreviewSide); }

QImage EffectsFilterUtils::renderPreview(const QImage& previewCopy, const EffectsPreviewSettings& s,
                                         double pixelsPerLogical) {
  const EffectsColorMatrix matrix =
      buildColorFilter(s.filter, s.brightness, s.contrast, s.filterIntensity, s.gamma, s.hue, s.saturation, s.sharpen);
  // Colour comes first, so the blur averages values already clamped to 0..255; the other order
  // would give different results around clipped highlights.
  return applyBlur(applyColorMatrix(previewCopy, matrix), buildBlurFilter(s.blurType, s.blurAmount), pixelsPerLogical);
}

}  // namespace features::image_tools
