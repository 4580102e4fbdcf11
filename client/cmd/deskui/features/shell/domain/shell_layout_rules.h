#pragma once

// The width and layout rules of the shell frame as plain functions: the sidebar's width and
// expansion, the published content inset, full-bleed pages, the top bar and the status bar.

#include <QString>

#include <optional>

namespace features::shell {

inline constexpr double kSidebarMinWidth = 200;
inline constexpr double kSidebarMaxWidth = 400;
inline constexpr double kSidebarInitialWidth = 240;
inline constexpr double kSidebarCollapsedWidth = 80;
inline constexpr double kResizeHandleWidth = 16;
inline constexpr double kCollapsedDividerWidth = 1;
inline constexpr double kSidebarKeyStep = 8;
inline constexpr double kSidebarLargeKeyStep = 24;
inline constexpr double kMediumWindowWidth = 900;
inline constexpr double kContentMaxWidth = 1200;
// An inset that moved less than this is not published again.
inline constexpr double kInsetPublishThreshold = 0.5;

// Every change of the sidebar width goes through this clamp (200 to 400).
[[nodiscard]] double clampSidebarWidth(double width);

// Keys the resize handle acts on while it has focus (also on key repeat).
enum class SidebarResizeKey { left, right, shiftLeft, shiftRight, home, end };
[[nodiscard]] double sidebarWidthAfterKey(double width, SidebarResizeKey key);
// The drag adds its horizontal movement, clamped.
[[nodiscard]] double sidebarWidthAfterDrag(double width, double deltaX);

// The handle's accessible values: the width, and one key step up or down, clamped, as whole numbers.
struct SidebarResizeSemantics final {
  int value = 0;
  int increasedValue = 0;
  int decreasedValue = 0;
};
[[nodiscard]] SidebarResizeSemantics sidebarResizeSemantics(double width);

// The user's stored toggle wins at every width; without one the sidebar is expanded on
// windows 900 or more wide.
[[nodiscard]] bool isSidebarExpanded(std::optional<bool> userChoice, double windowWidth);

// Distance from the window's left edge to the content panel.
[[nodiscard]] double contentLeftInsetFor(bool expanded, double sidebarWidth);
// Whether a new target is far enough from the published inset to publish (also when either is NaN).
[[nodiscard]] bool shouldPublishInset(double published, double target);

// Pages that fill the content panel instead of a centred column of at most 1200.
[[nodiscard]] bool isFullBleedPath(const QString& path);

// The sidebar while its expansion animates; t runs from 0 (collapsed) to 1 (expanded).
[[nodiscard]] double sidebarCurrentWidth(double width, double t);
// Labels show once the width passed the midpoint between collapsed and expanded.
[[nodiscard]] bool sidebarShowsLabels(double currentWidth, double width);
// The title and slogan's opacity for the animation value t moving forward (expanding) or back.
[[nodiscard]] double sidebarLabelOpacity(double t, bool forward);

// Top bar, against its own width. (Named apart from the bars library's own layout records,
// which share this namespace.)
struct TopBarWidthRules final {
  double horizontalPadding = 24;
  double trailingGap = 16;
  bool showsTitle = true;
  bool compactUserButton = false;
};
[[nodiscard]] TopBarWidthRules topBarWidthRulesFor(double width);

// Status bar, against its inner width.
struct StatusBarWidthRules final {
  bool compact = false;     // below 600
  bool showsTicker = false;  // 900 or more
  bool wide = false;         // 1200 or more
  bool extraWide = false;    // 1600 or more
  double versionMaxWidth = 180;
  int statsFlex = 1;
};
[[nodiscard]] StatusBarWidthRules statusBarWidthRulesFor(double width);

}  // namespace features::shell
