#pragma once

#include "core/state/notifier.h"
#include "features/shell/domain/shell_text.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace features::shell {

enum class NavGroup { home, tools, ai, communication, utility, settings };

// One entry of the navigation sidebar; also the source of the top bar's page titles.
// Icons are Material icon names: outlined when not selected, filled when selected.
struct NavigationItem final {
  QString icon;
  QString selectedIcon;
  QString label;     // fallback text of labelKey
  QString labelKey;
  QString route;
  NavGroup group = NavGroup::home;

  // The table's text for labelKey when a table exists and has it; otherwise the label.
  [[nodiscard]] QString translatedLabel(const TextTable* table) const;
};

// The sixteen entries, always in the same order.
[[nodiscard]] std::vector<NavigationItem> getNavigationItems();

// The shell's branches by index; the sidebar, the shortcuts and the router share this order.
[[nodiscard]] const QList<QString>& shellBranchRoutes();
// A route's branch index; none for a route that is not a branch root.
[[nodiscard]] std::optional<int> routeToBranchIndex(const QString& route);

// The entry a path belongs to: the settings entry for "/auth/required"; else the first entry
// whose route equals the path or (not "/") is a prefix of it followed by "/"; else 0.
[[nodiscard]] int pathToNavIndex(const QString& path);
// The highlighted entry: the entry of the open branch, except on "/auth/required", where it is
// the entry of the page the user asked for (returnTo), or settings without one; otherwise the
// path's entry.
[[nodiscard]] int selectedNavIndex(const QString& path, int currentBranchIndex, const QString& returnTo = {});
// The path whose entry stands for a location: on "/auth/required" the path of the page the user
// asked for (returnTo) when there is one, so that the shell names where they wanted to go.
[[nodiscard]] QString navigationPathOf(const QString& path, const QString& returnTo);

// The sidebar's display order: groups in order of first appearance, items in item order.
struct NavGroupSection final {
  NavGroup group;
  QList<int> itemIndices;
};
[[nodiscard]] QList<NavGroupSection> groupedNavigationItems();

// What a tap on an entry does: switch to the open branch as it is (the path is the entry's
// route) or go to the entry's route (back to the branch root).
struct NavTapAction final {
  bool switchBranch = false;  // else navigate to route
  int branchIndex = -1;
  QString route;
};
[[nodiscard]] NavTapAction navTapAction(const NavigationItem& item, const QString& currentPath);

// The top bar's title for a path: the entry's label, else the product title.
[[nodiscard]] QString topBarPageTitle(const QString& path, const TextTable* table);

// The user's sidebar choice for the run: none until the first toggle (the shell then follows
// the window width). Not saved.
class NavExpandedNotifier final : public core::state::Notifier<std::optional<bool>> {
 public:
  std::optional<bool> build() override { return std::nullopt; }
  // Stores the negation of what the user sees now, and answers it.
  bool toggle(bool currentlyExpanded) {
    const bool next = !currentlyExpanded;
    setState(next);
    return next;
  }
};

extern const core::state::NotifierProvider<NavExpandedNotifier> navExpandedProvider;

}  // namespace features::shell
