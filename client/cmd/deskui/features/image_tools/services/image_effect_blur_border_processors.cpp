// The spatial stages of the effect chain: the blurs, the sharpen and the border. Samples outside
// the picture take the nearest edge pixel; averages are rounded halves away from zero; a pixel
// keeps the alpha of the pixel at its own place in the image the pass reads.
#include "features/image_tools/services/image_effect_service.h"
#include "features/image_tools/services/image_pixels.h"

#include <cmath>
#include <vector>

namespace features::image_tools {

namespace {

// One pass of a separable kernel (weights summing to 1) along rows or columns.
QImage convolveAxis(const QImage& src, const std::vector<double>& kernel, bool horizontal) {
  // The pass reads src and writes a separate copy, so neighbours still hold their values from
  // before the pass. Writing in place would feed finished pixels back into the next sums.
  QImage out = src.copy();
  const int width = src.width();
  const int height = src.height();
  // Expects an odd number of weights with the centre in the middle: 7 weights give radius 3, and k
  // + radius then runs from 0 to 6.
  const int radius = static_cast<int>(kernel.size() / 2);
  const WritableRows rows(out);
  forEachRowBand(height, width, [&](int begin, int end) {
    std::vector<double> acc(static_cast<size_t>(width) * 3);
    for (int y = begin; y < end; ++y) {
      QRgb* outRow = rows.row(y);
      const auto* own = reinterpret_cast<const QRgb*>(src.constScanLine(y));
      if (horizontal) {
        for (int x = 0; x < width; ++x) {
          double r = 0;
          double g = 0;
          double b = 0;
          for (int k = -radius; k <= radius; ++k) {
            // Clamping the index repeats the edge pixel instead of shortening the kernel, so the
            // weights still sum to 1 at the border. With radius 2, x = 0 reads columns 0, 0, 0, 1
            // and 2.
            const QRgb p = own[std::clamp(x + k, 0, width - 1)];
            const double w = kernel[static_cast<size_t>(k + radius)];
            r += w * qRed(p);
            g += w * qGreen(p);
            b += w * qBlue(p);
          }
          outRow[x] = qRgba(roundChannel(r), roundChannel(g), roundChannel(b), qAlpha(own[x]));
        }
        continue;
      }
      // The vertical pass adds whole weighted source rows into three doubles per column, which
      // reads memory row by row instead of jumping down each column. The buffer is reused within a
      // band, so it must be cleared for each output row.
      std::fill(acc.begin(), acc.end(), 0.0);
      for (int k = -radius; k <= radius; ++k) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(std::clamp(y + k, 0, height - 1)));
        const double w = kernel[static_cast<size_t>(k + radius)];
        double* a = acc.data();
        for (int x = 0; x < width; ++x, a += 3) {
          const QRgb p = in[x];
          a[0] += w * qRed(p);
          a[1] += w * qGreen(p);
          a[2] += w * qBlue(p);
        }
      }
      const double* a = acc.data();
      for (int x = 0; x < width; ++x, a += 3) {
        outRow[x] = qRgba(roundChannel(a[0]), roundChannel(a[1]), roundChannel(a[2]), qAlpha(own[x]));
      }
    }
  });
  return out;
}

// The horizontal or vertical box pass with integer running sums (exact, so the average is the
// real sum ÷ (2r + 1) rounded).
QImage boxPass(const QImage& src, int radius, bool horizontal) {
  QImage out = src.copy();
  const int width = src.width();
  const int height = src.height();
  // A double, so that sum / count keeps its fraction for roundChannel; an integer division would
  // drop it.
  const double count = 2.0 * radius + 1;
  const WritableRows rows(out);
  const auto average = [count](long long sum) { return roundChannel(sum / count); };
  if (horizontal) {
    forEachRowBand(height, width, [&](int begin, int end) {
      for (int y = begin; y < end; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        QRgb* outRow = rows.row(y);
        long long r = 0;
        long long g = 0;
        long long b = 0;
        // Builds the window for x = 0, repeated edge pixels included. The row 10, 20, 30 with
        // radius 1 starts at 10 + 10 + 20 = 40 and stores 13.
        for (int k = -radius; k <= radius; ++k) {
          const QRgb p = in[std::clamp(k, 0, width - 1)];
          r += qRed(p);
          g += qGreen(p);
          b += qBlue(p);
        }
        for (int x = 0; x < width; ++x) {
          outRow[x] = qRgba(average(r), average(g), average(b), qAlpha(in[x]));
          // The window moves on only after the pixel is stored. Both ends clamp as the first sum
          // did, so repeated edge pixels leave as often as they entered: 40 − 10 + 30 = 60 stores
          // 20, then 60 − 10 + 30 = 80 stores 27.
          const QRgb leaving = in[std::clamp(x - radius, 0, width - 1)];
          const QRgb entering = in[std::clamp(x + radius + 1, 0, width - 1)];
          r += qRed(entering) - qRed(leaving);
          g += qGreen(entering) - qGreen(leaving);
          b += qBlue(entering) - qBlue(leaving);
        }
      }
    });
    return out;
  }
  forEachRowBand(height, width, [&](int begin, int end) {
    std::vector<long long> sums(static_cast<size_t>(width) * 3, 0);
    // A band builds its column sums around its own first row. It needs nothing from the band
    // above, and the result does not depend on where the rows are split.
    for (int k = -radius; k <= radius; ++k) {
      const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(std::clamp(begin + k, 0, height - 1)));
      for (int x = 0; x < width; ++x) {
        sums[static_cast<size_t>(x) * 3] += qRed(in[x]);
        sums[static_cast<size_t>(x) * 3 + 1] += qGreen(in[x]);
        sums[static_cast<size_t>(x) * 3 + 2] += qBlue(in[x]);
      }
    }
    for (int y = begin; y < end; ++y) {
      const auto* own = reinterpret_cast<const QRgb*>(src.constScanLine(y));
      const auto* leaving = reinterpret_cast<const QRgb*>(src.constScanLine(std::clamp(y - radius, 0, height - 1)));
      const auto* entering = reinterpret_cast<const QRgb*>(src.constScanLine(std::clamp(y + radius + 1, 0, height - 1)));
      QRgb* outRow = rows.row(y);
      for (int x = 0; x < width; ++x) {
        long long* s = &sums[static_cast<size_t>(x) * 3];
        outRow[x] = qRgba(average(s[0]), average(s[1]), average(s[2]), qAlpha(own[x]));
        s[0] += qRed(entering[x]) - qRed(leaving[x]);
        s[1] += qGreen(entering[x]) - qGreen(leaving[x]);
        s[2] += qBlue(entering[x]) - qBlue(leaving[x]);
      }
    }
  });
  return out;
}

}  // namespace

QImage ImageEffectProcessors::applyGaussianBlur(const QImage& image, int radius) {
  if (radius < 1) {
    return image;
  }
  // The kernel ends at 1.5 sigma: radius 3 gives sigma 2 and an outermost weight of exp(−9 / 8),
  // about 0.32 against 1 in the centre.
  const double sigma = radius * 2.0 / 3.0;
  std::vector<double> kernel(static_cast<size_t>(2 * radius + 1));
  double total = 0;
  for (int k = -radius; k <= radius; ++k) {
    const double w = std::exp(-(k * k) / (2 * sigma * sigma));
    kernel[static_cast<size_t>(k + radius)] = w;
    total += w;
  }
  // convolveAxis expects weights that sum to 1. For radius 3 the raw sum is about 4.63, and a flat
  // area would come out brighter by that factor without this step.
  for (double& w : kernel) {
    w /= total;
  }
  const QImage src = ensureWorkingImage(image);
  // A Gaussian splits into a row pass and a column pass, so radius 3 takes 14 samples per pixel
  // instead of 49. The first result is already rounded to 8 bits when the second pass reads it.
  return convolveAxis(convolveAxis(src, kernel, true), kernel, false);
}

// A radius below 1 hands the picture back as it came, without converting its format. Otherwise the
// two passes average a square of side 2r + 1, and the running sums keep the work per pixel
// independent of the radius once a window is set up.
QImage ImageEffectProcessors::applyBoxBlur(const QImage& image, int radius) {
  if (radius < 1) {
    return image;
  }
  const QImage src = ensureWorkingImage(image);
  return boxPass(boxPass(src, radius, true), radius, false);
}

// Averages 2r + 1 samples on a slanted line through the pixel. The line cannot be split into a row
// and a column pass, so the work per pixel grows with the radius.
QImage ImageEffectProcessors::applyMotionBlur(const QImage& image, int radius) {
  if (radius < 1) {
    return image;
  }
  const QImage src = ensureWorkingImage(image);
  QImage out = src.copy();
  const int width = src.width();
  const int height = src.height();
  const double count = 2.0 * radius + 1;
  const WritableRows rows(out);
  forEachRowBand(height, width, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      QRgb* outRow = rows.row(y);
      const auto* own = reinterpret_cast<const QRgb*>(src.constScanLine(y));
      for (int x = 0; x < width; ++x) {
        long long r = 0;
        long long g = 0;
        long long b = 0;
        // For radius 3 the row offsets are −1, −1, 0, 0, 0, 1, 1, so the streak runs from upper
        // left to lower right.
        for (int k = -radius; k <= radius; ++k) {
          // k / 2 truncates towards zero: the streak falls one pixel per two across.
          const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(std::clamp(y + k / 2, 0, height - 1)));
          const QRgb p = in[std::clamp(x + k, 0, width - 1)];
          r += qRed(p);
          g += qGreen(p);
          b += qBlue(p);
        }
        outRow[x] = qRgba(roundChannel(r / count), roundChannel(g / count), roundChannel(b / count), qAlpha(own[x]));
      }
    }
  });
  return out;
}

// Averages a pixel with further samples on its way towards the picture's centre. The radius sets
// how finely that path is sampled, not its length, which is a fifth of the distance to the centre.
QImage ImageEffectProcessors::applyRadialBlur(const QImage& image, int radius) {
  if (radius < 1) {
    return image;
  }
  const QImage src = ensureWorkingImage(image);
  QImage out = src.copy();
  const int width = src.width();
  const int height = src.height();
  // The centre is given in pixel indices: width 4 gives 1.5, between the two middle columns.
  const double cx = (width - 1) / 2.0;
  const double cy = (height - 1) / 2.0;
  const double count = radius + 1.0;
  const WritableRows rows(out);
  forEachRowBand(height, width, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      QRgb* outRow = rows.row(y);
      const auto* own = reinterpret_cast<const QRgb*>(src.constScanLine(y));
      for (int x = 0; x < width; ++x) {
        long long r = 0;
        long long g = 0;
        long long b = 0;
        for (int k = 0; k <= radius; ++k) {
          // The radius is at least 1 here, so the division holds and f runs from 0 to 0.2. With
          // width 101, x = 0 and radius 2, the samples are columns 0, 5 and 10. At the centre they
          // all fall on the pixel itself, which stays sharp.
          const double f = static_cast<double>(k) / radius * 0.2;
          const int sx = static_cast<int>(std::clamp<long long>(roundHalfAway(x + (cx - x) * f), 0, width - 1));
          const int sy = static_cast<int>(std::clamp<long long>(roundHalfAway(y + (cy - y) * f), 0, height - 1));
          const QRgb p = reinterpret_cast<const QRgb*>(src.constScanLine(sy))[sx];
          r += qRed(p);
          g += qGreen(p);
          b += qBlue(p);
        }
        outRow[x] = qRgba(roundChannel(r / count), roundChannel(g / count), roundChannel(b / count), qAlpha(own[x]));
      }
    }
  });
  return out;
}

QImage ImageEffectProcessors::applySharpen(const QImage& image, double strength) {
  const QImage src = ensureWorkingImage(image);
  QImage out = src.copy();
  const int width = src.width();
  const int height = src.height();
  const double edge = -strength;
  // The centre weight and the four edge weights sum to 1, so flat areas keep their value and
  // strength 0 changes nothing. With strength 0.5, a pixel of 120 among neighbours of 100 becomes
  // 3 × 120 − 0.5 × 400 = 160.
  const double centre = 1 + 4 * strength;
  const WritableRows rows(out);
  forEachRowBand(height, width, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const auto* up = reinterpret_cast<const QRgb*>(src.constScanLine(std::max(0, y - 1)));
      const auto* own = reinterpret_cast<const QRgb*>(src.constScanLine(y));
      const auto* down = reinterpret_cast<const QRgb*>(src.constScanLine(std::min(height - 1, y + 1)));
      QRgb* outRow = rows.row(y);
      for (int x = 0; x < width; ++x) {
        const QRgb c = own[x];
        const QRgb l = own[std::max(0, x - 1)];
        const QRgb r = own[std::min(width - 1, x + 1)];
        const QRgb t = up[x];
        const QRgb d = down[x];
        // Takes the channel getter as a parameter so that the formula stands once for red, green
        // and blue. The sum can leave 0–255, and qRgba keeps only the low 8 bits of what it is
        // given, so the value has to be limited before it gets there.
        const auto channel = [&](auto of) {
          return roundChannel(centre * of(c) + edge * (of(l) + of(r) + of(t) + of(d)));
        };
        outRow[x] = qRgba(channel([](QRgb p) { return qRed(p); }), channel([](QRgb p) { return qGreen(p); }),
                          channel([](QRgb p) { return qBlue(p); }), qAlpha(c));
      }
    }
  });
  return out;
}

// The frame lies outside the picture, which grows by the clamped width on each side. A
// cornerRadius rounds the picture's corners inside the frame; the frame's outer corners stay
// square.
QImage ImageEffectProcessors::applyBorder(const QImage& image, quint32 color, int cornerRadius, int width) {
  const QImage src = ensureWorkingImage(image);
  const int w = std::clamp(width, 1, 50);
  const int sw = src.width();
  const int sh = src.height();
  QImage out = newWorkingImage(sw + 2 * w, sh + 2 * w, true);
  // The fill has to come before the copy: picture pixels skipped at the rounded corners show this
  // colour.
  out.fill(static_cast<QRgb>(color));
  // Half the shorter side is the limit, so that opposite corners cannot overlap.
  const int r = std::clamp(cornerRadius, 0, std::min(sw, sh) / 2);
  const double rr = static_cast<double>(r) * r;
  const WritableRows rows(out);
  for (int y = 0; y < sh; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    // Shifted by the border width, so the same x indexes the source row and the output row.
    QRgb* outRow = rows.row(y + w) + w;
    const bool cornerRow = r > 0 && (y < r || y >= sh - r);
    // Pixel centres lie on whole numbers and the picture's edge at −0.5, so a circle touching that
    // edge has its centre at r − 0.5. For r = 4, pixel (0, 0) is at squared distance 24.5, above
    // 16, and shows the border; (1, 1) is at 12.5 and is copied.
    const double cy = y < r ? r - 0.5 : sh - r - 0.5;
    for (int x = 0; x < sw; ++x) {
      if (cornerRow && (x < r || x >= sw - r)) {
        const double cx = x < r ? r - 0.5 : sw - r - 0.5;
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > rr) {
          continue;
        }
      }
      // A plain copy, not a blend: a transparent picture pixel replaces the border colour and
      // stays transparent.
      outRow[x] = in[x];
    }
  }
  return out;
}

}  // namespace features::image_tools
