/*
 * Drives the sidebar inside a demo window with a fake clock, checking highlight, clicks, keyboard
 * walk, texts, accessibility and the width animation. The fixture fixes the translation table at
 * construction, and open() then builds the window. Input is sent as real mouse and key events,
 * followed where needed by settle() so that posted work finishes before the checks. Motion is
 * reduced by default, so expansion jumps; the animation test turns it back on and advances the
 * clock by hand.
 */
#include "features/shell/presentation/navigation_sidebar.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/i18n/i18n_providers.h"
#include "core/router/navigation_shell.h"
#include "core/router/page_transition.h"
#include "core/router/router.h"
#include "core/state/container.h"
#include "features/shell/presentation/shell_demo.h"
#include "features/shell/presentation/shell_page.h"
#include "testing/find_control.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>

namespace features::shell {
namespace {

// Positions in item order, not on screen. The settings value is also compared with the router's
// branch number below, so items and branches have to be numbered alike.
constexpr int kHome = 0;
constexpr int kSearch = 1;
constexpr int kLlm = 6;
constexpr int kSettings = 15;

class NavigationSidebarTest : public ::testing::Test {
 protected:
  explicit NavigationSidebarTest(std::optional<core::i18n::I18nService> table = std::nullopt)
      : root({core::i18n::effectiveI18nProvider.overrideWithValue(std::move(table))}) {
    core::router::setReducedMotionOverride(true);
  }
  // The override is global, so it is cleared here to keep it from reaching the next test.
  ~NavigationSidebarTest() override { core::router::setReducedMotionOverride(std::nullopt); }

  void open(const QString& location = QStringLiteral("/"), int width = 1280) {
    demo = std::make_unique<ShellDemo>(root, ShellPageParts{}, location);
    demo->window().resize(width, 850);
    demo->window().show();
    settle();
  }
  // The step of zero length lets no time pass, so animations do not advance; the second drain
  // handles events posted by the first or by the clock step.
  void settle() {
    core::async::drainEvents();
    clock.advance({});
    core::async::drainEvents();
  }
  NavigationSidebar& sidebar() { return *demo->shellPage()->sidebar(); }
  NavigationSidebarItem* entry(const char* key) {
    return deskui_testing::findControl<NavigationSidebarItem>(&demo->window(), QString::fromLatin1(key));
  }
  core::router::Router& router() { return demo->router(); }
  void click(NavigationSidebarItem* item) {
    // A failed ASSERT leaves this helper alone, not the calling test, which then runs on to its
    // own checks.
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(item, Qt::LeftButton);
    settle();
  }

  // Declaration order matters: members are destroyed in reverse, so the window goes before the
  // container it reads from, and both go while the fake clock is still in force.
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use{clock};
  core::state::ProviderContainer root;
  std::unique_ptr<ShellDemo> demo;
};

TEST_F(NavigationSidebarTest, HighlightFollowsTheOpenBranch) {
  struct Case {
    const char* location;
    int selected;
  };
  open();
  for (const Case& c : {Case{"/", kHome}, Case{"/settings/profile", kSettings}, Case{"/llm/123", kLlm},
                        Case{"/file-index", kSearch}, Case{"/auth/required", kSettings},
                        Case{"/auth/required?featureName=x&returnTo=%2Fllm", kLlm}}) {
    router().go(QString::fromLatin1(c.location));
    settle();
    EXPECT_EQ(sidebar().selectedIndex(), c.selected) << c.location;
    // Checks all entries, not just the expected one, so a highlight left behind on the previous
    // entry fails too.
    for (int i = 0; i < sidebar().items().size(); ++i) {
      EXPECT_EQ(sidebar().items()[i]->isSelected(), i == c.selected) << c.location << " entry " << i;
    }
  }
}

TEST_F(NavigationSidebarTest, ClicksSwitchBranchesThroughTheNavigationShell) {
  open();
  click(entry("nav_settings"));
  EXPECT_EQ(router().location().path(), "/settings");
  EXPECT_EQ(router().currentBranch(), kSettings);
  // Kept as a pointer so the later checks can tell the same page from a rebuilt one: equal lists
  // of pointers mean the root page survived.
  QWidget* settingsRoot = router().branchPages(kSettings).value(0);

  // On the branch root the click keeps the branch as it is, and tells its page to leave the views
  // it stacked above its first one.
  QList<int> reselected;
  QObject::connect(router().shell(), &core::router::NavigationShell::branchReselected,
                   [&reselected](int index) { reselected << index; });
  click(entry("nav_settings"));
  EXPECT_EQ(router().branchPages(kSettings), QList<QWidget*>{settingsRoot});
  EXPECT_EQ(reselected, QList<int>{kSettings});

  // From a nested page it goes back to the root page.
  router().go(QStringLiteral("/settings/profile"));
  settle();
  // Root and profile page. Without this check the click below could pass with nothing stacked to
  // leave.
  ASSERT_EQ(router().branchPages(kSettings).size(), 2);
  click(entry("nav_settings"));
  EXPECT_EQ(router().location().path(), "/settings");
  EXPECT_EQ(router().branchPages(kSettings), QList<QWidget*>{settingsRoot});

  click(entry("nav_root"));
  EXPECT_EQ(router().location().path(), "/");
  EXPECT_EQ(sidebar().selectedIndex(), kHome);
}

TEST_F(NavigationSidebarTest, ArrowKeysWalkTheEntriesInDisplayOrder) {
  open();
  auto* home = entry("nav_root");
  home->setFocus(Qt::TabFocusReason);
  const auto focusedKey = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
  struct Step {
    Qt::Key key;
    const char* focused;
  };
  // Text analysis sits in the AI group, after task monitor.
  for (const Step& s : {Step{Qt::Key_Up, "nav_root"}, Step{Qt::Key_Down, "nav_file_index"},
                        Step{Qt::Key_End, "nav_settings"}, Step{Qt::Key_Up, "nav_environment"},
                        Step{Qt::Key_Up, "nav_translation"}, Step{Qt::Key_Down, "nav_environment"},
                        Step{Qt::Key_Home, "nav_root"}}) {
    // The focus widget is looked up again for each key, because the previous key has moved it. The
    // first step checks the clamp: Up on the first entry stays there.
    QTest::keyClick(QApplication::focusWidget(), s.key);
    EXPECT_EQ(focusedKey(), QString::fromLatin1(s.focused)) << s.key;
  }
  // Focus is back on the first entry after Home, so eight steps reach position 8 on screen and the
  // ninth reaches position 9.
  for (int i = 0; i < 8; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  }
  EXPECT_EQ(focusedKey(), "nav_task_monitor");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(focusedKey(), "nav_text_analysis");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  settle();
  EXPECT_EQ(router().location().path(), "/text-analysis");
}

TEST_F(NavigationSidebarTest, WithoutATableEntriesAndToggleShowTheirFallbacks) {
  open();
  EXPECT_EQ(entry("nav_llm")->label(), QString::fromUtf8("AI 工作区"));
  auto* toggle = deskui_testing::findControl(&demo->window(), QStringLiteral("sidebar_collapse_toggle"));
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->toolTip(), QString::fromUtf8("收起侧边栏"));
  EXPECT_EQ(deskui_testing::findControl(&demo->window(), QStringLiteral("navigation_brand_icon"))->accessibleName(),
            "Corvane");
  QTest::mouseClick(static_cast<QAbstractButton*>(toggle), Qt::LeftButton);
  // The click goes through the provider and the tooltip follows in a scheduled update, so the new
  // text can be read only after the events have drained.
  settle();
  EXPECT_EQ(toggle->toolTip(), QString::fromUtf8("展开侧边栏"));
  // Collapsed: icons alone, their names on hover.
  EXPECT_FALSE(entry("nav_llm")->showsLabel());
  EXPECT_EQ(entry("nav_llm")->toolTip(), QString::fromUtf8("AI 工作区"));
}

class NavigationSidebarTextTest : public NavigationSidebarTest {
 protected:
  // Holds three keys on purpose: lookups of other keys, such as the settings label, have to fall
  // back even though a table is present.
  NavigationSidebarTextTest()
      : NavigationSidebarTest(core::i18n::I18nService(
            {{QStringLiteral("nav.llm"), QStringLiteral("AI Workspace")},
             {QStringLiteral("sidebar.collapse"), QStringLiteral("Collapse sidebar")},
             {QStringLiteral("app.slogan"), QStringLiteral("On-device agents")}},
            core::i18n::LANGUAGE_EN_US)) {}
};

TEST_F(NavigationSidebarTextTest, EntriesAndToggleReadTheTable) {
  open();
  EXPECT_EQ(entry("nav_llm")->label(), "AI Workspace");
  EXPECT_EQ(entry("nav_llm")->accessibleName(), "AI Workspace");
  EXPECT_EQ(entry("nav_settings")->label(), QString::fromUtf8("设置"));  // key missing: the fallback
  EXPECT_EQ(deskui_testing::findControl(&demo->window(), QStringLiteral("sidebar_collapse_toggle"))->toolTip(),
            "Collapse sidebar");
  // A table without the logo's key still names it by the fallback label.
  EXPECT_EQ(deskui_testing::findControl(&demo->window(), QStringLiteral("navigation_brand_icon"))->accessibleName(),
            QString::fromUtf8("Corvane标志"));
  EXPECT_NE(deskui_testing::findControl(&demo->window(), QStringLiteral("navigation_brand_slogan")), nullptr);

  // Each entry is one button for assistive tools: its label, its selection, its press.
  for (const char* key : {"nav_root", "nav_llm"}) {
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(entry(key));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Button) << key;
    EXPECT_EQ(node->childCount(), 0) << key;
    EXPECT_EQ(bool(node->state().selected), entry(key)->isSelected()) << key;
  }
  EXPECT_EQ(QAccessible::queryAccessibleInterface(entry("nav_llm"))->text(QAccessible::Name), "AI Workspace");
  // Press on the accessible node has to navigate just as a mouse click does, and the node must
  // then report the new selection.
  QAccessible::queryAccessibleInterface(entry("nav_llm"))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  settle();
  EXPECT_EQ(router().location().path(), "/llm");
  EXPECT_TRUE(bool(QAccessible::queryAccessibleInterface(entry("nav_llm"))->state().selected));
}

TEST_F(NavigationSidebarTest, WidthAnimatesAndLabelsWaitForTheMidpoint) {
  open();
  // Switched on after open(), so the window is laid out at rest and the toggle below starts the
  // first animated run.
  core::router::setReducedMotionOverride(false);
  QTest::mouseClick(sidebar().collapseToggle(), Qt::LeftButton);
  settle();
  // Half of the 220 ms run, so the width must lie strictly between its ends. The next step brings
  // the total to 240 ms, past the end.
  clock.advance(std::chrono::milliseconds(110));
  EXPECT_GT(sidebar().width(), 80);
  EXPECT_LT(sidebar().width(), 240);
  clock.advance(std::chrono::milliseconds(130));  // 220 ms, and the frame that lands it
  EXPECT_EQ(sidebar().width(), 80);
  EXPECT_FALSE(sidebar().showsLabels());

  // Expanding: no labels before the midpoint, title and slogan dark for the whole first half.
  QTest::mouseClick(sidebar().collapseToggle(), Qt::LeftButton);
  settle();
  bool sawLabels = false;
  // Fifteen steps of 16 ms make 240 ms, enough to finish the run. Labels are expected above a
  // width of (240 + 80) / 2 = 160, and the real width must equal the rounded computed one at each
  // step. sawLabels proves that the run did cross the midpoint.
  for (int ms = 0; ms < 240; ms += 16) {
    const double w = sidebar().currentWidth();
    EXPECT_EQ(sidebar().showsLabels(), w > (240 + 80) / 2.0) << ms;
    EXPECT_EQ(sidebar().items()[kHome]->showsLabel(), sidebar().showsLabels()) << ms;
    if (sidebar().expansionValue() <= 0.5) {
      EXPECT_EQ(sidebar().labelOpacity(), 0) << ms;
    }
    EXPECT_EQ(sidebar().width(), std::lround(w)) << ms;
    sawLabels = sawLabels || sidebar().showsLabels();
    clock.advance(std::chrono::milliseconds(16));
  }
  EXPECT_TRUE(sawLabels);
  EXPECT_EQ(sidebar().width(), 240);
  EXPECT_EQ(sidebar().labelOpacity(), 1);

  // Without motion the same toggle jumps.
  core::router::setReducedMotionOverride(true);
  QTest::mouseClick(sidebar().collapseToggle(), Qt::LeftButton);
  settle();
  EXPECT_EQ(sidebar().width(), 80);

  // Motion switched off halfway lands the run on the next frame.
  core::router::setReducedMotionOverride(false);
  QTest::mouseClick(sidebar().collapseToggle(), Qt::LeftButton);
  settle();
  // The sidebar was collapsed, so this is 48 ms into expanding. One further frame makes 64 ms, far
  // short of 220, so reaching 240 shows that the run was cut short and did not finish by itself.
  clock.advance(std::chrono::milliseconds(48));
  EXPECT_LT(sidebar().width(), 240);
  core::router::setReducedMotionOverride(true);
  clock.advance(std::chrono::milliseconds(16));
  EXPECT_EQ(sidebar().width(), 240);
}

}  // namespace
}  // namespace features::shell
