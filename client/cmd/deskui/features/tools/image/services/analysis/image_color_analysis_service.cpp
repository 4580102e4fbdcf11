/*
 * Samples a picture down to 150 pixels across, counts the visible pixels in 512 coarse colour
 * buckets and derives the dominant colours and the tone figures from them. The coroutine moves the
 * work to a worker, where the file's rows are streamed into a small copy that goes on to the
 * counting on a decoded image. That last step resamples its argument itself, so it can also be
 * entered with a picture of another size; for the streamed copy it computes the same width and
 * height again. The shared service object holds no state.
 */
#include "features/tools/image/services/analysis/image_color_analysis_service.h"

#include "core/async/worker.h"
#include "features/tools/image/services/image_input_rows.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace features::image_tools {

namespace {

// The width of the copy whose pixels are counted.
constexpr int kAnalysisWidth = 150;

}  // namespace

// The largest channel picks a 120° sector and the difference of the other two moves the hue inside
// it. For (224, 0, 32) red is largest and (0 − 32) / 224 + 6 = 5.857 sixths, so the hue is about
// 351°.
std::array<double, 3> rgbToHsl(int r, int g, int b) {
  const double rr = r / 255.0;
  const double gg = g / 255.0;
  const double bb = b / 255.0;
  const double max = std::max({rr, gg, bb});
  const double min = std::min({rr, gg, bb});
  const double l = (max + min) / 2;
  // Greys leave here: both divisions below would otherwise divide by zero, for black in the
  // saturation as well as in the hue.
  if (max == min) {
    return {0, 0, l};
  }
  const double d = max - min;
  const double s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  double h = 0;
  if (max == rr) {
    // The added 6 turns a slightly negative hue (blue above green) into one just below 360°.
    h = ((gg - bb) / d + (gg < bb ? 6 : 0)) / 6;
  } else if (max == gg) {
    h = ((bb - rr) / d + 2) / 6;
  } else {
    h = ((rr - gg) / d + 4) / 6;
  }
  return {h * 360, s, l};
}

QString hueBandName(double h) {
  // Red spans the wrap at 0°, so it needs two tests; the later bands rely on the earlier returns
  // for their lower bounds.
  if (h < 15 || h >= 345) {
    return QStringLiteral("红色");
  }
  if (h < 45) {
    return QStringLiteral("橙色");
  }
  if (h < 75) {
    return QStringLiteral("黄色");
  }
  if (h < 150) {
    return QStringLiteral("绿色");
  }
  if (h < 210) {
    return QStringLiteral("青色");
  }
  if (h < 270) {
    return QStringLiteral("蓝色");
  }
  if (h < 315) {
    return QStringLiteral("紫色");
  }
  return QStringLiteral("粉色");
}

const ImageColorAnalysisService& ImageColorAnalysisService::instance() {
  static const ImageColorAnalysisService service;
  return service;
}

QCoro::Task<ImageColorAnalysis> ImageColorAnalysisService::analyze(QString path, int topN) const {
  // The path is captured by value because the lambda runs on another thread, and instance() is
  // used so that it needs no this.
  co_return co_await core::async::runOnWorker([path, topN] { return instance().analyzeNow(path, topN); });
}

ImageColorAnalysis ImageColorAnalysisService::analyzeNow(const QString& path, int topN) const {
  if (!imageInputExists(path)) {
    throw imageFileMissingError(path);
  }
  // Only the rows the 150-pixel-wide copy samples are kept, as they pass: the picture is never held.
  ImageInputRows input(openImageFile(path), path, kImageToolFormatsWithTiff);
  const QSize source = input.size();
  const int width = kAnalysisWidth;
  // A very wide picture still gets one row: 4000 × 10 works out at 0.375.
  const int height = static_cast<int>(std::max<long long>(1, roundHalfAway(double(width) * source.height() / source.width())));
  QImage copy = newWorkingImage(width, height, input.alpha());
  std::vector<int> xs(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) {
    // Column lookup worked out once for all rows. For a 1920-pixel-wide source x = 1 reads column
    // 12 and x = 149 column 1907; the product is 64-bit so that it can't overflow.
    xs[static_cast<size_t>(x)] = static_cast<int>(static_cast<qint64>(x) * source.width() / width);
  }
  // Lives outside the callback, so each strip goes on at the output row where the previous one
  // stopped.
  int next = 0;
  input.pass(64, [&](int top, int count, uchar* first, qsizetype stride) {
    // Output row y samples input row y × H ÷ height, as resizeNearest does.
    while (next < height) {
      const int wanted = static_cast<int>(static_cast<qint64>(next) * source.height() / height);
      // The row lies in a later strip. In a small source several output rows can want the same
      // input row, which is why this is a loop over output rows.
      if (wanted >= top + count) break;
      // Needs strips that arrive top to bottom without gaps; otherwise wanted − top could be
      // negative.
      const auto* in = reinterpret_cast<const QRgb*>(first + stride * (wanted - top));
      auto* out = reinterpret_cast<QRgb*>(copy.scanLine(next));
      for (int x = 0; x < width; ++x) out[x] = in[xs[static_cast<size_t>(x)]];
      ++next;
    }
    return next < height;
  });
  return analyzeImage(copy, topN);
}

ImageColorAnalysis ImageColorAnalysisService::analyzeImage(const QImage& image, int topN) {
  const int height = static_cast<int>(std::max<long long>(1, roundHalfAway(double(kAnalysisWidth) * image.height() / image.width())));
  const QImage copy = resizeNearest(image, kAnalysisWidth, height);
  std::vector<qint64> counts(512, 0);  // indexed by the top three bits of red, green and blue
  qint64 visible = 0;
  qint64 warm = 0;
  qint64 cool = 0;
  qint64 neutral = 0;
  double lightness = 0;
  double saturation = 0;
  for (int y = 0; y < copy.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(copy.constScanLine(y));
    for (int x = 0; x < copy.width(); ++x) {
      const QRgb p = row[x];
      // Fully transparent pixels carry no visible colour. A partly transparent one counts as much
      // as an opaque one.
      if (qAlpha(p) == 0) {
        continue;
      }
      ++visible;
      const int r = qRed(p);
      const int g = qGreen(p);
      const int b = qBlue(p);
      // (200, 100, 50) gives 6, 3 and 1, so index 6 × 64 + 3 × 8 + 1 = 409.
      ++counts[static_cast<size_t>((r >> 5) << 6 | (g >> 5) << 3 | (b >> 5))];
      const auto hsl = rgbToHsl(r, g, b);
      lightness += hsl[2];
      saturation += hsl[1];
      // Tested before the hue, which says little for a near-grey. Hues of exactly 60° and 300°
      // count as cool.
      if (hsl[1] < 0.1) {
        ++neutral;
      } else if (hsl[0] < 60 || hsl[0] > 300) {
        ++warm;
      } else {
        ++cool;
      }
    }
  }
  // Keeps the divisions by visible below from dividing by zero, and guarantees at least one
  // bucket.
  if (visible == 0) {
    throw ImageToolError(ImageToolErrorKind::state, QStringLiteral("image_tools.color_analysis.no_visible_pixels"),
                         QString::fromUtf8("图片没有可分析的可见像素"), {});
  }
  struct Bucket {
    int key;  // 24-bit RGB of the bucket's colour
    qint64 count;
  };
  std::vector<Bucket> buckets;
  for (int index = 0; index < 512; ++index) {
    if (counts[static_cast<size_t>(index)] > 0) {
      // Undoes the index to the lower edge of each channel's range: 409 becomes (192, 96, 32), and
      // pure white is reported as (224, 224, 224).
      const int r = (index >> 6) * 32;
      const int g = ((index >> 3) & 7) * 32;
      const int b = (index & 7) * 32;
      buckets.push_back({r << 16 | g << 8 | b, counts[static_cast<size_t>(index)]});
    }
  }
  // std::sort is not stable, so equal counts are ordered by colour to give the same list each
  // time.
  std::sort(buckets.begin(), buckets.end(),
            [](const Bucket& a, const Bucket& b) { return a.count != b.count ? a.count > b.count : a.key < b.key; });
  ImageColorAnalysis out;
  // A topN of zero or less still yields one colour.
  const size_t keep = std::min(buckets.size(), static_cast<size_t>(std::clamp(topN, 1, 512)));
  for (size_t i = 0; i < keep; ++i) {
    const int key = buckets[i].key;
    // The share is of all visible pixels, so the ratios add up to less than 1 when topN cuts the
    // list.
    out.colors.append({QColor((key >> 16) & 0xff, (key >> 8) & 0xff, key & 0xff),
                       static_cast<double>(buckets[i].count) / visible});
  }
  ColorStats& stats = out.stats;
  stats.avgBrightness = lightness / visible;
  stats.avgSaturation = saturation / visible;
  // Uses the buckets found before the topN cut: 64 of them give 12.5.
  stats.colorfulness = static_cast<double>(buckets.size()) / 512 * 100;
  if (out.colors.isEmpty()) {
    stats.dominantHue = QStringLiteral("中性");
  } else {
    const QColor& first = out.colors.first().color;
    stats.dominantHue = hueBandName(rgbToHsl(first.red(), first.green(), first.blue())[0]);
  }
  // A tendency must beat both others outright; a tie of warm and cool at 40% each ends as neutral.
  if (warm > cool && warm > neutral) {
    stats.colorTendency = QStringLiteral("暖色调");
  } else if (cool > warm && cool > neutral) {
    stats.colorTendency = QStringLiteral("冷色调");
  } else {
    stats.colorTendency = QStringLiteral("中性色调");
  }
  stats.warmRatio = static_cast<double>(warm) / visible;
  stats.coolRatio = static_cast<double>(cool) / visible;
  stats.neutralRatio = static_cast<double>(neutral) / visible;
  return out;
}

}  // namespace features::image_tools
