#pragma once

// Dominant colours and tone of a picture, counted on a 150-pixel-wide nearest-neighbour copy in
// buckets of 3 bits per channel. Raises ImageToolError: file system "图片文件不存在: " + path,
// format "无法解析图片: " + path, state "图片没有可分析的可见像素".

#include <QColor>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QString>

#include <array>

namespace features::image_tools {

struct ColorInfo final {
  QColor color;  // opaque, each channel one of 0, 32, ..., 224
  double ratio = 0;
};

struct ColorStats final {
  double avgBrightness = 0;
  double avgSaturation = 0;
  double colorfulness = 0;  // distinct buckets ÷ 512 × 100
  QString dominantHue;
  QString colorTendency;  // "暖色调", "冷色调" or "中性色调"
  double warmRatio = 0;
  double coolRatio = 0;
  double neutralRatio = 0;
};

struct ImageColorAnalysis final {
  QList<ColorInfo> colors;  // most frequent first, never empty
  ColorStats stats;
};

// Hue in degrees (0 ≤ h < 360), saturation and lightness 0..1 of 8-bit channels.
[[nodiscard]] std::array<double, 3> rgbToHsl(int r, int g, int b);
// The hue band's name: "红色", "橙色", "黄色", "绿色", "青色", "蓝色", "紫色", "粉色".
[[nodiscard]] QString hueBandName(double hue);

class ImageColorAnalysisService final {
 public:
  [[nodiscard]] static const ImageColorAnalysisService& instance();

  [[nodiscard]] QCoro::Task<ImageColorAnalysis> analyze(QString path, int topN) const;
  [[nodiscard]] ImageColorAnalysis analyzeNow(const QString& path, int topN) const;
  // The counting on a decoded picture (its working copy is made here).
  [[nodiscard]] static ImageColorAnalysis analyzeImage(const QImage& image, int topN);
};

}  // namespace features::image_tools
