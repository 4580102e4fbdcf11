// The spatial stages of the effect chain: the blurs, the sharpen and the border. Samples outside
// the picture take the nearest edge pixel; averages are rounded halves away from zero; a pixel
// keeps the alpha of the pixel at its own place in the image the pass reads. Each stage computes
// any range of its output rows from its input alone, so a picture runs in bands on the pixel
// threads, or band by band behind a decoder.
#include "features/tools/image/services/image_bands.h"
#include "features/tools/image/services/image_effect_service.h"
#include "features/tools/image/services/image_pixels.h"

#include <cmath>
#include <vector>

namespace features::image_tools {

namespace {

using RowsFn = std::function<void(const EffectInputRows&, const WritableRows&, int, int)>;

const QRgb* rowOf(const EffectInputRows& rows, int y) { return rows.row(y); }

// Weights for 2r + 1 taps, cut off at 1.5 sigma. Radius 1 gives sigma 0.667 and weights of about
// 0.197, 0.606 and 0.197. The radius must be at least 1: at 0 the exponent is 0 / 0 and the weight
// is not a number.
std::vector<double> gaussianKernel(int radius) {
  const double sigma = radius * 2.0 / 3.0;
  std::vector<double> kernel(static_cast<size_t>(2 * radius + 1));
  double total = 0;
  for (int k = -radius; k <= radius; ++k) {
    const double w = std::exp(-(k * k) / (2 * sigma * sigma));
    kernel[static_cast<size_t>(k + radius)] = w;
    total += w;
  }
  // Scaling the weights to a sum of 1 keeps the brightness: a flat area comes out with the value
  // it had.
  for (double& w : kernel) {
    w /= total;
  }
  return kernel;
}

// Each channel's sum runs over the taps from −r to r, in this order, as in the plain two-pass
// form, so that the rounded result is the same; the planar rows let the loops vectorise.
void gaussianRowsHorizontal(const EffectInputRows& src, const WritableRows& out, const std::vector<double>& kernel, int y0,
                            int y1) {
  const int width = src.width();
  const int radius = static_cast<int>(kernel.size() / 2);
  // Each plane has radius extra cells on both sides, filled with the edge pixel, so the summing
  // loops below need no clamping.
  const size_t padded = static_cast<size_t>(width + 2 * radius);
  std::vector<double> planes(padded * 3);
  std::vector<double> acc(static_cast<size_t>(width) * 3);
  double* pr = planes.data();
  double* pg = pr + padded;
  double* pb = pg + padded;
  double* ar = acc.data();
  double* ag = ar + width;
  double* ab = ag + width;
  for (int y = y0; y < y1; ++y) {
    const QRgb* in = rowOf(src, y);
    for (size_t i = 0; i < padded; ++i) {
      const QRgb p = in[std::clamp(static_cast<int>(i) - radius, 0, width - 1)];
      pr[i] = qRed(p);
      pg[i] = qGreen(p);
      pb[i] = qBlue(p);
    }
    std::fill(acc.begin(), acc.end(), 0.0);
    for (int k = 0; k <= 2 * radius; ++k) {
      const double w = kernel[static_cast<size_t>(k)];
      // Cell x of the shifted pointer is source column x + k − radius. With radius 3, the first
      // tap for x = 0 is column −3, which the padding holds as a copy of column 0.
      const double* sr = pr + k;
      const double* sg = pg + k;
      const double* sb = pb + k;
      for (int x = 0; x < width; ++x) {
        ar[x] += w * sr[x];
        ag[x] += w * sg[x];
        ab[x] += w * sb[x];
      }
    }
    // The alpha of in[x] is read in the same statement that writes row[x], and the colours come
    // from the planes, so input and output may be the same row.
    QRgb* row = out.row(y);
    for (int x = 0; x < width; ++x) {
      row[x] = qRgba(roundChannel(ar[x]), roundChannel(ag[x]), roundChannel(ab[x]), qAlpha(in[x]));
    }
  }
}

// The same weighted sum down the columns. Whole source rows are added one tap at a time, so memory
// is walked along rows and only one row of sums is kept. It reads up to radius rows above and
// below its own, and so cannot run in place.
void gaussianRowsVertical(const EffectInputRows& src, const WritableRows& out, const std::vector<double>& kernel, int y0,
                          int y1) {
  const int width = src.width();
  const int height = src.height();
  const int radius = static_cast<int>(kernel.size() / 2);
  std::vector<double> acc(static_cast<size_t>(width) * 3);
  double* ar = acc.data();
  double* ag = ar + width;
  double* ab = ag + width;
  for (int y = y0; y < y1; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0);
    for (int k = -radius; k <= radius; ++k) {
      const QRgb* in = rowOf(src, std::clamp(y + k, 0, height - 1));
      const double w = kernel[static_cast<size_t>(k + radius)];
      for (int x = 0; x < width; ++x) {
        const QRgb p = in[x];
        ar[x] += w * static_cast<int>((p >> 16) & 0xff);
        ag[x] += w * static_cast<int>((p >> 8) & 0xff);
        ab[x] += w * static_cast<int>(p & 0xff);
      }
    }
    const QRgb* own = rowOf(src, y);
    QRgb* row = out.row(y);
    for (int x = 0; x < width; ++x) {
      row[x] = qRgba(roundChannel(ar[x]), roundChannel(ag[x]), roundChannel(ab[x]), qAlpha(own[x]));
    }
  }
}

// Box passes with integer running sums (exact, so the average is the real sum ÷ (2r + 1) rounded).
void boxRowsHorizontal(const EffectInputRows& src, const WritableRows& out, int radius, int y0, int y1) {
  // A sliding window: the cost per pixel does not grow with the radius. For the row 10, 20, 30, 40
  // and radius 2 the first window is 10 + 10 + 10 + 20 + 30 = 80, average 16; the step to the next
  // pixel takes off 10 and adds 40, which gives 110, average 22.
  const int width = src.width();
  const double count = 2.0 * radius + 1;
  const auto average = [count](long long sum) { return roundChannel(sum / count); };
  for (int y = y0; y < y1; ++y) {
    const QRgb* in = rowOf(src, y);
    QRgb* outRow = out.row(y);
    long long r = 0;
    long long g = 0;
    long long b = 0;
    for (int k = -radius; k <= radius; ++k) {
      const QRgb p = in[std::clamp(k, 0, width - 1)];
      r += qRed(p);
      g += qGreen(p);
      b += qBlue(p);
    }
    for (int x = 0; x < width; ++x) {
      outRow[x] = qRgba(average(r), average(g), average(b), qAlpha(in[x]));
      // The pixels leaving and entering are clamped just as in the first window. If the two
      // differed, the sum would drift from the true window near the edges.
      const QRgb leaving = in[std::clamp(x - radius, 0, width - 1)];
      const QRgb entering = in[std::clamp(x + radius + 1, 0, width - 1)];
      r += qRed(entering) - qRed(leaving);
      g += qGreen(entering) - qGreen(leaving);
      b += qBlue(entering) - qBlue(leaving);
    }
  }
}

void boxRowsVertical(const EffectInputRows& src, const WritableRows& out, int radius, int y0, int y1) {
  const int width = src.width();
  const int height = src.height();
  const double count = 2.0 * radius + 1;
  const auto average = [count](long long sum) { return roundChannel(sum / count); };
  // One running sum per column and channel, stored as r, g, b side by side.
  std::vector<long long> sums(static_cast<size_t>(width) * 3, 0);
  // The window is built afresh for y0, not carried over from the row before, so a band gives the
  // same rows whichever band ran earlier and on whatever thread.
  for (int k = -radius; k <= radius; ++k) {
    const QRgb* in = rowOf(src, std::clamp(y0 + k, 0, height - 1));
    for (int x = 0; x < width; ++x) {
      sums[static_cast<size_t>(x) * 3] += qRed(in[x]);
      sums[static_cast<size_t>(x) * 3 + 1] += qGreen(in[x]);
      sums[static_cast<size_t>(x) * 3 + 2] += qBlue(in[x]);
    }
  }
  for (int y = y0; y < y1; ++y) {
    const QRgb* own = rowOf(src, y);
    const QRgb* leaving = rowOf(src, std::clamp(y - radius, 0, height - 1));
    // This row is fetched for the last output row too, although its sum is then not used. That is
    // why the stage asks for radius + 1 rows below and not radius.
    const QRgb* entering = rowOf(src, std::clamp(y + radius + 1, 0, height - 1));
    QRgb* outRow = out.row(y);
    for (int x = 0; x < width; ++x) {
      long long* s = &sums[static_cast<size_t>(x) * 3];
      outRow[x] = qRgba(average(s[0]), average(s[1]), average(s[2]), qAlpha(own[x]));
      s[0] += qRed(entering[x]) - qRed(leaving[x]);
      s[1] += qGreen(entering[x]) - qGreen(leaving[x]);
      s[2] += qBlue(entering[x]) - qBlue(leaving[x]);
    }
  }
}

// Averages 2r + 1 samples along a slanted line through the pixel. Radius 5 covers columns x − 5 to
// x + 5 and rows y − 2 to y + 2. There is no running sum here, so the time grows with the radius.
void motionRows(const EffectInputRows& src, const WritableRows& out, int radius, int y0, int y1) {
  const int width = src.width();
  const int height = src.height();
  const double count = 2.0 * radius + 1;
  for (int y = y0; y < y1; ++y) {
    QRgb* outRow = out.row(y);
    const QRgb* own = rowOf(src, y);
    for (int x = 0; x < width; ++x) {
      long long r = 0;
      long long g = 0;
      long long b = 0;
      for (int k = -radius; k <= radius; ++k) {
        // k / 2 truncates towards zero: the streak falls one pixel per two across.
        const QRgb p = rowOf(src, std::clamp(y + k / 2, 0, height - 1))[std::clamp(x + k, 0, width - 1)];
        r += qRed(p);
        g += qGreen(p);
        b += qBlue(p);
      }
      outRow[x] = qRgba(roundChannel(r / count), roundChannel(g / count), roundChannel(b / count), qAlpha(own[x]));
    }
  }
}

// Averages radius + 1 samples on the line from the pixel to a point a fifth of the way to the
// centre. In a picture 101 wide the centre is 50, and with radius 2 the pixel at x = 0 takes
// columns 0, 5 and 10. A larger radius makes the samples denser, not the streak longer.
void radialRows(const EffectInputRows& src, const WritableRows& out, int radius, int y0, int y1) {
  const int width = src.width();
  const int height = src.height();
  const double cx = (width - 1) / 2.0;
  const double cy = (height - 1) / 2.0;
  const double count = radius + 1.0;
  for (int y = y0; y < y1; ++y) {
    QRgb* outRow = out.row(y);
    const QRgb* own = rowOf(src, y);
    for (int x = 0; x < width; ++x) {
      long long r = 0;
      long long g = 0;
      long long b = 0;
      for (int k = 0; k <= radius; ++k) {
        // Divides by the radius, which therefore has to be at least 1.
        const double f = static_cast<double>(k) / radius * 0.2;
        const int sx = static_cast<int>(std::clamp<long long>(roundHalfAway(x + (cx - x) * f), 0, width - 1));
        const int sy = static_cast<int>(std::clamp<long long>(roundHalfAway(y + (cy - y) * f), 0, height - 1));
        const QRgb p = rowOf(src, sy)[sx];
        r += qRed(p);
        g += qGreen(p);
        b += qBlue(p);
      }
      outRow[x] = qRgba(roundChannel(r / count), roundChannel(g / count), roundChannel(b / count), qAlpha(own[x]));
    }
  }
}

// Weighs the pixel by 1 + 4s and its four direct neighbours by −s. The weights add up to 1, so
// flat areas stay as they are while differences grow: with s = 0.5, a 100 among four 90s becomes
// 300 − 180 = 120.
void sharpenRows(const EffectInputRows& src, const WritableRows& out, double strength, int y0, int y1) {
  const int width = src.width();
  const int height = src.height();
  const double edge = -strength;
  const double centre = 1 + 4 * strength;
  for (int y = y0; y < y1; ++y) {
    const QRgb* up = rowOf(src, std::max(0, y - 1));
    const QRgb* own = rowOf(src, y);
    const QRgb* down = rowOf(src, std::min(height - 1, y + 1));
    QRgb* outRow = out.row(y);
    for (int x = 0; x < width; ++x) {
      const QRgb c = own[x];
      const QRgb l = own[std::max(0, x - 1)];
      const QRgb r = own[std::min(width - 1, x + 1)];
      const QRgb t = up[x];
      const QRgb d = down[x];
      const auto channel = [&](auto of) {
        return roundChannel(centre * of(c) + edge * (of(l) + of(r) + of(t) + of(d)));
      };
      outRow[x] = qRgba(channel([](QRgb p) { return qRed(p); }), channel([](QRgb p) { return qGreen(p); }),
                        channel([](QRgb p) { return qBlue(p); }), qAlpha(c));
    }
  }
}

void borderRows(const EffectInputRows& src, const WritableRows& out, QRgb color, int w, int r, int y0, int y1) {
  const int sw = src.width();
  const int sh = src.height();
  const int outWidth = sw + 2 * w;
  const double rr = static_cast<double>(r) * r;
  for (int oy = y0; oy < y1; ++oy) {
    QRgb* outRow = out.row(oy);
    // The whole row starts as border colour. The margins and the cut corners are then simply the
    // pixels that nothing below overwrites.
    std::fill(outRow, outRow + outWidth, color);
    const int y = oy - w;
    if (y < 0 || y >= sh) {
      continue;
    }
    const QRgb* in = rowOf(src, y);
    QRgb* inner = outRow + w;
    const bool cornerRow = r > 0 && (y < r || y >= sh - r);
    // The corner circle's centre lies half a pixel inside, so that opposite corners mirror each
    // other. With r = 4 it is at 3.5, and on the top row the squared distances for x = 0, 1 and 2
    // are 24.5, 18.5 and 14.5; against 16, the first two pixels stay border and the third is
    // copied.
    const double cy = y < r ? r - 0.5 : sh - r - 0.5;
    for (int x = 0; x < sw; ++x) {
      if (cornerRow && (x < r || x >= sw - r)) {
        const double cx = x < r ? r - 0.5 : sw - r - 0.5;
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > rr) {
          continue;
        }
      }
      inner[x] = in[x];
    }
  }
}

// below: how far past its own rows an output row reads; above: how far before them.
EffectRowStage sameSizeStage(QSize size, bool alpha, int below, int above, RowsFn rows) {
  const int height = size.height();
  return {size, alpha, [below, height](int end) { return std::min(height, end + below); },
          [above](int first) { return std::max(0, first - above); }, std::move(rows)};
}

// The whole stage over its input, in bands on the pixel threads.
QImage runStage(const QImage& input, const EffectRowStage& stage) {
  // The output is a new image, so bands running at the same time read only the finished input and
  // never each other's results.
  QImage out = newWorkingImage(stage.size.width(), stage.size.height(), stage.alpha);
  const WritableRows rows(out);
  const EffectInputRows in(input);
  forEachRowBand(stage.size.height(), stage.size.width(),
                 [&](int begin, int end) { stage.computeRows(in, rows, begin, end); });
  return out;
}

// Feeds the output of one stage to the next, so each stage must have been built for the size its
// predecessor produces. The first input is brought to the working format.
QImage runStages(const QImage& image, const std::vector<EffectRowStage>& stages) {
  QImage current = ensureWorkingImage(image);
  for (const EffectRowStage& stage : stages) {
    current = runStage(current, stage);
  }
  return current;
}

// Splits the blur into a pass along rows and one along columns: radius 10 costs 2 × 21 taps per
// pixel, not 21 × 21. The order of the two matters, as the second reads the first one's rounded
// channels. The kernel is held by shared pointer because the stage functions outlive this call.
std::vector<EffectRowStage> gaussianStages(QSize size, bool alpha, int radius) {
  auto kernel = std::make_shared<const std::vector<double>>(gaussianKernel(radius));
  std::vector<EffectRowStage> stages{
      sameSizeStage(size, alpha, 0, 0,
                    [kernel](const EffectInputRows& in, const WritableRows& out, int y0, int y1) {
                      gaussianRowsHorizontal(in, out, *kernel, y0, y1);
                    }),
      sameSizeStage(size, alpha, radius, radius, [kernel](const EffectInputRows& in, const WritableRows& out, int y0, int y1) {
        gaussianRowsVertical(in, out, *kernel, y0, y1);
      })};
  stages.front().rowLocal = true;  // each row is read into planes before it is written
  return stages;
}

std::vector<EffectRowStage> boxStages(QSize size, bool alpha, int radius) {
  // Unlike its Gaussian counterpart, the horizontal pass is not marked rowLocal: its window still
  // subtracts pixels to the left of x, which writing in place would already have changed.
  return {sameSizeStage(size, alpha, 0, 0,
                        [radius](const EffectInputRows& in, const WritableRows& out, int y0, int y1) {
                          boxRowsHorizontal(in, out, radius, y0, y1);
                        }),
          sameSizeStage(size, alpha, radius + 1, radius + 1, [radius](const EffectInputRows& in, const WritableRows& out, int y0, int y1) {
            boxRowsVertical(in, out, radius, y0, y1);
          })};
}

EffectRowStage motionStage(QSize size, bool alpha, int radius) {
  // The samples reach radius / 2 rows up and down; the stage asks for one row more on each side.
  return sameSizeStage(size, alpha, radius / 2 + 1, radius / 2 + 1, [radius](const EffectInputRows& in, const WritableRows& out, int y0, int y1) {
    motionRows(in, out, radius, y0, y1);
  });
}

EffectRowStage radialStage(QSize size, bool alpha, int radius) {
  EffectRowStage stage = sameSizeStage(size, alpha, 0, 0, [radius](const EffectInputRows& in, const WritableRows& out, int y0,
                                                                int y1) { radialRows(in, out, radius, y0, y1); });
  // Rows above the centre sample up to a fifth of the way down towards it.
  const int height = size.height();
  const double cy = (height - 1) / 2.0;
  stage.inputRowsFor = [height, cy](int end) {
    if (end <= 0) {
      return 0;
    }
    // The sampled depth rises with the row, so the last row of the band decides. With height 101
    // and end 11, row 10 reaches 10 + 40 × 0.2 = 18, and the count becomes 20. Below the centre
    // the samples go upwards, and end itself is the larger value.
    const double deepest = (end - 1) + (cy - (end - 1)) * 0.2;
    return std::clamp(std::max(end, static_cast<int>(std::ceil(deepest)) + 2), 0, height);
  };
  // Rows below the centre sample up to a fifth of the way up towards it.
  stage.firstInputRowFor = [cy](int first) {
    // The mirror case: with the centre at 50, row 90 reaches up to 90 − 40 × 0.2 = 82, and two
    // spare rows make it 80. Above the centre the term is 0 and only the spare rows are taken.
    const double highest = first - std::max(0.0, first - cy) * 0.2;
    return std::max(0, static_cast<int>(std::floor(highest)) - 2);
  };
  return stage;
}

EffectRowStage sharpenStage(QSize size, bool alpha, double strength) {
  return sameSizeStage(size, alpha, 1, 1, [strength](const EffectInputRows& in, const WritableRows& out, int y0, int y1) {
    sharpenRows(in, out, strength, y0, y1);
  });
}

EffectRowStage borderStage(QSize size, quint32 color, int cornerRadius, int width) {
  const int w = std::clamp(width, 1, 50);
  // At most half the shorter side, so that the corner squares cannot overlap: a 30 × 20 picture
  // allows a radius of up to 10.
  const int r = std::clamp(cornerRadius, 0, std::min(size.width(), size.height()) / 2);
  const int height = size.height();
  EffectRowStage stage;
  stage.size = QSize(size.width() + 2 * w, size.height() + 2 * w);
  // Set whatever the input has, because the border colour is written together with its own alpha.
  stage.alpha = true;
  // Output rows lie w below the input rows they show. With w = 5, the first five output rows are
  // margin and need no input at all.
  stage.inputRowsFor = [w, height](int end) { return std::clamp(end - w, 0, height); };
  stage.firstInputRowFor = [w, height](int first) { return std::clamp(first - w, 0, height); };
  stage.computeRows = [color, w, r](const EffectInputRows& in, const WritableRows& out, int y0, int y1) {
    borderRows(in, out, static_cast<QRgb>(color), w, r, y0, y1);
  };
  return stage;
}

}  // namespace

// Blur, then sharpen, then border. The first two keep size and alpha, so they can share the same
// arguments; the border changes both and has to stay last, or a later stage would be built for the
// wrong size.
std::vector<EffectRowStage> ImageEffectService::spatialStages(const ImageEffectSettings& s, QSize size, bool alpha) {
  std::vector<EffectRowStage> stages;
  if (s.blurAmount > 0) {
    const int radius = blurRadiusFor(s.blurAmount);
    switch (s.blurType) {
      case BlurType::radial:
        stages.push_back(radialStage(size, alpha, radius));
        break;
      case BlurType::motion:
        stages.push_back(motionStage(size, alpha, radius));
        break;
      case BlurType::gaussian:
        for (auto& stage : gaussianStages(size, alpha, radius)) {
          stages.push_back(std::move(stage));
        }
        break;
    }
  }
  if (s.sharpen > 0) {
    // The setting is a percentage: 50 becomes strength 0.5.
    stages.push_back(sharpenStage(size, alpha, s.sharpen / 100.0));
  }
  if (s.borderEnabled && s.borderWidth > 0) {
    stages.push_back(borderStage(size, s.borderColor, s.borderRadius, s.borderWidth));
  }
  return stages;
}

// A radius below 1 returns the image as it came, not converted to the working format; the kernel
// could not be computed for it.
QImage ImageEffectProcessors::applyGaussianBlur(const QImage& image, int radius) {
  if (radius < 1) {
    return image;
  }
  return runStages(image, gaussianStages(image.size(), image.hasAlphaChannel(), radius));
}

QImage ImageEffectProcessors::applyBoxBlur(const QImage& image, int radius) {
  if (radius < 1) {
    return image;
  }
  return runStages(image, boxStages(image.size(), image.hasAlphaChannel(), radius));
}

QImage ImageEffectProcessors::applyMotionBlur(const QImage& image, int radius) {
  if (radius < 1) {
    return image;
  }
  return runStages(image, {motionStage(image.size(), image.hasAlphaChannel(), radius)});
}

QImage ImageEffectProcessors::applyRadialBlur(const QImage& image, int radius) {
  if (radius < 1) {
    return image;
  }
  return runStages(image, {radialStage(image.size(), image.hasAlphaChannel(), radius)});
}

// Has no shortcut for strength 0: the pass still runs, with weight 1 on the pixel itself, and
// leaves the channels as they were.
QImage ImageEffectProcessors::applySharpen(const QImage& image, double strength) {
  return runStages(image, {sharpenStage(image.size(), image.hasAlphaChannel(), strength)});
}

// A width of 0 still draws a border one pixel wide, because borderStage clamps it. In the effect
// chain spatialStages leaves the border out at width 0.
QImage ImageEffectProcessors::applyBorder(const QImage& image, quint32 color, int cornerRadius, int width) {
  return runStages(image, {borderStage(image.size(), color, cornerRadius, width)});
}

}  // namespace features::image_tools
