/*
 * Turns pictures into an animated GIF through giflib, reducing each frame to a colour table of its
 * own. A frame arrives as a pass, a function that hands over its rows from the top and can be run
 * again, so the quantiser needs no copy of the picture. FrameQuantiser runs the pass to count
 * opaque pixels (only when there may be alpha), to gather a training sample, and to produce
 * dithered indices. AnimatedGifEncoder opens the stream at the first usable frame, puts the
 * indices line by line, and closes it in finish(). GifSink carries the bytes out and holds back
 * exceptions until giflib has returned.
 */
#include "features/tools/image/presentation/pages/image_gif/gif_encoder.h"

#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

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
  // Network channels carry four fractional bits while learning, so an 8-bit 200 is held as 3200.
  // Samples are shifted up by the same amount in learn(), and finish() shifts the result back.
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

  // Which of a picture's n opaque pixels the network learns from, in the order it learns them: the
  // pixel (i × prime) mod n for the i-th, as the original walks its pixel bytes with a prime step.
  struct Plan {
    qint64 pixels = 0;
    int factor = 1;
    int prime = 1;
    qint64 samples = 0;
  };
  // The step must share no factor with the pixel count, or the walk would keep returning to the
  // same few pixels. The primes are tried in turn, and the last is taken untested. Under 503
  // pixels every pixel is learnt in order: 24 × 16 gives 1152 bytes, below 1509, so factor and
  // step are both 1. With 20000 pixels and factor 10, 60000 is no multiple of 499, so the step is
  // 499.
  [[nodiscard]] static Plan plan(qint64 pixels, int samplingFactor) {
    Plan p{.pixels = pixels, .factor = samplingFactor};
    const qint64 lengthCount = pixels * 3;
    if (lengthCount < kMinPictureBytes) {
      p.factor = 1;
      p.prime = 1;
    } else if (lengthCount % kPrime1 != 0) {
      p.prime = kPrime1;
    } else if (lengthCount % kPrime2 != 0) {
      p.prime = kPrime2;
    } else if (lengthCount % kPrime3 != 0) {
      p.prime = kPrime3;
    } else {
      p.prime = kPrime4;
    }
    // This comes to pixels / factor rounded down, so 20000 pixels at factor 10 give 2000 samples.
    p.samples = lengthCount / (3 * p.factor);
    return p;
  }

  // sample holds three bytes (red, green, blue) for each pixel the plan visits, in its order.
  GifNeuQuantNetwork(const std::vector<std::uint8_t>& sample, const Plan& plan, int netSize)
      : rgb_(sample), plan_(plan), netSize_(netSize), network_(netSize), bias_(netSize), frequency_(netSize),
        radiusPower_(std::max(1, netSize >> 3)) {
    // The network starts as an even grey ramp: with 256 entries, entry i holds i × 16, which is
    // grey i with its four fractional bits. The frequencies start equal and add up to about
    // kIntBias.
    for (int i = 0; i < netSize_; ++i) {
      const int v = (i << (kNetBiasShift + 8)) / netSize_;
      network_[i] = {v, v, v, 0};
      frequency_[i] = kIntBias / netSize_;
      bias_[i] = 0;
    }
  }

  // Must run before finish(), and while the sample given to the constructor is still alive. Each
  // sample pulls one entry and its neighbours towards its colour, with a strength and reach that
  // shrink about a hundred times over the run. With no opaque pixel the grey ramp stays as it is.
  void learn() {
    if (plan_.pixels < 1) {
      return;
    }
    const int factor = plan_.factor;
    const int alphaDec = 30 + (factor - 1) / 3;
    const qint64 samplePixels = plan_.samples;
    // At least 1, because fewer than 100 samples would otherwise make the modulo below divide by
    // zero.
    const qint64 delta = std::max<qint64>(1, samplePixels / kCycles);
    int alpha = kInitAlpha;
    int radius = (netSize_ >> 3) * kRadiusBias;
    int rad = radius >> kRadiusBiasShift;
    // A reach of 1 covers no neighbour, since alterNeighbours leaves out both ends of its range,
    // so it is treated as 0 and the call is skipped.
    if (rad <= 1) {
      rad = 0;
    }
    updateRadiusPower(rad, alpha);
    for (qint64 i = 0; i < samplePixels;) {
      const size_t at = size_t(i) * 3;
      const int r = rgb_[at] << kNetBiasShift;
      const int g = rgb_[at + 1] << kNetBiasShift;
      const int b = rgb_[at + 2] << kNetBiasShift;
      const int j = contest(r, g, b);
      alterSingle(alpha, j, r, g, b);
      if (rad != 0) {
        alterNeighbours(rad, j, r, g, b);
      }
      ++i;
      if (i % delta == 0) {
        // At factor 10, alphaDec is 33: the first step takes alpha from 1024 to 993 and radius
        // from 2048 to 1980, so rad falls from 32 to 30.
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
      // The fourth slot remembers the entry's place in network_, which is also its palette index.
      // Sorting moves only the copy, so nearest() can still answer with a palette index.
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
        // A green that occurs points near the middle of its run, and a green that doesn't points
        // at the first entry above it. With sorted greens 10, 10, 10, 14, green 10 gets (0 + 3) >>
        // 1 = 1, and greens 11 to 13 get 3.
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
    // Above the largest possible distance, 3 × 255 = 765, so the first entry looked at is
    // accepted. The channels must be within 0 to 255, as g indexes greenIndex_ directly.
    int best = 1000;
    int found = 0;
    int up = greenIndex_[g];
    int down = up - 1;
    while (up < netSize_ || down >= 0) {
      if (up < netSize_) {
        const auto& p = sorted_[up];
        int dist = p[1] - g;
        // The list is sorted by green, so once the green difference alone reaches the best
        // distance, nothing further this way can be nearer and this direction ends. The downward
        // half works the same way.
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
      // The weight falls off with the square of the distance from the winner. With alpha 1024 and
      // rad 32, 16 places away gives 1024 × 192, which is three quarters of kAlphaRadBias. A rad
      // of 0 never enters the loop, so nothing is divided by zero.
      radiusPower_[i] = alpha * (((rad * rad - i * i) * kRadBias) / (rad * rad));
    }
  }

  // Finds two winners: the entry nearest to the colour, whose counters are charged, and the
  // nearest after bias, which is returned and trained. An entry that wins often builds up a
  // negative bias and gives way to others, which spreads the network over the colours.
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
    // One win takes 65536 from the bias, which the shift by 12 above turns into 16 units of
    // distance, or one 8-bit step.
    bias_[bestPosition] -= kBetaGamma;
    return bestBiasPosition;
  }

  void alterSingle(int alpha, int i, int r, int g, int b) {
    auto& n = network_[i];
    // At the starting alpha of 1024 the entry jumps right onto the colour. At 512 it goes halfway:
    // 800 moves to 1200 for a target of 1600.
    n[0] -= (alpha * (n[0] - r)) / kInitAlpha;
    n[1] -= (alpha * (n[1] - g)) / kInitAlpha;
    n[2] -= (alpha * (n[2] - b)) / kInitAlpha;
  }

  void alterNeighbours(int rad, int i, int r, int g, int b) {
    // Both bounds are exclusive, so at most rad - 1 entries move on each side and m stays inside
    // radiusPower_. For rad 32 and i = 5, entries 6 to 36 and 4 to 0 move.
    const int low = std::max(i - rad, -1);
    const int high = std::min(i + rad, netSize_);
    int j = i + 1;
    int k = i - 1;
    int m = 1;
    while (j < high || k > low) {
      const int a = radiusPower_[m++];
      if (j < high) {
        auto& p = network_[j++];
        // The weight is at most 2^18 and the difference at most 4080, so the product stays below
        // 2^31 and fits an int.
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
  Plan plan_;
  int netSize_;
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

// Where giflib writes: kept, or handed to the output a piece at a time. giflib is C: nothing may
// unwind through it, so the output's first failure is kept and stops the writing.
struct GifSink {
  const std::function<void(const QByteArray&)>* out = nullptr;
  QByteArray pending;
  std::exception_ptr failure;
  void flush(qsizetype atLeast) {
    // With no output function the bytes stay in pending, which then grows into the complete file
    // that finish() returns. After a failure nothing more is handed over.
    if (*out == nullptr || failure || pending.size() < atLeast || pending.isEmpty()) return;
    try {
      (*out)(pending);
    } catch (...) {
      failure = std::current_exception();
    }
    pending.clear();
  }
};

// Answering fewer bytes than asked is how giflib learns that a write failed. Output goes out once
// at least 1 MiB has gathered, and finish() sends the remainder.
int gifAnimationSink(GifFileType* gif, const GifByteType* data, int length) {
  auto* sink = static_cast<GifSink*>(gif->UserData);
  if (sink->failure) return 0;
  sink->pending.append(reinterpret_cast<const char*>(data), length);
  sink->flush(1 << 20);
  return sink->failure ? 0 : length;
}

qint64 modularInverse(qint64 value, qint64 modulus) {
  // Extended Euclid; value and modulus are coprime.
  qint64 t = 0;
  qint64 next = 1;
  qint64 r = modulus;
  qint64 nextR = value % modulus;
  while (nextR != 0) {
    const qint64 q = r / nextR;
    // Each exchange works out its new value from the old pair before assigning. For 3 modulo 10
    // the steps leave t at -3, which the last line turns into 7, and 3 × 7 = 21 is 1 modulo 10.
    t = std::exchange(next, t - q * next);
    r = std::exchange(nextR, r - q * nextR);
  }
  return t < 0 ? t + modulus : t;
}

// A frame quantised from its rows: the passes it needs, then its indices a row at a time.
class FrameQuantiser final {
 public:
  FrameQuantiser(int width, int height, bool alpha, const GifFramePass& pass, int samplingFactor)
      : width_(width), height_(height), alpha_(alpha), pass_(pass) {
    // A frame that may hold alpha is counted first: the network learns its opaque pixels only.
    qint64 opaque = qint64(width) * height;
    // The flag only says that alpha is possible. transparent_ is set when a pixel below 128 is
    // really met, so a fully opaque picture with an alpha channel keeps all 256 colours.
    if (alpha) {
      opaque = 0;
      rows([&](const QRgb* row) {
        for (int x = 0; x < width_; ++x) {
          if (qAlpha(row[x]) < 128) {
            transparent_ = true;
          } else {
            ++opaque;
          }
        }
      });
    }
    const GifNeuQuantNetwork::Plan plan = GifNeuQuantNetwork::plan(opaque, std::clamp(samplingFactor, 1, 30));
    // Learnt here, while the sample lives: the network reads it in learn() alone.
    const std::vector<std::uint8_t> sample = sampled(plan);
    // The transparent entry is the last one, outside the network.
    const int netSize = transparent_ ? 255 : 256;
    network_ = std::make_unique<GifNeuQuantNetwork>(sample, plan, netSize);
    network_->learn();
    network_->finish();
    for (int i = 0; i < netSize; ++i) {
      palette_[static_cast<size_t>(i)] = network_->colour(i);
    }
    if (transparent_) {
      palette_[255] = qRgba(0, 0, 0, 0);
    }
  }

  [[nodiscard]] const std::array<QRgb, 256>& palette() const { return palette_; }
  [[nodiscard]] int transparentIndex() const { return transparent_ ? 255 : -1; }

  // Floyd–Steinberg, every row left to right; errors in 1/16 steps kept for this row and the next.
  void indices(const std::function<void(const std::uint8_t* row)>& eachRow) const {
    // One spare entry at each end lets the first and last pixels spread their error sideways
    // without a bounds check: x = 0 writes to entry 0, and the last pixel writes to entry width +
    // 1.
    const size_t errorWidth = static_cast<size_t>(width_) + 2;
    std::vector<int> current(errorWidth * 3, 0);
    std::vector<int> next(errorWidth * 3, 0);
    std::vector<std::uint8_t> line(static_cast<size_t>(width_));
    rows([&](const QRgb* row) {
      std::fill(next.begin(), next.end(), 0);
      for (int x = 0; x < width_; ++x) {
        if (alpha_ && qAlpha(row[x]) < 128) {
          // A transparent pixel neither takes up the error that reached it nor passes any on.
          // Index 255 is free for it because the network had only 255 entries in this case.
          line[size_t(x)] = 255;
          continue;
        }
        const size_t e = (static_cast<size_t>(x) + 1) * 3;
        const int r = std::clamp(qRed(row[x]) + (current[e] >> 4), 0, 255);
        const int g = std::clamp(qGreen(row[x]) + (current[e + 1] >> 4), 0, 255);
        const int b = std::clamp(qBlue(row[x]) + (current[e + 2] >> 4), 0, 255);
        const int index = network_->nearest(r, g, b);
        line[size_t(x)] = static_cast<std::uint8_t>(index);
        const QRgb chosen = palette_[static_cast<size_t>(index)];
        const int error[3] = {r - qRed(chosen), g - qGreen(chosen), b - qBlue(chosen)};
        for (int c = 0; c < 3; ++c) {
          // The weights 7, 3, 5 and 1 sum to 16, and the shift by 4 above divides by that. An
          // error of 8 adds 56 to the right-hand neighbour, which reads it as 3.
          current[e + 3 + c] += error[c] * 7;
          next[e - 3 + c] += error[c] * 3;
          next[e + c] += error[c] * 5;
          next[e + 3 + c] += error[c];
        }
      }
      // The errors gathered for the row below become the current ones, and the used-up row is
      // cleared at the start of the next callback.
      std::swap(current, next);
      eachRow(line.data());
    });
  }

 private:
  // The frame's first height rows, each its first width pixels.
  void rows(const std::function<void(const QRgb*)>& eachRow) const {
    int y = 0;
    // Rows beyond the height are let go by, which is how a frame taller than the screen is cut.
    // Too few rows is an error, since the image would be left incomplete.
    pass_([&](const QRgb* row) {
      if (y++ < height_) eachRow(row);
    });
    if (y < height_) failGifAnimation();
  }

  // The pixels the plan visits, in its order, taken as the opaque pixels go by.
  std::vector<std::uint8_t> sampled(const GifNeuQuantNetwork::Plan& plan) const {
    std::vector<std::uint8_t> sample(static_cast<size_t>(plan.samples) * 3);
    // No samples means no opaque pixel, so this also keeps n = 0 away from the divisions below.
    if (plan.samples == 0) return sample;
    // The i-th visit reads pixel q = (i × prime) mod n: for each q, the i that land on it.
    const qint64 n = plan.pixels;
    const qint64 common = std::gcd(qint64(plan.prime), n);
    const qint64 cycle = n / common;
    // Rows pass by only once, so the walk is turned round: from a pixel, find the visits that read
    // it. With n = 10 and step 3 the inverse is 7, so pixel 1 belongs to visit 7, and indeed 7 × 3
    // = 21 is 1 modulo 10.
    const qint64 inverse = cycle == 1 ? 0 : modularInverse((plan.prime / common) % cycle, cycle);
    qint64 q = 0;
    rows([&](const QRgb* row) {
      for (int x = 0; x < width_; ++x) {
        if (alpha_ && qAlpha(row[x]) < 128) continue;
        // Counts opaque pixels only, matching the count the plan was made from, so every pass must
        // deliver the same pixels.
        const qint64 at = q++;
        // When the step shares a factor with n, the walk touches only multiples of that factor and
        // goes round more than once, so one pixel can fill several sample places.
        if (at % common != 0) continue;
        for (qint64 i = qint64((unsigned __int128)((at / common) % cycle) * quint64(inverse) % quint64(cycle)); i < plan.samples;
             i += cycle) {
          std::uint8_t* to = sample.data() + size_t(i) * 3;
          to[0] = static_cast<std::uint8_t>(qRed(row[x]));
          to[1] = static_cast<std::uint8_t>(qGreen(row[x]));
          to[2] = static_cast<std::uint8_t>(qBlue(row[x]));
        }
      }
    });
    return sample;
  }

  int width_;
  int height_;
  bool alpha_;
  // Held by reference, so the pass must outlive the quantiser: indices() still runs it after the
  // constructor is done.
  const GifFramePass& pass_;
  bool transparent_ = false;
  std::unique_ptr<GifNeuQuantNetwork> network_;
  std::array<QRgb, 256> palette_{};
};

// The returned pass refers to the image without keeping it, so the image must outlive it. Rows are
// read as four-byte QRgb pixels, which is why both callers convert with ensureWorkingImage first.
GifFramePass imagePass(const QImage& image) {
  return [&image](const std::function<void(const QRgb*)>& eachRow) {
    for (int y = 0; y < image.height(); ++y) eachRow(reinterpret_cast<const QRgb*>(image.constScanLine(y)));
  };
}

}  // namespace

GifIndexedFrame quantiseGifFrame(const QImage& source, int samplingFactor) {
  const QImage image = ensureWorkingImage(source);
  GifIndexedFrame frame;
  frame.width = image.width();
  frame.height = image.height();
  const GifFramePass pass = imagePass(image);
  const FrameQuantiser quantiser(frame.width, frame.height, image.hasAlphaChannel(), pass, samplingFactor);
  frame.palette = quantiser.palette();
  frame.transparentIndex = quantiser.transparentIndex();
  frame.indices.reserve(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
  quantiser.indices([&](const std::uint8_t* row) { frame.indices.insert(frame.indices.end(), row, row + frame.width); });
  return frame;
}

struct AnimatedGifEncoder::Writer final {
  GifFileType* gif = nullptr;
  GifSink sink;
  // Closes the stream when finish() never took it, for example after a frame threw. Closing can
  // still write, and the sink is alive at that point because members are destroyed after this
  // body.
  ~Writer() {
    if (gif != nullptr) {
      int error = 0;
      EGifCloseFile(gif, &error);
    }
  }
};

// The loop count is clamped to what its two bytes in the file can hold. Without an output
// function, finish() returns the file's bytes instead.
AnimatedGifEncoder::AnimatedGifEncoder(int loopCount, std::function<void(const QByteArray&)> out)
    : loopCount_(std::clamp(loopCount, 0, 65535)), output_(std::move(out)) {}

AnimatedGifEncoder::~AnimatedGifEncoder() = default;

void AnimatedGifEncoder::addFrame(const QImage& source, int delayHundredths) {
  if (source.isNull()) {
    return;
  }
  const QImage image = ensureWorkingImage(source);
  addFrame(image.size(), image.hasAlphaChannel(), imagePass(image), delayHundredths);
}

// The first frame that isn't empty fixes the screen size for the whole animation. Opening the
// stream only here means an encoder without frames produces no bytes.
void AnimatedGifEncoder::addFrame(QSize size, bool alpha, const GifFramePass& pass, int delayHundredths) {
  if (size.isEmpty()) {
    return;
  }
  if (!writer_) {
    writer_ = std::make_unique<Writer>();
    writer_->sink.out = &output_;
    int error = 0;
    writer_->gif = EGifOpen(&writer_->sink, gifAnimationSink, &error);
    if (writer_->gif == nullptr) {
      failGifAnimation();
    }
    // Has to come before the screen descriptor, which follows the file's version header. The loop
    // and graphics control extensions belong to GIF89a.
    EGifSetGifVersion(writer_->gif, true);
    screenWidth_ = size.width();
    screenHeight_ = size.height();
    if (EGifPutScreenDesc(writer_->gif, screenWidth_, screenHeight_, 8, 0, nullptr) != GIF_OK) {
      failGifAnimation();
    }
    // The count is stored low byte first: 300 becomes 44 and 1. Zero means endless.
    const GifByteType loop[3] = {1, static_cast<GifByteType>(loopCount_ & 0xff),
                                 static_cast<GifByteType>((loopCount_ >> 8) & 0xff)};
    if (EGifPutExtensionLeader(writer_->gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(writer_->gif, 11, "NETSCAPE2.0") != GIF_OK ||
        EGifPutExtensionBlock(writer_->gif, 3, loop) != GIF_OK || EGifPutExtensionTrailer(writer_->gif) != GIF_OK) {
      failGifAnimation();
    }
  }
  // A frame larger than the screen is cut; a smaller one sits at the top left.
  const int width = std::min(size.width(), screenWidth_);
  const int height = std::min(size.height(), screenHeight_);
  // Counting and learning finish here, before any block of this frame is written. The indices take
  // one more pass further down.
  const FrameQuantiser frame(width, height, alpha, pass, 10);

  GraphicsControlBlock control{};
  // The frame's area is cleared before the next one is shown, so transparent pixels don't reveal
  // the previous picture.
  control.DisposalMode = DISPOSE_BACKGROUND;
  control.UserInputFlag = false;
  control.DelayTime = std::clamp(delayHundredths, 0, 65535);
  control.TransparentColor = frame.transparentIndex() < 0 ? NO_TRANSPARENT_COLOR : frame.transparentIndex();
  GifByteType extension[4];
  const size_t length = EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(writer_->gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_OK) {
    failGifAnimation();
  }
  std::array<GifColorType, 256> colours{};
  for (size_t i = 0; i < colours.size(); ++i) {
    const QRgb c = frame.palette()[i];
    colours[i] = {static_cast<GifByteType>(qRed(c)), static_cast<GifByteType>(qGreen(c)), static_cast<GifByteType>(qBlue(c))};
  }
  // giflib wants a power of two for the table size, so all 256 entries are given, including the
  // transparent one. The descriptor call makes its own copy, so the map can be freed right after
  // it, whether it succeeded or not.
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  if (map == nullptr) {
    failGifAnimation();
  }
  const bool described = EGifPutImageDesc(writer_->gif, 0, 0, width, height, false, map) == GIF_OK;
  GifFreeMapObject(map);
  if (!described) {
    failGifAnimation();
  }
  std::vector<GifByteType> line(static_cast<size_t>(width));
  bool put = true;
  frame.indices([&](const std::uint8_t* row) {
    // After a refused line the pass still runs to its end, but nothing more is put.
    if (!put) return;
    std::memcpy(line.data(), row, line.size());
    put = EGifPutLine(writer_->gif, line.data(), width) == GIF_OK;
  });
  // The output's own exception comes before the general encoding failure, so the caller sees the
  // real cause.
  if (writer_->sink.failure) std::rethrow_exception(writer_->sink.failure);
  if (!put) {
    failGifAnimation();
  }
  // Reached only when the whole frame was put, so a frame that threw isn't counted.
  ++frames_;
}

QByteArray AnimatedGifEncoder::finish() {
  if (!writer_) {
    return {};
  }
  int error = 0;
  // Taken out of the writer so that its destructor doesn't close the stream a second time.
  GifFileType* gif = std::exchange(writer_->gif, nullptr);
  const bool closed = EGifCloseFile(gif, &error) == GIF_OK;
  // Closing writes the file's last bytes into the sink, so the final flush must follow it. A
  // minimum of 1 sends whatever is left.
  writer_->sink.flush(1);
  const std::exception_ptr failure = writer_->sink.failure;
  QByteArray rest = output_ ? QByteArray() : std::exchange(writer_->sink.pending, {});
  // The failure and the kept bytes are moved out first because they live in the writer. Dropping
  // it before throwing means a second call finds no writer and returns empty.
  writer_.reset();
  if (failure) std::rethrow_exception(failure);
  if (!closed) {
    failGifAnimation();
  }
  return rest;
}

}  // namespace features::image_tools
