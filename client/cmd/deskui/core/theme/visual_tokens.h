#pragma once

// The named colour sets every theme carries besides its colour scheme. Views read them
// through ThemeContextX, never as literals.

#include "core/theme/hct.h"

#include <QColor>
#include <QList>

#include <optional>

namespace core::theme {

[[nodiscard]] inline QColor toQColor(Argb argb) { return QColor::fromRgba(argb); }
// X with its alpha replaced by opacity (0..1); red, green and blue kept.
[[nodiscard]] Argb withOpacity(Argb color, double opacity);
// Component-wise linear interpolation, each channel truncated to a whole number.
[[nodiscard]] Argb lerpColor(Argb a, Argb b, double t);
[[nodiscard]] double lerpNumber(double a, double b, double t);

struct SemanticColors final {
  Argb textPrimary, textSecondary, textMuted, surfaceMuted, surfaceBase, border, divider;

  static const SemanticColors aiCoreDark;
  static const SemanticColors aiCoreLight;
  static const SemanticColors minimalDark;
  static const SemanticColors minimalLight;

  // Itself when other is absent.
  [[nodiscard]] SemanticColors lerp(const std::optional<SemanticColors>& other, double t) const;
  bool operator==(const SemanticColors&) const = default;
};

struct StatusVisualTheme final {
  Argb success, successText, successBackground, successBorder;
  Argb info, infoText, infoBackground, infoBorder;
  Argb warning, warningText, warningBackground, warningBackgroundStrong, warningBorder;
  Argb error, errorText, errorBackground, errorBorder;
  Argb neutral, neutralBackground;

  static const StatusVisualTheme aiCoreDark;
  static const StatusVisualTheme aiCoreLight;
  static const StatusVisualTheme minimalDark;
  static const StatusVisualTheme minimalLight;

  [[nodiscard]] StatusVisualTheme lerp(const std::optional<StatusVisualTheme>& other, double t) const;
  bool operator==(const StatusVisualTheme&) const = default;
};

struct AppVisualTheme final {
  Argb shellGradientStart, shellGradientMiddle, shellGradientEnd;
  Argb contentPanelFill, contentPanelBorder, statusBarBackground, hairline, resizeHandle, resizeHandleActive;

  static const AppVisualTheme aiCoreDark;
  static const AppVisualTheme aiCoreLight;
  static const AppVisualTheme minimalDark;
  static const AppVisualTheme minimalLight;

  // Start, middle, end: laid out at stops 0, 0.5 and 1 from top-left to bottom-right.
  [[nodiscard]] QList<QColor> shellGradientColors() const;
  [[nodiscard]] AppVisualTheme lerp(const std::optional<AppVisualTheme>& other, double t) const;
  bool operator==(const AppVisualTheme&) const = default;
};

// What a control is going through; a set of these decides its border.
enum class InteractionState : unsigned { hovered = 1, focused = 2, pressed = 4, dragged = 8, selected = 16, disabled = 32 };
using InteractionStates = unsigned;

struct BorderSide final {
  Argb color = 0x00000000;
  double width = 0;
  bool operator==(const BorderSide&) const = default;
};

// Present only in the AI-core themes; absent means no desktop focus styling.
struct DesktopInteractionTheme final {
  Argb focusColor, selectedColor, selectedBorderColor, mutedForeground;
  double hoverOpacity, focusOpacity, focusWidth, focusGap;

  static const DesktopInteractionTheme aiCoreDark;
  static const DesktopInteractionTheme aiCoreLight;

  [[nodiscard]] BorderSide focusBorderFor(InteractionStates states, Argb unfocusedColor = 0x00000000,
                                          double unfocusedWidth = 0) const;
  [[nodiscard]] DesktopInteractionTheme lerp(const std::optional<DesktopInteractionTheme>& other, double t) const;
  bool operator==(const DesktopInteractionTheme&) const = default;
};

// A fixed grey ramp (transparency checkerboards and the like).
struct StatusColors final {
  [[nodiscard]] static Argb shade(int shade);
};

}  // namespace core::theme
