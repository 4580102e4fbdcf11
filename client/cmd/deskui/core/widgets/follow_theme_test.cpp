/*
 * Registers a look on a view without a parent, then places it under a dark-themed host and checks
 * that showing the view, not reparenting it, brings the recorded colour up to date.
 */
#include "core/widgets/follow_theme.h"

#include "core/theme/app_theme.h"
#include "core/theme/theme_context.h"

#include <QApplication>
#include <QColor>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace core::widgets {
namespace {

QColor primaryOf(const QWidget* widget) {
  return core::theme::toQColor(core::theme::ThemeContextX::scheme(widget).primary);
}

TEST(FollowTheme, AViewBuiltBeforeItsThemedHostTakesTheHostsLookWhenShown) {
  QWidget host;
  core::theme::ThemeScope::set(&host, std::make_shared<const core::theme::ThemeData>(
                                          core::theme::buildAiCoreDarkTheme(core::theme::kDefaultSeedColor)));
  auto* view = new QWidget;
  QColor seen;
  int applied = 0;
  followThemeAndShow(view, [view, &seen, &applied] {
    seen = primaryOf(view);
    ++applied;
  });
  const QColor outside = primaryOf(view);
  view->setParent(&host);
  // If both themes shared a primary colour, the later comparison would prove nothing.
  ASSERT_NE(primaryOf(view), outside);
  EXPECT_NE(seen, primaryOf(view));

  // The view was never shown or hidden explicitly, so it is shown along with its host.
  host.show();
  QApplication::processEvents();
  EXPECT_EQ(seen, primaryOf(view));

  // Every later show applies again; hiding does not.
  const int shown = applied;
  view->hide();
  EXPECT_EQ(applied, shown);
  view->show();
  EXPECT_EQ(applied, shown + 1);
}

}  // namespace
}  // namespace core::widgets
