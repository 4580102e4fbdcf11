/*
 * Checks the crop window's gesture arithmetic without a widget: which handle a press picks, how a
 * drag changes the rectangle, and how large the picture is shown. Rectangles are normalised, 0 to
 * 1 across the picture, while presses and moves are pixels of a box passed with the call. A drag
 * sets the rectangle, then goes through onPanStart, onPanUpdate and onPanEnd, and the result is
 * read from cropRect().
 */
#include "features/tools/image/presentation/pages/image_crop/crop_gesture_controller.h"

#include <gtest/gtest.h>

namespace features::image_tools {
namespace {

// Built from two corner points because QRectF's four-number constructor takes a width and a
// height, not the right and bottom edges.
QRectF cropTestEdges(double l, double t, double r, double b) { return {QPointF(l, t), QPointF(r, b)}; }

// QRectF stores a corner and a size, so right() and bottom() are sums that can be off in the last
// digits; hence a tolerance.
void expectCropEdges(const QRectF& got, const QRectF& want, const std::string& what) {
  EXPECT_NEAR(got.left(), want.left(), 1e-9) << what;
  EXPECT_NEAR(got.top(), want.top(), 1e-9) << what;
  EXPECT_NEAR(got.right(), want.right(), 1e-9) << what;
  EXPECT_NEAR(got.bottom(), want.bottom(), 1e-9) << what;
}

TEST(CropGesture, HandlesAreFoundCornersFirstThenMidpointsThenInside) {
  const QRectF rect = cropTestEdges(0.2, 0.2, 0.8, 0.6);
  struct Case {
    QPointF point;
    std::optional<CropDragHandle> handle;
  };
  // These cases bracket the reach of a handle: {0.82, 0.58} is 0.02 off the corner on each axis
  // and takes it, {0.85, 0.4} is 0.05 off the right midpoint and takes nothing.
  const Case cases[] = {
      {{0.21, 0.22}, CropDragHandle::topLeft},  // near both the left and the top edge
      {{0.79, 0.18}, CropDragHandle::topRight},
      {{0.2, 0.6}, CropDragHandle::bottomLeft},
      {{0.82, 0.58}, CropDragHandle::bottomRight},
      {{0.5, 0.2}, CropDragHandle::top},
      {{0.52, 0.61}, CropDragHandle::bottom},
      {{0.19, 0.4}, CropDragHandle::left},
      {{0.8, 0.42}, CropDragHandle::right},
      {{0.2, 0.3}, CropDragHandle::move},  // on the left edge, away from its midpoint
      {{0.5, 0.4}, CropDragHandle::move},
      {{0.1, 0.9}, std::nullopt},
      {{0.85, 0.4}, std::nullopt},  // just outside, beyond the hit radius
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detectHandle(rect, c.point), c.handle) << c.point.x() << "," << c.point.y();
  }
}

TEST(CropGesture, DragsFromThePressWithClampsAndTheBoxBorder) {
  // In this box a press at (120, 40) is (0.6, 0.4), the right edge's midpoint for a 0.2 to 0.6
  // rectangle; x = 190 then means 0.95. Unequal sides would reveal swapped axes.
  const QSizeF box(200, 100);
  struct Case {
    std::string what;
    QRectF start;
    QPointF press;  // box pixels
    QPointF to;
    QRectF expected;
  };
  const Case cases[] = {
      {"move right stops at the border", cropTestEdges(0.1, 0.1, 0.9, 0.9), {100, 50}, {200, 50},
       cropTestEdges(0.2, 0.1, 1.0, 0.9)},
      {"right edge follows the pointer", cropTestEdges(0.2, 0.2, 0.6, 0.6), {120, 40}, {190, 40},
       cropTestEdges(0.2, 0.2, 0.95, 0.6)},
      {"beyond the box counts as its border", cropTestEdges(0.2, 0.2, 0.6, 0.6), {120, 40}, {900, 40},
       cropTestEdges(0.2, 0.2, 1.0, 0.6)},
      {"right edge far left stops 0.05 right of the left", cropTestEdges(0.2, 0.2, 0.6, 0.6), {120, 40}, {-50, 40},
       cropTestEdges(0.2, 0.2, 0.25, 0.6)},
      {"top-left corner", cropTestEdges(0.2, 0.2, 0.6, 0.6), {40, 20}, {20, 10}, cropTestEdges(0.1, 0.1, 0.6, 0.6)},
      {"press outside does nothing", cropTestEdges(0.2, 0.2, 0.6, 0.6), {180, 90}, {10, 10},
       cropTestEdges(0.2, 0.2, 0.6, 0.6)},
  };
  for (const Case& c : cases) {
    CropGestureController controller;
    controller.setCropRect(c.start);
    controller.onPanStart(c.press, box);
    // An intermediate step first: the result depends on the press and the last point only.
    (void)controller.onPanUpdate((c.press + c.to) / 2, box);
    (void)controller.onPanUpdate(c.to, box);
    expectCropEdges(controller.cropRect(), c.expected, c.what);
    controller.onPanEnd();
    // Once the drag has ended, a late update returns false and the rectangle stays.
    EXPECT_FALSE(controller.onPanUpdate({0, 0}, box)) << c.what;
    expectCropEdges(controller.cropRect(), c.expected, c.what + " after the end");
  }
}

TEST(CropGesture, LockedRatioShrinksTheLongSide) {
  CropGestureController controller;
  controller.setOriginalSize(400, 400);
  controller.setAspectRatio(1.0);
  controller.setCropRect(cropTestEdges(0.2, 0.2, 0.6, 0.6));
  const QSizeF box(100, 100);
  // Unlocked, the rectangle would become 0.5 × 0.45; ratio 1 on a square picture cuts the width to
  // 0.45, so right ends at 0.65.
  controller.onPanStart({60, 60}, box);
  (void)controller.onPanUpdate({70, 65}, box);
  expectCropEdges(controller.cropRect(), cropTestEdges(0.2, 0.2, 0.65, 0.65), "bottom-right by (0.1, 0.05)");
  controller.onPanEnd();

  // The top edge dragged up turns into the top-right corner: the rectangle keeps its ratio.
  controller.setCropRect(cropTestEdges(0.2, 0.2, 0.6, 0.6));
  controller.onPanStart({40, 20}, box);
  EXPECT_EQ(controller.activeHandle(), CropDragHandle::top);
  (void)controller.onPanUpdate({40, 5}, box);
  expectCropEdges(controller.cropRect(), cropTestEdges(0.2, 0.2, 0.6, 0.6), "top edge up");
  controller.onPanEnd();

  // A 16:9 ratio on a 1600 × 900 image is square in normalised units.
  controller.setOriginalSize(1600, 900);
  controller.setAspectRatio(16.0 / 9.0);
  controller.setCropRect(cropTestEdges(0.1, 0.1, 0.5, 0.5));
  // The pointer moves by (-0.1, +0.1), giving 0.3 × 0.5; the height then shrinks to 0.3.
  controller.onPanStart({50, 50}, box);
  (void)controller.onPanUpdate({40, 60}, box);
  expectCropEdges(controller.cropRect(), cropTestEdges(0.1, 0.1, 0.4, 0.4), "16:9 on 16:9");
}

TEST(CropGesture, ThinRectanglesAtTheBorderStayInsideTheImage) {
  CropGestureController controller;
  controller.setCropRect(cropTestEdges(0.98, 0.0, 1.0, 0.02));  // thinner than the minimum side
  // A minimum width of 0.05 counted from the left edge at 0.98 would reach 1.03, past the border.
  controller.resizeFromEdge(false, false, -0.5);
  EXPECT_LE(controller.cropRect().right(), 1.0);
  controller.resizeFromEdge(true, true, 0.3);
  EXPECT_GE(controller.cropRect().top(), 0.0);
  EXPECT_LE(controller.cropRect().bottom(), 1.0);
}

TEST(CropGesture, DisplayBoxFitsNinetyPercent) {
  // 90% of the area is 900 × 450: ratio 4 is bound by the width (900 / 4 = 225), ratio 1 by the
  // height.
  EXPECT_EQ(cropDisplaySize({1000, 500}, 4.0), QSizeF(900, 225));
  EXPECT_EQ(cropDisplaySize({1000, 500}, 1.0), QSizeF(450, 450));
  EXPECT_EQ(cropDisplaySize({0, 500}, 1.0), QSizeF());
}

}  // namespace
}  // namespace features::image_tools
