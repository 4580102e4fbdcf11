/*
 * Decides whether the timeline sticks to its bottom, from scroll events and list changes, and
 * answers with the number of frames to move for. A drag sets userDragging_, which lets
 * scrollUpdated change following_; listChanged compares the new streaming state with the stored
 * one to find the start and the end of a stream.
 */
#include "features/agent/workbench/presentation/conversation/timeline/timeline_follow.h"

namespace features::agent::conversation {

bool isNearBottom(bool attached, const ScrollMetrics& metrics) {
  if (!attached || metrics.maxExtent <= metrics.minExtent) return true;
  return metrics.distanceToBottom() < kFollowThreshold;
}

void TimelineFollow::scrollStarted(bool byUserDrag) {
  if (byUserDrag) userDragging_ = true;
}

void TimelineFollow::scrollUpdated(const ScrollMetrics& metrics) {
  if (!userDragging_) return;
  // At exactly 150 from the bottom a drag still follows, while scrollEnded at 150 leaves
  // following_ as it was.
  following_ = metrics.distanceToBottom() <= kFollowThreshold;
}

void TimelineFollow::scrollEnded(const ScrollMetrics& metrics) {
  userDragging_ = false;
  if (metrics.distanceToBottom() < kFollowThreshold) following_ = true;
}

BottomMoveRequest TimelineFollow::scrollToBottom(bool attached, bool repeat) const {
  if (!attached || !following_) return {};
  return {repeat ? 3 : 1};
}

TimelineFollow::Moves TimelineFollow::listChanged(bool lastIsStreaming, bool attached, bool nearBottomBefore) {
  Moves moves;
  if (lastIsStreaming && !streaming_ && attached) following_ = nearBottomBefore;
  if (!lastIsStreaming && streaming_ && following_) moves.first = scrollToBottom(attached, true);
  streaming_ = lastIsStreaming;
  moves.second = scrollToBottom(attached, lastIsStreaming);
  return moves;
}

BottomMoveRequest TimelineFollow::jumpToBottomAndFollow(bool attached) {
  following_ = true;
  return scrollToBottom(attached, true);
}

}  // namespace features::agent::conversation
