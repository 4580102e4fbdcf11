/*
 * Turns one seed colour into a full colour scheme. schemeFromSeed reduces the seed to its hue, and
 * in one variant its chroma, and makes six tonal palettes. A table of roles, built once and shared
 * by later calls, says for each role which palette it uses, its preferred tone and the background
 * it must contrast with. DynamicColor::getTone then settles the tone, first asking the background
 * for its own, so these links must not form a cycle. The table holds nothing about a seed: that
 * travels in the Scheme argument.
 */
#include "core/theme/color_scheme.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace core::theme {

namespace {

// The input for one generation: roles read it but do not change it. Contrast level 0 is normal,
// and negative values ask for less contrast.
struct Scheme {
  bool isDark;
  double contrastLevel;
  TonalPalette primary, secondary, tertiary, neutral, neutralVariant, error;
};

// --- Contrast of tones (WCAG ratio on L*-derived luminance). ---

double ratioOfYs(double y1, double y2) {
  // Luminance runs from 0 to 100 and 5 is added to both sides, so white on black gives 105 / 5 =
  // 21, the largest ratio. The order of the arguments does not matter.
  const double lighter = std::max(y1, y2);
  const double darker = lighter == y2 ? y1 : y2;
  return (lighter + 5.0) / (darker + 5.0);
}

double ratioOfTones(double t1, double t2) {
  return ratioOfYs(color_math::yFromLstar(std::clamp(t1, 0.0, 100.0)),
                   color_math::yFromLstar(std::clamp(t2, 0.0, 100.0)));
}

// Finds the tone above the given one that reaches the ratio, or -1 when there is none. From tone 0
// at ratio 4.5 the luminance is 4.5 * 5 - 5 = 17.5, which is about tone 48.9, and 49.3 is
// returned.
double lighterTone(double tone, double ratio) {
  if (tone < 0.0 || tone > 100.0) {
    return -1.0;
  }
  const double darkY = color_math::yFromLstar(tone);
  const double lightY = ratio * (darkY + 5.0) - 5.0;
  const double realContrast = ratioOfYs(lightY, darkY);
  if (realContrast < ratio && std::abs(realContrast - ratio) > 0.04) {
    return -1.0;
  }
  // The extra 0.4 goes past the exact solution, so that the tone meets the ratio with a little to
  // spare.
  const double value = color_math::lstarFromY(lightY) + 0.4;
  return value < 0 || value > 100 ? -1.0 : value;
}

// The mirror image of lighterTone. From tone 100 at ratio 4.5 the luminance is 105 / 4.5 - 5 =
// 18.3, about tone 49.9, and 49.5 is returned. A dark start such as tone 10 at ratio 7 needs
// negative luminance and gives -1.
double darkerTone(double tone, double ratio) {
  if (tone < 0.0 || tone > 100.0) {
    return -1.0;
  }
  const double lightY = color_math::yFromLstar(tone);
  const double darkY = ((lightY + 5.0) / ratio) - 5.0;
  const double realContrast = ratioOfYs(lightY, darkY);
  if (realContrast < ratio && std::abs(realContrast - ratio) > 0.04) {
    return -1.0;
  }
  const double value = color_math::lstarFromY(darkY) - 0.4;
  return value < 0 || value > 100 ? -1.0 : value;
}

// Trades the -1 for the lightest tone there is, so the result is usable as a tone but may fall
// short of the ratio. darkerUnsafe does the same with 0.
double lighterUnsafe(double tone, double ratio) {
  const double safe = lighterTone(tone, ratio);
  return safe < 0.0 ? 100.0 : safe;
}

double darkerUnsafe(double tone, double ratio) {
  const double safe = darkerTone(tone, ratio);
  return safe < 0.0 ? 0.0 : safe;
}

// The tone is rounded first: 59.4 still prefers light text, 59.5 does not.
bool tonePrefersLightForeground(double tone) { return std::floor(tone + 0.5) < 60.0; }

// Tries both directions and favours the one that suits the background. On tone 40 at ratio 7
// neither side gets there: white reaches about 6.5 and black 3.25, so 100 is returned. Callers
// therefore get the best effort, not a guaranteed ratio.
double foregroundTone(double bgTone, double ratio) {
  const double lighter = lighterUnsafe(bgTone, ratio);
  const double darker = darkerUnsafe(bgTone, ratio);
  const double lighterRatio = ratioOfTones(lighter, bgTone);
  const double darkerRatio = ratioOfTones(darker, bgTone);
  if (tonePrefersLightForeground(bgTone)) {
    // When both sides miss the ratio by almost the same amount, the light one is kept rather than
    // letting a tiny difference flip the colour.
    const bool negligible = std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio && darkerRatio < ratio;
    return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligible ? lighter : darker;
  }
  return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darker : lighter;
}

// Wanted ratios at contrast levels -1, 0, 0.5 and 1, joined by straight lines and held flat
// outside. For 4.5, 7, 11, 21 a level of 0.25 lies halfway between 7 and 11 and gives 9.
struct ContrastCurve {
  double low, normal, medium, high;
  [[nodiscard]] double get(double level) const {
    auto lerp = [](double a, double b, double t) { return (1.0 - t) * a + t * b; };
    if (level <= -1.0) return low;
    if (level < 0.0) return lerp(low, normal, (level - -1) / 1);
    if (level < 0.5) return lerp(normal, medium, (level - 0) / 0.5);
    if (level < 1.0) return lerp(medium, high, (level - 0.5) / 0.5);
    return high;
  }
};

enum class TonePolarity { darker, lighter, nearer, farther };

struct DynamicColor;

// Keeps two roles at least delta tones apart. Polarity describes roleA as seen from roleB, where
// nearer means closer to the surface tone. With stayTogether, both move when the farther one must
// leave the 50s.
struct ToneDeltaPair {
  const DynamicColor* roleA;
  const DynamicColor* roleB;
  double delta;
  TonePolarity polarity;
  bool stayTogether;
};

// The recipe for one role. The name must be unique, since getTone uses it to tell which half of a
// pair it is. A role with a background also needs a contrastCurve, and a role with a toneDeltaPair
// needs a background, because getTone uses them untested. Pointers to other roles are not owned.
struct DynamicColor {
  const char* name;
  std::function<const TonalPalette&(const Scheme&)> palette;
  std::function<double(const Scheme&)> tone;
  bool isBackground = false;
  std::function<const DynamicColor*(const Scheme&)> background{};
  std::function<const DynamicColor*(const Scheme&)> secondBackground{};
  std::optional<ContrastCurve> contrastCurve{};
  std::function<ToneDeltaPair(const Scheme&)> toneDeltaPair{};

  [[nodiscard]] Argb argb(const Scheme& s) const { return palette(s).tone(getTone(s)); }

  // Works out the tone from scratch at each call, asking backgrounds recursively; a role without a
  // background ends the recursion. Paired roles take the first branch and return from it, so the
  // steps further down do not apply to them.
  [[nodiscard]] double getTone(const Scheme& s) const {
    const bool decreasingContrast = s.contrastLevel < 0;
    if (toneDeltaPair) {
      // Both partners run this same calculation over both tones and then pick their own, which is
      // how they agree without storing anything. It relies on the two sharing one background.
      const ToneDeltaPair pair = toneDeltaPair(s);
      const double bgTone = background(s)->getTone(s);
      // In a light scheme the lighter role is nearer the surface, in a dark scheme the darker one.
      const bool aIsNearer = pair.polarity == TonePolarity::nearer ||
                             (pair.polarity == TonePolarity::lighter && !s.isDark) ||
                             (pair.polarity == TonePolarity::darker && s.isDark);
      const DynamicColor* nearer = aIsNearer ? pair.roleA : pair.roleB;
      const DynamicColor* farther = aIsNearer ? pair.roleB : pair.roleA;
      const bool amNearer = std::string_view(name) == nearer->name;
      // Moving away from the surface means lighter in a dark scheme and darker in a light one;
      // multiplying by this sign lets one set of comparisons serve both.
      const double expansionDir = s.isDark ? 1 : -1;
      const double nContrast = nearer->contrastCurve->get(s.contrastLevel);
      const double fContrast = farther->contrastCurve->get(s.contrastLevel);
      const double nInitial = nearer->tone(s);
      // The preferred tone stays if it contrasts enough. In a light scheme at level 0, tone 40 on
      // surfaceDim's 87 gives about 4.6 against the wanted 4.5 and is kept.
      double nTone = ratioOfTones(bgTone, nInitial) >= nContrast ? nInitial : foregroundTone(bgTone, nContrast);
      const double fInitial = farther->tone(s);
      double fTone = ratioOfTones(bgTone, fInitial) >= fContrast ? fInitial : foregroundTone(bgTone, fContrast);
      // Below level 0 a tone that already passes has to be recomputed too, or contrast would not
      // go down.
      if (decreasingContrast) {
        nTone = foregroundTone(bgTone, nContrast);
        fTone = foregroundTone(bgTone, fContrast);
      }
      const double delta = pair.delta;
      // The farther tone gives way first, and the nearer one only if that hits the end of the
      // scale. Dark with delta 10: 75 and 80 become 75 and 85, while 95 and 98 become 90 and 100.
      if ((fTone - nTone) * expansionDir < delta) {
        fTone = std::clamp(nTone + delta * expansionDir, 0.0, 100.0);
        if ((fTone - nTone) * expansionDir < delta) {
          nTone = std::clamp(fTone - delta * expansionDir, 0.0, 100.0);
        }
      }
      // Tones 50 to 59 contrast poorly with both black and white.
      if (50 <= nTone && nTone < 60) {
        // Leaves the band in the direction of expansion and pushes the partner along to keep the
        // distance: dark tones 55 and 65 become 60 and 70.
        if (expansionDir > 0) {
          nTone = 60;
          fTone = std::max(fTone, nTone + delta * expansionDir);
        } else {
          nTone = 49;
          fTone = std::min(fTone, nTone + delta * expansionDir);
        }
      } else if (50 <= fTone && fTone < 60) {
        // Only the farther tone is in the band. In a light scheme with delta 10, tones 62 and 52
        // become 49 and 39 when they stay together; otherwise 52 alone moves to 49.
        if (pair.stayTogether) {
          if (expansionDir > 0) {
            nTone = 60;
            fTone = std::max(fTone, nTone + delta * expansionDir);
          } else {
            nTone = 49;
            fTone = std::min(fTone, nTone + delta * expansionDir);
          }
        } else {
          fTone = expansionDir > 0 ? 60 : 49;
        }
      }
      return amNearer ? nTone : fTone;
    }

    double answer = tone(s);
    // Surfaces, shadow and scrim have no background, so their listed tone is final.
    if (!background) {
      return answer;
    }
    const double bgTone = background(s)->getTone(s);
    const double desired = contrastCurve->get(s.contrastLevel);
    if (ratioOfTones(bgTone, answer) < desired) {
      answer = foregroundTone(bgTone, desired);
    }
    if (decreasingContrast) {
      answer = foregroundTone(bgTone, desired);
    }
    // Prefers the darker edge of the band and takes 60 only when 49 would lose the wanted
    // contrast.
    if (isBackground && 50 <= answer && answer < 60) {
      answer = ratioOfTones(49, bgTone) >= desired ? 49 : 60;
    }
    // For text that must read on two backgrounds, it is enough to test the lighter and the darker
    // of them. In the fixed roles at level 0, tone 10 on 80 gives about 10 against the wanted 7,
    // and more on 90, so it is kept.
    if (secondBackground) {
      const double bg1 = background(s)->getTone(s);
      const double bg2 = secondBackground(s)->getTone(s);
      const double upper = std::max(bg1, bg2);
      const double lower = std::min(bg1, bg2);
      if (ratioOfTones(upper, answer) >= desired && ratioOfTones(lower, answer) >= desired) {
        return answer;
      }
      // A tone lighter than the upper background, or darker than the lower one, by the wanted
      // ratio also clears the other background. The strict functions are used here because -1 has
      // to show that an option is missing.
      const double lightOption = lighterTone(upper, desired);
      const double darkOption = darkerTone(lower, desired);
      int available = 0;
      double onlyOption = 0;
      if (lightOption != -1) {
        ++available;
        onlyOption = lightOption;
      }
      if (darkOption != -1) {
        ++available;
        onlyOption = darkOption;
      }
      // One background that calls for light text is enough to choose it, with white as the
      // fallback.
      if (tonePrefersLightForeground(bg1) || tonePrefersLightForeground(bg2)) {
        return lightOption < 0 ? 100 : lightOption;
      }
      if (available == 1) {
        return onlyOption;
      }
      // Reached with both options or neither: dark wins, and black stands in when there is none.
      return darkOption < 0 ? 0 : darkOption;
    }
    return answer;
  }
};

using PaletteOf = const TonalPalette& (*)(const Scheme&);
// These return references into the Scheme they are given, so a result must not outlive it.
const TonalPalette& primaryP(const Scheme& s) { return s.primary; }
const TonalPalette& secondaryP(const Scheme& s) { return s.secondary; }
const TonalPalette& tertiaryP(const Scheme& s) { return s.tertiary; }
const TonalPalette& neutralP(const Scheme& s) { return s.neutral; }
const TonalPalette& neutralVariantP(const Scheme& s) { return s.neutralVariant; }
const TonalPalette& errorP(const Scheme& s) { return s.error; }

// Dark tone first, light tone second, in each call below.
std::function<double(const Scheme&)> tones(double dark, double light) {
  return [dark, light](const Scheme& s) { return s.isDark ? dark : light; };
}
std::function<double(const Scheme&)> fixedTone(double t) {
  return [t](const Scheme&) { return t; };
}

constexpr ContrastCurve kAccentCurve{3, 4.5, 7, 7};
// Ratio 21 exists only between tones 0 and 100, so at level 1 a role on any other background falls
// back to pure black or white.
constexpr ContrastCurve kOnCurve{4.5, 7, 11, 21};
// Ratio 1 is met by any pair of tones, so at level 0 containers keep their listed tone.
constexpr ContrastCurve kContainerCurve{1, 1, 3, 4.5};

// Roles hold the addresses of other members, so the table must stay where it was built; a copy
// would still point into the original.
struct Roles {
  DynamicColor background, onBackground, surface, surfaceDim, surfaceBright, surfaceContainerLowest,
      surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest, onSurface,
      surfaceVariant, onSurfaceVariant, inverseSurface, inverseOnSurface, outline, outlineVariant, shadow, scrim,
      surfaceTint, primary, onPrimary, primaryContainer, onPrimaryContainer, inversePrimary, secondary, onSecondary,
      secondaryContainer, onSecondaryContainer, tertiary, onTertiary, tertiaryContainer, onTertiaryContainer, error,
      onError, errorContainer, onErrorContainer, primaryFixed, primaryFixedDim, onPrimaryFixed, onPrimaryFixedVariant,
      secondaryFixed, secondaryFixedDim, onSecondaryFixed, onSecondaryFixedVariant, tertiaryFixed, tertiaryFixedDim,
      onTertiaryFixed, onTertiaryFixedVariant;
};

// Built in place, so that roles can point at their backgrounds and pair partners.
const Roles& roles() {
  static Roles storage;
  // Initialising this static runs the lambda once, on the first call, even if several threads
  // arrive together. Later calls only return the finished table.
  static const bool ready = [] {
    Roles* self = &storage;
    auto bg = [](const DynamicColor* c) { return [c](const Scheme&) { return c; }; };
    // The surface hardest to contrast with: tone 24 is the lightest dark surface and 87 the
    // darkest light one. Light text that passes on the first, or dark text on the second, passes
    // on the other surfaces too.
    auto highest = [self](const Scheme& s) { return s.isDark ? &self->surfaceBright : &self->surfaceDim; };
    auto surfaceRole = [](const char* n, double d, double l) {
      return DynamicColor{n, neutralP, tones(d, l), true};
    };
    self->background = surfaceRole("background", 6, 98);
    self->onBackground = {"onBackground", neutralP, tones(90, 10), false, bg(&self->background), {},
                          ContrastCurve{3, 3, 4.5, 7}};
    self->surface = surfaceRole("surface", 6, 98);
    self->surfaceDim = surfaceRole("surfaceDim", 6, 87);
    self->surfaceBright = surfaceRole("surfaceBright", 24, 98);
    self->surfaceContainerLowest = surfaceRole("surfaceContainerLowest", 4, 100);
    self->surfaceContainerLow = surfaceRole("surfaceContainerLow", 10, 96);
    self->surfaceContainer = surfaceRole("surfaceContainer", 12, 94);
    self->surfaceContainerHigh = surfaceRole("surfaceContainerHigh", 17, 92);
    self->surfaceContainerHighest = surfaceRole("surfaceContainerHighest", 22, 90);
    self->onSurface = {"onSurface", neutralP, tones(90, 10), false, highest, {}, kOnCurve};
    self->surfaceVariant = {"surfaceVariant", neutralVariantP, tones(30, 90), true};
    self->onSurfaceVariant = {"onSurfaceVariant", neutralVariantP, tones(80, 30), false, highest, {},
                              ContrastCurve{3, 4.5, 7, 11}};
    self->inverseSurface = {"inverseSurface", neutralP, tones(90, 20)};
    self->inverseOnSurface = {"inverseOnSurface", neutralP, tones(20, 95), false, bg(&self->inverseSurface), {},
                              kOnCurve};
    self->outline = {"outline", neutralVariantP, tones(60, 50), false, highest, {}, ContrastCurve{1.5, 3, 4.5, 7}};
    self->outlineVariant = {"outlineVariant", neutralVariantP, tones(30, 80), false, highest, {}, kContainerCurve};
    self->shadow = {"shadow", neutralP, fixedTone(0)};
    self->scrim = {"scrim", neutralP, fixedTone(0)};
    self->surfaceTint = {"surfaceTint", primaryP, tones(80, 40), true};

    // Fills the four roles of one accent. The text roles point at their own fill, so their
    // contrast is measured after the pair has settled that fill's tone.
    auto accent = [&](const char* name, PaletteOf p, DynamicColor* on, DynamicColor* accentRole,
                      DynamicColor* container, DynamicColor* onContainer, const char* onName, const char* cName,
                      const char* onCName) {
      // Captures the pointers by value, because the stored function outlives the call that makes
      // it.
      auto pair = [accentRole, container](const Scheme&) {
        return ToneDeltaPair{container, accentRole, 10, TonePolarity::nearer, false};
      };
      *accentRole = {name, p, tones(80, 40), true, highest, {}, kAccentCurve, pair};
      *on = {onName, p, tones(20, 100), false, bg(accentRole), {}, kOnCurve};
      *container = {cName, p, tones(30, 90), true, highest, {}, kContainerCurve, pair};
      *onContainer = {onCName, p, tones(90, 10), false, bg(container), {}, kOnCurve};
    };
    accent("primary", primaryP, &self->onPrimary, &self->primary, &self->primaryContainer, &self->onPrimaryContainer,
           "onPrimary", "primaryContainer", "onPrimaryContainer");
    accent("secondary", secondaryP, &self->onSecondary, &self->secondary, &self->secondaryContainer,
           &self->onSecondaryContainer, "onSecondary", "secondaryContainer", "onSecondaryContainer");
    accent("tertiary", tertiaryP, &self->onTertiary, &self->tertiary, &self->tertiaryContainer,
           &self->onTertiaryContainer, "onTertiary", "tertiaryContainer", "onTertiaryContainer");
    accent("error", errorP, &self->onError, &self->error, &self->errorContainer, &self->onErrorContainer, "onError",
           "errorContainer", "onErrorContainer");
    self->inversePrimary = {"inversePrimary", primaryP, tones(40, 80), false, bg(&self->inverseSurface), {},
                            kAccentCurve};

    // Roles with the same tones in light and dark schemes. The plain one is lighter than the dim
    // one by 10, exactly the 90 and 80 listed, so at level 0 neither moves. Text is checked
    // against both.
    auto fixed = [&](PaletteOf p, DynamicColor* f, DynamicColor* dim, DynamicColor* onF, DynamicColor* onFV,
                     const char* n1, const char* n2, const char* n3, const char* n4) {
      auto pair = [f, dim](const Scheme&) { return ToneDeltaPair{f, dim, 10, TonePolarity::lighter, true}; };
      *f = {n1, p, fixedTone(90), true, highest, {}, kContainerCurve, pair};
      *dim = {n2, p, fixedTone(80), true, highest, {}, kContainerCurve, pair};
      *onF = {n3, p, fixedTone(10), false, bg(dim), bg(f), kOnCurve};
      *onFV = {n4, p, fixedTone(30), false, bg(dim), bg(f), ContrastCurve{3, 4.5, 7, 11}};
    };
    fixed(primaryP, &self->primaryFixed, &self->primaryFixedDim, &self->onPrimaryFixed, &self->onPrimaryFixedVariant,
          "primaryFixed", "primaryFixedDim", "onPrimaryFixed", "onPrimaryFixedVariant");
    fixed(secondaryP, &self->secondaryFixed, &self->secondaryFixedDim, &self->onSecondaryFixed,
          &self->onSecondaryFixedVariant, "secondaryFixed", "secondaryFixedDim", "onSecondaryFixed",
          "onSecondaryFixedVariant");
    fixed(tertiaryP, &self->tertiaryFixed, &self->tertiaryFixedDim, &self->onTertiaryFixed,
          &self->onTertiaryFixedVariant, "tertiaryFixed", "tertiaryFixedDim", "onTertiaryFixed",
          "onTertiaryFixedVariant");
    return true;
  }();
  (void)ready;
  return storage;
}

}  // namespace

std::map<QString, Argb> ColorScheme::roles() const {
  std::map<QString, Argb> out;
// The one list of roles supplies both key and member, so a role added to that list appears in the
// map without a change here.
#define DESKUI_LIST_ROLE(name) out.emplace(QStringLiteral(#name), name);
  DESKUI_COLOR_SCHEME_ROLES(DESKUI_LIST_ROLE)
#undef DESKUI_LIST_ROLE
  return out;
}

// Only the hue of the seed, and for baseline its chroma, matters; its lightness is ignored, so
// primary is in general not the seed colour itself.
ColorScheme schemeFromSeed(Argb seed, Brightness brightness, SchemeVariant variant, double contrastLevel) {
  const Hct source = Hct::fromArgb(seed);
  const double hue = source.hue();
  Scheme s{brightness == Brightness::dark, contrastLevel, {}, {}, {}, {}, {}, {}};
  // The palettes start out empty, so a new variant needs a case here that sets all five.
  switch (variant) {
    case SchemeVariant::tonalSpot:
      s.primary = {hue, 36.0};
      s.secondary = {hue, 16.0};
      // Wrapped to stay on the colour wheel: hue 330 gives 30.
      s.tertiary = {color_math::sanitizeDegrees(hue + 60.0), 24.0};
      s.neutral = {hue, 6.0};
      s.neutralVariant = {hue, 8.0};
      break;
    case SchemeVariant::baseline:
      // The floor of 48 keeps primary colourful when the seed is nearly grey, while a stronger
      // seed keeps its own chroma.
      s.primary = {hue, std::max(48.0, source.chroma())};
      s.secondary = {hue, 16.0};
      s.tertiary = {color_math::sanitizeDegrees(hue + 60.0), 24.0};
      s.neutral = {hue, 6.0};
      s.neutralVariant = {hue, 8.0};
      break;
  }
  // Error has a fixed hue and chroma and does not follow the seed.
  s.error = {25.0, 84.0};

  // The palettes must be complete by now, since each argb call below reads them.
  const Roles& r = roles();
  ColorScheme out;
  out.brightness = brightness;
  out.primary = r.primary.argb(s);
  out.onPrimary = r.onPrimary.argb(s);
  out.primaryContainer = r.primaryContainer.argb(s);
  out.onPrimaryContainer = r.onPrimaryContainer.argb(s);
  out.primaryFixed = r.primaryFixed.argb(s);
  out.primaryFixedDim = r.primaryFixedDim.argb(s);
  out.onPrimaryFixed = r.onPrimaryFixed.argb(s);
  out.onPrimaryFixedVariant = r.onPrimaryFixedVariant.argb(s);
  out.secondary = r.secondary.argb(s);
  out.onSecondary = r.onSecondary.argb(s);
  out.secondaryContainer = r.secondaryContainer.argb(s);
  out.onSecondaryContainer = r.onSecondaryContainer.argb(s);
  out.secondaryFixed = r.secondaryFixed.argb(s);
  out.secondaryFixedDim = r.secondaryFixedDim.argb(s);
  out.onSecondaryFixed = r.onSecondaryFixed.argb(s);
  out.onSecondaryFixedVariant = r.onSecondaryFixedVariant.argb(s);
  out.tertiary = r.tertiary.argb(s);
  out.onTertiary = r.onTertiary.argb(s);
  out.tertiaryContainer = r.tertiaryContainer.argb(s);
  out.onTertiaryContainer = r.onTertiaryContainer.argb(s);
  out.tertiaryFixed = r.tertiaryFixed.argb(s);
  out.tertiaryFixedDim = r.tertiaryFixedDim.argb(s);
  out.onTertiaryFixed = r.onTertiaryFixed.argb(s);
  out.onTertiaryFixedVariant = r.onTertiaryFixedVariant.argb(s);
  out.error = r.error.argb(s);
  out.onError = r.onError.argb(s);
  out.errorContainer = r.errorContainer.argb(s);
  out.onErrorContainer = r.onErrorContainer.argb(s);
  out.surface = r.surface.argb(s);
  out.onSurface = r.onSurface.argb(s);
  out.surfaceDim = r.surfaceDim.argb(s);
  out.surfaceBright = r.surfaceBright.argb(s);
  out.surfaceContainerLowest = r.surfaceContainerLowest.argb(s);
  out.surfaceContainerLow = r.surfaceContainerLow.argb(s);
  out.surfaceContainer = r.surfaceContainer.argb(s);
  out.surfaceContainerHigh = r.surfaceContainerHigh.argb(s);
  out.surfaceContainerHighest = r.surfaceContainerHighest.argb(s);
  out.onSurfaceVariant = r.onSurfaceVariant.argb(s);
  out.outline = r.outline.argb(s);
  out.outlineVariant = r.outlineVariant.argb(s);
  out.shadow = r.shadow.argb(s);
  out.scrim = r.scrim.argb(s);
  out.inverseSurface = r.inverseSurface.argb(s);
  // The two sides name this role differently: inverseOnSurface in the table is onInverseSurface in
  // the scheme.
  out.onInverseSurface = r.inverseOnSurface.argb(s);
  out.inversePrimary = r.inversePrimary.argb(s);
  out.surfaceTint = r.surfaceTint.argb(s);
  out.surfaceVariant = r.surfaceVariant.argb(s);
  out.background = r.background.argb(s);
  out.onBackground = r.onBackground.argb(s);
  return out;
}

}  // namespace core::theme
