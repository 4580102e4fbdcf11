/*
 * Checks the frame sequence through its public calls: index arithmetic, duplicates, texts and
 * playback. Playback tests replace the process clock with a FakeClock, so time moves only by
 * advance() and pendingTimers() shows how many waits are armed. The clock and its override are
 * declared before the sequence, so they outlive it and its timer.
 */
#include "features/tools/image/presentation/pages/image_gif/gif_frame_sequence.h"

#include "core/async/fake_clock.h"

#include <gtest/gtest.h>

namespace features::image_tools {
namespace {

using std::chrono::milliseconds;

// The name alone decides the path, so two frames of one name count as duplicates whatever their
// delay.
GifFrame gifSequenceFrame(const QString& name, int delay = 100) {
  return {.path = "/f/" + name, .name = name, .width = 1, .height = 1, .delay = delay};
}

QStringList gifSequenceNames(const GifFrameSequence& sequence) {
  QStringList names;
  for (const GifFrame& f : sequence.frames()) names << f.name;
  return names;
}

TEST(GifFrameSequenceTest, ReorderArithmeticKeepsTheCurrentIndex) {
  struct Case {
    int from;
    int to;  // as the reorderable list reports it, before the removal
    QStringList expected;
  };
  const Case cases[] = {
      {0, 3, {"b", "c", "a", "d"}},  // moving down: the target is lowered by one
      {0, 4, {"b", "c", "d", "a"}},  // to the end
      {3, 0, {"d", "a", "b", "c"}},  // moving up
      {1, 1, {"a", "b", "c", "d"}},
      {2, 3, {"a", "b", "c", "d"}},  // just below itself: no move
  };
  for (const Case& c : cases) {
    GifFrameSequence sequence;
    for (const QString& n : {"a", "b", "c", "d"}) sequence.append(gifSequenceFrame(n));
    sequence.setCurrentFrame(2);
    sequence.reorder(c.from, c.to);
    EXPECT_EQ(gifSequenceNames(sequence), c.expected) << c.from << "→" << c.to;
    // The index stays while its frame may change: after moving 0 to 3, index 2 holds "a" instead
    // of "c".
    EXPECT_EQ(sequence.currentFrame(), 2);
  }
}

TEST(GifFrameSequenceTest, DuplicatesRemovalDelaysAndTexts) {
  GifFrameSequence sequence;
  EXPECT_TRUE(sequence.append(gifSequenceFrame("a")));
  EXPECT_FALSE(sequence.append(gifSequenceFrame("a", 300)));
  sequence.append(gifSequenceFrame("b"));
  sequence.append(gifSequenceFrame("c"));
  // Three frames of 100 ms; the refused duplicate with 300 ms adds nothing.
  EXPECT_EQ(sequence.totalDurationText(), "0.3");
  sequence.setFrameDelay(250);
  // 3 × 250 ms is 0.75 s, shown with one decimal as 0.8.
  EXPECT_EQ(sequence.totalDurationText(), "0.8");
  EXPECT_EQ(sequence.frames()[1].delay, 250);
  EXPECT_EQ(GifFrameSequence::frameRateText(100), "10.0 fps");
  EXPECT_EQ(GifFrameSequence::frameRateText(30), "33.3 fps");
  EXPECT_EQ(GifFrameSequence::frameRateText(1000), "1.0 fps");

  sequence.lastFrame();
  sequence.removeAt(2);  // the current last frame: the new last becomes current
  EXPECT_EQ(sequence.currentFrame(), 1);
  sequence.previousFrame();
  sequence.previousFrame();  // stays at 0
  EXPECT_EQ(sequence.currentFrame(), 0);
  sequence.removeAt(0);
  sequence.removeAt(0);
  EXPECT_TRUE(sequence.isEmpty());
  EXPECT_EQ(sequence.currentFrame(), 0);
}

TEST(GifFrameSequenceTest, PlaybackStepsOnTheClockAndWraps) {
  core::async::FakeClock fake;
  const core::async::ScopedClockOverride useFake(fake);
  GifFrameSequence sequence;
  for (const QString& n : {"a", "b", "c"}) sequence.append(gifSequenceFrame(n, 500));
  int changes = 0;
  sequence.setOnChanged([&](const GifFramesChange&) { ++changes; });
  sequence.togglePlayPause();
  EXPECT_TRUE(sequence.isPlaying());
  fake.advance(milliseconds(499));
  EXPECT_EQ(sequence.currentFrame(), 0);
  fake.advance(milliseconds(1));
  EXPECT_EQ(sequence.currentFrame(), 1);
  // Two more steps of 500 ms: from 1 to 2, then from 2 back to 0.
  fake.advance(milliseconds(1000));
  EXPECT_EQ(sequence.currentFrame(), 0);  // wrapped after the last frame
  // One report for starting to play and one for each of the three steps.
  EXPECT_GE(changes, 4);

  // Pausing and playing again mid-wait leaves one cycle: one step per delay.
  fake.advance(milliseconds(200));
  sequence.togglePlayPause();
  sequence.togglePlayPause();
  sequence.togglePlayPause();
  sequence.togglePlayPause();
  // Four toggles end in playing. The two pauses each cancelled a wait, so only the last one is
  // armed, with its full 500 ms ahead.
  EXPECT_EQ(fake.pendingTimers(), 1);
  fake.advance(milliseconds(500));
  EXPECT_EQ(sequence.currentFrame(), 1);

  // Emptying the list during playback turns playing off.
  sequence.removeAt(0);
  // Removing frames leaves the armed wait alone; when it fires, step() finds the list empty, turns
  // playing off and arms nothing.
  sequence.removeAt(0);
  sequence.removeAt(0);
  fake.advance(milliseconds(1000));
  EXPECT_FALSE(sequence.isPlaying());
  EXPECT_EQ(fake.pendingTimers(), 0);
}

TEST(GifFrameSequenceTest, ADestroyedSequenceStopsStepping) {
  core::async::FakeClock fake;
  const core::async::ScopedClockOverride useFake(fake);
  {
    GifFrameSequence sequence;
    sequence.append(gifSequenceFrame("a"));
    sequence.setPlaying(true);
    EXPECT_EQ(fake.pendingTimers(), 1);
  }
  // The sequence's timer member goes with it and takes the pending wait off the clock.
  EXPECT_EQ(fake.pendingTimers(), 0);
  fake.advance(milliseconds(500));  // nothing fires into the gone sequence
}

}  // namespace
}  // namespace features::image_tools
