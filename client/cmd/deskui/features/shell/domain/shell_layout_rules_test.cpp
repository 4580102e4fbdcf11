/*
 * Checks the layout rules with plain numbers, many of them in pairs on both sides of a threshold,
 * such as 899 and 900, so that turning a >= into a > fails a case. One test also stores an inset
 * in the layout metrics and reads it back.
 */
#include "features/shell/domain/shell_layout_rules.h"

#include "core/state/container.h"
#include "features/shell/domain/app_shell_layout_metrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace features::shell {
namespace {

TEST(ShellLayoutRules, SidebarWidthKeysAndDragStayWithinBounds) {
  struct Case {
    double width;
    SidebarResizeKey key;
    double expected;
  };
  // 204 - 8 = 196 and 390 + 24 = 414 leave the range and land on its ends; home and end ignore the
  // width.
  for (const Case& c : {Case{240, SidebarResizeKey::left, 232}, Case{240, SidebarResizeKey::right, 248},
                        Case{240, SidebarResizeKey::shiftLeft, 216}, Case{240, SidebarResizeKey::shiftRight, 264},
                        Case{204, SidebarResizeKey::left, 200}, Case{390, SidebarResizeKey::shiftRight, 400},
                        Case{300, SidebarResizeKey::home, 200}, Case{300, SidebarResizeKey::end, 400}}) {
    EXPECT_EQ(sidebarWidthAfterKey(c.width, c.key), c.expected) << c.width;
  }
  EXPECT_EQ(sidebarWidthAfterDrag(240, -500), 200);
  EXPECT_EQ(sidebarWidthAfterDrag(240, 500), 400);
  EXPECT_EQ(sidebarWidthAfterDrag(240, 10.5), 250.5);

  // 397.6 rounds to 398. One step up, 405.6, is cut to 400, and one step down, 389.6, rounds to
  // 390.
  const auto atTop = sidebarResizeSemantics(397.6);
  EXPECT_EQ(atTop.value, 398);
  EXPECT_EQ(atTop.increasedValue, 400);
  EXPECT_EQ(atTop.decreasedValue, 390);
}

TEST(ShellLayoutRules, ExpansionFollowsWindowUntilTheUserToggles) {
  EXPECT_TRUE(isSidebarExpanded(std::nullopt, 900));
  EXPECT_FALSE(isSidebarExpanded(std::nullopt, 899));
  // The stored choice wins against the window in both directions: closed at 1600, open at 500.
  EXPECT_FALSE(isSidebarExpanded(false, 1600));
  EXPECT_TRUE(isSidebarExpanded(true, 500));
}

TEST(ShellLayoutRules, ContentInsetAndWhenItIsPublished) {
  // Collapsed, the passed 240 plays no part: 80 plus the divider's 1. Expanded, it is 240 plus the
  // handle's 16.
  EXPECT_EQ(contentLeftInsetFor(false, 240), 81);
  EXPECT_EQ(contentLeftInsetFor(true, kSidebarInitialWidth), 256);
  EXPECT_FALSE(shouldPublishInset(256, 256.4));
  // Exactly half a pixel already counts, to either side.
  EXPECT_TRUE(shouldPublishInset(256, 256.5));
  EXPECT_TRUE(shouldPublishInset(256, 255.5));
  EXPECT_TRUE(shouldPublishInset(std::numeric_limits<double>::quiet_NaN(), 81));

  core::state::ProviderContainer root;
  // The metrics start at 0, so either inset above, 81 or 256, is far enough away to be published
  // first.
  EXPECT_EQ(root.read(appShellLayoutMetricsProvider).contentLeftInset, 0);
  root.read(appShellLayoutMetricsProvider.notifier()).updateContentLeftInset(256);
  EXPECT_EQ(root.read(appShellLayoutMetricsProvider).contentLeftInset, 256);
}

TEST(ShellLayoutRules, FullBleedRoots) {
  for (const char* path : {"/llm", "/llm/123", "/knowledge-base", "/task-monitor", "/lan-sharing", "/meeting",
                           "/voice-production", "/text-analysis", "/text-analysis/classifier"}) {
    EXPECT_TRUE(isFullBleedPath(path)) << path;
  }
  // "/llmx" and "/meetings" begin with the letters of a root without being pages below it; a plain
  // prefix test would accept them.
  for (const char* path : {"/", "/settings", "/image-tools", "/llmx", "/meetings", "/file-processor"}) {
    EXPECT_FALSE(isFullBleedPath(path)) << path;
  }
}

TEST(ShellLayoutRules, SidebarAnimationShowsLabelsPastTheMidpoint) {
  EXPECT_EQ(sidebarCurrentWidth(240, 0), 80);
  EXPECT_EQ(sidebarCurrentWidth(240, 1), 240);
  EXPECT_EQ(sidebarCurrentWidth(900, 1), 400);  // the given width is clamped
  // Midpoint of 80 and 240 is 160: labels only strictly beyond it.
  EXPECT_FALSE(sidebarShowsLabels(sidebarCurrentWidth(240, 0.5), 240));
  // 0.51 gives 161.6, just past the midpoint.
  EXPECT_TRUE(sidebarShowsLabels(sidebarCurrentWidth(240, 0.51), 240));
  // Expanding: invisible during the first half; collapsing: gone after the first 30 %.
  EXPECT_EQ(sidebarLabelOpacity(0.4, true), 0);
  EXPECT_GT(sidebarLabelOpacity(0.75, true), 0);
  EXPECT_EQ(sidebarLabelOpacity(1, true), 1);
  // Both directions agree at t 1, so the text doesn't jump when a finished expansion turns into a
  // collapse.
  EXPECT_EQ(sidebarLabelOpacity(1, false), 1);
  EXPECT_LT(sidebarLabelOpacity(0.85, false), 1);
  // 0.7 is the end of the fade; the clamp absorbs rounding in (1 - 0.7) / 0.3, so the exact
  // comparison with 0 holds.
  EXPECT_EQ(sidebarLabelOpacity(0.7, false), 0);
}

TEST(ShellLayoutRules, TopBarWidths) {
  struct Case {
    double width;
    double padding;
    double gap;
    bool title;
    bool compactButton;
  };
  // Padding and gap change at 600 and 360, the user button at 520 and the title at 900. Cases one
  // pixel apart isolate a single threshold: from 520 to 519 only the button changes.
  for (const Case& c : {Case{1200, 24, 16, true, false}, Case{900, 24, 16, true, false},
                        Case{899, 24, 16, false, false}, Case{600, 24, 16, false, false},
                        Case{599, 12, 12, false, false}, Case{520, 12, 12, false, false},
                        Case{519, 12, 12, false, true}, Case{359, 8, 8, false, true}}) {
    const auto layout = topBarWidthRulesFor(c.width);
    EXPECT_EQ(layout.horizontalPadding, c.padding) << c.width;
    EXPECT_EQ(layout.trailingGap, c.gap) << c.width;
    EXPECT_EQ(layout.showsTitle, c.title) << c.width;
    EXPECT_EQ(layout.compactUserButton, c.compactButton) << c.width;
  }
}

TEST(ShellLayoutRules, StatusBarWidths) {
  struct Case {
    double width;
    bool compact;
    bool ticker;
    bool wide;
    bool extraWide;
    double versionMax;
    int statsFlex;
  };
  // statsFlex follows the ticker and rises to 3 at 900; the version width follows compact and is
  // 72 only below 600.
  for (const Case& c : {Case{599, true, false, false, false, 72, 1}, Case{600, false, false, false, false, 180, 1},
                        Case{899, false, false, false, false, 180, 1}, Case{900, false, true, false, false, 180, 3},
                        Case{1199, false, true, false, false, 180, 3}, Case{1200, false, true, true, false, 180, 3},
                        Case{1600, false, true, true, true, 180, 3}}) {
    const auto layout = statusBarWidthRulesFor(c.width);
    EXPECT_EQ(layout.compact, c.compact) << c.width;
    EXPECT_EQ(layout.showsTicker, c.ticker) << c.width;
    EXPECT_EQ(layout.wide, c.wide) << c.width;
    EXPECT_EQ(layout.extraWide, c.extraWide) << c.width;
    EXPECT_EQ(layout.versionMaxWidth, c.versionMax) << c.width;
    EXPECT_EQ(layout.statsFlex, c.statsFlex) << c.width;
  }
}

}  // namespace
}  // namespace features::shell
