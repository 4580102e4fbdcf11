#pragma once

// An animated GIF89a written frame by frame: each frame gets its own 256-entry colour table from
// a NeuQuant network (sampling factor 10) and Floyd–Steinberg error diffusion (left to right on
// every row), sits at the top left, and carries a graphic control block with disposal 2
// (restore to background). There is no global colour table; the NETSCAPE2.0 block with the
// loop count is always written. Pure: may run on a worker thread. Only the frame in hand and
// the bytes written so far are held.

#include <QByteArray>
#include <QImage>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace features::image_tools {

// A frame's 256 colours and the index of each pixel.
struct GifIndexedFrame final {
  std::array<QRgb, 256> palette{};
  std::vector<std::uint8_t> indices;  // row by row
  int width = 0;
  int height = 0;
  int transparentIndex = -1;  // -1 when the frame has no transparent pixels
};

// The NeuQuant palette of the opaque pixels and the dithered indices. Pixels with alpha below
// 128 take a reserved transparent entry (the last one), which the network then does not learn.
[[nodiscard]] GifIndexedFrame quantiseGifFrame(const QImage& image, int samplingFactor = 10);

class AnimatedGifEncoder final {
 public:
  // loopCount 0 plays endlessly.
  explicit AnimatedGifEncoder(int loopCount);
  ~AnimatedGifEncoder();
  AnimatedGifEncoder(const AnimatedGifEncoder&) = delete;
  AnimatedGifEncoder& operator=(const AnimatedGifEncoder&) = delete;

  // The first frame sets the logical screen; a later frame larger than it is cut at the right
  // and bottom. delay in hundredths of a second (clamped to 0..65535).
  void addFrame(const QImage& image, int delayHundredths);
  [[nodiscard]] int frameCount() const { return frames_; }
  // The whole file; empty when no frame was added. Raises ImageToolError (state) on a writer
  // failure.
  [[nodiscard]] QByteArray finish();

 private:
  struct Writer;
  int loopCount_;
  int frames_ = 0;
  int screenWidth_ = 0;
  int screenHeight_ = 0;
  QByteArray out_;
  std::unique_ptr<Writer> writer_;
};

}  // namespace features::image_tools
