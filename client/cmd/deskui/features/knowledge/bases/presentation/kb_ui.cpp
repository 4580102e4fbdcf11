/*
 * Builds the themed labels, pills, chips and button styles that knowledge base widgets are made
 * of. Colours are passed around as functions of a widget, so each is looked up in that widget's
 * current scheme when it is needed. Whatever depends on the theme is set inside an onThemeChange
 * callback, which resolves the colours again and rebuilds the style sheet or icon. Style sheet
 * text gets its colours through css, and fills are thinned with withAlpha first.
 */
#include "features/knowledge/bases/presentation/kb_ui.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"

#include <QPushButton>

namespace features::knowledge_base::ui {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// Keys are read as Latin-1 but fallbacks as UTF-8, because fallback texts may hold Chinese
// characters.
QString tr(const Texts& texts, const char* key, const char* fallback, const core::i18n::I18nArgs& args) {
  return core::i18n::tr(texts, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

QLabel* label(const QString& value, core::theme::TextRole role, QWidget* parent, const char* tone) {
  auto* l = new QLabel(value, parent);
  // QLabel guesses the format by default, so a value such as "<b>a</b>" would be rendered as
  // markup; plain text shows it literally.
  l->setTextFormat(Qt::PlainText);
  core::theme::setTextRole(l, role);
  if (tone != nullptr) core::theme::setVariant(l, "tone", tone);
  return l;
}

void setButtonIcon(QPushButton* button, const QString& name, std::function<QColor(const QWidget*)> color, int size) {
  core::theme::onThemeChange(button, [button, name, color, size] {
    button->setIcon(core::theme::MaterialIcons::icon(name, color(button), size));
  });
}

// Alpha is written as 0 to 255, the range QColor::alpha returns and Qt style sheets accept, so 36
// means about 14 % opacity.
QString css(const QColor& c) {
  return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QColor withAlpha(QColor c, int alpha) {
  c.setAlpha(alpha);
  return c;
}

QColor outline(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).outline); }
QColor primary(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }
QColor onPrimary(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onPrimary); }
QColor onSurface(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurface); }

QColor toneColor(const QWidget* w, ChipTone tone) {
  const auto& s = ThemeContextX::scheme(w);
  const auto& status = ThemeContextX::statusVisual(w);
  switch (tone) {
    case ChipTone::none: return toQColor(s.onSurface);
    case ChipTone::secondary: return toQColor(s.secondary);
    case ChipTone::info: return toQColor(status.info);
    case ChipTone::success: return toQColor(status.success);
    case ChipTone::statusError: return toQColor(status.error);
    case ChipTone::schemeError: return toQColor(s.error);
    case ChipTone::tertiary: return toQColor(s.tertiary);
    case ChipTone::primary: return toQColor(s.primary);
    case ChipTone::warning: return toQColor(status.warning);
  }
  // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
  // when a new tone has no colour.
  return toQColor(s.onSurface);
}

QLabel* pill(const QString& text, QWidget* parent, std::function<QColor(const QWidget*)> fg,
             std::function<QColor(const QWidget*)> bg, int radius) {
  auto* l = label(text, core::theme::TextRole::labelSmall, parent);
  // Maximum keeps a layout from stretching the pill wider than its text needs.
  l->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  core::theme::onThemeChange(l, [l, fg, bg, radius] {
    l->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px; padding: 2px 8px;")
                         .arg(css(fg(l)), css(bg(l)))
                         .arg(radius));
  });
  return l;
}

void styleTonalDanger(QPushButton* button, bool deleteIcon) {
  core::theme::onThemeChange(button, [button, deleteIcon] {
    const QColor error = core::theme::toQColor(core::theme::ThemeContextX::scheme(button).error);
    // withAlpha replaces the alpha instead of multiplying it: disabled text uses 97 (about 38 %),
    // while the disabled fill below sets the same colour to 30 (about 12 %).
    const QColor muted = withAlpha(onSurface(button), 97);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 18px;"
                                         " padding: 6px 16px; }"
                                         "QPushButton:hover { background: %3; }"
                                         "QPushButton:disabled { background: %4; color: %5; }")
                              .arg(css(withAlpha(error, 36)), css(error), css(withAlpha(error, 56)),
                                   css(withAlpha(muted, 30)), css(muted)));
    if (deleteIcon) {
      button->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("delete"), button->isEnabled() ? error : muted, 18));
    }
  });
}

QLabel* chip(const QString& text, QWidget* parent) {
  auto* c = label(text, core::theme::TextRole::labelSmall, parent);
  // No colours are set here; the look comes from the application style sheet rule matching this
  // variant property.
  core::theme::setVariant(c, "variant", "chip");
  return c;
}

}  // namespace features::knowledge_base::ui
