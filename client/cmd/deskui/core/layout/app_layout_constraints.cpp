/*
 * Computes layout sizes from widths in logical pixels: most rules scale the width by a factor and
 * clamp the result, with the breakpoints choosing the rule. The side-panel checks repeat the
 * panel's own width calculation and then test whether the main content still fits beside it.
 * Widget-based calls first look up the width of the enclosing window.
 */
#include "core/layout/app_layout_constraints.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace core::layout {

double AppLayoutConstraints::proportionalWidth(double available, double factor, double min, double max) {
  // std::clamp requires min <= max, so callers passing their own limits must keep them in that
  // order.
  return std::clamp(available * factor, min, max);
}

double AppLayoutConstraints::dialogWidthForWindow(double w) {
  if (w < kCompactBelow) {
    // Leaves 32 pixels beside the dialog: 599 gives 567. At 20 the difference is -12 and the
    // result 0; the inner max keeps the upper limit from falling below the lower one.
    return std::clamp(w - 32, 0.0, std::max(0.0, w));
  }
  if (w < kMediumFrom) {
    return proportionalWidth(w, 0.7, 320, 560);
  }
  // Crossing 900 makes the dialog slightly narrower: 899 is capped at 560 by the rule above, while
  // 900 gives 540 here.
  return proportionalWidth(w, 0.6, 480, 640);
}

double AppLayoutConstraints::dialogWidthForContext(const QWidget* context) {
  return dialogWidthForWindow(BreakpointContextX::windowWidth(context));
}

double AppLayoutConstraints::listSidePanelWidth(double available) {
  return proportionalWidth(available, 0.26, 240, 320);
}

double AppLayoutConstraints::toolSidePanelWidth(double available, double factor, double min, double max) {
  return proportionalWidth(available, factor, min, max);
}

bool AppLayoutConstraints::canUseToolSidePanel(double available, double factor, double min, double max, double gap) {
  const double panel = proportionalWidth(available, factor, min, max);
  // At 900 the default panel is 270 raised to 300, and 560 + 300 = 860 fits; a gap of 48 makes it
  // 908, which does not.
  return available >= kMediumFrom && available >= 560 + panel + gap;
}

bool AppLayoutConstraints::canUseAdaptiveSidePanel(double available, double factor, double min, double max,
                                                   double minPrimaryWidth, double gap) {
  const double panel = proportionalWidth(available, factor, min, max);
  return available >= kMediumFrom && available >= minPrimaryWidth + panel + gap;
}

QMargins AppLayoutConstraints::pagePadding(double width) {
  const int inset = width < kCompactBelow ? 16 : 24;
  return {inset, inset, inset, inset};
}

QMargins AppLayoutConstraints::setupPagePadding(double width) {
  const int inset = width < kCompactBelow ? 16 : 48;
  return {inset, inset, inset, inset};
}

int AppLayoutConstraints::gridCrossAxisCount(double available, int maxCount, double minTileWidth) {
  const double fit = std::floor(available / minTileWidth);
  // 650 / 300 floors to 2 columns. A width of 0 still gives one column, and a maxCount below 1
  // counts as 1, which also keeps the clamp limits in order.
  return static_cast<int>(std::clamp(fit, 1.0, static_cast<double>(std::max(1, maxCount))));
}

double BreakpointContextX::windowWidth(const QWidget* context) {
  if (context == nullptr) {
    // No widget counts as width 0, which the breakpoint checks treat as compact.
    return 0;
  }
  return context->window()->width();
}

double BreakpointContextX::windowHeight(const QWidget* context) {
  if (context == nullptr) {
    return 0;
  }
  return context->window()->height();
}

}  // namespace core::layout
