// The colour stages of the effect chain: brightness, contrast and saturation, hue, gamma and the
// filter looks with their blend. Every formula works on straight 8-bit channels in double.
#include "features/image_tools/services/image_effect_service.h"
#include "features/image_tools/services/image_pixels.h"

#include <array>
#include <cmath>

namespace features::image_tools {

namespace {

// Calls pixel(r, g, b) → QRgb without alpha for every pixel of a copy; alpha stays.
template <class PixelFn>
QImage mapEffectPixels(const QImage& image, PixelFn pixel) {
  // The explicit copy keeps the caller's pixels untouched. The loop can then work in place,
  // because a result depends on no pixel but its own.
  QImage out = ensureWorkingImage(image).copy();
  const WritableRows rows(out);
  const int width = out.width();
  forEachRowBand(out.height(), width, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      QRgb* row = rows.row(y);
      for (int x = 0; x < width; ++x) {
        const QRgb p = row[x];
        // The pixel functions build their result with qRgb, which sets alpha to 255. The masks
        // drop that byte and put the old alpha back.
        row[x] = (pixel(qRed(p), qGreen(p), qBlue(p)) & 0x00ffffffu) | (p & 0xff000000u);
      }
    }
  });
  return out;
}

// One channel of the way back from hue to RGB, with p the lowest and q the highest value. Over a
// turn t the channel rises for a sixth, stays at q until a half, falls until two thirds and then
// rests at p. Callers shift a hue in 0–1 by at most a third, so one wrap is enough. With p = 0.2,
// q = 0.8 and t = 1/12 the result is 0.5.
double hueComponent(double p, double q, double t) {
  if (t < 0) {
    t += 1;
  }
  if (t > 1) {
    t -= 1;
  }
  if (t < 1.0 / 6) {
    return p + (q - p) * 6 * t;
  }
  if (t < 1.0 / 2) {
    return q;
  }
  if (t < 2.0 / 3) {
    return p + (q - p) * (2.0 / 3 - t) * 6;
  }
  return p;
}

}  // namespace

QImage ImageEffectProcessors::adjustColors(const QImage& image, int brightness, int contrast, int saturation) {
  // Brightness 100 becomes an offset of 255, and 15 becomes 38. The offset is rounded to a whole
  // channel step before contrast scales it.
  const double offset = static_cast<double>(roundHalfAway(brightness * 2.55));
  const double k = (contrast + 100) / 100.0;
  const double f = (saturation + 100) / 100.0;
  const bool saturate = saturation != 0;
  // Brightness, contrast and saturation run in this order on unrounded values, which may leave
  // 0–255 until the last line. With brightness 15 and contrast −20, a channel of 100 becomes (138
  // − 128) × 0.8 + 128 = 136.
  return mapEffectPixels(image, [=](int r, int g, int b) {
    double wr = (r + offset - 128) * k + 128;
    double wg = (g + offset - 128) * k + 128;
    double wb = (b + offset - 128) * k + 128;
    if (saturate) {
      // The luma weights sum to 1, so greys stay grey at any saturation. Saturation −100 makes f
      // zero and puts all three channels on l.
      const double l = 0.2126 * wr + 0.7152 * wg + 0.0722 * wb;
      wr = l + (wr - l) * f;
      wg = l + (wg - l) * f;
      wb = l + (wb - l) * f;
    }
    return qRgb(roundChannel(wr), roundChannel(wg), roundChannel(wb));
  });
}

QImage ImageEffectProcessors::adjustHue(const QImage& image, int degrees) {
  const double turn = degrees / 360.0;
  return mapEffectPixels(image, [turn](int red, int green, int blue) {
    const double r = red / 255.0;
    const double g = green / 255.0;
    const double b = blue / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double l = (max + min) / 2;
    double h = 0;
    double s = 0;
    // A grey has no hue and would divide by zero here, so h and s keep their zeros.
    if (max != min) {
      const double delta = max - min;
      s = l > 0.5 ? delta / (2 - max - min) : delta / (max + min);
      // The strongest channel picks the section of the colour circle, counted in sixths. Adding 6
      // keeps the hue from going negative: red 1, green 0 and blue 0.5 give −0.5 + 6 = 5.5, about
      // 0.917 of a turn.
      if (max == r) {
        h = (g - b) / delta + (g < b ? 6 : 0);
      } else if (max == g) {
        h = (b - r) / delta + 2;
      } else {
        h = (r - g) / delta + 4;
      }
      h /= 6;
    }
    // fmod keeps the sign of its input, so a negative turn needs the extra step: 0.1 − 0.5 = −0.4
    // becomes 0.6.
    double h2 = std::fmod(h + turn, 1.0);
    if (h2 < 0) {
      h2 += 1;
    }
    if (s == 0) {
      const int v = channelOfRounded(l * 255);
      return qRgb(v, v, v);
    }
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    // Red, green and blue read the same curve a third of a turn apart. Pure red turned by 120
    // degrees has p = 0, q = 1 and h2 = 1/3, which gives 0, 1, 0: pure green.
    return qRgb(channelOfRounded(hueComponent(p, q, h2 + 1.0 / 3) * 255), channelOfRounded(hueComponent(p, q, h2) * 255),
                channelOfRounded(hueComponent(p, q, h2 - 1.0 / 3) * 255));
  });
}

// Computes the curve once for the 256 channel values instead of three times per pixel. Expects
// gamma above 0, since the exponent is 1 / gamma. Above 1 the midtones get lighter, 64 becoming
// 128 at gamma 2, while 0 and 255 stay put.
QImage ImageEffectProcessors::adjustGamma(const QImage& image, double gamma) {
  std::array<int, 256> table{};
  for (int i = 0; i < 256; ++i) {
    table[static_cast<size_t>(i)] = channelOfRounded(255 * std::pow(i / 255.0, 1 / gamma));
  }
  return mapEffectPixels(image, [&table](int r, int g, int b) {
    return qRgb(table[static_cast<size_t>(r)], table[static_cast<size_t>(g)], table[static_cast<size_t>(b)]);
  });
}

QImage ImageEffectProcessors::applySepia(const QImage& image, double amount) {
  return mapEffectPixels(image, [amount](int r, int g, int b) {
    const double sr = 0.393 * r + 0.769 * g + 0.189 * b;
    const double sg = 0.349 * r + 0.686 * g + 0.168 * b;
    const double sb = 0.272 * r + 0.534 * g + 0.131 * b;
    // The sepia value is mixed in before any rounding, even where it exceeds 255: white has a red
    // target of about 344.5, so amount 0.5 gives about 299.8 before roundChannel.
    return qRgb(roundChannel(r + (sr - r) * amount), roundChannel(g + (sg - g) * amount),
                roundChannel(b + (sb - b) * amount));
  });
}

QImage ImageEffectProcessors::applyTint(const QImage& image) {
  // The targets come from π: (frac π + 1) × 127 + 128, frac π × 127 + 128 and ((1 − π) mod 1) ×
  // 127 + 128, rounded. The red one lies above 255 and is mixed as it is.
  constexpr double targetRed = 273;
  constexpr double targetGreen = 146;
  constexpr double targetBlue = 237;
  // The lambda can use the targets without capturing them because they are constexpr. Each channel
  // moves 30% of the way to its target: black becomes 82, 44, 71.
  return mapEffectPixels(image, [](int r, int g, int b) {
    return qRgb(roundChannel(r + (targetRed - r) * 0.3), roundChannel(g + (targetGreen - g) * 0.3),
                roundChannel(b + (targetBlue - b) * 0.3));
  });
}

// Mixes from source (0) to filtered (1), so 100 and 200 at 0.25 give 125. From 1 upwards filtered
// is returned as it is, with its own alpha; below that the alpha comes from source.
QImage ImageEffectProcessors::blend(const QImage& source, const QImage& filtered, double factor) {
  if (factor >= 1) {
    return filtered;
  }
  QImage out = ensureWorkingImage(source).copy();
  const QImage other = ensureWorkingImage(filtered);
  const WritableRows rows(out);
  // Only the area both pictures cover is mixed; beyond it the result keeps the source pixels.
  const int width = std::min(out.width(), other.width());
  const int height = std::min(out.height(), other.height());
  forEachRowBand(height, width, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      QRgb* row = rows.row(y);
      const auto* b = reinterpret_cast<const QRgb*>(other.constScanLine(y));
      for (int x = 0; x < width; ++x) {
        const QRgb a = row[x];
        const auto mix = [factor](int va, int vb) { return channelOfRounded(va + (vb - va) * factor); };
        row[x] = qRgba(mix(qRed(a), qRed(b[x])), mix(qGreen(a), qGreen(b[x])), mix(qBlue(a), qBlue(b[x])), qAlpha(a));
      }
    }
  });
  return out;
}

// Builds the look at full strength first and leaves the strength to blend, so the presets need no
// scaling of their own. The three numbers given to adjustColors are brightness, contrast and
// saturation.
QImage ImageEffectProcessors::applyFilter(const QImage& image, FilterType type, double strength) {
  QImage full;
  switch (type) {
    case FilterType::none:
      full = image;
      break;
    case FilterType::vintage:
      full = applySepia(adjustColors(image, 0, -10, -30), 0.5);
      break;
    case FilterType::sepia:
      full = applySepia(image, 1.0);
      break;
    case FilterType::noir:
      // Greyscale comes first, so the contrast step moves three equal channels alike and adds no
      // colour.
      full = adjustColors(greyscaleRec601(image), 0, 35, 0);
      break;
    case FilterType::fade:
      full = adjustColors(image, 15, -20, -40);
      break;
    case FilterType::chrome:
      full = adjustColors(image, 5, 25, 30);
      break;
    case FilterType::instant:
      full = adjustColors(image, 5, 10, -10);
      break;
    case FilterType::mono:
      full = greyscaleRec601(image);
      break;
    case FilterType::tonal:
      full = applyTint(image);
      break;
  }
  return blend(image, full, std::clamp(strength, 0.0, 1.0));
}

}  // namespace features::image_tools
