#pragma once

// Small pieces the knowledge base screens share: themed labels, button icons, pills and the colour of
// a chip tone.

#include "core/i18n/i18n_service.h"
#include "core/theme/app_style.h"
#include "features/knowledge/bases/presentation/kb_view_rules.h"

#include <QColor>
#include <QLabel>
#include <QString>

#include <functional>

class QPushButton;
class QWidget;

namespace features::knowledge_base::ui {

[[nodiscard]] QString tr(const Texts& texts, const char* key, const char* fallback,
                         const core::i18n::I18nArgs& args = {});

[[nodiscard]] QLabel* label(const QString& value, core::theme::TextRole role, QWidget* parent,
                            const char* tone = nullptr);
// A button icon in a colour that follows the theme.
void setButtonIcon(QPushButton* button, const QString& name, std::function<QColor(const QWidget*)> color, int size = 18);

[[nodiscard]] QString css(const QColor& c);
[[nodiscard]] QColor withAlpha(QColor c, int alpha);
[[nodiscard]] QColor toneColor(const QWidget* w, ChipTone tone);
[[nodiscard]] QColor outline(const QWidget* w);
[[nodiscard]] QColor primary(const QWidget* w);
[[nodiscard]] QColor onPrimary(const QWidget* w);
[[nodiscard]] QColor onSurface(const QWidget* w);

// A rounded pill whose text (and fill, at alpha) follow a colour given per theme.
[[nodiscard]] QLabel* pill(const QString& text, QWidget* parent, std::function<QColor(const QWidget*)> fg,
                           std::function<QColor(const QWidget*)> bg, int radius = 10);
// A tonal button in the theme's error colour; with deleteIcon, a delete icon that dims with it.
void styleTonalDanger(QPushButton* button, bool deleteIcon = false);

// The plain chip of the style sheet.
[[nodiscard]] QLabel* chip(const QString& text, QWidget* parent);

}  // namespace features::knowledge_base::ui
