#include "features/tools/image/presentation/pages/image_gif/gif_encoder.h"

#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace features::image_tools {
namespace {

// Dekker's NeuQuant self-organising map (1994), in its integer form: a one-dimensional network
// of colours trained on a sample of the pixels, then sorted by green for a pruned nearest search.
class GifNeuQuantNetwork final {
 public:
  static constexpr int kPrime1 = 499;
  static constexpr int kPrime2 = 491;
  static constexpr int kPrime3 = 487;
  static constexpr int kPrime4 = 503;
  static constexpr int kMinPictureBytes = 3 * kPrime4;
  static constexpr int kNetBiasShift = 4;
  static constexpr int kCycles = 100;
  static constexpr int kIntBiasShift = 16;
  static constexpr int kIntBias = 1 << kIntBiasShift;
  static constexpr int kGammaShift = 10;
  static constexpr int kBetaShift = 10;
  static constexpr int kBeta = kIntBias >> kBetaShift;
  static constexpr int kBetaGamma = kIntBias << (kGammaShift - kBetaShift);
  static constexpr int kRadiusBiasShift = 6;
  static constexpr int kRadiusBias = 1 << kRadiusBiasShift;
  static constexpr int kRadiusDec = 30;
  static constexpr int kAlphaBiasShift = 10;
  static constexpr int kInitAlpha = 1 << kAlphaBiasShift;
  static constexpr int kRadBiasShift = 8;
  static constexpr int kRadBias = 1 << kRadBiasShift;
  static constexpr int kAlphaRadBiasShift = kAlphaBiasShift + kRadBiasShift;
  static constexpr int kAlphaRadBias = 1 << kAlphaRadBiasShift;

  // rgb holds three bytes (red, green, blue) per sample pixel.
  GifNeuQuantNetwork(const std::vector<std::uint8_t>& rgb, int netSize, int samplingFactor)
      : rgb_(rgb), netSize_(netSize), samplingFactor_(samplingFactor), network_(netSize), bias_(netSize),
        frequency_(netSize), radiusPower_(std::max(1, netSize >> 3)) {
    for (int i = 0; i < netSize_; ++i) {
      const int v = (i << (kNetBiasShift + 8)) / netSize_;
      network_[i] = {v, v, v, 0};
      frequency_[i] = kIntBias / netSize_;
      bias_[i] = 0;
    }
  }

  void learn() {
    const int lengthCount = static_cast<int>(rgb_.size());
    if (lengthCount < 3) {
      return;
    }
    int factor = samplingFactor_;
    int step = 0;
    if (lengthCount < kMinPictureBytes) {
      factor = 1;
      step = 3;
    } else if (lengthCount % kPrime1 != 0) {
      step = 3 * kPrime1;
    } else if (lengthCount % kPrime2 != 0) {
      step = 3 * kPrime2;
    } else if (lengthCount % kPrime3 != 0) {
      step = 3 * kPrime3;
    } else {
      step = 3 * kPrime4;
    }
    const int alphaDec = 30 + (factor - 1) / 3;
    const int samplePixels = lengthCount / (3 * factor);
    int delta = std::max(1, samplePixels / kCycles);
    int alpha = kInitAlpha;
    int radius = (netSize_ >> 3) * kRadiusBias;
    int rad = radius >> kRadiusBiasShift;
    if (rad <= 1) {
      rad = 0;
    }
    updateRadiusPower(rad, alpha);
    int at = 0;
    for (int i = 0; i < samplePixels;) {
      const int r = rgb_[at] << kNetBiasShift;
      const int g = rgb_[at + 1] << kNetBiasShift;
      const int b = rgb_[at + 2] << kNetBiasShift;
      const int j = contest(r, g, b);
      alterSingle(alpha, j, r, g, b);
      if (rad != 0) {
        alterNeighbours(rad, j, r, g, b);
      }
      at += step;
      while (at >= lengthCount) {
        at -= lengthCount;
      }
      ++i;
      if (i % delta == 0) {
        alpha -= alpha / alphaDec;
        radius -= radius / kRadiusDec;
        rad = radius >> kRadiusBiasShift;
        if (rad <= 1) {
          rad = 0;
        }
        updateRadiusPower(rad, alpha);
      }
    }
  }

  // Unbiases the network to 8-bit channels and builds the green index for searching.
  void finish() {
    for (int i = 0; i < netSize_; ++i) {
      for (int c = 0; c < 3; ++c) {
        network_[i][c] = std::clamp(network_[i][c] >> kNetBiasShift, 0, 255);
      }
      network_[i][3] = i;
    }
    sorted_ = network_;
    std::stable_sort(sorted_.begin(), sorted_.end(), [](const auto& a, const auto& b) { return a[1] < b[1]; });
    greenIndex_.fill(0);
    int previous = 0;
    int start = 0;
    for (int i = 0; i < netSize_; ++i) {
      const int g = sorted_[i][1];
      if (g != previous) {
        greenIndex_[previous] = (start + i) >> 1;
        for (int j = previous + 1; j < g; ++j) {
          greenIndex_[j] = i;
        }
        previous = g;
        start = i;
      }
    }
    greenIndex_[previous] = (start + netSize_ - 1) >> 1;
    for (int j = previous + 1; j < 256; ++j) {
      greenIndex_[j] = netSize_ - 1;
    }
  }

  [[nodiscard]] QRgb colour(int index) const {
    return qRgb(network_[index][0], network_[index][1], network_[index][2]);
  }

  // The entry nearest to the colour (sum of absolute channel differences), searching outwards
  // from the colour's green in the sorted list.
  [[nodiscard]] int nearest(int r, int g, int b) const {
    int best = 1000;
    int found = 0;
    int up = greenIndex_[g];
    int down = up - 1;
    while (up < netSize_ || down >= 0) {
      if (up < netSize_) {
        const auto& p = sorted_[up];
        int dist = p[1] - g;
        if (dist >= best) {
          up = netSize_;
        } else {
          ++up;
          dist += std::abs(p[0] - r);
          if (dist < best) {
            dist += std::abs(p[2] - b);
            if (dist < best) {
              best = dist;
              found = p[3];
            }
          }
        }
      }
      if (down >= 0) {
        const auto& p = sorted_[down];
        int dist = g - p[1];
        if (dist >= best) {
          down = -1;
        } else {
          --down;
          dist += std::abs(p[0] - r);
          if (dist < best) {
            dist += std::abs(p[2] - b);
            if (dist < best) {
              best = dist;
              found = p[3];
            }
          }
        }
      }
    }
    return found;
  }

 private:
  void updateRadiusPower(int rad, int alpha) {
    for (int i = 0; i < rad && i < static_cast<int>(radiusPower_.size()); ++i) {
      radiusPower_[i] = alpha * (((rad * rad - i * i) * kRadBias) / (rad * rad));
    }
  }

  int contest(int r, int g, int b) {
    int bestDistance = 0x7fffffff;
    int bestBiasDistance = 0x7fffffff;
    int bestPosition = -1;
    int bestBiasPosition = -1;
    for (int i = 0; i < netSize_; ++i) {
      const auto& n = network_[i];
      const int distance = std::abs(n[0] - r) + std::abs(n[1] - g) + std::abs(n[2] - b);
      if (distance < bestDistance) {
        bestDistance = distance;
        bestPosition = i;
      }
      const int biasDistance = distance - (bias_[i] >> (kIntBiasShift - kNetBiasShift));
      if (biasDistance < bestBiasDistance) {
        bestBiasDistance = biasDistance;
        bestBiasPosition = i;
      }
      const int betaFrequency = frequency_[i] >> kBetaShift;
      frequency_[i] -= betaFrequency;
      bias_[i] += betaFrequency << kGammaShift;
    }
    frequency_[bestPosition] += kBeta;
    bias_[bestPosition] -= kBetaGamma;
    return bestBiasPosition;
  }

  void alterSingle(int alpha, int i, int r, int g, int b) {
    auto& n = network_[i];
    n[0] -= (alpha * (n[0] - r)) / kInitAlpha;
    n[1] -= (alpha * (n[1] - g)) / kInitAlpha;
    n[2] -= (alpha * (n[2] - b)) / kInitAlpha;
  }

  void alterNeighbours(int rad, int i, int r, int g, int b) {
    const int low = std::max(i - rad, -1);
    const int high = std::min(i + rad, netSize_);
    int j = i + 1;
    int k = i - 1;
    int m = 1;
    while (j < high || k > low) {
      const int a = radiusPower_[m++];
      if (j < high) {
        auto& p = network_[j++];
        p[0] -= (a * (p[0] - r)) / kAlphaRadBias;
        p[1] -= (a * (p[1] - g)) / kAlphaRadBias;
        p[2] -= (a * (p[2] - b)) / kAlphaRadBias;
      }
      if (k > low) {
        auto& p = network_[k--];
        p[0] -= (a * (p[0] - r)) / kAlphaRadBias;
        p[1] -= (a * (p[1] - g)) / kAlphaRadBias;
        p[2] -= (a * (p[2] - b)) / kAlphaRadBias;
      }
    }
  }

  const std::vector<std::uint8_t>& rgb_;
  int netSize_;
  int samplingFactor_;
  std::vector<std::array<int, 4>> network_;
  std::vector<std::array<int, 4>> sorted_;
  std::vector<int> bias_;
  std::vector<int> frequency_;
  std::vector<int> radiusPower_;
  std::array<int, 256> greenIndex_{};
};

[[noreturn]] void failGifAnimation() {
  // visible-text-ok: a service failure text, as the image services' own (the page looks up its message)
  throw ImageToolError(ImageToolErrorKind::state, QStringLiteral("GIF 编码失败"));
}

int gifAnimationSink(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
  return length;
}

}  // namespace

GifIndexedFrame quantiseGifFrame(const QImage& source, int samplingFactor) {
  const QImage image = ensureWorkingImage(source);
  GifIndexedFrame frame;
  frame.width = image.width();
  frame.height = image.height();
  const bool maybeTransparent = image.hasAlphaChannel();
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 3);
  bool anyTransparent = false;
  for (int y = 0; y < frame.height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < frame.width; ++x) {
      if (maybeTransparent && qAlpha(row[x]) < 128) {
        anyTransparent = true;
        continue;
      }
      rgb.push_back(static_cast<std::uint8_t>(qRed(row[x])));
      rgb.push_back(static_cast<std::uint8_t>(qGreen(row[x])));
      rgb.push_back(static_cast<std::uint8_t>(qBlue(row[x])));
    }
  }
  // The transparent entry is the last one, outside the network.
  const int netSize = anyTransparent ? 255 : 256;
  GifNeuQuantNetwork network(rgb, netSize, std::clamp(samplingFactor, 1, 30));
  network.learn();
  network.finish();
  for (int i = 0; i < netSize; ++i) {
    frame.palette[static_cast<size_t>(i)] = network.colour(i);
  }
  if (anyTransparent) {
    frame.transparentIndex = 255;
    frame.palette[255] = qRgba(0, 0, 0, 0);
  }

  // Floyd–Steinberg, every row left to right; errors in 1/16 steps kept for this row and the next.
  frame.indices.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
  const size_t errorWidth = static_cast<size_t>(frame.width) + 2;
  std::vector<int> current(errorWidth * 3, 0);
  std::vector<int> next(errorWidth * 3, 0);
  for (int y = 0; y < frame.height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    std::fill(next.begin(), next.end(), 0);
    for (int x = 0; x < frame.width; ++x) {
      const size_t out = static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x);
      if (maybeTransparent && qAlpha(row[x]) < 128) {
        frame.indices[out] = 255;
        continue;
      }
      const size_t e = (static_cast<size_t>(x) + 1) * 3;
      const int r = std::clamp(qRed(row[x]) + (current[e] >> 4), 0, 255);
      const int g = std::clamp(qGreen(row[x]) + (current[e + 1] >> 4), 0, 255);
      const int b = std::clamp(qBlue(row[x]) + (current[e + 2] >> 4), 0, 255);
      const int index = network.nearest(r, g, b);
      frame.indices[out] = static_cast<std::uint8_t>(index);
      const QRgb chosen = frame.palette[static_cast<size_t>(index)];
      const int error[3] = {r - qRed(chosen), g - qGreen(chosen), b - qBlue(chosen)};
      for (int c = 0; c < 3; ++c) {
        current[e + 3 + c] += error[c] * 7;
        next[e - 3 + c] += error[c] * 3;
        next[e + c] += error[c] * 5;
        next[e + 3 + c] += error[c];
      }
    }
    std::swap(current, next);
  }
  return frame;
}

struct AnimatedGifEncoder::Writer final {
  GifFileType* gif = nullptr;
  ~Writer() {
    if (gif != nullptr) {
      int error = 0;
      EGifCloseFile(gif, &error);
    }
  }
};

AnimatedGifEncoder::AnimatedGifEncoder(int loopCount) : loopCount_(std::clamp(loopCount, 0, 65535)) {}

AnimatedGifEncoder::~AnimatedGifEncoder() = default;

void AnimatedGifEncoder::addFrame(const QImage& source, int delayHundredths) {
  if (source.isNull()) {
    return;
  }
  if (!writer_) {
    writer_ = std::make_unique<Writer>();
    int error = 0;
    writer_->gif = EGifOpen(&out_, gifAnimationSink, &error);
    if (writer_->gif == nullptr) {
      failGifAnimation();
    }
    EGifSetGifVersion(writer_->gif, true);
    screenWidth_ = source.width();
    screenHeight_ = source.height();
    if (EGifPutScreenDesc(writer_->gif, screenWidth_, screenHeight_, 8, 0, nullptr) != GIF_OK) {
      failGifAnimation();
    }
    const GifByteType loop[3] = {1, static_cast<GifByteType>(loopCount_ & 0xff),
                                 static_cast<GifByteType>((loopCount_ >> 8) & 0xff)};
    if (EGifPutExtensionLeader(writer_->gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(writer_->gif, 11, "NETSCAPE2.0") != GIF_OK ||
        EGifPutExtensionBlock(writer_->gif, 3, loop) != GIF_OK || EGifPutExtensionTrailer(writer_->gif) != GIF_OK) {
      failGifAnimation();
    }
  }
  // A frame larger than the screen is cut; a smaller one sits at the top left.
  QImage image = source;
  if (image.width() > screenWidth_ || image.height() > screenHeight_) {
    image = image.copy(0, 0, std::min(image.width(), screenWidth_), std::min(image.height(), screenHeight_));
  }
  const GifIndexedFrame frame = quantiseGifFrame(image);

  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_BACKGROUND;
  control.UserInputFlag = false;
  control.DelayTime = std::clamp(delayHundredths, 0, 65535);
  control.TransparentColor = frame.transparentIndex < 0 ? NO_TRANSPARENT_COLOR : frame.transparentIndex;
  GifByteType extension[4];
  const size_t length = EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(writer_->gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_OK) {
    failGifAnimation();
  }
  std::array<GifColorType, 256> colours{};
  for (size_t i = 0; i < colours.size(); ++i) {
    colours[i] = {static_cast<GifByteType>(qRed(frame.palette[i])), static_cast<GifByteType>(qGreen(frame.palette[i])),
                  static_cast<GifByteType>(qBlue(frame.palette[i]))};
  }
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  if (map == nullptr) {
    failGifAnimation();
  }
  const bool described = EGifPutImageDesc(writer_->gif, 0, 0, frame.width, frame.height, false, map) == GIF_OK;
  GifFreeMapObject(map);
  if (!described) {
    failGifAnimation();
  }
  std::vector<GifByteType> line(static_cast<size_t>(frame.width));
  for (int y = 0; y < frame.height; ++y) {
    std::memcpy(line.data(), frame.indices.data() + static_cast<size_t>(y) * static_cast<size_t>(frame.width),
                line.size());
    if (EGifPutLine(writer_->gif, line.data(), frame.width) != GIF_OK) {
      failGifAnimation();
    }
  }
  ++frames_;
}

QByteArray AnimatedGifEncoder::finish() {
  if (!writer_) {
    return {};
  }
  int error = 0;
  GifFileType* gif = std::exchange(writer_->gif, nullptr);
  writer_.reset();
  if (EGifCloseFile(gif, &error) != GIF_OK) {
    failGifAnimation();
  }
  return std::exchange(out_, {});
}

}  // namespace features::image_tools
