/*
 * Resolves which theme and text scale a widget sees and applies the manager's choice to the whole
 * application. A lookup walks up the widget's parents for a ThemeScope, then asks ThemeManager,
 * and for the theme falls back to a built-in plain one. The manager's setters for themes, mode,
 * system brightness and text scale store their value and call install(), which drops calls that
 * change nothing, restyles the application, and last notifies views and emits themeChanged.
 * Reduced motion and high contrast skip install() and only send the two notifications.
 */
#include "core/theme/theme_manager.h"

#include "core/theme/app_style.h"
#include "core/theme/reduced_motion.h"
#include "core/theme/text_box_fit.h"
#include "core/theme/theme_cross_fade.h"
#include "core/theme/theme_context.h"

#include <QApplication>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace core::theme {

namespace {

constexpr const char* kScopeProperty = "deskuiThemeScope";
constexpr const char* kScopeScaleProperty = "deskuiThemeScopeScale";

// A named wrapper so that the shared pointer can travel in a QVariant property; the property then
// shares ownership of the theme.
struct ScopedTheme {
  std::shared_ptr<const ThemeData> theme;
};

// Both themes are built on the first call and live until the program ends, so the returned
// reference does not depend on any manager state.
const ThemeData& plainFallback(Brightness brightness) {
  static const ThemeData light = buildPlainTheme(kDefaultSeedColor, Brightness::light);
  static const ThemeData dark = buildPlainTheme(kDefaultSeedColor, Brightness::dark);
  return brightness == Brightness::dark ? dark : light;
}

}  // namespace
}  // namespace core::theme

// The macro has to stand at global scope and before the first fromValue or value of the type,
// hence the closed and reopened namespace.
Q_DECLARE_METATYPE(core::theme::ScopedTheme)

namespace core::theme {

// With medium, a system scale of 1.25 gives 1.25 and an absent one gives 1.0.
double combineSystemTextScaler(std::optional<double> systemScale, FontScale fontScale) {
  switch (fontScale) {
    case FontScale::medium: return systemScale.value_or(1.0);
  }
  return 1.0;
}

// --- Lookup ---

const StatusVisualTheme& ThemeDataVisualX::statusVisual(const ThemeData& theme) {
  if (theme.statusVisual) {
    return *theme.statusVisual;
  }
  return theme.isDark() ? StatusVisualTheme::minimalDark : StatusVisualTheme::minimalLight;
}

// The result refers either into the theme or to a static constant, so in the first case it must
// not be used after the theme is gone.
const SemanticColors& ThemeDataVisualX::semanticColors(const ThemeData& theme) {
  if (theme.semantic) {
    return *theme.semantic;
  }
  return theme.isDark() ? SemanticColors::minimalDark : SemanticColors::minimalLight;
}

const AppVisualTheme& ThemeDataVisualX::visual(const ThemeData& theme) {
  if (theme.visual) {
    return *theme.visual;
  }
  return theme.isDark() ? AppVisualTheme::minimalDark : AppVisualTheme::minimalLight;
}

// The nearest scope wins: an inner scope hides an outer one, and context itself counts. Null means
// that no scope was found, or that context was null.
std::shared_ptr<const ThemeData> ThemeScope::find(const QWidget* context) {
  for (const QWidget* w = context; w != nullptr; w = w->parentWidget()) {
    const QVariant v = w->property(kScopeProperty);
    if (v.isValid()) {
      return v.value<ScopedTheme>().theme;
    }
  }
  return nullptr;
}

const ThemeData& ThemeContextX::theme(const QWidget* context) {
  // The returned reference stays valid while the scope or manager keeps the theme; views
  // read it within one update and do not hold on to it.
  if (auto scoped = ThemeScope::find(context)) {
    return *scoped;
  }
  if (auto installed = ThemeManager::instance().current()) {
    return *installed;
  }
  return plainFallback(ThemeManager::instance().systemBrightness());
}

// There is no fallback as for the other parts of a theme: null is a normal answer and callers must
// check for it.
const DesktopInteractionTheme* ThemeContextX::desktopInteraction(const QWidget* context) {
  const ThemeData& t = theme(context);
  return t.desktopInteraction ? &*t.desktopInteraction : nullptr;
}

// ThemeScope::set() writes theme and scale on the same widget, so this walk ends at the same scope
// as the one in find().
double ThemeContextX::textScale(const QWidget* context) {
  for (const QWidget* w = context; w != nullptr; w = w->parentWidget()) {
    const QVariant v = w->property(kScopeScaleProperty);
    if (v.isValid()) {
      return v.toDouble();
    }
  }
  return ThemeManager::instance().textScale();
}

// The theme must not be null, as it is dereferenced here. The properties are written first so that
// views which react to the closing notification already find the new scope.
void ThemeScope::set(QWidget* root, std::shared_ptr<const ThemeData> theme, double textScale) {
  root->setProperty(kScopeProperty, QVariant::fromValue(ScopedTheme{theme}));
  root->setProperty(kScopeScaleProperty, textScale);
  root->setPalette(buildAppPalette(*theme));
  // Restyling an already styled subtree would merge the sheet's font sizes into fonts that
  // lost the family list; unstyle it, hand the font down afresh, then style it again.
  if (!root->styleSheet().isEmpty()) {
    root->setStyleSheet(QString());
    root->setFont(QFont());
  }
  root->setFont(fontFor(*theme, TextRole::bodyMedium, textScale));
  fitTextBoxesToHeight();
  root->setStyleSheet(buildAppStyleSheet(*theme, textScale));
  notifyThemeChanged(root);
}

// An invalid QVariant removes a dynamic property, so later lookups pass this widget and go on to
// its parents.
void ThemeScope::clear(QWidget* root) {
  root->setProperty(kScopeProperty, QVariant());
  root->setProperty(kScopeScaleProperty, QVariant());
  root->setStyleSheet(QString());
  notifyThemeChanged(root);
}

// --- Manager ---

ThemeManager& ThemeManager::instance() {
  static ThemeManager* manager = new ThemeManager();
  return *manager;
}

ThemeManager::ThemeManager() {
  if (qApp != nullptr) {
    // Read once, before install() puts the application's own palette in place; afterwards it would
    // report the installed theme, not the system. Lightness runs from 0 to 255, so 128 is the
    // middle.
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    systemBrightness_ = window.lightness() < 128 ? Brightness::dark : Brightness::light;
  }
  connect(&ReducedMotion::instance(), &ReducedMotion::changed, this, [this] {
    notifyThemeChanged(nullptr);
    emit themeChanged();
  });
}

// Fresh pointers make install() see a new theme even when the colours are equal, so this call
// restyles the windows each time it supplies the chosen theme and a QApplication exists.
void ThemeManager::setThemes(ThemeData light, ThemeData dark) {
  light_ = std::make_shared<const ThemeData>(std::move(light));
  dark_ = std::make_shared<const ThemeData>(std::move(dark));
  install();
}

void ThemeManager::setMode(ThemeMode mode) {
  mode_ = mode;
  install();
}

void ThemeManager::setSystemBrightness(Brightness brightness) {
  systemBrightness_ = brightness;
  install();
}

void ThemeManager::setTextScale(double scale) {
  textScale_ = scale;
  install();
}

void ThemeManager::setAnimationsDisabled(bool disabled) {
  // Views hear of it through the flag's change.
  setReducedMotion(disabled);
}

bool ThemeManager::animationsDisabled() const {
  return reducedMotion();
}

void ThemeManager::setHighContrast(bool highContrast) {
  if (highContrast == highContrast_) {
    return;
  }
  highContrast_ = highContrast;
  notifyThemeChanged(nullptr);
  emit themeChanged();
}

// Before the first install this is the pick of chosen(), which is null until setThemes() has run;
// ThemeContextX::theme() then uses the plain fallback.
std::shared_ptr<const ThemeData> ThemeManager::current() const {
  // The installed theme: while a change is being installed, views painting a snapshot of
  // the old look must still read the old theme.
  return installed_ ? installed_ : chosen();
}

std::shared_ptr<const ThemeData> ThemeManager::chosen() const {
  switch (mode_) {
    case ThemeMode::light: return light_;
    case ThemeMode::dark: return dark_;
    case ThemeMode::system: return systemBrightness_ == Brightness::dark ? dark_ : light_;
  }
  return light_;
}

void ThemeManager::install() {
  const auto theme = chosen();
  // Without themes or a QApplication the setters' values are merely kept, and a later call applies
  // them together. Themes are compared by pointer: a new system brightness in mode light picks the
  // same object and ends here.
  if (!theme || (theme == installed_ && textScale_ == installedScale_) || qApp == nullptr) {
    return;
  }
  // A change of theme (not of text size alone) cross-fades from the old look.
  if (installed_ && theme != installed_) {
    ThemeCrossFade::coverWindows();
  }
  installed_ = theme;
  installedScale_ = textScale_;
  QApplication::setPalette(buildAppPalette(*theme));
  QApplication::setFont(fontFor(*theme, TextRole::bodyMedium, textScale_));
  fitTextBoxesToHeight();
  qApp->setStyleSheet(buildAppStyleSheet(*theme, textScale_));
  notifyThemeChanged(nullptr);
  emit themeChanged();
}

}  // namespace core::theme
