/*
 * Pins the numbers of the layout rules, mainly at and just below the breakpoints 600, 900 and
 * 1200, where an exchanged < and <= would show. Most tests run a table of widths through the pure
 * functions; one uses a real window to check the lookup through a child widget.
 */
#include "core/layout/app_layout_constraints.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace core::layout {
namespace {

using C = AppLayoutConstraints;

TEST(AppLayoutConstraints, DialogWidthForWindow) {
  // Each branch is met inside its range and at its limits: 599 - 32 = 567, 600 × 0.7 = 420, 1200 ×
  // 0.6 = 720 capped at 640. Widths 20 and 0 check that the result never goes negative.
  const struct {
    double window, width;
  } cases[] = {{599, 567}, {600, 420}, {899, 560}, {900, 540}, {1200, 640}, {1280, 640}, {20, 0}, {0, 0}, {700, 490}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(C::dialogWidthForWindow(c.window), c.width) << c.window;
  }
}

TEST(AppLayoutConstraints, Breakpoints) {
  const struct {
    double width;
    bool compact, medium, wide;
  } cases[] = {{599, true, false, false}, {600, false, false, false}, {899, false, false, false},
               {900, false, true, false}, {1199, false, true, false}, {1200, false, true, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(AppBoxConstraintsX::isCompact(c.width), c.compact) << c.width;
    EXPECT_EQ(AppBoxConstraintsX::isMediumOrWider(c.width), c.medium) << c.width;
    EXPECT_EQ(AppBoxConstraintsX::isWide(c.width), c.wide) << c.width;
  }
  QWidget window;
  window.resize(640, 480);
  auto* child = new QWidget(&window);
  EXPECT_FALSE(BreakpointContextX::isCompact(child));
  EXPECT_FALSE(BreakpointContextX::isMediumOrWider(child));
  // The child itself is never resized, so 448 can only come from its window: 640 × 0.7.
  EXPECT_DOUBLE_EQ(C::dialogWidthForContext(child), 448);
}

TEST(AppLayoutConstraints, SidePanelsFit) {
  // 520 + 300 would fit into 899; the medium breakpoint alone refuses it.
  EXPECT_FALSE(C::canUseAdaptiveSidePanel(899));
  EXPECT_TRUE(C::canUseAdaptiveSidePanel(900));
  EXPECT_TRUE(C::canUseAdaptiveSidePanel(1000));
  EXPECT_TRUE(C::canUseToolSidePanel(900));
  EXPECT_FALSE(C::canUseToolSidePanel(900, 0.3, 300, 380, 48));
  // The factor gives 270, raised to 300, and 620 + 300 = 920 exceeds 900.
  EXPECT_FALSE(C::canUseAdaptiveSidePanel(900, 0.3, 300, 380, 620));
  EXPECT_DOUBLE_EQ(C::listSidePanelWidth(800), 240);
  // 1100 × 0.26 = 286 lies between the limits; the neighbouring cases hit the lower limit 240 and
  // the upper limit 320.
  EXPECT_DOUBLE_EQ(C::listSidePanelWidth(1100), 286);
  EXPECT_DOUBLE_EQ(C::listSidePanelWidth(1600), 320);
  EXPECT_DOUBLE_EQ(C::toolSidePanelWidth(1400), 380);
  EXPECT_DOUBLE_EQ(C::toolSidePanelWidth(1100), 330);
}

TEST(AppLayoutConstraints, PaddingsAndGridColumns) {
  EXPECT_EQ(C::pagePadding(599), QMargins(16, 16, 16, 16));
  EXPECT_EQ(C::pagePadding(600), QMargins(24, 24, 24, 24));
  EXPECT_EQ(C::setupPagePadding(599), QMargins(16, 16, 16, 16));
  EXPECT_EQ(C::setupPagePadding(600), QMargins(48, 48, 48, 48));
  EXPECT_EQ(AppBoxConstraintsX::pagePadding(1000), QMargins(24, 24, 24, 24));
  const struct {
    double width;
    int count;
  } cases[] = {{250, 1}, {650, 2}, {2000, 4}, {0, 1}, {900, 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(C::gridCrossAxisCount(c.width), c.count) << c.width;
  }
  // 2000 / 180 floors to 11, cut to the maximum of 6.
  EXPECT_EQ(C::gridCrossAxisCount(2000, 6, 180), 6);
}

}  // namespace
}  // namespace core::layout
