/*
 * Holds the fixed colour sets of the aiCore and minimal looks and the arithmetic to fade between
 * them. Colours are 32-bit values with alpha in the top byte, then red, green and blue. Each theme
 * struct's lerp() blends field by field through lerpColor() and lerpNumber() and returns a new
 * value, leaving both inputs as they were. The constants and the lerp() results are filled by
 * position, so the order of fields in the structs, the constants and the lerp() bodies must stay
 * the same.
 */
#include "core/theme/visual_tokens.h"

#include <algorithm>
#include <cmath>

namespace core::theme {

// The colour's own alpha is replaced, not multiplied. An opacity of 0.16 gives 40.8, rounded to 41
// or 0x29, so 0xFF7C8CFF becomes 0x297C8CFF. Results outside 0 to 255 are clamped so that they
// cannot spill out of the alpha byte.
Argb withOpacity(Argb color, double opacity) {
  const auto alpha = static_cast<Argb>(std::clamp(static_cast<int>(std::lround(opacity * 255.0)), 0, 255));
  return (alpha << 24) | (color & 0x00FFFFFFu);
}

// t is not limited: values below 0 or above 1 run past the ends.
double lerpNumber(double a, double b, double t) { return a + (b - a) * t; }

// Alpha is blended like the other channels. Fractions are cut off, not rounded as in
// withOpacity(): halfway from 0xFFFFFFFF to 0xFF000000 each colour channel is 127.5 and becomes
// 127, giving 0xFF7F7F7F.
Argb lerpColor(Argb a, Argb b, double t) {
  Argb out = 0;
  for (int shift : {24, 16, 8, 0}) {
    const double ca = (a >> shift) & 255;
    const double cb = (b >> shift) & 255;
    // Matters when t leaves 0 to 1: from 0 to 255 at 1.2 the result is 306, whose extra bit would
    // land in the neighbouring channel.
    const int v = std::clamp(static_cast<int>(lerpNumber(ca, cb, t)), 0, 255);
    out |= static_cast<Argb>(v) << shift;
  }
  return out;
}

// --- SemanticColors ---

const SemanticColors SemanticColors::aiCoreDark{0xFFF4F7FF, 0xFFAAB5D1, 0xFF6F7B9C, 0xFF11182A,
                                                0xFF0A1020, 0xFF253052, 0xFF1A2440};
// The order is the three text colours, muted and base surface, border, divider. All are plain
// numbers, so two swapped values would still compile.
const SemanticColors SemanticColors::aiCoreLight{0xFF17213B, 0xFF52617F, 0xFF8290AA, 0xFFE9F0FB,
                                                 0xFFF6F9FF, 0xFFCBD7EA, 0xFFD9E2F0};
// The two minimal sets use one value for border and divider, while the aiCore sets keep them
// apart. They also serve as the fallback for a theme that has no semantic colours of its own.
const SemanticColors SemanticColors::minimalDark{0xFFF1F5F9, 0xFF94A3B8, 0xFF64748B, 0xFF1E293B,
                                                 0xFF0F172A, 0xFF334155, 0xFF334155};
const SemanticColors SemanticColors::minimalLight{0xFF0F172A, 0xFF475569, 0xFF94A3B8, 0xFFF1F5F9,
                                                  0xFFF8FAFC, 0xFFE2E8F0, 0xFFE2E8F0};

// With nothing to blend towards, the current colours are returned unchanged for every t, so there
// is no fade to transparent.
SemanticColors SemanticColors::lerp(const std::optional<SemanticColors>& other, double t) const {
  if (!other) {
    return *this;
  }
  const SemanticColors& o = *other;
  return {lerpColor(textPrimary, o.textPrimary, t), lerpColor(textSecondary, o.textSecondary, t),
          lerpColor(textMuted, o.textMuted, t),     lerpColor(surfaceMuted, o.surfaceMuted, t),
          lerpColor(surfaceBase, o.surfaceBase, t), lerpColor(border, o.border, t),
          lerpColor(divider, o.divider, t)};
}

// --- StatusVisualTheme ---

const StatusVisualTheme StatusVisualTheme::aiCoreDark{
    0xFF35E6B1, 0xFFB9FFE9, 0x2635E6B1, 0x6635E6B1, 0xFF55C8FF, 0xFFC8EEFF, 0x2655C8FF,
    0x6655C8FF, 0xFFFFC857, 0xFFFFE6A8, 0x26FFC857, 0x3DFFC857, 0x66FFC857, 0xFFFF668A,
    0xFFFFC1CF, 0x26FF4D78, 0x66FF4D78, 0xFF75809E, 0x2675809E};
// Nineteen values in groups: four each for success and info, five for warning, four for error, two
// for neutral. Backgrounds and borders carry a low alpha, so the surface beneath shows through:
// 0x1F is 31 of 255, about 12 percent.
const StatusVisualTheme StatusVisualTheme::aiCoreLight{
    0xFF087F68, 0xFF065A4B, 0x1F0BAE8B, 0x520BAE8B, 0xFF1769AA, 0xFF164D7A, 0x1F2D8CD2,
    0x522D8CD2, 0xFFA15C00, 0xFF754300, 0x24E99A24, 0x38E99A24, 0x59D98514, 0xFFC83257,
    0xFF8F243E, 0x1FD94A6D, 0x52D94A6D, 0xFF708098, 0x1F708098};
// Warning is the group with a second, stronger background. Here both share one colour and differ
// in alpha alone, 0x14 against 0x29, about 8 and 16 percent.
const StatusVisualTheme StatusVisualTheme::minimalDark{
    0xFF34D399, 0xFFA7F3D0, 0x2610B981, 0x6610B981, 0xFF60A5FA, 0xFFBFDBFE, 0x263B82F6,
    0x663B82F6, 0xFFFBBF24, 0xFFFDE68A, 0x14F59E0B, 0x29F59E0B, 0x66FBBF24, 0xFFF87171,
    0xFFFECACA, 0x26EF4444, 0x66EF4444, 0xFF94A3B8, 0x2694A3B8};
const StatusVisualTheme StatusVisualTheme::minimalLight{
    0xFF047857, 0xFF065F46, 0x1A10B981, 0x4D10B981, 0xFF2563EB, 0xFF1E3A8A, 0x1A3B82F6,
    0x4D3B82F6, 0xFFF59E0B, 0xFF78350F, 0x14F59E0B, 0x29F59E0B, 0x4DF59E0B, 0xFFDC2626,
    0xFF991B1B, 0x1AEF4444, 0x4DEF4444, 0xFF64748B, 0x1A64748B};

// The groups have different lengths, so a new field must be added at the same place here as in the
// struct, or the later colours shift by one.
StatusVisualTheme StatusVisualTheme::lerp(const std::optional<StatusVisualTheme>& other, double t) const {
  if (!other) {
    return *this;
  }
  const StatusVisualTheme& o = *other;
  auto l = [t](Argb a, Argb b) { return lerpColor(a, b, t); };
  return {l(success, o.success),
          l(successText, o.successText),
          l(successBackground, o.successBackground),
          l(successBorder, o.successBorder),
          l(info, o.info),
          l(infoText, o.infoText),
          l(infoBackground, o.infoBackground),
          l(infoBorder, o.infoBorder),
          l(warning, o.warning),
          l(warningText, o.warningText),
          l(warningBackground, o.warningBackground),
          l(warningBackgroundStrong, o.warningBackgroundStrong),
          l(warningBorder, o.warningBorder),
          l(error, o.error),
          l(errorText, o.errorText),
          l(errorBackground, o.errorBackground),
          l(errorBorder, o.errorBorder),
          l(neutral, o.neutral),
          l(neutralBackground, o.neutralBackground)};
}

// --- AppVisualTheme ---

const AppVisualTheme AppVisualTheme::aiCoreDark{0xFF030714, 0xFF0A1230, 0xFF050817, 0xE6080D1A, 0x3D627CFF,
                                                0xE6070B17, 0x335C74E8, 0x245F73D9, 0xCC8B7CFF};
// The three gradient colours come first and are opaque. The panel, status bar and line colours
// after them are translucent and are meant to be drawn over something else.
const AppVisualTheme AppVisualTheme::aiCoreLight{0xFFE8F2FF, 0xFFF0EEFF, 0xFFF8FBFF, 0xF7F9FBFF, 0xB8B9C8E4,
                                                 0xF2F4F8FF, 0x8FAAB9D6, 0x335D6F9A, 0xCC5364C8};
const AppVisualTheme AppVisualTheme::minimalDark{0xFF0F172A, 0xFF172554, 0xFF020617, 0x4D000000, 0x33FFFFFF,
                                                 0x33000000, 0x1AFFFFFF, 0x14FFFFFF, 0x8AFFFFFF};
// Hairline and handles are black at low alpha here and white at low alpha in the dark set, so they
// stand out from the background in both. The active handle is the same colour with more alpha,
// 0x61 against 0x14.
const AppVisualTheme AppVisualTheme::minimalLight{0xFFE0F2FE, 0xFFF3E8FF, 0xFFFCE7F3, 0x66FFFFFF, 0x33FFFFFF,
                                                  0x33FFFFFF, 0x1A000000, 0x14000000, 0x61000000};

// The colours run from start to end; the list carries no stop positions, so the order is all a
// caller gets.
QList<QColor> AppVisualTheme::shellGradientColors() const {
  return {toQColor(shellGradientStart), toQColor(shellGradientMiddle), toQColor(shellGradientEnd)};
}

AppVisualTheme AppVisualTheme::lerp(const std::optional<AppVisualTheme>& other, double t) const {
  if (!other) {
    return *this;
  }
  const AppVisualTheme& o = *other;
  auto l = [t](Argb a, Argb b) { return lerpColor(a, b, t); };
  return {l(shellGradientStart, o.shellGradientStart),   l(shellGradientMiddle, o.shellGradientMiddle),
          l(shellGradientEnd, o.shellGradientEnd),       l(contentPanelFill, o.contentPanelFill),
          l(contentPanelBorder, o.contentPanelBorder),   l(statusBarBackground, o.statusBarBackground),
          l(hairline, o.hairline),                       l(resizeHandle, o.resizeHandle),
          l(resizeHandleActive, o.resizeHandleActive)};
}

// --- DesktopInteractionTheme ---

const DesktopInteractionTheme DesktopInteractionTheme::aiCoreDark{0xFF7C8CFF, 0xFF202A67, 0xFF4B5BB0, 0xFF75809E,
                                                                  0.1,        0.16,       2.0,        2.0};
// Four colours, then hover and focus opacity as fractions of 1, then focus width and gap. A theme
// may lack this part altogether, in which case ThemeContextX::desktopInteraction() returns null.
const DesktopInteractionTheme DesktopInteractionTheme::aiCoreLight{0xFF5364C8, 0xFFDDE2FF, 0xFFA7B1E8, 0xFF708098,
                                                                   0.08,       0.14,       2.0,        2.0};

// states is a set of bits, so focus is tested with a mask and found even when other states are set
// too. Those other states do not affect the border.
BorderSide DesktopInteractionTheme::focusBorderFor(InteractionStates states, Argb unfocusedColor,
                                                   double unfocusedWidth) const {
  if ((states & static_cast<unsigned>(InteractionState::focused)) != 0) {
    return {focusColor, focusWidth};
  }
  return {unfocusedColor, unfocusedWidth};
}

DesktopInteractionTheme DesktopInteractionTheme::lerp(const std::optional<DesktopInteractionTheme>& other,
                                                      double t) const {
  if (!other) {
    return *this;
  }
  const DesktopInteractionTheme& o = *other;
  return {lerpColor(focusColor, o.focusColor, t),
          lerpColor(selectedColor, o.selectedColor, t),
          lerpColor(selectedBorderColor, o.selectedBorderColor, t),
          lerpColor(mutedForeground, o.mutedForeground, t),
          lerpNumber(hoverOpacity, o.hoverOpacity, t),
          lerpNumber(focusOpacity, o.focusOpacity, t),
          lerpNumber(focusWidth, o.focusWidth, t),
          lerpNumber(focusGap, o.focusGap, t)};
}

// Opaque greys that get darker as the number grows. 500 has no case of its own: it takes the
// default, which lies between 400 and 600, and so does any number not listed, such as 450.
Argb StatusColors::shade(int shade) {
  switch (shade) {
    case 50: return 0xFFFAFAFA;
    case 100: return 0xFFF5F5F5;
    case 200: return 0xFFEEEEEE;
    case 300: return 0xFFE0E0E0;
    case 400: return 0xFFBDBDBD;
    case 600: return 0xFF757575;
    case 700: return 0xFF616161;
    case 800: return 0xFF424242;
    case 900: return 0xFF212121;
    default: return 0xFF9E9E9E;
  }
}

}  // namespace core::theme
