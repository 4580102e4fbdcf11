/*
 * Resolves a status role to a QColor at call time, taking four roles from the theme's status
 * visuals and primary and tertiary from its colour scheme, so a caller has to ask again after a
 * theme change.
 */
#include "features/shell/bars/status_colors.h"

#include "core/theme/theme_context.h"

namespace features::shell {

QColor statusColor(const QWidget* context, StatusColorRole role) {
  const auto& status = core::theme::ThemeContextX::statusVisual(context);
  const auto& scheme = core::theme::ThemeContextX::scheme(context);
  switch (role) {
    case StatusColorRole::success:
      return core::theme::toQColor(status.success);
    case StatusColorRole::warning:
      return core::theme::toQColor(status.warning);
    case StatusColorRole::error:
      return core::theme::toQColor(status.error);
    case StatusColorRole::neutral:
      return core::theme::toQColor(status.neutral);
    case StatusColorRole::primary:
      return core::theme::toQColor(scheme.primary);
    case StatusColorRole::tertiary:
      return core::theme::toQColor(scheme.tertiary);
  }
  // Reached for a value outside the enumerators; leaving out a default label lets a compiler warn
  // when a role has no case.
  return core::theme::toQColor(scheme.primary);
}

}  // namespace features::shell
