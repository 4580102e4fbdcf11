#pragma once

// When the timeline keeps its bottom in view. A user who drags away by more than the threshold
// stops following; ending a scroll near the bottom, the jump button, or a stream that starts near
// the bottom resumes it. Mouse-wheel steps never stop following on their own. Moves are asked
// for, not made: the view runs them after frames and re-checks shouldFollow() each time.

namespace features::agent::conversation {

inline constexpr double kFollowThreshold = 150.0;

struct ScrollMetrics final {
  double pixels = 0;
  double minExtent = 0;
  double maxExtent = 0;

  [[nodiscard]] double distanceToBottom() const { return maxExtent > pixels ? maxExtent - pixels : 0; }
};

// A request to jump to the bottom after the next `frames` frames (each re-checks following).
struct BottomMoveRequest final {
  int frames = 0;
};

// Without an attached position, or when nothing scrolls, the view counts as at the bottom.
[[nodiscard]] bool isNearBottom(bool attached, const ScrollMetrics& metrics);

class TimelineFollow final {
 public:
  [[nodiscard]] bool following() const { return following_; }
  [[nodiscard]] bool streaming() const { return streaming_; }
  [[nodiscard]] bool userDragging() const { return userDragging_; }
  [[nodiscard]] bool showsJumpButton() const { return !following_ && streaming_; }

  void scrollStarted(bool byUserDrag);
  void scrollUpdated(const ScrollMetrics& metrics);
  void scrollEnded(const ScrollMetrics& metrics);

  // A new list arrived (not the same list object). nearBottomBefore is measured on the layout
  // before the change. Returns the moves to queue, in order.
  struct Moves final {
    BottomMoveRequest first;
    BottomMoveRequest second;
  };
  [[nodiscard]] Moves listChanged(bool lastIsStreaming, bool attached, bool nearBottomBefore);

  // The jump button: following again, with the three-frame catch-up.
  [[nodiscard]] BottomMoveRequest jumpToBottomAndFollow(bool attached);

 private:
  [[nodiscard]] BottomMoveRequest scrollToBottom(bool attached, bool repeat) const;

  bool following_ = true;
  bool userDragging_ = false;
  bool streaming_ = false;
};

}  // namespace features::agent::conversation
