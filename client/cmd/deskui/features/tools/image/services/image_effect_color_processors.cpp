// The colour stages of the effect chain: brightness, contrast and saturation, hue, gamma and the
// filter looks with their blend. Every formula works on straight 8-bit channels in double.
#include "features/tools/image/services/image_effect_service.h"
#include "features/tools/image/services/image_pixels.h"

#include <array>
#include <cmath>
#include <memory>
#include <optional>

namespace features::image_tools {

namespace {

// Calls pixel(r, g, b) → QRgb without alpha for every pixel of a copy; alpha stays.
template <class PixelFn>
QImage mapEffectPixels(const QImage& image, PixelFn pixel) {
  // QImage shares its pixels between copies, so the explicit copy() is what keeps the caller's
  // image unchanged while the bands write in place.
  QImage out = ensureWorkingImage(image).copy();
  const WritableRows rows(out);
  const int width = out.width();
  forEachRowBand(out.height(), width, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      QRgb* row = rows.row(y);
      for (int x = 0; x < width; ++x) {
        const QRgb p = row[x];
        row[x] = (pixel(qRed(p), qGreen(p), qBlue(p)) & 0x00ffffffu) | (p & 0xff000000u);
      }
    }
  });
  return out;
}

// One channel of the way back from hue to RGB, with t in turns. A single wrap is enough, as
// callers pass a hue from 0 up to 1 shifted by at most a third. The value climbs from p to q,
// holds q, falls and stays at p: with p = 0 and q = 1, t = 1/12 gives 0.5.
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

struct EffectRgb {
  int r;
  int g;
  int b;
};

// Each stage as a function of one pixel, shared by the processors and the fused chain so that
// both give the same channels.
struct ColourAdjust {
  double offset = 0;
  double k = 1;
  double f = 1;
  bool saturate = false;

  // Turns settings centred on 0 into factors: brightness 100 is an offset of 255, contrast −100
  // gives k = 0 and flattens everything to 128, saturation −100 gives f = 0 and leaves grey.
  ColourAdjust(int brightness, int contrast, int saturation)
      : offset(static_cast<double>(roundHalfAway(brightness * 2.55))),
        k((contrast + 100) / 100.0),
        f((saturation + 100) / 100.0),
        saturate(saturation != 0) {}

  // Brightness comes first, then contrast around 128, then saturation, and rounding happens once
  // at the end. A channel of 100 with brightness 20 and contrast 100 becomes (100 + 51 − 128) × 2
  // + 128 = 174.
  [[nodiscard]] EffectRgb operator()(EffectRgb p) const {
    double wr = (p.r + offset - 128) * k + 128;
    double wg = (p.g + offset - 128) * k + 128;
    double wb = (p.b + offset - 128) * k + 128;
    if (saturate) {
      // The weights add up to 1, so a grey pixel stays grey at every saturation. They are not the
      // weights greyPixel uses.
      const double l = 0.2126 * wr + 0.7152 * wg + 0.0722 * wb;
      wr = l + (wr - l) * f;
      wg = l + (wg - l) * f;
      wb = l + (wb - l) * f;
    }
    return {roundChannel(wr), roundChannel(wg), roundChannel(wb)};
  }
};

// Goes to hue, saturation and lightness, moves the hue by turn and comes back. Pure red has hue 0,
// saturation 1 and lightness 0.5; a turn of 1/3 leads to (0, 255, 0).
EffectRgb huePixel(EffectRgb p, double turn) {
  const double r = p.r / 255.0;
  const double g = p.g / 255.0;
  const double b = p.b / 255.0;
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double l = (max + min) / 2;
  double h = 0;
  double s = 0;
  // Equal channels have no hue; skipping them also avoids dividing by a delta of 0.
  if (max != min) {
    const double delta = max - min;
    s = l > 0.5 ? delta / (2 - max - min) : delta / (max + min);
    if (max == r) {
      // When blue exceeds green the quotient is negative, and adding 6 moves it to the end of the
      // circle.
      h = (g - b) / delta + (g < b ? 6 : 0);
    } else if (max == g) {
      h = (b - r) / delta + 2;
    } else {
      h = (r - g) / delta + 4;
    }
    h /= 6;
  }
  // fmod keeps the sign, so a turn to the left needs the correction below: hue 0 with turn −0.25
  // becomes 0.75.
  double h2 = std::fmod(h + turn, 1.0);
  if (h2 < 0) {
    h2 += 1;
  }
  if (s == 0) {
    const int v = channelOfRounded(l * 255);
    return {v, v, v};
  }
  const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const double pp = 2 * l - q;
  return {channelOfRounded(hueComponent(pp, q, h2 + 1.0 / 3) * 255), channelOfRounded(hueComponent(pp, q, h2) * 255),
          channelOfRounded(hueComponent(pp, q, h2 - 1.0 / 3) * 255)};
}

// Works out the power once per channel value, not once per pixel. Gamma above 1 brightens the
// middle while 0 and 255 stay put: with gamma 2, 64 becomes 128. Gamma must be greater than 0.
std::array<int, 256> gammaTable(double gamma) {
  std::array<int, 256> table{};
  for (int i = 0; i < 256; ++i) {
    table[static_cast<size_t>(i)] = channelOfRounded(255 * std::pow(i / 255.0, 1 / gamma));
  }
  return table;
}

// Amount mixes from the pixel (0) to full sepia (1). The red weights add up to 1.351, so white
// reaches about 344.5 before roundChannel.
EffectRgb sepiaPixel(EffectRgb p, double amount) {
  const double sr = 0.393 * p.r + 0.769 * p.g + 0.189 * p.b;
  const double sg = 0.349 * p.r + 0.686 * p.g + 0.168 * p.b;
  const double sb = 0.272 * p.r + 0.534 * p.g + 0.131 * p.b;
  return {roundChannel(p.r + (sr - p.r) * amount), roundChannel(p.g + (sg - p.g) * amount),
          roundChannel(p.b + (sb - p.b) * amount)};
}

EffectRgb tintPixel(EffectRgb p) {
  // The targets come from π: (frac π + 1) × 127 + 128, frac π × 127 + 128 and ((1 − π) mod 1) ×
  // 127 + 128, rounded. The red one lies above 255 and is mixed as it is.
  constexpr double targetRed = 273;
  constexpr double targetGreen = 146;
  constexpr double targetBlue = 237;
  // Moves each channel three tenths of the way to its target; black becomes (82, 44, 71).
  return {roundChannel(p.r + (targetRed - p.r) * 0.3), roundChannel(p.g + (targetGreen - p.g) * 0.3),
          roundChannel(p.b + (targetBlue - p.b) * 0.3)};
}

EffectRgb greyPixel(EffectRgb p) {
  const int luma = roundChannel(0.299 * p.r + 0.587 * p.g + 0.114 * p.b);
  return {luma, luma, luma};
}

EffectRgb blendPixel(EffectRgb a, EffectRgb b, double factor) {
  const auto mix = [factor](int va, int vb) { return channelOfRounded(va + (vb - va) * factor); };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

QRgb withRgb(QRgb p, EffectRgb c) { return qRgba(c.r, c.g, c.b, qAlpha(p)); }

}  // namespace

// The filter look of a type at full strength, pixel by pixel.
struct EffectFilterLook {
  // The adjustments below repeat the numbers in ImageEffectProcessors::applyFilter. Change both
  // together, or the chain and the single processor will give different pictures for the same
  // look.
  FilterType type = FilterType::none;
  ColourAdjust vintage{0, -10, -30};
  ColourAdjust noir{0, 35, 0};
  ColourAdjust fade{15, -20, -40};
  ColourAdjust chrome{5, 25, 30};
  ColourAdjust instant{5, 10, -10};

  [[nodiscard]] EffectRgb operator()(EffectRgb p) const {
    switch (type) {
      case FilterType::none:
        return p;
      case FilterType::vintage:
        return sepiaPixel(vintage(p), 0.5);
      case FilterType::sepia:
        return sepiaPixel(p, 1.0);
      case FilterType::noir:
        return noir(greyPixel(p));
      case FilterType::fade:
        return fade(p);
      case FilterType::chrome:
        return chrome(p);
      case FilterType::instant:
        return instant(p);
      case FilterType::mono:
        return greyPixel(p);
      case FilterType::tonal:
        return tintPixel(p);
    }
    return p;
  }
};

// An empty optional means that the stage is skipped. The constructor fills the steps and nothing
// here changes them later, so copies of a chain can share them.
struct EffectPointChain::Steps {
  std::optional<ColourAdjust> colours;
  std::optional<double> hueTurn;
  std::optional<std::array<int, 256>> gamma;
  std::optional<EffectFilterLook> filter;
  double filterStrength = 1;
};

// Fills only the stages whose setting differs from its neutral value, which is what isNeutral()
// relies on. A hue of 180 degrees is stored as 0.5 turns, and a filter intensity of 0 leaves the
// filter out altogether.
EffectPointChain::EffectPointChain(const ImageEffectSettings& s) : steps_(std::make_shared<Steps>()) {
  if (s.brightness != 0 || s.contrast != 0 || s.saturation != 0) {
    steps_->colours.emplace(s.brightness, s.contrast, s.saturation);
  }
  if (s.hue != 0) {
    steps_->hueTurn = s.hue / 360.0;
  }
  if (s.gamma != 1.0) {
    steps_->gamma = gammaTable(s.gamma);
  }
  if (s.filterType != FilterType::none && s.filterIntensity > 0) {
    steps_->filter.emplace();
    steps_->filter->type = s.filterType;
    steps_->filterStrength = std::clamp(s.filterIntensity / 100.0, 0.0, 1.0);
  }
}

bool EffectPointChain::isNeutral() const {
  return !steps_->colours && !steps_->hueTurn && !steps_->gamma && !steps_->filter;
}

// Works in place, one pixel through all stages before the next. Each stage hands whole 8-bit
// channels to the following one, so the order is part of the result. The steps are only read, so
// different rows can run on different threads.
void EffectPointChain::applyRow(QRgb* row, int width) const {
  const Steps& s = *steps_;
  for (int x = 0; x < width; ++x) {
    const QRgb p = row[x];
    EffectRgb c{qRed(p), qGreen(p), qBlue(p)};
    if (s.colours) {
      c = (*s.colours)(c);
    }
    if (s.hueTurn) {
      c = huePixel(c, *s.hueTurn);
    }
    if (s.gamma) {
      const auto& t = *s.gamma;
      // The channels index a table of 256 entries, so the stages before must deliver values from 0
      // to 255.
      c = {t[static_cast<size_t>(c.r)], t[static_cast<size_t>(c.g)], t[static_cast<size_t>(c.b)]};
    }
    if (s.filter) {
      const EffectRgb full = (*s.filter)(c);
      c = s.filterStrength >= 1 ? full : blendPixel(c, full, s.filterStrength);
    }
    row[x] = withRgb(p, c);
  }
}

QImage ImageEffectProcessors::adjustColors(const QImage& image, int brightness, int contrast, int saturation) {
  const ColourAdjust adjust(brightness, contrast, saturation);
  return mapEffectPixels(image, [&adjust](int r, int g, int b) {
    const EffectRgb c = adjust({r, g, b});
    return qRgb(c.r, c.g, c.b);
  });
}

QImage ImageEffectProcessors::adjustHue(const QImage& image, int degrees) {
  const double turn = degrees / 360.0;
  return mapEffectPixels(image, [turn](int r, int g, int b) {
    const EffectRgb c = huePixel({r, g, b}, turn);
    return qRgb(c.r, c.g, c.b);
  });
}

QImage ImageEffectProcessors::adjustGamma(const QImage& image, double gamma) {
  const std::array<int, 256> table = gammaTable(gamma);
  return mapEffectPixels(image, [&table](int r, int g, int b) {
    return qRgb(table[static_cast<size_t>(r)], table[static_cast<size_t>(g)], table[static_cast<size_t>(b)]);
  });
}

QImage ImageEffectProcessors::applySepia(const QImage& image, double amount) {
  return mapEffectPixels(image, [amount](int r, int g, int b) {
    const EffectRgb c = sepiaPixel({r, g, b}, amount);
    return qRgb(c.r, c.g, c.b);
  });
}

QImage ImageEffectProcessors::applyTint(const QImage& image) {
  return mapEffectPixels(image, [](int r, int g, int b) {
    const EffectRgb c = tintPixel({r, g, b});
    return qRgb(c.r, c.g, c.b);
  });
}

// At factor 1 or more the filtered image is returned itself, with its own size and alpha. Below
// that the result has the source's size and alpha, and only the area common to both images is
// mixed.
QImage ImageEffectProcessors::blend(const QImage& source, const QImage& filtered, double factor) {
  if (factor >= 1) {
    return filtered;
  }
  QImage out = ensureWorkingImage(source).copy();
  const QImage other = ensureWorkingImage(filtered);
  const WritableRows rows(out);
  const int width = std::min(out.width(), other.width());
  const int height = std::min(out.height(), other.height());
  forEachRowBand(height, width, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      QRgb* row = rows.row(y);
      const auto* b = reinterpret_cast<const QRgb*>(other.constScanLine(y));
      for (int x = 0; x < width; ++x) {
        const QRgb a = row[x];
        row[x] = withRgb(a, blendPixel({qRed(a), qGreen(a), qBlue(a)}, {qRed(b[x]), qGreen(b[x]), qBlue(b[x])}, factor));
      }
    }
  });
  return out;
}

// Builds the look at full strength over the whole image, then mixes it with the original. For none
// the two are the same picture, so the colours do not change at any strength.
QImage ImageEffectProcessors::applyFilter(const QImage& image, FilterType type, double strength) {
  QImage full;
  switch (type) {
    case FilterType::none:
      full = image;
      break;
    case FilterType::vintage:
      // The order counts: sepia is mixed into colours that are already adjusted and rounded.
      full = applySepia(adjustColors(image, 0, -10, -30), 0.5);
      break;
    case FilterType::sepia:
      full = applySepia(image, 1.0);
      break;
    case FilterType::noir:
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
