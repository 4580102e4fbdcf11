#pragma once

// An animated GIF89a written frame by frame: each frame gets its own 256-entry colour table from
// a NeuQuant network (sampling factor 10) and Floyd–Steinberg error diffusion (left to right on
// every row), sits at the top left, and carries a graphic control block with disposal 2
// (restore to background). There is no global colour table; the NETSCAPE2.0 block with the
// loop count is always written. Pure: may run on a worker thread. A frame given as rows is read in
// passes (its opaque pixels counted when it may hold alpha, the network's sample taken, then its
// indices made a row at a time), so only the sample and a few rows are held, never the frame; the
// bytes go to the output as they are written.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <array>
#include <cstdint>
#include <functional>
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

// Every row of a frame in turn, top to bottom, as QRgb (straight alpha); a pass may be asked for
// again.
using GifFramePass = std::function<void(const std::function<void(const QRgb* row)>& eachRow)>;

class AnimatedGifEncoder final {
 public:
  // loopCount 0 plays endlessly. With out, the file goes there a piece at a time as it is written
  // (what out raises ends the encode), and finish hands it the rest.
  explicit AnimatedGifEncoder(int loopCount, std::function<void(const QByteArray&)> out = {});
  ~AnimatedGifEncoder();
  AnimatedGifEncoder(const AnimatedGifEncoder&) = delete;
  AnimatedGifEncoder& operator=(const AnimatedGifEncoder&) = delete;

  // The first frame sets the logical screen; a later frame larger than it is cut at the right
  // and bottom. delay in hundredths of a second (clamped to 0..65535).
  void addFrame(const QImage& image, int delayHundredths);
  // The same frame read as rows: size and whether any row may hold alpha, then its passes.
  void addFrame(QSize size, bool alpha, const GifFramePass& pass, int delayHundredths);
  [[nodiscard]] int frameCount() const { return frames_; }
  // The whole file (or, with an output, what it has not been handed yet, handed to it); empty when
  // no frame was added. Raises ImageToolError (state) on a writer failure.
  [[nodiscard]] QByteArray finish();

 private:
  struct Writer;
  int loopCount_;
  int frames_ = 0;
  int screenWidth_ = 0;
  int screenHeight_ = 0;
  std::function<void(const QByteArray&)> output_;
  std::unique_ptr<Writer> writer_;
};

}  // namespace features::image_tools
