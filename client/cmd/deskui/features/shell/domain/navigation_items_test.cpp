/*
 * Pins the shell's navigation table against the branch list, the shortcut bindings and the path
 * rules that read it. An item's position, its branch index and its selected index are one number,
 * so the literals used here, such as 6, 13 and 15, shift together when a row is inserted or moved.
 * Selection combines three inputs: the current path, the open branch and the sign-in page's return
 * path.
 */
#include "features/shell/domain/navigation_items.h"

#include "core/keyboard/app_shortcut_bindings.h"
#include "core/state/container.h"

#include <gtest/gtest.h>

namespace features::shell {
namespace {

TEST(NavigationItems, TableFollowsTheBranchOrder) {
  const auto items = getNavigationItems();
  // ASSERT ends the test on a wrong size, so the loop can't index past the end of either list.
  ASSERT_EQ(items.size(), 16u);
  const auto& branches = shellBranchRoutes();
  ASSERT_EQ(branches.size(), 16);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(items[i].route, branches[i]);
    EXPECT_EQ(routeToBranchIndex(items[i].route), i);
    EXPECT_FALSE(items[i].icon.isEmpty());
    EXPECT_NE(items[i].icon, items[i].selectedIcon);
  }
  EXPECT_EQ(items[6].labelKey, "nav.llm");
  EXPECT_EQ(items[6].label, QString::fromUtf8("AI 工作区"));
  // Item 13 stands apart from 6 to 8 but shares their group, which the grouping test relies on.
  EXPECT_EQ(items[13].group, NavGroup::ai);
  EXPECT_EQ(items[15].labelKey, "nav.settings");
  // The lookup is exact: a page below a branch root has no index, though selection still resolves
  // it.
  EXPECT_FALSE(routeToBranchIndex("/settings/profile").has_value());
  EXPECT_FALSE(routeToBranchIndex("/file-processor").has_value());
}

TEST(NavigationItems, BranchShortcutsOpenTheFirstNineBranches) {
  using core::keyboard::AppShortcutBindings;
  using core::keyboard::GoBranchIntent;
  const auto& branches = shellBranchRoutes();
  for (int i = 0; i < 9; ++i) {
    // The intent counts from 0, so the ninth shortcut carries 8.
    EXPECT_EQ(AppShortcutBindings::locationFor(GoBranchIntent{i}), branches[i]);
  }
}

TEST(NavigationItems, GroupsInOrderOfFirstAppearance) {
  const auto sections = groupedNavigationItems();
  ASSERT_EQ(sections.size(), 6);
  // A group that turns up again joins its earlier section: 13 comes before 9 to 12 here.
  const QList<QList<int>> expected{{0}, {1, 2, 3, 4, 5}, {6, 7, 8, 13}, {9, 10, 11, 12}, {14}, {15}};
  const QList<NavGroup> groups{NavGroup::home, NavGroup::tools, NavGroup::ai,
                               NavGroup::communication, NavGroup::utility, NavGroup::settings};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(sections[i].group, groups[i]);
    EXPECT_EQ(sections[i].itemIndices, expected[i]);
  }
}

TEST(NavigationItems, SelectionFollowsTheOpenBranch) {
  struct Case {
    const char* path;
    int branch;
    int selected;
  };
  // An open branch outweighs the path, so "/nowhere" keeps 3. The sign-in page is the exception
  // and gives 15 even on branch 0.
  for (const Case& c : {Case{"/", 0, 0}, Case{"/settings/profile", 15, 15}, Case{"/auth/required", 0, 15},
                        Case{"/auth/required", 15, 15}, Case{"/file-processor", 8, 8},
                        Case{"/environment/gpu", 14, 14}, Case{"/text-analysis/classifier", 13, 13},
                        Case{"/nowhere", 3, 3}}) {
    EXPECT_EQ(selectedNavIndex(c.path, c.branch), c.selected) << c.path;
  }
  // The fallback when no branch is open yet.
  for (const auto& [path, index] : std::vector<std::pair<const char*, int>>{
           {"/", 0}, {"/settings/spaces", 15}, {"/auth/required", 15}, {"/llmx", 0}, {"/nowhere", 0},
           {"/llm/history", 6}}) {
    EXPECT_EQ(pathToNavIndex(path), index) << path;
    // -1 means no open branch. "/llm/history" gives 6 through its root, while "/llmx" only shares
    // letters with it and falls to 0.
    EXPECT_EQ(selectedNavIndex(path, -1), index) << path;
  }
  // The sign-in page marks the page the user asked for, whatever branch holds it.
  for (const auto& [returnTo, index] : std::vector<std::pair<const char*, int>>{
           {"/knowledge-base", 7}, {"/llm?prompt=x", 6}, {"/text-analysis/classifier", 13}, {"", 15}, {"nowhere", 15}}) {
    // The query is ignored in the match; an empty return path or one without a leading slash falls
    // back to 15.
    EXPECT_EQ(selectedNavIndex("/auth/required", 15, returnTo), index) << returnTo;
  }
  EXPECT_EQ(navigationPathOf("/auth/required", "/llm?prompt=x"), "/llm");
  EXPECT_EQ(navigationPathOf("/settings", "/llm"), "/settings");
}

TEST(NavigationItems, TapSwitchesOnTheRootAndGoesHomeFromNestedPages) {
  const auto settings = getNavigationItems()[15];
  const auto onRoot = navTapAction(settings, "/settings");
  EXPECT_TRUE(onRoot.switchBranch);
  EXPECT_EQ(onRoot.branchIndex, 15);
  const auto nested = navTapAction(settings, "/settings/profile");
  EXPECT_FALSE(nested.switchBranch);
  EXPECT_EQ(nested.route, "/settings");
}

TEST(NavigationItems, LabelsAndPageTitlesUseTheTableOrFallbacks) {
  const TextTable table{{"nav.settings", "Settings"}, {"app.title", "Corvane App"}};
  EXPECT_EQ(topBarPageTitle("/settings/profile", &table), "Settings");
  EXPECT_EQ(topBarPageTitle("/settings/profile", nullptr), QString::fromUtf8("设置"));
  // A loaded table without the key behaves like no table: the item's own label shows.
  EXPECT_EQ(topBarPageTitle("/image-tools", &table), QString::fromUtf8("图片工具"));
  // The sign-in page takes the application title, although selection marks item 15 for it.
  EXPECT_EQ(topBarPageTitle("/auth/required", &table), "Corvane App");
  EXPECT_EQ(topBarPageTitle("/auth/required", nullptr), "Corvane");
  EXPECT_EQ(topBarPageTitle("/", nullptr), QString::fromUtf8("首页"));
}

TEST(NavigationItems, ToggleStoresTheNegationOfWhatTheUserSees) {
  core::state::ProviderContainer root;
  EXPECT_FALSE(root.read(navExpandedProvider).has_value());
  // The argument is the state on screen, needed because nothing is stored before the first toggle.
  EXPECT_FALSE(root.read(navExpandedProvider.notifier()).toggle(true));
  EXPECT_EQ(root.read(navExpandedProvider), std::optional<bool>(false));
  EXPECT_TRUE(root.read(navExpandedProvider.notifier()).toggle(false));
  EXPECT_EQ(root.read(navExpandedProvider), std::optional<bool>(true));
}

}  // namespace
}  // namespace features::shell
