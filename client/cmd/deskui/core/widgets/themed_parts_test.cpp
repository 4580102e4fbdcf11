/*
 * Checks the themed icon, button, box and bar by rendering them and comparing the pixels. The
 * theme tests put a theme on a root widget with ThemeScope, and the icon tests then swap it and
 * run pending events before they compare again. Expected theme colours are read from the widget's
 * current scheme, so the tests do not depend on particular colour values.
 */
#include "core/widgets/themed_parts.h"

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QToolButton>

#include <memory>

namespace core::widgets {
namespace {

using core::theme::ThemeContextX;
using core::theme::ThemeScope;
using core::theme::toQColor;

std::shared_ptr<const core::theme::ThemeData> theme(bool dark) {
  return std::make_shared<const core::theme::ThemeData>(
      dark ? core::theme::buildAiCoreDarkTheme(core::theme::kDefaultSeedColor)
           : core::theme::buildAiCoreLightTheme(core::theme::kDefaultSeedColor));
}

// Serves both as the colour function given to the parts and as the source of the expected colour.
QColor primaryOf(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }

QImage iconImage(const QString& name, int size, const QColor& color) {
  return core::theme::MaterialIcons::pixmap(name, size, color).toImage();
}

TEST(ThemedParts, ButtonShowsItsLatestIconAfterEveryThemeChange) {
  QWidget root;
  ThemeScope::set(&root, theme(false));
  auto* button = themedIconButton(&root, QStringLiteral("b"), QStringLiteral("arrow_back"), 22, primaryOf);
  root.show();
  // Replaces arrow_back after the first hook is in place, which is the case where a second hook
  // could paint the old icon over the new one.
  setThemedIcon(button, QStringLiteral("close"), primaryOf, 22);
  // The second change goes back to the light theme, and close must still be the icon painted.
  for (const bool dark : {true, false}) {
    ThemeScope::set(&root, theme(dark));
    QApplication::processEvents();
    EXPECT_EQ(button->icon().pixmap(22, 22).toImage(), iconImage(QStringLiteral("close"), 22, primaryOf(button))) << dark;
  }
  EXPECT_EQ(button->iconSize(), QSize(22, 22));
}

TEST(ThemedParts, IconFollowsTheThemeAndChangesInPlace) {
  QWidget root;
  ThemeScope::set(&root, theme(false));
  auto* icon = new ThemedIcon(&root, QStringLiteral("home"), 20, primaryOf);
  root.show();
  const QColor light = primaryOf(icon);
  EXPECT_EQ(icon->pixmap().toImage(), iconImage(QStringLiteral("home"), 20, light));
  ThemeScope::set(&root, theme(true));
  QApplication::processEvents();
  // If both themes had the same primary colour, the next comparison would pass even without a
  // repaint, so the test stops here.
  ASSERT_NE(primaryOf(icon), light);
  EXPECT_EQ(icon->pixmap().toImage(), iconImage(QStringLiteral("home"), 20, primaryOf(icon)));
  // No events are processed after this call: the new size, name and pixmap must be there at once.
  icon->setIcon(QStringLiteral("close"), [](const QWidget*) { return QColor(Qt::red); }, 24);
  EXPECT_EQ(icon->size(), QSize(24, 24));
  EXPECT_EQ(icon->iconName(), QStringLiteral("close"));
  EXPECT_EQ(icon->pixmap().toImage(), iconImage(QStringLiteral("close"), 24, Qt::red));
}

TEST(ThemedParts, BoxDrawsItsFillAndBorderAndLeavesItsChildrenPlain) {
  const PageColor red = [](const QWidget*) { return QColor(Qt::red); };
  const PageColor blue = [](const QWidget*) { return QColor(Qt::blue); };
  const struct {
    PageColor border;
    QColor edge;
  } cases[] = {{blue, Qt::blue}, {{}, Qt::red}};
  for (const auto& c : cases) {
    QWidget box;
    box.resize(40, 40);
    auto* child = new QWidget(&box);
    // With a styled background the child would draw the box's border itself if the style reached
    // it.
    child->setAttribute(Qt::WA_StyledBackground);
    child->setGeometry(20, 20, 10, 10);
    // A width of 2 makes columns 0 and 1 the border, and a radius of 0 keeps the corners square.
    styleBox(&box, QStringLiteral("test_box"), red, c.border, 2, 0);
    box.show();
    const QImage shot = box.grab().toImage();
    EXPECT_EQ(box.objectName(), QStringLiteral("test_box"));
    EXPECT_EQ(shot.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(0, 10), c.edge);
    EXPECT_EQ(shot.pixelColor(1, 10), c.edge);
    // Not given the box's border: its own edge shows the box's fill.
    EXPECT_EQ(shot.pixelColor(20, 25), QColor(Qt::red));
  }
}

TEST(ThemedParts, TrackBarFillsItsShareInThePrimaryColour) {
  QWidget root;
  ThemeScope::set(&root, theme(false));
  auto* bar = new QProgressBar(&root);
  bar->setRange(0, 100);
  bar->setValue(50);
  styleTrackBar(bar, 6);
  bar->setFixedWidth(100);
  root.show();
  QApplication::processEvents();
  const QImage shot = bar->grab().toImage();
  const auto& s = ThemeContextX::scheme(bar);
  EXPECT_EQ(bar->height(), 6);
  EXPECT_FALSE(bar->isTextVisible());
  // At 50 of 100 on a bar 100 pixels wide the fill ends at the middle, so x = 25 lies in the fill
  // and x = 75 in the track. y = 3 is mid-height, away from the rounded corners.
  EXPECT_EQ(shot.pixelColor(25, 3), toQColor(s.primary));
  EXPECT_EQ(shot.pixelColor(75, 3), toQColor(s.surfaceContainerHighest));
}

}  // namespace
}  // namespace core::widgets
