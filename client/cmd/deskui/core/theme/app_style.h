#pragma once

// The application style generated from a theme: a palette, the base font and a style
// sheet whose rules select on a few dynamic properties that views set:
//
//   QPushButton  variant = filled | elevated | outlined (default) | text | tonal | danger
//   QToolButton  variant = icon
//   QFrame       surface = card | dialog | panel | menu
//   QLabel       tone    = primary | secondary | muted | variant | error | onPrimary
//
// Text styles set fonts directly (style sheets cannot space letters), through setTextRole.

#include "core/theme/app_theme.h"

#include <QFont>
#include <QPalette>
#include <QString>

#include <functional>

class QWidget;

namespace core::theme {

enum class TextRole {
  headlineSmall,
  titleLarge,
  titleMedium,
  titleSmall,
  bodyLarge,
  bodyMedium,
  bodySmall,
  labelLarge,
  labelMedium,
  labelSmall,
};

[[nodiscard]] const TextStyle& textStyleOf(const Typography& typography, TextRole role);
// The font of a text style at the text scale, with the theme's family fallbacks.
[[nodiscard]] QFont fontFor(const ThemeData& theme, const TextStyle& style, double textScale);
[[nodiscard]] QFont fontFor(const ThemeData& theme, TextRole role, double textScale);

[[nodiscard]] QPalette buildAppPalette(const ThemeData& theme);
[[nodiscard]] QString buildAppStyleSheet(const ThemeData& theme, double textScale);
[[nodiscard]] QString cssColor(Argb argb);

// Gives a widget a text style that follows theme and text-scale changes.
void setTextRole(QWidget* widget, TextRole role);
// Marks widgets for the style sheet's selectors and repolishes them.
void setVariant(QWidget* widget, const char* property, const char* value);

// Runs apply whenever the theme in effect for widget may have changed: when it is first
// polished, when it moves to another parent and when a theme or text scale is installed.
void onThemeChange(QWidget* widget, std::function<void()> apply);
// Tells every widget under root (every widget, for null) that its theme changed.
void notifyThemeChanged(QWidget* root);

}  // namespace core::theme
