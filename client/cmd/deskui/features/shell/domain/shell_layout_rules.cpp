/*
 * Computes the shell frame's measures from the arguments alone, with no state kept between calls.
 * Key and drag changes end in clampSidebarWidth, and the animation functions clamp the target
 * width again, so they accept a raw one. The inset uses the width as given.
 */
#include "features/shell/domain/shell_layout_rules.h"

#include <QEasingCurve>

#include <algorithm>
#include <array>
#include <cmath>

namespace features::shell {

double clampSidebarWidth(double width) {
  // Comparisons with NaN are false, so std::clamp could let it through into the layout.
  if (std::isnan(width)) {
    return kSidebarMinWidth;
  }
  return std::clamp(width, kSidebarMinWidth, kSidebarMaxWidth);
}

double sidebarWidthAfterKey(double width, SidebarResizeKey key) {
  switch (key) {
    case SidebarResizeKey::left:
      return clampSidebarWidth(width - kSidebarKeyStep);
    case SidebarResizeKey::right:
      return clampSidebarWidth(width + kSidebarKeyStep);
    case SidebarResizeKey::shiftLeft:
      return clampSidebarWidth(width - kSidebarLargeKeyStep);
    case SidebarResizeKey::shiftRight:
      return clampSidebarWidth(width + kSidebarLargeKeyStep);
    case SidebarResizeKey::home:
      return kSidebarMinWidth;
    case SidebarResizeKey::end:
      return kSidebarMaxWidth;
  }
  // Reached only for a value that is none of the enumerators.
  return clampSidebarWidth(width);
}

double sidebarWidthAfterDrag(double width, double deltaX) { return clampSidebarWidth(width + deltaX); }

SidebarResizeSemantics sidebarResizeSemantics(double width) {
  const auto whole = [](double v) { return static_cast<int>(std::lround(v)); };
  // Steps are taken from the unrounded width and rounded last.
  return {whole(width), whole(clampSidebarWidth(width + kSidebarKeyStep)),
          whole(clampSidebarWidth(width - kSidebarKeyStep))};
}

bool isSidebarExpanded(std::optional<bool> userChoice, double windowWidth) {
  // A stored false is a choice too; value_or replaces only a missing one.
  return userChoice.value_or(windowWidth >= kMediumWindowWidth);
}

double contentLeftInsetFor(bool expanded, double sidebarWidth) {
  return expanded ? sidebarWidth + kResizeHandleWidth : kSidebarCollapsedWidth + kCollapsedDividerWidth;
}

bool shouldPublishInset(double published, double target) {
  // Without this check a published NaN would never be replaced, as the comparison below would be
  // false.
  if (std::isnan(published) || std::isnan(target)) {
    return true;
  }
  return std::abs(published - target) >= kInsetPublishThreshold;
}

bool isFullBleedPath(const QString& path) {
  static const std::array<QString, 7> roots{
      QStringLiteral("/llm"),     QStringLiteral("/knowledge-base"),   QStringLiteral("/task-monitor"),
      QStringLiteral("/lan-sharing"), QStringLiteral("/meeting"), QStringLiteral("/voice-production"),
      QStringLiteral("/text-analysis")};
  return std::any_of(roots.begin(), roots.end(), [&](const QString& root) {
    // The added slash lets "/llm/123" match but keeps "/llmx" out.
    return path == root || path.startsWith(root + QLatin1Char('/'));
  });
}

double sidebarCurrentWidth(double width, double t) {
  const double expanded = clampSidebarWidth(width);
  // Linear between the two widths: 240 at t 0.5 gives 80 + 160 * 0.5 = 160.
  return kSidebarCollapsedWidth + (expanded - kSidebarCollapsedWidth) * t;
}

bool sidebarShowsLabels(double currentWidth, double width) {
  return currentWidth > (clampSidebarWidth(width) + kSidebarCollapsedWidth) / 2;
}

double sidebarLabelOpacity(double t, bool forward) {
  t = std::clamp(t, 0.0, 1.0);
  if (forward) {
    // Fades in over the second half of the expansion.
    const QEasingCurve easeIn(QEasingCurve::InQuad);
    // t 0.75 is halfway through the fade, and the quadratic curve makes that 0.25.
    return easeIn.valueForProgress(std::clamp((t - 0.5) / 0.5, 0.0, 1.0));
  }
  // Fades out over the first 30 % of the collapse, before the labels are dropped at the midpoint.
  const QEasingCurve easeOut(QEasingCurve::OutQuad);
  // t 0.85 is halfway through this fade; the curve gives 0.75, leaving an opacity of 0.25.
  return 1.0 - easeOut.valueForProgress(std::clamp((1.0 - t) / 0.3, 0.0, 1.0));
}

TopBarWidthRules topBarWidthRulesFor(double width) {
  TopBarWidthRules layout;
  // From 600 up the defaults of the struct stand, 24 and 16.
  if (width < 360) {
    layout.horizontalPadding = 8;
    layout.trailingGap = 8;
  } else if (width < 600) {
    layout.horizontalPadding = 12;
    layout.trailingGap = 12;
  }
  layout.showsTitle = width >= kMediumWindowWidth;
  layout.compactUserButton = width < 520;
  return layout;
}

StatusBarWidthRules statusBarWidthRulesFor(double width) {
  StatusBarWidthRules layout;
  // The flags are not exclusive: at 1600 showsTicker, wide and extraWide are all true.
  layout.compact = width < 600;
  layout.showsTicker = width >= 900;
  layout.wide = width >= 1200;
  layout.extraWide = width >= 1600;
  layout.versionMaxWidth = layout.compact ? 72 : 180;
  layout.statsFlex = layout.showsTicker ? 3 : 1;
  return layout;
}

}  // namespace features::shell
