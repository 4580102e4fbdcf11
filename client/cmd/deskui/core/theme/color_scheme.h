#pragma once

// Material Design 3 colour schemes from one seed colour: tonal palettes in HCT and the
// scheme roles with their contrast rules.

#include "core/theme/hct.h"

#include <QString>

#include <map>

namespace core::theme {

// Every colour a scheme has, in one list so that code can walk them by name.
#define DESKUI_COLOR_SCHEME_ROLES(X)                                                            \
  X(primary) X(onPrimary) X(primaryContainer) X(onPrimaryContainer) X(primaryFixed)             \
  X(primaryFixedDim) X(onPrimaryFixed) X(onPrimaryFixedVariant) X(secondary) X(onSecondary)     \
  X(secondaryContainer) X(onSecondaryContainer) X(secondaryFixed) X(secondaryFixedDim)          \
  X(onSecondaryFixed) X(onSecondaryFixedVariant) X(tertiary) X(onTertiary) X(tertiaryContainer) \
  X(onTertiaryContainer) X(tertiaryFixed) X(tertiaryFixedDim) X(onTertiaryFixed)                \
  X(onTertiaryFixedVariant) X(error) X(onError) X(errorContainer) X(onErrorContainer)           \
  X(surface) X(onSurface) X(surfaceDim) X(surfaceBright) X(surfaceContainerLowest)              \
  X(surfaceContainerLow) X(surfaceContainer) X(surfaceContainerHigh)                            \
  X(surfaceContainerHighest) X(onSurfaceVariant) X(outline) X(outlineVariant) X(shadow)         \
  X(scrim) X(inverseSurface) X(onInverseSurface) X(inversePrimary) X(surfaceTint)               \
  X(surfaceVariant) X(background) X(onBackground)

enum class Brightness { light, dark };

// Colours are 0xAARRGGBB; some roles of the client's themes are translucent.
struct ColorScheme final {
  Brightness brightness = Brightness::light;
#define DESKUI_DECLARE_ROLE(name) Argb name = 0xFF000000u;
  DESKUI_COLOR_SCHEME_ROLES(DESKUI_DECLARE_ROLE)
#undef DESKUI_DECLARE_ROLE

  [[nodiscard]] bool isDark() const { return brightness == Brightness::dark; }
  // Role name to colour, in declaration order of the role list.
  [[nodiscard]] std::map<QString, Argb> roles() const;
  bool operator==(const ColorScheme&) const = default;
};

struct TonalPalette final {
  double hue = 0;
  double chroma = 0;
  [[nodiscard]] Argb tone(double t) const { return Hct::solveToArgb(hue, chroma, t); }
};

enum class SchemeVariant {
  // The default of the current design system: calm chroma derived from the seed's hue.
  tonalSpot,
  // The palettes of the Material 3 baseline: seed chroma kept (at least 48).
  baseline,
};

// The scheme of the seed for the brightness; contrastLevel from -1 (reduced) over 0
// (standard) to 1 (high).
[[nodiscard]] ColorScheme schemeFromSeed(Argb seed, Brightness brightness,
                                         SchemeVariant variant = SchemeVariant::tonalSpot, double contrastLevel = 0.0);

}  // namespace core::theme
