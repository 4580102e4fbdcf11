/*
 * Keeps a list of frames, an index into it and a one-shot timer, and reports each change that
 * takes effect through changed(). Calls that would change nothing, such as a bad index or a listed
 * path, mostly return before the report. Playback is a chain: scheduleStep() arms the timer for
 * the current frame's delay, step() advances the index, reports and arms the next wait. Edits
 * don't touch that chain except for clear(), so a wait already running ends at its old time.
 */
#include "features/tools/image/presentation/pages/image_gif/gif_frame_sequence.h"

#include <algorithm>
#include <chrono>

namespace features::image_tools {

bool GifFrameSequence::contains(const QString& path) const {
  return std::any_of(frames_.begin(), frames_.end(), [&](const GifFrame& f) { return f.path == path; });
}

bool GifFrameSequence::append(const GifFrame& frame) {
  if (contains(frame.path)) {
    return false;
  }
  frames_.append(frame);
  changed({.kind = GifFramesChange::Kind::appended, .to = static_cast<int>(frames_.size()) - 1});
  return true;
}

void GifFrameSequence::removeAt(int index) {
  if (index < 0 || index >= frames_.size()) {
    return;
  }
  const QString path = frames_.takeAt(index).path;
  // Only an index past the end is corrected. With 3 frames and current 2, a removal leaves 2
  // frames and current 1; removing a frame before the current one keeps the index, which then
  // names the following frame.
  if (current_ >= frames_.size()) {
    current_ = std::max(0, static_cast<int>(frames_.size()) - 1);
  }
  changed({.kind = GifFramesChange::Kind::removed, .from = index, .path = path});
}

void GifFrameSequence::reorder(int oldIndex, int newIndex) {
  const int count = static_cast<int>(frames_.size());
  if (oldIndex < 0 || oldIndex >= count) {
    return;
  }
  // From 0 to 3 becomes 2, since taking the frame out shifts the later ones up by one. From 2 to 3
  // becomes 2 and ends at the equality check without a report.
  if (oldIndex < newIndex) {
    --newIndex;
  }
  newIndex = std::clamp(newIndex, 0, count - 1);
  if (newIndex == oldIndex) {
    return;
  }
  frames_.move(oldIndex, newIndex);
  changed({.kind = GifFramesChange::Kind::moved, .from = oldIndex, .to = newIndex});
}

void GifFrameSequence::setFrameDelay(int milliseconds) {
  frameDelay_ = milliseconds;
  for (GifFrame& frame : frames_) {
    frame = frame.withDelay(milliseconds);
  }
  changed({.kind = GifFramesChange::Kind::delays});
}

void GifFrameSequence::clear() {
  frames_.clear();
  current_ = 0;
  playing_ = false;
  stepTimer_.cancel();
  changed({.kind = GifFramesChange::Kind::cleared});
}

void GifFrameSequence::setCurrentFrame(int index) {
  if (index < 0 || index >= frames_.size()) {
    return;
  }
  current_ = index;
  changed();
}

void GifFrameSequence::previousFrame() {
  if (current_ > 0) {
    setCurrentFrame(current_ - 1);
  }
}

void GifFrameSequence::nextFrame() {
  if (current_ < frames_.size() - 1) {
    setCurrentFrame(current_ + 1);
  }
}

void GifFrameSequence::togglePlayPause() { setPlaying(!playing_); }

void GifFrameSequence::setPlaying(bool playing) {
  if (playing == playing_) {
    return;
  }
  playing_ = playing;
  stepTimer_.cancel();
  if (playing_) {
    scheduleStep();
  }
  changed();
}

void GifFrameSequence::scheduleStep() {
  if (frames_.isEmpty()) {
    playing_ = false;
    changed();
    return;
  }
  // A delay of 0 or less still waits 1 ms, so each step goes through the timer.
  const int delay = std::max(1, frames_.at(current_).delay);
  stepTimer_ = core::async::singleShot(std::chrono::milliseconds(delay), [this] { step(); });
}

void GifFrameSequence::step() {
  if (!playing_) {
    return;
  }
  if (frames_.isEmpty()) {
    playing_ = false;
    changed();
    return;
  }
  // With 3 frames, index 2 gives 3 % 3 = 0.
  current_ = (current_ + 1) % static_cast<int>(frames_.size());
  changed();
  scheduleStep();
}

QString GifFrameSequence::totalDurationText() const {
  qint64 total = 0;
  for (const GifFrame& frame : frames_) {
    total += frame.delay;
  }
  return QString::number(static_cast<double>(total) / 1000.0, 'f', 1);
}

QString GifFrameSequence::frameRateText(int delayMilliseconds) {
  if (delayMilliseconds <= 0) {
    return QStringLiteral("0.0 fps");
  }
  return QString::number(1000.0 / delayMilliseconds, 'f', 1) + QStringLiteral(" fps");
}

}  // namespace features::image_tools
