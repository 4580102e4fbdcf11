#pragma once

// Small building blocks shared by the conversation's views: texts from the table at the widget's
// place, theme colours as style-sheet values, icon labels and icon buttons with accessible names.

#include "core/i18n/i18n_service.h"
#include "core/theme/app_theme.h"

#include <QColor>
#include <QString>

class QLabel;
class QToolButton;
class QWidget;

namespace features::agent::conversation {

[[nodiscard]] QString text(const QWidget* context, const char* key, const char* fallback,
                           const core::i18n::I18nArgs& args = {});
[[nodiscard]] const core::theme::ThemeData& themeOf(const QWidget* context);
[[nodiscard]] QString css(core::theme::Argb argb);
[[nodiscard]] QString css(const QColor& color);

// A label of px-sized text in the colour; wraps unless maxLines is 1 (then it elides by width).
[[nodiscard]] QLabel* textLabel(const QString& content, int px, const QColor& color, int weight = 400,
                                QWidget* parent = nullptr);
[[nodiscard]] QLabel* iconLabel(const char* icon, int size, const QColor& color, QWidget* parent = nullptr);
// An icon button whose tooltip is also its accessible name.
[[nodiscard]] QToolButton* iconButton(const char* icon, const QString& tooltip, const QColor& color, int iconSize,
                                      int minSize, QWidget* parent = nullptr);

}  // namespace features::agent::conversation
