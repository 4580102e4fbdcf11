/*
 * Looks up the requirement of a tab's route and puts the tab's content factory behind the sign-in
 * widget.
 */
#include "app/guarded_tab.h"

#include "app/route_permission_guard.h"
#include "features/account/auth/presentation/auth_required_widget.h"

namespace app {

QWidget* guardedTab(const QString& path, std::function<QWidget*()> makeContent, QWidget* parent) {
  const auto requirement = AppRoutePermissionGuard::requirementForPath(path);
  Q_ASSERT_X(requirement.has_value(), "guardedTab", "a guarded tab stands for a guarded route");
  if (!requirement) {
    return makeContent();
  }
  // The lambda holds its own copy of the requirement, so the name can still be resolved after this
  // function returns.
  return new features::auth::AuthRequiredWidget(
      [requirement](const std::optional<core::i18n::I18nService>& table) { return requirement->resolvedDisplayName(table); },
      std::move(makeContent), parent);
}

}  // namespace app
