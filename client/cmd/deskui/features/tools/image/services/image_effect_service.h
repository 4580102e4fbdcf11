#pragma once

// The local engine of the effects page: one image file through a fixed chain (colour, hue, gamma,
// filter, blur, sharpen, border), encoded by the output path's extension at quality 90 and
// written without overwriting. Stages whose setting is neutral are skipped. The async call works
// on a worker thread.

#include <QCoro/QCoroTask>
#include <QImage>
#include <QSize>
#include <QString>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace features::image_tools {

enum class FilterType { none, vintage, sepia, noir, fade, chrome, instant, mono, tonal };
enum class BlurType { gaussian, motion, radial };

// "FilterType.sepia", "BlurType.motion".
[[nodiscard]] QString filterTypeText(FilterType type);
[[nodiscard]] QString blurTypeText(BlurType type);

struct ImageEffectResult final {
  bool success = false;
  std::optional<QString> outputPath;
  std::optional<QString> errorMessage;
  // The failure itself, for its text in the page's language.
  std::exception_ptr error;

  [[nodiscard]] static ImageEffectResult failure(const QString& message);
};

struct ImageEffectSettings final {
  QString inputPath;
  QString outputPath;
  QString suffix = QStringLiteral("_effect");
  int brightness = 0;   // -100..100
  int contrast = 0;     // -100..100
  int saturation = 0;   // -100..100
  int hue = 0;          // -180..180 degrees
  double gamma = 1.0;   // 0.1..3.0
  FilterType filterType = FilterType::none;
  int filterIntensity = 100;  // 0..100 percent
  int blurAmount = 0;         // 0..100
  BlurType blurType = BlurType::gaussian;
  int sharpen = 0;  // 0..100 percent
  bool borderEnabled = false;
  int borderWidth = 10;          // pixels, clamped to 1..50
  quint32 borderColor = 0xFFFFFFFF;  // ARGB
  int borderRadius = 0;          // pixels
};

struct WritableRows;

// The rows a spatial stage reads: a whole picture's, or a window of rows lo .. hi − 1 of a picture
// of `height` rows held while they are still read (the rows below lo already let go).
class EffectRowWindow final {
 public:
  EffectRowWindow(int width, int height) : width_(width), height_(height) {}
  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  [[nodiscard]] int lo() const { return lo_; }
  [[nodiscard]] int hi() const { return lo_ + static_cast<int>(rows_.size()); }
  [[nodiscard]] const QRgb* row(int y) const { return rows_[static_cast<size_t>(y - lo_)].data(); }
  // count rows of QRgb after the last, at first, first + stride, ….
  void append(const uchar* first, qsizetype stride, int count);
  // Lets go of the rows below y.
  void dropBelow(int y);

 private:
  int width_;
  int height_;
  int lo_ = 0;
  std::deque<std::vector<QRgb>> rows_;
};

class EffectInputRows final {
 public:
  explicit EffectInputRows(const QImage& image);
  explicit EffectInputRows(const EffectRowWindow& window);
  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  [[nodiscard]] const QRgb* row(int y) const;

 private:
  const QImage* image_ = nullptr;
  const EffectRowWindow* window_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

// The colour stages of one settings set (colours, hue, gamma, filter with its blend) as one pass
// over a row; each stage rounds as its processor does, so a row comes out as the processors one
// after another leave it.
class EffectPointChain final {
 public:
  explicit EffectPointChain(const ImageEffectSettings& settings);
  [[nodiscard]] bool isNeutral() const;
  void applyRow(QRgb* row, int width) const;

 private:
  struct Steps;
  std::shared_ptr<Steps> steps_;
};

// One spatial stage of the chain (a blur pass, the sharpen, the border): rows of a new picture
// computed from rows of its input, so that the chain can run band by band while its input is still
// arriving.
struct EffectRowStage final {
  QSize size;  // of the output
  bool alpha = false;
  // How many input rows (from the top) the output rows 0 .. endRow − 1 read.
  std::function<int(int endRow)> inputRowsFor;
  // The first input row the output rows from firstRow on read.
  std::function<int(int firstRow)> firstInputRowFor;
  // Writes output rows firstRow .. endRow − 1; rows of one call are written by that call only.
  std::function<void(const EffectInputRows& input, const WritableRows& output, int firstRow, int endRow)> computeRows;
  // Output row y reads input row y alone, all of it before writing: the stage may write over its
  // input.
  bool rowLocal = false;
};

class ImageEffectService final {
 public:
  [[nodiscard]] static const ImageEffectService& instance();

  // Never raises.
  [[nodiscard]] QCoro::Task<ImageEffectResult> applyEffects(ImageEffectSettings settings) const;
  [[nodiscard]] ImageEffectResult applyEffectsNow(const ImageEffectSettings& settings) const;

  // The decoded picture through the chain, without encoding (what the saved file will show).
  [[nodiscard]] static QImage processed(QImage image, const ImageEffectSettings& settings);
  // blurAmount ÷ 5 rounded, clamped to 1..20.
  [[nodiscard]] static int blurRadiusFor(int blurAmount);
  // The blur, sharpen and border stages the settings ask for, in chain order, for a picture of the
  // size (with or without alpha).
  [[nodiscard]] static std::vector<EffectRowStage> spatialStages(const ImageEffectSettings& settings, QSize size,
                                                                 bool alpha);
};

// The stages of the chain, each on a copy of its input (never changing it), channels 0..255 with
// each pixel's alpha kept unless a stage says otherwise.
struct ImageEffectProcessors final {
  [[nodiscard]] static QImage adjustColors(const QImage& image, int brightness, int contrast, int saturation);
  [[nodiscard]] static QImage adjustHue(const QImage& image, int degrees);
  [[nodiscard]] static QImage adjustGamma(const QImage& image, double gamma);
  [[nodiscard]] static QImage applyFilter(const QImage& image, FilterType type, double strength);
  [[nodiscard]] static QImage blend(const QImage& source, const QImage& filtered, double factor);
  [[nodiscard]] static QImage applySepia(const QImage& image, double amount);
  [[nodiscard]] static QImage applyTint(const QImage& image);

  // Separable Gaussian of sigma 2r/3 over 2r + 1 taps, edges clamped; the input when r < 1.
  [[nodiscard]] static QImage applyGaussianBlur(const QImage& image, int radius);
  [[nodiscard]] static QImage applyBoxBlur(const QImage& image, int radius);
  [[nodiscard]] static QImage applyMotionBlur(const QImage& image, int radius);
  [[nodiscard]] static QImage applyRadialBlur(const QImage& image, int radius);
  // 3 × 3 kernel 0, −s, 0 / −s, 1 + 4s, −s / 0, −s, 0: edges are steepened and flat areas keep their
  // tone (the weights add up to 1).
  [[nodiscard]] static QImage applySharpen(const QImage& image, double strength);
  // A (W + 2w) × (H + 2w) picture with alpha, filled with the ARGB colour, the source copied at
  // (w, w) with its corners outside a quarter circle of the (clamped) radius left in the colour.
  [[nodiscard]] static QImage applyBorder(const QImage& image, quint32 color, int cornerRadius, int width);
};

}  // namespace features::image_tools
