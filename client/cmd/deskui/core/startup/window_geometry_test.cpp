/*
 * Pins the geometry rules with worked numbers: reading saved pairs from a store, turning a size
 * into options, fitting it to a screen, centring, and pulling an unreachable window back. Most
 * checks pass rectangles directly and so do not depend on the real screens; the one that applies
 * options to a widget compares sizes with lower bounds.
 */
#include "core/startup/window_geometry.h"

#include "core/persistence/preferences_store.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace core::startup {
namespace {

TEST(WindowGeometry, SavedSizeAndPositionAreReadInPairs) {
  persistence::PreferencesStore store;
  EXPECT_FALSE(readSavedWindowSize(store).has_value());
  // Half a pair must read as nothing, not as a width with a made-up height.
  store.setDouble(kWindowWidthKey, 1000);
  EXPECT_FALSE(readSavedWindowSize(store).has_value());
  store.setDouble(kWindowHeightKey, 700.5);
  EXPECT_EQ(readSavedWindowSize(store), QSizeF(1000, 700.5));

  store.setDouble(kWindowXKey, 10);
  EXPECT_FALSE(readSavedWindowPosition(store).has_value());
  store.setString(kWindowYKey, "20");  // a value of another type counts as absent
  EXPECT_FALSE(readSavedWindowPosition(store).has_value());
  // Negative coordinates are valid, as for a screen left of or above the primary, and come back
  // unchanged.
  store.setDouble(kWindowYKey, -20);
  EXPECT_EQ(readSavedWindowPosition(store), QPointF(10, -20));
}

TEST(WindowGeometry, OptionsFromTheSavedSize) {
  struct Case {
    std::optional<QSizeF> saved;
    QSize size;
    bool centre;
  };
  // The last case has one bad dimension: a width of 0 discards the height of 500 too, and the
  // default size comes back centred.
  for (const Case& c : {Case{std::nullopt, {1280, 850}, true}, Case{QSizeF(1400, 900), {1400, 900}, false},
                        // Below the minimum: passed as is, the minimum applies after it.
                        Case{QSizeF(800, 500), {800, 500}, false}, Case{QSizeF(0, 500), {1280, 850}, true}}) {
    const auto options = windowOptionsFor(c.saved);
    EXPECT_EQ(options.size, c.size);
    EXPECT_EQ(options.centre, c.centre);
    EXPECT_EQ(options.minimumSize, QSize(900, 600));
  }

  QWidget window;
  // 800x500 lies below the minimum, so this shows that the minimum takes effect when options are
  // applied.
  applyWindowOptions(window, windowOptionsFor(QSizeF(800, 500)));
  EXPECT_EQ(window.minimumSize(), QSize(900, 600));
  EXPECT_GE(window.width(), 900);
  EXPECT_GE(window.height(), 600);
}

TEST(WindowGeometry, TheSizeFitsASmallScreenButNotBelowTheMinimum) {
  const QSize minimum(900, 600);
  EXPECT_EQ(fittedWindowSize({1280, 850}, QRect(0, 0, 1920, 1080), minimum), QSize(1280, 850));
  // Between minimum and wanted size, each side takes the screen's own: 1000 for 1280, 636 for 850.
  EXPECT_EQ(fittedWindowSize({1280, 850}, QRect(0, 0, 1000, 636), minimum), QSize(1000, 636));
  EXPECT_EQ(fittedWindowSize({1280, 850}, QRect(0, 0, 800, 500), minimum), QSize(900, 600));
  // A null rectangle stands for an unknown screen, and the size passes through.
  EXPECT_EQ(fittedWindowSize({1280, 850}, QRect(), minimum), QSize(1280, 850));
}

TEST(WindowGeometry, CentringAndKeepingTheWindowReachable) {
  // Half the free space on each axis: (1920 - 1280) / 2 = 320 and (1080 - 850) / 2 = 115. The next
  // check adds the screen's own x of 1920.
  EXPECT_EQ(centredPosition({1280, 850}, QRect(0, 0, 1920, 1080)), QPoint(320, 115));
  EXPECT_EQ(centredPosition({1280, 850}, QRect(1920, 0, 1920, 1080)), QPoint(2240, 115));

  const QRect left(0, 0, 1920, 1080);
  const QRect right(1920, 0, 1920, 1080);
  struct Case {
    QRect window;
    QList<QRect> screens;
    QPoint expected;
  };
  // Where a window moves, it moves no further than needed: from x = 2500 to 1920 - 1280 = 640 with
  // y kept, or from y = -400 to 0 with x kept. At x = -600 there are still 680 pixels of the title
  // strip on screen, so that window stays.
  for (const Case& c : {
           Case{{100, 100, 1280, 850}, {left}, {100, 100}},
           // Partly off screen but the title strip can be grabbed: kept.
           Case{{1500, 500, 1280, 850}, {left}, {1500, 500}},
           Case{{-600, 300, 1280, 850}, {left}, {-600, 300}},
           // Saved on a second screen that is gone: back onto the remaining one.
           Case{{2500, 100, 1280, 850}, {left}, {640, 100}},
           Case{{2500, 100, 1280, 850}, {left, right}, {2500, 100}},
           // Title bar above the top edge: moved down.
           Case{{100, -400, 1280, 850}, {left}, {100, 0}},
           // Larger than the screen: top-left on it.
           Case{{5000, 5000, 2500, 1500}, {left}, {0, 0}},
       }) {
    // The first listed screen serves as the primary, the order availableScreenAreas gives.
    EXPECT_EQ(reachableWindowPosition(c.window, c.screens, c.screens.first()), c.expected)
        << c.window.x() << "," << c.window.y();
  }
}

}  // namespace
}  // namespace core::startup
