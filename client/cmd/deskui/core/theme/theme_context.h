#pragma once

// How views reach the theme in effect at their place in the widget tree: the nearest
// ancestor that carries a scoped theme, else the application's theme.
//
//   const auto& status = core::theme::ThemeContextX::statusVisual(this);
//   painter.setPen(core::theme::toQColor(status.error));

#include "core/theme/app_theme.h"

#include <memory>

class QWidget;

namespace core::theme {

struct ThemeDataVisualX final {
  // The theme's set, else the minimal set of the scheme's brightness.
  [[nodiscard]] static const StatusVisualTheme& statusVisual(const ThemeData& theme);
  [[nodiscard]] static const SemanticColors& semanticColors(const ThemeData& theme);
  [[nodiscard]] static const AppVisualTheme& visual(const ThemeData& theme);
};

struct ThemeContextX final {
  [[nodiscard]] static const ThemeData& theme(const QWidget* context);
  [[nodiscard]] static const ColorScheme& scheme(const QWidget* context) { return theme(context).scheme; }
  [[nodiscard]] static const StatusVisualTheme& statusVisual(const QWidget* context) {
    return ThemeDataVisualX::statusVisual(theme(context));
  }
  [[nodiscard]] static const SemanticColors& semantic(const QWidget* context) {
    return ThemeDataVisualX::semanticColors(theme(context));
  }
  [[nodiscard]] static const AppVisualTheme& visual(const QWidget* context) {
    return ThemeDataVisualX::visual(theme(context));
  }
  // Null in themes without desktop focus styling.
  [[nodiscard]] static const DesktopInteractionTheme* desktopInteraction(const QWidget* context);
  // The text scale in force (system scale times the user's choice).
  [[nodiscard]] static double textScale(const QWidget* context);
};

// Gives a subtree its own theme (previews, offscreen renders, start-up pages); applies
// the generated style to that subtree and restyles it when replaced.
struct ThemeScope final {
  static void set(QWidget* root, std::shared_ptr<const ThemeData> theme, double textScale = 1.0);
  static void clear(QWidget* root);
  [[nodiscard]] static std::shared_ptr<const ThemeData> find(const QWidget* context);
};

}  // namespace core::theme
