#pragma once

#include "core/theme/app_theme.h"

#include <memory>

namespace deskui_testing {

// The app's default theme family and seed colour, light or dark: what galleries and page tests draw
// their looks with.
[[nodiscard]] inline std::shared_ptr<const core::theme::ThemeData> defaultTheme(bool dark) {
  const auto family = core::theme::AppThemeFamily::aiCore;
  return std::make_shared<const core::theme::ThemeData>(
      dark ? core::theme::AppTheme::darkThemeFor(family, core::theme::kDefaultSeedColor)
           : core::theme::AppTheme::lightThemeFor(family, core::theme::kDefaultSeedColor));
}

}  // namespace deskui_testing
