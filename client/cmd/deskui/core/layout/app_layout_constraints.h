#pragma once

// The shared width rules: breakpoints, dialog and side-panel widths, page paddings and
// card-grid columns. Pure functions of logical pixels, so every page switches layout at
// the same widths.

#include <QMargins>

class QWidget;

namespace core::layout {

inline constexpr double kCompactBelow = 600;
inline constexpr double kMediumFrom = 900;
inline constexpr double kWideFrom = 1200;

struct AppLayoutConstraints final {
  // width × factor, clamped to [min, max].
  [[nodiscard]] static double proportionalWidth(double available, double factor, double min, double max);
  [[nodiscard]] static double dialogWidthForWindow(double windowWidth);
  [[nodiscard]] static double dialogWidthForContext(const QWidget* context);
  [[nodiscard]] static double listSidePanelWidth(double available);
  [[nodiscard]] static double toolSidePanelWidth(double available, double factor = 0.3, double min = 300,
                                                 double max = 380);
  [[nodiscard]] static bool canUseToolSidePanel(double available, double sidePanelWidthFactor = 0.3,
                                                double minSidePanelWidth = 300, double maxSidePanelWidth = 380,
                                                double gap = 0);
  [[nodiscard]] static bool canUseAdaptiveSidePanel(double available, double sidePanelWidthFactor = 0.28,
                                                    double minSidePanelWidth = 300, double maxSidePanelWidth = 420,
                                                    double minPrimaryWidth = 520, double gap = 0);
  [[nodiscard]] static QMargins pagePadding(double width);
  [[nodiscard]] static QMargins setupPagePadding(double width);
  [[nodiscard]] static int gridCrossAxisCount(double available, int maxCount = 4, double minTileWidth = 300);
};

// Decisions on the width handed to one piece of layout.
struct AppBoxConstraintsX final {
  [[nodiscard]] static bool isCompact(double maxWidth) { return maxWidth < kCompactBelow; }
  [[nodiscard]] static bool isMediumOrWider(double maxWidth) { return maxWidth >= kMediumFrom; }
  [[nodiscard]] static bool isWide(double maxWidth) { return maxWidth >= kWideFrom; }
  [[nodiscard]] static QMargins pagePadding(double maxWidth) { return AppLayoutConstraints::pagePadding(maxWidth); }
};

// Decisions on the width of the window that holds a widget.
struct BreakpointContextX final {
  // The width of the context's window (the widget itself when it has none).
  [[nodiscard]] static double windowWidth(const QWidget* context);
  [[nodiscard]] static double windowHeight(const QWidget* context);
  [[nodiscard]] static bool isCompact(const QWidget* context) { return windowWidth(context) < kCompactBelow; }
  [[nodiscard]] static bool isMediumOrWider(const QWidget* context) { return windowWidth(context) >= kMediumFrom; }
};

}  // namespace core::layout
