/*
 * Builds theme values, each from a seed colour and a brightness. A builder first asks
 * schemeFromSeed for a full scheme, then fills in typography, fonts, interaction colours and
 * control styles. The aiCore pair replaces the main roles with a fixed palette, the minimal pair
 * replaces a handful and takes its accent from the seed, and the plain theme keeps the generated
 * scheme as it is. AppTheme chooses between the two families. Nothing is cached, so each call
 * returns an independent value.
 */
#include "core/theme/app_theme.h"

#include <algorithm>
#include <cmath>

namespace core::theme {

namespace {

// The ten entries follow the field order of Typography, headlineSmall to labelSmall, as size and
// weight; letter spacing stays at its default of 0. Reordering those fields would shift the values
// without a compile error.
Typography aiCoreTypography() {
  return {{24, 700}, {22, 700}, {16, 600}, {14, 600}, {16, 400},
          {14, 400}, {12, 400}, {14, 600}, {12, 500}, {11, 500}};
}

// Same order, with letter spacing as the third number: the seventh entry, bodySmall, is size 12,
// weight 400, spacing 0.2. buildPlainTheme uses this set too.
Typography minimalTypography() {
  return {{24, 700},      {22, 700},      {16, 600, 0.1}, {14, 600, 0.1}, {16, 400},
          {14, 400, 0.1}, {12, 400, 0.2}, {14, 500, 0.1}, {12, 500, 0.3}, {11, 500, 0.3}};
}

// The roles an aiCore theme fixes whatever the seed. A role added here also needs a value in both
// tables below and a line in the copy in aiCoreTheme.
struct AiCorePalette {
  bool dark;
  Argb primary, onPrimary, primaryContainer, onPrimaryContainer, secondary, onSecondary, secondaryContainer,
      onSecondaryContainer, tertiary, onTertiary, tertiaryContainer, onTertiaryContainer, surface, surfaceDim,
      surfaceBright, surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
      surfaceContainerHighest, onSurface, onSurfaceVariant, outline, outlineVariant, error, onError, errorContainer,
      onErrorContainer, shadow, scrim;
};

// Positional, in the field order above, as 0xAARRGGBB. The last value, scrim, is the only
// translucent one: alpha 0xCC is 204/255, or 80 percent, against 0x66, or 40 percent, in the light
// table.
constexpr AiCorePalette kAiCoreDark{
    true,       0xFF7C8CFF, 0xFF070B1C, 0xFF202A67, 0xFFDCE1FF, 0xFFB765FF, 0xFF160522, 0xFF392052,
    0xFFF1D9FF, 0xFF35C4FF, 0xFF00131D, 0xFF073B53, 0xFFC7F0FF, 0xFF080D1A, 0xFF050914, 0xFF202A40,
    0xFF030611, 0xFF0C1324, 0xFF11192C, 0xFF17213A, 0xFF202B46, 0xFFF4F7FF, 0xFFAAB5D1, 0xFF425073,
    0xFF273252, 0xFFFF668A, 0xFF23000A, 0xFF5A1730, 0xFFFFD9E1, 0xFF00030C, 0xCC00020A};
constexpr AiCorePalette kAiCoreLight{
    false,      0xFF5364C8, 0xFFFFFFFF, 0xFFDDE2FF, 0xFF26347E, 0xFF8F4FB8, 0xFFFFFFFF, 0xFFF0DCFA,
    0xFF5D2E78, 0xFF087EA7, 0xFFFFFFFF, 0xFFCFEFFC, 0xFF07536D, 0xFFF9FBFF, 0xFFDDE5F1, 0xFFFFFFFF,
    0xFFFFFFFF, 0xFFF2F6FD, 0xFFEBF1FA, 0xFFE2EAF6, 0xFFD8E2F0, 0xFF17213B, 0xFF52617F, 0xFF8B9AB8,
    0xFFC5D1E4, 0xFFC83257, 0xFFFFFFFF, 0xFFFFD9E2, 0xFF7D1834, 0xFF17213B, 0x6610182C};

// The seed reaches only the scheme roles that the palette does not name, such as surfaceTint,
// inverseSurface and the fixed accents. Brightness is read from the palette, so the two cannot
// disagree.
ThemeData aiCoreTheme(Argb seed, const AiCorePalette& p) {
  const bool dark = p.dark;
  // Dark value first, light value second; the two have the same type, so a swap would compile.
  auto pick = [dark](Argb d, Argb l) { return dark ? d : l; };
  ThemeData t;
  t.family = AppThemeFamily::aiCore;
  // Has to precede the assignments below, which overwrite parts of the result. It also sets the
  // brightness that ThemeData reports.
  t.scheme = schemeFromSeed(seed, dark ? Brightness::dark : Brightness::light);
  ColorScheme& s = t.scheme;
  s.primary = p.primary;
  s.onPrimary = p.onPrimary;
  s.primaryContainer = p.primaryContainer;
  s.onPrimaryContainer = p.onPrimaryContainer;
  s.secondary = p.secondary;
  s.onSecondary = p.onSecondary;
  s.secondaryContainer = p.secondaryContainer;
  s.onSecondaryContainer = p.onSecondaryContainer;
  s.tertiary = p.tertiary;
  s.onTertiary = p.onTertiary;
  s.tertiaryContainer = p.tertiaryContainer;
  s.onTertiaryContainer = p.onTertiaryContainer;
  s.surface = p.surface;
  s.surfaceDim = p.surfaceDim;
  s.surfaceBright = p.surfaceBright;
  s.surfaceContainerLowest = p.surfaceContainerLowest;
  s.surfaceContainerLow = p.surfaceContainerLow;
  s.surfaceContainer = p.surfaceContainer;
  s.surfaceContainerHigh = p.surfaceContainerHigh;
  s.surfaceContainerHighest = p.surfaceContainerHighest;
  s.onSurface = p.onSurface;
  s.onSurfaceVariant = p.onSurfaceVariant;
  s.outline = p.outline;
  s.outlineVariant = p.outlineVariant;
  s.error = p.error;
  s.onError = p.onError;
  s.errorContainer = p.errorContainer;
  s.onErrorContainer = p.onErrorContainer;
  s.shadow = p.shadow;
  s.scrim = p.scrim;

  t.typography = aiCoreTypography();
  t.fontFamilies = appFontFamilies();
  // In the order hover, focus, highlight.
  t.interaction = {withOpacity(p.primary, dark ? 0.1 : 0.08), withOpacity(p.primary, dark ? 0.16 : 0.13),
                   withOpacity(p.secondary, dark ? 0.1 : 0.08)};

  // The control styles are filled by position, so each list depends on the member order in the
  // header. Many literals repeat palette values (the app bar foreground equals onSurface in both
  // tables), and a palette edit does not reach them.
  ControlStyles& c = t.controls;
  c.appBar = {pick(0xFFF4F7FF, 0xFF17213B), {20, 600}};
  c.card = {pick(0xFF11192C, 0xFFF9FBFF), withOpacity(p.primary, dark ? 0.18 : 0.12),
            withOpacity(p.primary, dark ? 0.04 : 0.025), 8, {pick(0xFF273252, 0xFFC5D1E4), 1}};
  c.input = {pick(0xFF0C1324, 0xFFFFFFFF), pick(0xFFAAB5D1, 0xFF52617F), pick(0xFF6F7B9C, 0xFF8290AA), 14, 13, 8,
             {pick(0xFF273252, 0xFFC5D1E4), 1}, {p.primary, 2}, BorderSide{pick(0xFFFF668A, 0xFFC83257), 1}};
  // Numbers are horizontal padding, vertical padding, radius and the square minimum size. The
  // final true asks for the focus border, whose look comes from the desktopInteraction set
  // attached at the end.
  const ButtonStyle filled{p.primary, pick(0xFF070B1C, 0xFFFFFFFF), 18, 12, 8, 44, TextStyle{14, 700}, std::nullopt,
                           true};
  // Filled and elevated buttons are deliberately identical in this family; std::nullopt in the
  // styles below leaves a property to the toolkit default.
  c.filledButton = filled;
  c.elevatedButton = filled;
  c.outlinedButton = {std::nullopt, pick(0xFFDCE1FF, 0xFF35458E), 18, 12, 8, 44, std::nullopt,
                      BorderSide{pick(0xFF425073, 0xFF8B9AB8), 1}, true};
  c.textButton = {std::nullopt, pick(0xFFAEB8FF, 0xFF4555AF), 12, 8, 6, 44, std::nullopt, std::nullopt, true};
  // Focus comes before hover here, the reverse of InteractionColors above.
  c.iconButton = {pick(0xFFDCE1FF, 0xFF26347E), withOpacity(p.primary, dark ? 0.16 : 0.13),
                  withOpacity(p.primary, dark ? 0.1 : 0.08), withOpacity(p.secondary, dark ? 0.16 : 0.14)};
  c.chip = {pick(0xFF17213A, 0xFFF0F4FB),
            pick(0xFF11182A, 0xFFE9EDF4),
            pick(0xFF27336F, 0xFFDDE2FF),
            10,
            6,
            BorderSide{pick(0xFF273252, 0xFFC5D1E4), 1},
            pick(0xFFD5DCF0, 0xFF43516F),
            pick(0xFFF0F2FF, 0xFF26347E)};
  c.dialog = {pick(0xFF11192C, 0xFFF9FBFF), 8, BorderSide{pick(0xFF273252, 0xFFC5D1E4), 1}, {20, 700},
              pick(0xFFF4F7FF, 0xFF17213B)};
  c.navigationRail = {pick(0xFF070B17, 0xFFF2F6FD),
                      pick(0xFF7E89A7, 0xFF66748E),
                      pick(0xFFDCE1FF, 0xFF26347E),
                      pick(0xFF75809E, 0xFF708098),
                      pick(0xFF9AA7FF, 0xFF4555AF),
                      pick(0xFF202A67, 0xFFDDE2FF),
                      8,
                      BorderSide{pick(0xFF4B5BB0, 0xFFA7B1E8), 1}};
  c.drawerFill = pick(0xFF070B17, 0xFFF2F6FD);
  c.divider = pick(0xFF1A2440, 0xFFD9E2F0);
  c.scrollbar = {withOpacity(p.primary, dark ? 0.42 : 0.34), 8, 4};

  // The token sets are chosen by the same flag as the scheme, so colours and tokens stay in step.
  t.semantic = dark ? SemanticColors::aiCoreDark : SemanticColors::aiCoreLight;
  t.statusVisual = dark ? StatusVisualTheme::aiCoreDark : StatusVisualTheme::aiCoreLight;
  t.visual = dark ? AppVisualTheme::aiCoreDark : AppVisualTheme::aiCoreLight;
  t.desktopInteraction = dark ? DesktopInteractionTheme::aiCoreDark : DesktopInteractionTheme::aiCoreLight;
  return t;
}

// Unlike aiCoreTheme, this keeps most generated roles: onPrimary, the containers and the outlines
// still come from the seed's scheme, not from the accent set here.
ThemeData minimalTheme(Argb seed, bool dark) {
  auto pick = [dark](Argb d, Argb l) { return dark ? d : l; };
  ThemeData t;
  t.family = AppThemeFamily::minimal;
  t.scheme = schemeFromSeed(seed, dark ? Brightness::dark : Brightness::light);
  ColorScheme& s = t.scheme;
  // The light theme shows the seed itself, where the generated primary would have a tone of its
  // own. The dark theme lifts or lowers the seed to a fixed lightness so that it reads on dark
  // surfaces.
  const Argb primary = dark ? minimalDarkPrimary(seed) : seed;
  s.primary = primary;
  s.secondary = pick(0xFFF472B6, 0xFFEC4899);
  s.tertiary = pick(0xFFA78BFA, 0xFF8B5CF6);
  s.error = 0xFFEF4444;
  // The dark surface is 80 percent opaque, so whatever is painted behind it shows through; the
  // light one is solid.
  s.surface = pick(withOpacity(0xFF0F172A, 0.8), 0xFFFFFFFF);
  s.surfaceContainerLow = pick(0xFF334155, 0xFFF0F9FF);

  t.typography = minimalTypography();
  t.fontFamilies = appFontFamilies();
  // Without focus and highlight colours, those overlays keep the toolkit default.
  t.interaction = {withOpacity(primary, dark ? 0.08 : 0.06), std::nullopt, std::nullopt};

  ControlStyles& c = t.controls;
  c.appBar = {pick(0xFFFFFFFF, 0xFF0F172A), {20, 600}};
  c.card = {pick(withOpacity(0xFF1E293B, 0.6), withOpacity(0xFFFFFFFF, 0.7)), withOpacity(primary, dark ? 0.2 : 0.15),
            withOpacity(primary, dark ? 0.08 : 0.05), 16, {withOpacity(0xFFFFFFFF, dark ? 0.1 : 0.5), 1}};
  c.input = {pick(withOpacity(0xFF1E293B, 0.6), withOpacity(0xFFFFFFFF, 0.6)),
             pick(0xFF94A3B8, 0xFF64748B),
             pick(0xFF64748B, 0xFF94A3B8),
             16,
             16,
             12,
             // A white outline vanishes on the light page: the light field takes the slate line of
             // the outlined buttons instead, so that a field is seen as one.
             {dark ? withOpacity(0xFFFFFFFF, 0.1) : 0xFFCBD5E1, 1},
             {primary, 2},
             std::nullopt};
  c.elevatedButton = {primary, pick(0xFF0F172A, 0xFFFFFFFF), 20, 12, 10, 0, TextStyle{14, 600}};
  // The accent fill is given to the elevated button only; the filled one names neither fill nor
  // foreground.
  c.filledButton = {std::nullopt, std::nullopt, 20, 12, 10, 0, TextStyle{14, 600}};
  c.outlinedButton = {std::nullopt, std::nullopt, 20, 12, 10, 0, std::nullopt,
                      BorderSide{pick(withOpacity(0xFFFFFFFF, 0.2), 0xFFCBD5E1), 1}};
  c.textButton = {std::nullopt, std::nullopt, 12, 6, 8, 0};
  c.chip = {pick(0xFF334155, 0xFFF1F5F9), std::nullopt, std::nullopt, 12, 8, std::nullopt,
            pick(0xFFE2E8F0, 0xFF475569), std::nullopt};
  c.dialog = {pick(0xFF0F172A, 0xFFFFFFFF), 20, std::nullopt, {20, 700}, pick(0xFFF1F5F9, 0xFF0F172A)};
  // Alpha 0 makes the light rail, and the light drawer below, fully transparent.
  c.navigationRail = {pick(0xFF0F172A, 0x00000000),
                      pick(0xFF94A3B8, 0xFF64748B),
                      primary,
                      pick(0xFF94A3B8, 0xFF64748B),
                      primary,
                      withOpacity(primary, dark ? 0.2 : 0.1),
                      12,
                      std::nullopt};
  c.drawerFill = pick(0xFF1E293B, 0x00000000);
  c.divider = pick(0xFF334155, 0xFFE2E8F0);
  c.scrollbar = {withOpacity(primary, dark ? 0.3 : 0.25), 8, 4};

  // No desktopInteraction set is attached, and no button style above asks for the focus border
  // that would need it.
  t.semantic = dark ? SemanticColors::minimalDark : SemanticColors::minimalLight;
  t.statusVisual = dark ? StatusVisualTheme::minimalDark : StatusVisualTheme::minimalLight;
  t.visual = dark ? AppVisualTheme::minimalDark : AppVisualTheme::minimalLight;
  return t;
}

}  // namespace

// The order is the fallback order, ending in the generic family; each theme built here carries
// this list.
QStringList appFontFamilies() {
  return {QStringLiteral("PingFang SC"), QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"),
          QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("sans-serif")};
}

// Converts the seed to HSL, replaces the lightness and converts back. The default seed 0xFF3B82F6
// has hue about 217.2, saturation 0.912 and lightness 0.598, and comes out as 0xFF6DA2F8.
Argb minimalDarkPrimary(Argb seed) {
  const double r = ((seed >> 16) & 255) / 255.0;
  const double g = ((seed >> 8) & 255) / 255.0;
  const double b = (seed & 255) / 255.0;
  const double mx = std::max({r, g, b});
  const double mn = std::min({r, g, b});
  const double delta = mx - mn;
  double hue = 0;
  // A grey has no hue, and dividing by its zero delta has to be avoided; hue 0 does no harm
  // because its chroma is 0.
  if (delta != 0) {
    // Exact comparison works because mx is a copy of one of the three. Each branch starts from its
    // channel's place on the wheel: red 0, green 120, blue 240 degrees.
    if (mx == r) {
      hue = 60.0 * std::fmod((g - b) / delta, 6.0);
    } else if (mx == g) {
      hue = 60.0 * ((b - r) / delta + 2.0);
    } else {
      hue = 60.0 * ((r - g) / delta + 4.0);
    }
  }
  // With red largest and blue above green the hue is negative: a quotient of -0.5 gives -30, which
  // becomes 330.
  if (hue < 0) {
    hue += 360.0;
  }
  const double lightness = (mx + mn) / 2.0;
  const double saturation = lightness == 1.0 ? 0.0 : std::clamp(delta / (1.0 - std::abs(2.0 * lightness - 1.0)), 0.0, 1.0);

  const double l = 0.7;
  // Chroma is the spread between the largest and smallest channel. For the default seed it is 0.6
  // * 0.912 = 0.547.
  const double chroma = (1.0 - std::abs(2.0 * l - 1.0)) * saturation;
  const double h = hue / 60.0;
  // The middle channel rises and falls within each pair of 60-degree sectors; at h = 3.62 it is
  // 0.38 of the chroma, or 0.208.
  const double second = chroma * (1.0 - std::abs(std::fmod(h, 2.0) - 1.0));
  // Added to each channel so that the midpoint of largest and smallest is l: 0.7 - 0.274 = 0.426
  // here.
  const double match = l - chroma / 2.0;
  double rr = 0, gg = 0, bb = 0;
  // Each sector has its own largest and middle channel. At h = 3.62 blue takes the chroma and
  // green the middle value, giving 109, 162 and 248 once match is added.
  if (h < 1) {
    rr = chroma, gg = second;
  } else if (h < 2) {
    rr = second, gg = chroma;
  } else if (h < 3) {
    gg = chroma, bb = second;
  } else if (h < 4) {
    gg = second, bb = chroma;
  } else if (h < 5) {
    rr = second, bb = chroma;
  } else {
    rr = chroma, bb = second;
  }
  auto channel = [match](double v) { return static_cast<Argb>(std::lround((v + match) * 255.0)) & 255u; };
  // Alpha is copied from the seed, so a translucent seed stays translucent.
  return (seed & 0xFF000000u) | (channel(rr) << 16) | (channel(gg) << 8) | channel(bb);
}

ThemeData buildAiCoreDarkTheme(Argb seed) { return aiCoreTheme(seed, kAiCoreDark); }
ThemeData buildAiCoreLightTheme(Argb seed) { return aiCoreTheme(seed, kAiCoreLight); }
ThemeData buildMinimalDarkTheme(Argb seed) { return minimalTheme(seed, true); }
ThemeData buildMinimalLightTheme(Argb seed) { return minimalTheme(seed, false); }

// Each colour is read from the generated scheme, so the result follows the seed throughout. The
// family stays at its default, minimal, though no minimal colours are used.
ThemeData buildPlainTheme(Argb seed, Brightness brightness) {
  ThemeData t;
  t.scheme = schemeFromSeed(seed, brightness);
  t.typography = minimalTypography();
  t.fontFamilies = appFontFamilies();
  const bool dark = brightness == Brightness::dark;
  t.interaction = {withOpacity(t.scheme.onSurface, 0.08), std::nullopt, std::nullopt};
  ControlStyles& c = t.controls;
  c.appBar = {t.scheme.onSurface, {20, 600}};
  // Border width 0 means the outline colour is present but draws no line.
  c.card = {t.scheme.surfaceContainerLow, t.scheme.shadow, t.scheme.surfaceTint, 12, {t.scheme.outlineVariant, 0}};
  c.input = {t.scheme.surfaceContainerHighest, t.scheme.onSurfaceVariant, t.scheme.onSurfaceVariant, 16, 16, 4,
             {t.scheme.outline, 1}, {t.scheme.primary, 2}, BorderSide{t.scheme.error, 1}};
  // An empty style means the defaults of ButtonStyle: toolkit colours, padding 24 by 10 and radius
  // 20.
  c.filledButton = {};
  c.elevatedButton = {};
  c.outlinedButton = {std::nullopt, std::nullopt, 24, 10, 20, 0, std::nullopt, BorderSide{t.scheme.outline, 1}};
  c.textButton = {std::nullopt, std::nullopt, 12, 8, 20, 0};
  c.chip = {t.scheme.surfaceContainerLow, std::nullopt, std::nullopt, 8, 8, BorderSide{t.scheme.outlineVariant, 1},
            t.scheme.onSurfaceVariant, std::nullopt};
  c.dialog = {t.scheme.surfaceContainerHigh, 28, std::nullopt, {24, 400}, t.scheme.onSurface};
  c.navigationRail = {t.scheme.surface, t.scheme.onSurfaceVariant, t.scheme.onSurface, t.scheme.onSurfaceVariant,
                      t.scheme.onSecondaryContainer, t.scheme.secondaryContainer, 16, std::nullopt};
  c.drawerFill = t.scheme.surfaceContainerLow;
  c.divider = t.scheme.outlineVariant;
  c.scrollbar = {withOpacity(t.scheme.onSurface, dark ? 0.4 : 0.3), 8, 4};
  return t;
}

// Value 0 selects minimal and any positive value aiCore, so a further family added to the enum
// would get the aiCore theme until it has a branch here and in darkThemeFor.
ThemeData AppTheme::lightThemeFor(AppThemeFamily family, Argb seed) {
  return static_cast<int>(family) > 0 ? buildAiCoreLightTheme(seed) : buildMinimalLightTheme(seed);
}

ThemeData AppTheme::darkThemeFor(AppThemeFamily family, Argb seed) {
  return static_cast<int>(family) > 0 ? buildAiCoreDarkTheme(seed) : buildMinimalDarkTheme(seed);
}

}  // namespace core::theme
