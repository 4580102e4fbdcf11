#include "features/agent/workbench/presentation/conversation/timeline/timeline_follow.h"

#include <gtest/gtest.h>

namespace features::agent::conversation {
namespace {

ScrollMetrics away(double distance) { return {.pixels = 1000 - distance, .minExtent = 0, .maxExtent = 1000}; }

TEST(TimelineFollow, NearBottomRules) {
  EXPECT_TRUE(isNearBottom(false, away(900)));
  EXPECT_TRUE(isNearBottom(true, {.pixels = 0, .minExtent = 0, .maxExtent = 0}));  // shorter than the viewport
  EXPECT_TRUE(isNearBottom(true, away(149)));
  EXPECT_FALSE(isNearBottom(true, away(150)));
}

TEST(TimelineFollow, DraggingAwayStopsAndComingBackResumesBeforeTheDragEnds) {
  TimelineFollow f;
  (void)f.listChanged(true, true, true);
  f.scrollStarted(true);
  f.scrollUpdated(away(151));
  EXPECT_FALSE(f.following());
  EXPECT_TRUE(f.showsJumpButton());
  f.scrollUpdated(away(150));
  EXPECT_TRUE(f.following());
  f.scrollUpdated(away(400));
  f.scrollEnded(away(400));
  EXPECT_FALSE(f.following());
  EXPECT_FALSE(f.userDragging());
  // A wheel step is no drag: it never stops following, and ending near the bottom resumes it.
  f.scrollStarted(false);
  f.scrollUpdated(away(100));
  EXPECT_FALSE(f.following());
  f.scrollEnded(away(100));
  EXPECT_TRUE(f.following());
  f.scrollStarted(false);
  f.scrollUpdated(away(900));
  EXPECT_TRUE(f.following());
}

TEST(TimelineFollow, StreamStartFollowsOnlyNearTheBottom) {
  TimelineFollow far;
  const auto moves = far.listChanged(true, true, false);
  EXPECT_FALSE(far.following());
  EXPECT_TRUE(far.showsJumpButton());
  EXPECT_EQ(moves.second.frames, 0);

  TimelineFollow near;
  EXPECT_EQ(near.listChanged(true, true, true).second.frames, 3);
  EXPECT_TRUE(near.following());
  // Later publications of the same stream do not re-measure: following stays as it is.
  EXPECT_EQ(near.listChanged(true, true, false).second.frames, 3);
}

TEST(TimelineFollow, StreamEndCatchesUpAndOtherChangesMoveOnce) {
  TimelineFollow f;
  (void)f.listChanged(true, true, true);
  const auto end = f.listChanged(false, true, true);
  EXPECT_EQ(end.first.frames, 3);
  EXPECT_EQ(end.second.frames, 1);
  EXPECT_FALSE(f.showsJumpButton());
  // Without an attached position (the list replaces the welcome panel) nothing moves.
  TimelineFollow fresh;
  const auto first = fresh.listChanged(false, false, true);
  EXPECT_EQ(first.first.frames + first.second.frames, 0);
}

TEST(TimelineFollow, JumpButtonFollowsAgain) {
  TimelineFollow f;
  (void)f.listChanged(true, true, false);
  EXPECT_EQ(f.jumpToBottomAndFollow(true).frames, 3);
  EXPECT_TRUE(f.following());
  EXPECT_FALSE(f.showsJumpButton());
}

}  // namespace
}  // namespace features::agent::conversation
