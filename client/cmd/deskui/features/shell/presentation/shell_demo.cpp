/*
 * Builds a route table of placeholder pages, one branch for each navigation item, and hosts its
 * router in a plain window. The table's shell builder wraps the branches in a ShellPage, so the
 * real frame runs around simple content. ShellDemo creates the router first, then places its view
 * in a window already attached to the state container.
 */
#include "features/shell/presentation/shell_demo.h"

#include "core/router/router.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/plain_text.h"
#include "features/shell/domain/navigation_items.h"

#include <QBoxLayout>
#include <QLabel>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::shell {

namespace {

// The page comes back without a parent, so the caller has to place it. Its labels and the empty
// state belong to it and go with it.
QWidget* demoPage(const QString& title, const QString& line, const QString& icon) {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(32, 28, 32, 28);
  column->setSpacing(Spacing::md);
  auto* heading = core::widgets::plainLabel(title, page);
  heading->setObjectName(QStringLiteral("shell_demo_page_title"));
  core::theme::setTextRole(heading, core::theme::TextRole::headlineSmall);
  column->addWidget(heading);
  auto* sub = core::widgets::plainLabel(line, page);
  sub->setProperty("tone", QStringLiteral("secondary"));
  core::theme::setTextRole(sub, core::theme::TextRole::bodyMedium);
  column->addWidget(sub);
  column->addWidget(new core::widgets::EmptyState(icon, title, line, nullptr, page), 1);
  return page;
}

// Title and icon are copied into the builder because it runs later, when item may be gone. The
// name is the path without its slash, so "/settings" becomes "settings"; "/" would leave nothing
// and is named "home".
core::router::Route branchRoute(const NavigationItem& item) {
  const QString title = item.label;
  const QString icon = item.selectedIcon;
  return core::router::Route{
      .path = item.route,
      .name = item.route == QLatin1String("/") ? QStringLiteral("home") : item.route.mid(1),
      .builder = [title, icon](const core::router::RouteState& state) {
        return demoPage(title, state.location.toString(), icon);
      },
      .transition = core::router::PageTransition::none(),
  };
}

}  // namespace

core::router::RouterConfig shellDemoRouterConfig(ShellPageParts parts, QString initialLocation) {
  core::router::RouterConfig config;
  for (const auto& item : getNavigationItems()) {
    core::router::ShellBranch branch;
    auto route = branchRoute(item);
    if (item.route == QLatin1String("/llm")) {
      // A child path is relative to its parent: "/llm/123" matches with id "123", which becomes
      // the page's title.
      route.routes.push_back(core::router::Route{
          .path = QStringLiteral(":id"),
          .name = QStringLiteral("llm-session"),
          .builder = [](const core::router::RouteState& s) {
            return demoPage(s.pathParameters.value(QStringLiteral("id")), s.location.toString(), QStringLiteral("chat"));
          },
          .transition = core::router::PageTransition::none(),
      });
    }
    // The route is moved from here on, so later additions have to go through branch.routes.
    branch.routes.push_back(std::move(route));
    if (item.route == QLatin1String("/settings")) {
      // front() is the settings route itself, as it is the first one pushed into this branch.
      branch.routes.front().routes.push_back(core::router::Route{
          .path = QStringLiteral("profile"),
          .name = QStringLiteral("profile-edit"),
          .builder = [](const core::router::RouteState& s) {
            return demoPage(QStringLiteral("Profile"), s.location.toString(), QStringLiteral("person"));
          },
          .transition = core::router::PageTransition::none(),
      });
      // A sibling with an absolute path, not a child: it opens inside the settings branch without
      // having "/settings" in its location.
      branch.routes.push_back(core::router::Route{
          .path = QStringLiteral("/auth/required"),
          .name = QStringLiteral("auth-required"),
          .builder = [](const core::router::RouteState& s) {
            return demoPage(QStringLiteral("Sign in"), s.location.toString(), QStringLiteral("lock"));
          },
          .transition = core::router::PageTransition::none(),
      });
    }
    config.branches.push_back(std::move(branch));
  }
  // The builder keeps its own parts and hands each ShellPage a copy, so it can be called more than
  // once.
  config.shellBuilder = [parts = std::move(parts)](core::router::NavigationShell* shell) {
    return new ShellPage(shell, parts);
  };
  config.initialLocation = std::move(initialLocation);
  return config;
}

ShellDemo::ShellDemo(core::state::ProviderContainer& container, ShellPageParts parts, const QString& initialLocation)
    : router_(std::make_unique<core::router::Router>(shellDemoRouterConfig(std::move(parts), initialLocation))),
      window_(std::make_unique<QWidget>()) {
  window_->setObjectName(QStringLiteral("shell_demo_window"));
  core::state::attachScope(*window_, container);
  auto* layout = new QVBoxLayout(window_.get());
  layout->setContentsMargins(Insets::none);
  // The layout makes the view a child of the window, which then deletes it.
  layout->addWidget(router_->view());
}

ShellDemo::~ShellDemo() {
  // The view goes with the window, before the router it belongs to.
  window_.reset();
}

ShellPage* ShellDemo::shellPage() const {
  // The search goes through the whole widget tree. The null check covers calls made while the
  // destructor is tearing the window down, since reset() clears the pointer before deleting.
  return window_ != nullptr ? window_->findChild<ShellPage*>() : nullptr;
}

}  // namespace features::shell
