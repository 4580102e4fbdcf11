/*
 * Checks the theme layer by comparing built themes, widget lookups and icon names with literal
 * expected values. The first tests are pure: they build a ThemeData and read its colour sets,
 * fallbacks and interpolation. The later ones put widgets in a parent tree and follow a theme from
 * ThemeManager or a ThemeScope on an ancestor down to the child that reads it. ThemeManager is one
 * instance for the process, so what a test sets there lasts into the next one.
 */
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/theme/theme_manager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace core::theme {
namespace {

// Expected values for one theme. The cases fill it by position and the five Argb fields share a
// type, so a swapped pair compiles and shows up just as a failed comparison.
struct ThemeCase {
  const char* name;
  ThemeData theme;
  Argb textPrimary, success, shellStart, primary, surface;
  bool desktopFocus;
};

TEST(Themes, TokensAndRolesPerFamilyAndMode) {
  const ThemeCase cases[] = {
      {"aiCore dark", buildAiCoreDarkTheme(kDefaultSeedColor), 0xFFF4F7FF, 0xFF35E6B1, 0xFF030714, 0xFF7C8CFF,
       0xFF080D1A, true},
      {"aiCore light", buildAiCoreLightTheme(kDefaultSeedColor), 0xFF17213B, 0xFF087F68, 0xFFE8F2FF, 0xFF5364C8,
       0xFFF9FBFF, true},
      {"minimal dark", buildMinimalDarkTheme(kDefaultSeedColor), 0xFFF1F5F9, 0xFF34D399, 0xFF0F172A, 0xFF6DA2F8,
       0xCC0F172A, false},
      {"minimal light", buildMinimalLightTheme(kDefaultSeedColor), 0xFF0F172A, 0xFF047857, 0xFFE0F2FE, 0xFF3B82F6,
       0xFFFFFFFF, false},
  };
  for (const ThemeCase& c : cases) {
    // Names the case in the failure output, since the expectations below are the same lines for
    // all four themes.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ThemeDataVisualX::semanticColors(c.theme).textPrimary, c.textPrimary);
    EXPECT_EQ(ThemeDataVisualX::statusVisual(c.theme).success, c.success);
    EXPECT_EQ(ThemeDataVisualX::visual(c.theme).shellGradientStart, c.shellStart);
    EXPECT_EQ(c.theme.scheme.primary, c.primary);
    EXPECT_EQ(c.theme.scheme.surface, c.surface);
    // The minimal themes must leave this optional empty: its absence is what tells controls to
    // draw no desktop focus styling.
    EXPECT_EQ(c.theme.desktopInteraction.has_value(), c.desktopFocus);
    // Alpha 0 in all four themes, so the scaffold paints nothing over what lies behind it.
    EXPECT_EQ(c.theme.scaffoldBackground, 0x00000000u);
    EXPECT_EQ(c.theme.fontFamilies.first(), QStringLiteral("PingFang SC"));
  }
  // Roles the minimal family leaves alone come from the seed.
  const ThemeData minimal = buildMinimalLightTheme(kDefaultSeedColor);
  // Compared with a scheme generated from the same seed instead of a literal, so the check still
  // holds if kDefaultSeedColor changes.
  EXPECT_EQ(minimal.scheme.onPrimary, schemeFromSeed(kDefaultSeedColor, Brightness::light).onPrimary);
  // Alpha 0xCC is 204 of 255, so the scrim covers 80 percent and lets the rest of the window show
  // through.
  EXPECT_EQ(buildAiCoreDarkTheme(kDefaultSeedColor).scheme.scrim, 0xCC00020Au);
}

TEST(Themes, FamilySelectionAndDerivedPrimary) {
  EXPECT_EQ(AppTheme::lightThemeFor(AppThemeFamily::aiCore, kDefaultSeedColor).scheme.primary, 0xFF5364C8u);
  EXPECT_EQ(AppTheme::darkThemeFor(AppThemeFamily::minimal, kDefaultSeedColor).scheme.primary, 0xFF6DA2F8u);
  // The family value 5 comes from a cast, and the selection must still answer with an aiCore
  // theme.
  EXPECT_EQ(AppTheme::darkThemeFor(static_cast<AppThemeFamily>(5), kDefaultSeedColor).family, AppThemeFamily::aiCore);
  EXPECT_EQ(minimalDarkPrimary(0xFF3B82F6), 0xFF6DA2F8u);
  // Shifting right by 24 leaves the alpha byte alone: an input alpha of 0x80 has to survive the
  // derivation of the colour channels.
  EXPECT_EQ(minimalDarkPrimary(0x80808080) >> 24, 0x80u);
}

// A plain theme carries no colour sets of its own, so the lookup falls back to the minimal set
// that matches its brightness.
TEST(VisualTokens, FallbackByBrightnessWhenThemeHasNoSets) {
  const ThemeData dark = buildPlainTheme(kDefaultSeedColor, Brightness::dark);
  const ThemeData light = buildPlainTheme(kDefaultSeedColor, Brightness::light);
  EXPECT_EQ(ThemeDataVisualX::statusVisual(dark), StatusVisualTheme::minimalDark);
  EXPECT_EQ(ThemeDataVisualX::statusVisual(light), StatusVisualTheme::minimalLight);
  EXPECT_EQ(ThemeDataVisualX::semanticColors(dark), SemanticColors::minimalDark);
  // Desktop interaction has no such fallback and stays absent.
  EXPECT_FALSE(dark.desktopInteraction.has_value());
}

TEST(VisualTokens, ShadesFocusBorderAndInterpolation) {
  EXPECT_EQ(StatusColors::shade(500), 0xFF9E9E9Eu);
  // Shade 250 is not rounded to the nearby 300, which is E0E0E0; it gives the same grey as 500.
  EXPECT_EQ(StatusColors::shade(250), 0xFF9E9E9Eu);
  EXPECT_EQ(StatusColors::shade(300), 0xFFE0E0E0u);
  EXPECT_EQ(StatusColors::shade(100), 0xFFF5F5F5u);

  const auto& focus = DesktopInteractionTheme::aiCoreDark;
  // With no state set and no unfocused arguments, the result is the transparent, zero-width
  // default.
  EXPECT_EQ(focus.focusBorderFor(0), (BorderSide{0x00000000, 0}));
  // Focus decides the border even when hovered is set too: the focus colour at width 2.
  EXPECT_EQ(focus.focusBorderFor(static_cast<unsigned>(InteractionState::focused) |
                                 static_cast<unsigned>(InteractionState::hovered)),
            (BorderSide{0xFF7C8CFF, 2}));
  // Hover alone does not count as focus, so the caller's unfocused colour and width come back
  // unchanged.
  EXPECT_EQ(focus.focusBorderFor(static_cast<unsigned>(InteractionState::hovered), 0xFF425073, 1.0),
            (BorderSide{0xFF425073, 1}));

  // F4 and 0F meet at 129 (129.5 truncated), F7/17 at 135, FF/2A at 148.
  const SemanticColors mid = SemanticColors::aiCoreDark.lerp(SemanticColors::minimalLight, 0.5);
  EXPECT_EQ(mid.textPrimary, 0xFF818794u);
  EXPECT_EQ(SemanticColors::aiCoreDark.lerp(std::nullopt, 0.5), SemanticColors::aiCoreDark);
  const auto half = DesktopInteractionTheme::aiCoreDark.lerp(DesktopInteractionTheme::aiCoreLight, 0.5);
  // Halfway between the two themes' hover opacities, which therefore add up to 0.18. These are
  // doubles and are not truncated as colour channels are.
  EXPECT_DOUBLE_EQ(half.hoverOpacity, 0.09);
  // At t = 1 the result must equal the target in every field; a channel that truncated to one
  // below it would fail here.
  EXPECT_EQ(StatusVisualTheme::minimalDark.lerp(StatusVisualTheme::minimalLight, 1.0), StatusVisualTheme::minimalLight);
  EXPECT_EQ(AppVisualTheme::aiCoreLight.shellGradientColors().size(), 3);
}

TEST(ThemeContext, ScopeWinsOverInstalledThemeAndRestylesOnChange) {
  auto& manager = ThemeManager::instance();
  manager.setThemes(buildMinimalLightTheme(kDefaultSeedColor), buildMinimalDarkTheme(kDefaultSeedColor));
  // Fixes the mode so that the first lookup does not depend on the system brightness.
  manager.setMode(ThemeMode::light);

  QWidget root;
  auto* child = new QWidget(&root);
  // No ancestor has a scope yet, so the child reads the manager's theme.
  EXPECT_EQ(ThemeContextX::semantic(child).textPrimary, SemanticColors::minimalLight.textPrimary);
  int applied = 0;
  onThemeChange(child, [&applied] { ++applied; });

  manager.setMode(ThemeMode::dark);
  EXPECT_EQ(ThemeContextX::semantic(child).textPrimary, SemanticColors::minimalDark.textPrimary);
  // One switch, one call: the callback does not run both at registration and at the switch.
  EXPECT_EQ(applied, 1);

  // The scope is set on the parent while the assertions read through the child, so the lookup has
  // to climb the widget tree. The last argument is the text scale.
  ThemeScope::set(&root, std::make_shared<const ThemeData>(buildAiCoreLightTheme(kDefaultSeedColor)), 1.5);
  EXPECT_EQ(ThemeContextX::semantic(child).textPrimary, SemanticColors::aiCoreLight.textPrimary);
  EXPECT_NE(ThemeContextX::desktopInteraction(child), nullptr);
  EXPECT_DOUBLE_EQ(ThemeContextX::textScale(child), 1.5);
  EXPECT_EQ(applied, 2);

  // From here the manager is read directly, because the child now answers with its scope's theme
  // and would not show these changes.
  manager.setMode(ThemeMode::system);
  manager.setSystemBrightness(Brightness::light);
  EXPECT_EQ(manager.current()->scheme.brightness, Brightness::light);
  manager.setSystemBrightness(Brightness::dark);
  EXPECT_EQ(manager.current()->scheme.brightness, Brightness::dark);
}

TEST(ThemeContext, AViewBuiltBeforeItsThemedHostAppliesTheHostsThemeWhenShown) {
  QWidget host;
  ThemeScope::set(&host, std::make_shared<const ThemeData>(buildAiCoreDarkTheme(kDefaultSeedColor)));
  // Built without a parent, so the view is polished while no themed host is above it.
  auto* holder = new QWidget;
  auto* view = new QWidget(holder);
  QColor seen;
  int applied = 0;
  onThemeChange(view, [view, &seen, &applied] {
    seen = toQColor(ThemeContextX::scheme(view).surface);
    ++applied;
  });
  holder->ensurePolished();
  view->ensurePolished();
  // The holder, not the view, moves into the host: the view hears no move of its own.
  holder->setParent(&host);
  // The lookup finds the host's scope as soon as the holder has moved, while seen still holds what
  // the callback last stored.
  const QColor hosts = toQColor(ThemeContextX::scheme(view).surface);
  // Without this difference the equality after show() would prove nothing.
  ASSERT_NE(seen, hosts);

  host.show();
  EXPECT_EQ(seen, hosts);
  // Shown again under the same theme, it does not apply again.
  const int before = applied;
  // Hiding and showing gives the view a second show event, which must not run the callback while
  // the theme is unchanged.
  view->hide();
  view->show();
  EXPECT_EQ(applied, before);
}

TEST(ThemeContext, TextScaleReachesTextRoles) {
  auto& manager = ThemeManager::instance();
  manager.setThemes(buildAiCoreLightTheme(kDefaultSeedColor), buildAiCoreDarkTheme(kDefaultSeedColor));
  // Starts from a known scale, as the manager keeps the one set before.
  manager.setTextScale(1.0);
  QWidget label;
  setTextRole(&label, TextRole::titleLarge);
  EXPECT_EQ(label.font().pixelSize(), 22);
  // System scale 2.0 with the medium setting stays 2.0, so the 22 pixel title becomes 44.
  manager.setTextScale(combineSystemTextScaler(2.0, FontScale::medium));
  EXPECT_EQ(label.font().pixelSize(), 44);
  EXPECT_DOUBLE_EQ(combineSystemTextScaler(std::nullopt, FontScale::medium), 1.0);
  // Puts the shared scale back for the tests that follow.
  manager.setTextScale(1.0);
}

TEST(MaterialIcons, FontCarriesTheIconsInUse) {
  for (const char* name : {"search", "tune", "check_circle_outline", "info_outline", "warning_amber_outlined",
                           "error_outline", "inbox_outlined", "search_off", "lightbulb_outline", "expand_more",
                           "expand_less", "close", "cloud_off_outlined", "pause_circle_outline", "mic_outlined",
                           "keyboard_control", "build_outlined", "cloud_sync_outlined", "memory_outlined",
                           "warning_amber_rounded"}) {
    EXPECT_TRUE(MaterialIcons::has(QString::fromLatin1(name))) << name;
  }
  // An unknown name must be refused; otherwise the checks above would also pass if has() answered
  // true for everything.
  EXPECT_FALSE(MaterialIcons::has(QStringLiteral("no_such_icon_here")));
}

TEST(ThemeScope, RestylingASubtreeKeepsItsFontFamilies) {
  QWidget root;
  auto* field = new QLineEdit(QStringLiteral("季度报告 Q3.pdf"), &root);
  root.show();
  const ThemeData light = buildAiCoreLightTheme(kDefaultSeedColor);
  // Goes light, dark and back to light, so a family list lost on a later restyle is caught as
  // well. Both themes must carry the same list, as each round compares with the light one.
  for (const auto& theme : {light, buildAiCoreDarkTheme(kDefaultSeedColor), light}) {
    ThemeScope::set(&root, std::make_shared<const ThemeData>(theme));
    // Lets queued style and font events reach the field before its font is read.
    QApplication::processEvents();
    EXPECT_EQ(field->font().families(), light.fontFamilies);
    EXPECT_EQ(field->font().pixelSize(), 16);
  }
}

}  // namespace
}  // namespace core::theme
