/*
 * Runs the real ShellPage inside ShellDemo and checks widths, visibility, the published inset,
 * resizing and the bar slots. Tests open a window of a given width, act on it through clicks,
 * keys, routes or setters, and call settle() before checking what depends on a rebuild. Because
 * time comes from a fake clock, a test can also stop between building a frame and publishing its
 * inset.
 */
#include "features/shell/presentation/shell_page.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/i18n/i18n_providers.h"
#include "core/router/page_transition.h"
#include "core/router/router.h"
#include "core/state/container.h"
#include "features/shell/domain/app_shell_layout_metrics.h"
#include "features/shell/domain/navigation_items.h"
#include "features/shell/presentation/navigation_sidebar.h"
#include "features/shell/presentation/shell_demo.h"
#include "features/shell/presentation/sidebar_resize_handle.h"
#include "testing/find_control.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QMouseEvent>
#include <QTest>

namespace features::shell {
namespace {

// The demo shell over a fake clock, without motion unless a test turns it on.
class ShellPageTest : public ::testing::Test {
 protected:
  ShellPageTest() { core::router::setReducedMotionOverride(true); }
  // The override is global, so it is cleared to keep it from leaking into other tests.
  ~ShellPageTest() override { core::router::setReducedMotionOverride(std::nullopt); }

  ShellDemo& open(int width, const QString& location = QStringLiteral("/")) {
    demo = std::make_unique<ShellDemo>(root, ShellPageParts{}, location);
    demo->window().resize(width, 850);
    demo->window().show();
    settle();
    return *demo;
  }
  // The first drain builds the frame, advancing by nothing ends it and lets the inset be
  // published, and the second drain handles what that set off.
  void settle() {
    core::async::drainEvents();
    clock.advance({});
    core::async::drainEvents();
  }
  void resizeTo(int width) {
    demo->window().resize(width, 850);
    settle();
  }
  // Reads the published value, not the geometry, so tests can compare the two.
  double inset() { return root.read(appShellLayoutMetricsProvider).contentLeftInset; }
  // Needs a demo whose shell has opened; shellPage() is null before that.
  ShellPage& page() { return *demo->shellPage(); }

  // The order matters: members are destroyed from the last up, so the demo goes before the
  // container it uses, and the clock outlives both.
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use{clock};
  core::state::ProviderContainer root{{core::i18n::effectiveI18nProvider.overrideWithValue(std::nullopt)}};
  std::unique_ptr<ShellDemo> demo;
};

TEST_F(ShellPageTest, SidebarFollowsTheWindowUntilTheUserToggles) {
  open(1280);
  EXPECT_TRUE(page().isSidebarExpanded());
  EXPECT_TRUE(page().resizeHandle()->isVisible());
  EXPECT_FALSE(page().collapsedDivider()->isVisible());
  EXPECT_EQ(page().sidebar()->width(), 240);

  // 899 and 900 are the two sides of the breakpoint: the sidebar is collapsed at the first and
  // expanded at the second.
  resizeTo(899);
  EXPECT_FALSE(page().isSidebarExpanded());
  EXPECT_FALSE(page().resizeHandle()->isVisible());
  EXPECT_TRUE(page().collapsedDivider()->isVisible());
  EXPECT_EQ(page().sidebar()->width(), 80);
  resizeTo(900);
  EXPECT_TRUE(page().isSidebarExpanded());

  // The user's choice wins at every width from now on.
  QTest::mouseClick(page().sidebar()->collapseToggle(), Qt::LeftButton);
  settle();
  EXPECT_EQ(root.read(navExpandedProvider), std::optional<bool>(false));
  EXPECT_FALSE(page().isSidebarExpanded());
  resizeTo(1600);
  EXPECT_FALSE(page().isSidebarExpanded());
  EXPECT_EQ(page().sidebar()->width(), 80);
  // At 700 the width alone would collapse the sidebar, so its expansion here can only come from
  // the second click.
  resizeTo(700);
  QTest::mouseClick(page().sidebar()->collapseToggle(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(page().isSidebarExpanded());
  EXPECT_EQ(page().sidebar()->width(), 240);
}

TEST_F(ShellPageTest, PublishesTheContentInsetAfterTheFrame) {
  open(800);
  // The collapsed sidebar's 80 plus the divider's 1.
  EXPECT_EQ(inset(), 81);
  // Where the panel really starts agrees with what is published.
  EXPECT_EQ(page().contentPanel()->mapTo(&demo->window(), QPoint(0, 0)).x(), 81);

  resizeTo(1280);
  // The expanded sidebar's 240 plus 16 for the handle.
  EXPECT_EQ(inset(), 256);
  EXPECT_EQ(page().contentPanel()->mapTo(&demo->window(), QPoint(0, 0)).x(), 256);

  page().setSidebarWidth(240.3);  // under half a pixel: not published again
  settle();
  EXPECT_EQ(inset(), 256);
  // Each step is only 0.3, but 240.6 lies 0.6 from the last published width of 240. The comparison
  // is with what was published, not with the previous request, so slow drags are not lost.
  page().setSidebarWidth(240.6);  // the steps add up
  settle();
  EXPECT_DOUBLE_EQ(inset(), 256.6);
}

TEST_F(ShellPageTest, NothingIsPublishedWhenThePageGoesBeforeTheFrameEnds) {
  demo = std::make_unique<ShellDemo>(root);
  demo->window().resize(1280, 850);
  demo->window().show();
  // settle() would also end the frame, so only the events are drained here.
  core::async::drainEvents();  // the frame is built; the publication waits for the frame's end
  EXPECT_EQ(inset(), 0);
  demo.reset();
  // Ends the frame in which the publication was due; destroying the demo must have cancelled it.
  clock.advance({});
  EXPECT_EQ(inset(), 0);
}

TEST_F(ShellPageTest, HandleResizesTheSidebarWithinBounds) {
  open(1280);
  auto* handle = page().resizeHandle();
  handle->setFocus();
  QTest::keyClick(handle, Qt::Key_End);
  // The page's width changes within the key press itself, before any rebuild; the inset below
  // needs settle().
  EXPECT_EQ(page().sidebarWidth(), 400);
  settle();
  EXPECT_EQ(page().sidebar()->width(), 400);
  EXPECT_EQ(inset(), 416);
  QTest::keyClick(handle, Qt::Key_Left, Qt::ShiftModifier);
  // Shift makes the step 24: 400 - 24 = 376.
  EXPECT_EQ(page().sidebarWidth(), 376);
  QTest::keyClick(handle, Qt::Key_Home);
  EXPECT_EQ(page().sidebarWidth(), 200);

  // A drag well past either end stops at it; the sidebar follows every step.
  const auto drag = [&](QEvent::Type type, double x, Qt::MouseButtons buttons) {
    // The local position stays at 8 while the global x changes, as the handle moves along with the
    // pointer. The drag therefore has to be measured in global coordinates.
    QMouseEvent event(type, QPointF(8, 100), QPointF(x, 100), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &event);
  };
  drag(QEvent::MouseButtonPress, 300, Qt::LeftButton);
  drag(QEvent::MouseMove, 350, Qt::LeftButton);
  // The pointer moved 50 from its press at 300, and the width was 200: 200 + 50 = 250. No settle()
  // comes before the checks, so the sidebar must follow directly.
  EXPECT_EQ(page().sidebarWidth(), 250);
  EXPECT_EQ(page().sidebar()->width(), 250);
  drag(QEvent::MouseMove, 2000, Qt::LeftButton);
  EXPECT_EQ(page().sidebarWidth(), 400);
  drag(QEvent::MouseMove, -2000, Qt::LeftButton);
  EXPECT_EQ(page().sidebarWidth(), 200);
  drag(QEvent::MouseButtonRelease, -2000, Qt::NoButton);
  settle();
  // The minimum width of 200 plus the handle's 16.
  EXPECT_EQ(inset(), 216);
  EXPECT_EQ(handle->toolTip().section(QLatin1Char('\n'), 0, 0), QString::fromUtf8("侧边栏宽度 200 像素"));

  // Assistive tools see a slider that steps by 8 within the same bounds.
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(handle);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role(), QAccessible::Slider);
  EXPECT_EQ(node->text(QAccessible::Name), QString::fromUtf8("调整侧边栏宽度"));
  EXPECT_EQ(node->text(QAccessible::Value), QString::fromUtf8("侧边栏宽度 200 像素"));
  EXPECT_EQ(node->text(QAccessible::Description), QString::fromUtf8("使用左右方向键调整；按住 Shift 可大幅调整"));
  // Already at the lower bound, so decreasing changes nothing, while increasing gives 200 + 8 =
  // 208.
  node->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
  EXPECT_EQ(page().sidebarWidth(), 200);
  node->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
  EXPECT_EQ(page().sidebarWidth(), 208);
  EXPECT_EQ(node->valueInterface()->currentValue().toInt(), 208);
  EXPECT_EQ(node->valueInterface()->minimumStepSize().toInt(), 8);
}

TEST_F(ShellPageTest, FullBleedLocationsFillThePanelOthersAreCentred) {
  struct Case {
    const char* location;
    bool fullBleed;
  };
  open(1700);
  const int panelWidth = page().contentPanel()->width();
  // The panel must be clearly wider than the 1200 limit, or centred and filled columns would look
  // alike. Here it is 1700 - 256 = 1444, which puts a centred column at 122.
  ASSERT_GT(panelWidth, 1300);
  // Nested locations are included to show that they follow their section: "/llm/123" fills the
  // panel like "/llm", and "/settings/profile" is centred like "/settings".
  for (const Case& c : {Case{"/llm/123", true}, Case{"/knowledge-base", true}, Case{"/llm", true},
                        Case{"/settings", false}, Case{"/image-tools", false}, Case{"/settings/profile", false}}) {
    demo->router().go(QString::fromLatin1(c.location));
    settle();
    const QRect column = page().contentColumn()->geometry();
    EXPECT_EQ(page().isFullBleed(), c.fullBleed) << c.location;
    if (c.fullBleed) {
      EXPECT_EQ(column, page().contentPanel()->rect()) << c.location;
    } else {
      EXPECT_EQ(column.width(), 1200) << c.location;
      EXPECT_EQ(column.left(), (panelWidth - 1200) / 2) << c.location;
    }
  }
}

TEST_F(ShellPageTest, BarsTakeTheirSlotsAndTheWidthSurvivesBranchSwitches) {
  ShellPageParts parts;
  parts.topBar = [](QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("stand_in_top_bar"));
    bar->setFixedHeight(56);
    return bar;
  };
  parts.statusBar = [](QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("stand_in_status_bar"));
    bar->setFixedHeight(28);
    return bar;
  };
  // Built by hand because open() passes no parts.
  demo = std::make_unique<ShellDemo>(root, parts);
  demo->window().resize(1280, 850);
  demo->window().show();
  settle();
  auto* top = deskui_testing::findControl(&demo->window(), QStringLiteral("stand_in_top_bar"));
  auto* status = deskui_testing::findControl(&demo->window(), QStringLiteral("stand_in_status_bar"));
  ASSERT_NE(top, nullptr);
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(page().contentColumn()->isAncestorOf(top));
  // The status bar runs along the whole bottom edge, under the sidebar too.
  EXPECT_EQ(status->mapTo(&demo->window(), QPoint(0, 0)), QPoint(0, 850 - 28));
  EXPECT_EQ(status->width(), 1280);

  // The width is held by the page, which stays in place while the router changes branches, so it
  // must still be 320 after going away and back.
  page().setSidebarWidth(320);
  demo->router().go(QStringLiteral("/settings"));
  settle();
  demo->router().go(QStringLiteral("/"));
  settle();
  EXPECT_EQ(page().sidebarWidth(), 320);
  EXPECT_EQ(page().sidebar()->width(), 320);
}

}  // namespace
}  // namespace features::shell
