#pragma once

// The GIF page's frame list with its current frame and playback. Playback steps on the
// process clock (a FakeClock in tests): after the current frame's delay the next frame becomes
// current, wrapping to the first. One stepping cycle at most: pausing cancels the pending wait
// and playing again starts a new one. The sequence stops stepping when it is destroyed.

#include "core/async/clock.h"
#include "features/tools/image/presentation/pages/image_gif/gif_models.h"

#include <QList>
#include <QString>

#include <functional>

namespace features::image_tools {

// What one change did to the frames, so that a view touches only the rows it changed.
struct GifFramesChange final {
  enum class Kind { current, appended, removed, moved, delays, cleared };
  Kind kind = Kind::current;  // current: the frames stayed (the current frame or playing changed)
  int from = -1;              // removed, moved: the frame's old place
  int to = -1;                // appended, moved: its new place
  QString path;               // removed: the frame's path
};

class GifFrameSequence final {
 public:
  // Called after every change the page shows (frames, current frame, playing).
  void setOnChanged(std::function<void(const GifFramesChange&)> onChanged) { onChanged_ = std::move(onChanged); }

  [[nodiscard]] const QList<GifFrame>& frames() const { return frames_; }
  [[nodiscard]] bool isEmpty() const { return frames_.isEmpty(); }
  [[nodiscard]] int currentFrame() const { return current_; }
  [[nodiscard]] bool isPlaying() const { return playing_; }
  [[nodiscard]] int frameDelay() const { return frameDelay_; }
  [[nodiscard]] bool contains(const QString& path) const;

  // Appends a loaded frame; false (nothing changes) when its path is listed already.
  bool append(const GifFrame& frame);
  // Takes the frame out; a current frame at or past the end becomes the last (0 when empty).
  void removeAt(int index);
  // newIndex as a reorderable list reports it (counted before the removal); the current index
  // stays, so the preview shows whichever frame now sits there.
  void reorder(int oldIndex, int newIndex);
  // The delay for every frame listed and every frame loaded later.
  void setFrameDelay(int milliseconds);
  // Empties the list, current 0, playing off.
  void clear();

  void setCurrentFrame(int index);
  void firstFrame() { setCurrentFrame(0); }
  void previousFrame();
  void nextFrame();
  void lastFrame() { setCurrentFrame(static_cast<int>(frames_.size()) - 1); }

  void togglePlayPause();
  void setPlaying(bool playing);

  // Sum of the delays in seconds with one decimal ("0.3").
  [[nodiscard]] QString totalDurationText() const;
  // 1000 ÷ delay with one decimal and " fps" ("10.0 fps").
  [[nodiscard]] static QString frameRateText(int delayMilliseconds);

 private:
  void scheduleStep();
  void step();
  void changed(const GifFramesChange& change = {}) {
    if (onChanged_) onChanged_(change);
  }

  QList<GifFrame> frames_;
  int current_ = 0;
  bool playing_ = false;
  int frameDelay_ = 100;
  core::async::Timer stepTimer_;
  std::function<void(const GifFramesChange&)> onChanged_;
};

}  // namespace features::image_tools
