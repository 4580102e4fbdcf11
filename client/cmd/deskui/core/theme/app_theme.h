#pragma once

// The client's four themes (two families, light and dark) as plain data: colour scheme,
// typography, control styles and token sets. The application style is generated from it.

#include "core/theme/color_scheme.h"
#include "core/theme/visual_tokens.h"

#include <QStringList>

#include <optional>

namespace core::theme {

enum class AppThemeFamily { minimal = 0, aiCore = 1 };
enum class ThemeMode { system = 0, light = 1, dark = 2 };

inline constexpr Argb kDefaultSeedColor = 0xFF3B82F6;

struct TextStyle final {
  double size = 14;
  int weight = 400;  // 100..900
  double letterSpacing = 0;
};

struct Typography final {
  TextStyle headlineSmall, titleLarge, titleMedium, titleSmall, bodyLarge, bodyMedium, bodySmall, labelLarge,
      labelMedium, labelSmall;
};

// Colours of hover, focus and pressed overlays; none keeps the toolkit default.
struct InteractionColors final {
  Argb hover = 0;
  std::optional<Argb> focus;
  std::optional<Argb> highlight;
};

struct ButtonStyle final {
  std::optional<Argb> fill;        // none: the toolkit default of the kind
  std::optional<Argb> foreground;  // none: the toolkit default of the kind
  int paddingH = 24;
  int paddingV = 10;
  double radius = 20;
  int minSize = 0;                 // square minimum; 0 for none
  std::optional<TextStyle> text;
  std::optional<BorderSide> side;  // resting outline
  bool focusRing = false;          // border from DesktopInteractionTheme while focused
};

struct ControlStyles final {
  struct AppBar {
    Argb foreground;
    TextStyle title;
  } appBar{};
  struct Card {
    Argb fill, shadow, surfaceTint;
    double radius;
    BorderSide border;
  } card{};
  struct Input {
    Argb fill, label, hint;
    int paddingH, paddingV;
    double radius;
    BorderSide enabled, focused;
    std::optional<BorderSide> error;
  } input{};
  ButtonStyle filledButton, elevatedButton, outlinedButton, textButton;
  struct IconButton {
    std::optional<Argb> foreground, focus, hover, highlight;
  } iconButton{};
  struct Chip {
    Argb fill;
    std::optional<Argb> disabledFill, selectedFill;
    int padding;
    double radius;
    std::optional<BorderSide> border;
    Argb label;
    std::optional<Argb> secondaryLabel;
  } chip{};
  struct Dialog {
    Argb fill;
    double radius;
    std::optional<BorderSide> border;
    TextStyle title;
    Argb titleColor;
  } dialog{};
  struct NavigationRail {
    Argb fill;
    Argb labelUnselected, labelSelected, iconUnselected, iconSelected;
    Argb indicator;
    double indicatorRadius;
    std::optional<BorderSide> indicatorBorder;
  } navigationRail{};
  Argb drawerFill = 0;
  Argb divider = 0;
  struct Scrollbar {
    Argb thumb;
    int thickness = 8;
    double radius = 4;
  } scrollbar{};
};

struct ThemeData final {
  AppThemeFamily family = AppThemeFamily::minimal;
  ColorScheme scheme;
  Typography typography;
  QStringList fontFamilies;
  InteractionColors interaction;
  ControlStyles controls;
  Argb scaffoldBackground = 0x00000000;
  // Token sets attached to the theme; a missing set falls back by brightness.
  std::optional<SemanticColors> semantic;
  std::optional<StatusVisualTheme> statusVisual;
  std::optional<AppVisualTheme> visual;
  std::optional<DesktopInteractionTheme> desktopInteraction;

  [[nodiscard]] bool isDark() const { return scheme.isDark(); }
  [[nodiscard]] Brightness brightness() const { return scheme.brightness; }
};

// "PingFang SC", "Microsoft YaHei", "Noto Sans CJK SC", ... in fallback order.
[[nodiscard]] QStringList appFontFamilies();

[[nodiscard]] ThemeData buildAiCoreDarkTheme(Argb seed);
[[nodiscard]] ThemeData buildAiCoreLightTheme(Argb seed);
[[nodiscard]] ThemeData buildMinimalDarkTheme(Argb seed);
[[nodiscard]] ThemeData buildMinimalLightTheme(Argb seed);
// A theme with the scheme of the seed and no token sets (start-up pages).
[[nodiscard]] ThemeData buildPlainTheme(Argb seed, Brightness brightness);

// The seed with its HSL lightness set to 0.7 (hue, saturation and alpha kept).
[[nodiscard]] Argb minimalDarkPrimary(Argb seed);

struct AppTheme final {
  [[nodiscard]] static ThemeData lightThemeFor(AppThemeFamily family, Argb seed);
  [[nodiscard]] static ThemeData darkThemeFor(AppThemeFamily family, Argb seed);
};

}  // namespace core::theme
