/*
 * Checks the schemes generated from the seed 0xFF6750A4 against expected colours in two ways. A
 * table of roles is looked up by name through roles() and compared with a tolerance of one step
 * per channel, while a smaller set of struct fields must match exactly as hex text. The last test
 * calls the HCT solver without any scheme around it, so a failure there points below the role and
 * contrast rules.
 */
#include "core/theme/color_scheme.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cstdlib>

namespace core::theme {
namespace {

// The role text must be spelled as in DESKUI_COLOR_SCHEME_ROLES, because it is the key for the
// lookup in the map from roles().
struct RoleCase {
  const char* role;
  Argb light;
  Argb dark;
};

// The published Material 3 baseline roles of the seed 0xFF6750A4. Its error colours and two
// surface containers were picked by hand, not generated, so they are not listed.
const RoleCase kBaseline[] = {
    {"primary", 0xFF6750A4, 0xFFD0BCFF},
    {"onPrimary", 0xFFFFFFFF, 0xFF381E72},
    {"primaryContainer", 0xFFEADDFF, 0xFF4F378B},
    {"onPrimaryContainer", 0xFF21005D, 0xFFEADDFF},
    {"secondary", 0xFF625B71, 0xFFCCC2DC},
    {"onSecondary", 0xFFFFFFFF, 0xFF332D41},
    {"secondaryContainer", 0xFFE8DEF8, 0xFF4A4458},
    {"onSecondaryContainer", 0xFF1D192B, 0xFFE8DEF8},
    {"tertiary", 0xFF7D5260, 0xFFEFB8C8},
    {"onTertiary", 0xFFFFFFFF, 0xFF492532},
    {"tertiaryContainer", 0xFFFFD8E4, 0xFF633B48},
    {"onTertiaryContainer", 0xFF31111D, 0xFFFFD8E4},
    {"background", 0xFFFEF7FF, 0xFF141218},
    {"onBackground", 0xFF1D1B20, 0xFFE6E0E9},
    {"surface", 0xFFFEF7FF, 0xFF141218},
    {"onSurface", 0xFF1D1B20, 0xFFE6E0E9},
    {"surfaceVariant", 0xFFE7E0EC, 0xFF49454F},
    {"onSurfaceVariant", 0xFF49454F, 0xFFCAC4D0},
    {"outline", 0xFF79747E, 0xFF938F99},
    {"outlineVariant", 0xFFCAC4D0, 0xFF49454F},
    {"shadow", 0xFF000000, 0xFF000000},
    {"scrim", 0xFF000000, 0xFF000000},
    {"inverseSurface", 0xFF322F35, 0xFFE6E0E9},
    {"onInverseSurface", 0xFFF5EFF7, 0xFF322F35},
    {"inversePrimary", 0xFFD0BCFF, 0xFF6750A4},
    {"surfaceTint", 0xFF6750A4, 0xFFD0BCFF},
    {"surfaceDim", 0xFFDED8E1, 0xFF141218},
    {"surfaceBright", 0xFFFEF7FF, 0xFF3B383E},
    {"surfaceContainerLowest", 0xFFFFFFFF, 0xFF0F0D13},
    {"surfaceContainerLow", 0xFFF7F2FA, 0xFF1D1B20},
    {"surfaceContainerHighest", 0xFFE6E0E9, 0xFF36343B},
    {"primaryFixed", 0xFFEADDFF, 0xFFEADDFF},
    {"primaryFixedDim", 0xFFD0BCFF, 0xFFD0BCFF},
    {"onPrimaryFixed", 0xFF21005D, 0xFF21005D},
    {"onPrimaryFixedVariant", 0xFF4F378B, 0xFF4F378B},
    {"secondaryFixed", 0xFFE8DEF8, 0xFFE8DEF8},
    {"secondaryFixedDim", 0xFFCCC2DC, 0xFFCCC2DC},
    {"onSecondaryFixed", 0xFF1D192B, 0xFF1D192B},
    {"onSecondaryFixedVariant", 0xFF4A4458, 0xFF4A4458},
    {"tertiaryFixed", 0xFFFFD8E4, 0xFFFFD8E4},
    {"tertiaryFixedDim", 0xFFEFB8C8, 0xFFEFB8C8},
    {"onTertiaryFixed", 0xFF31111D, 0xFF31111D},
    {"onTertiaryFixedVariant", 0xFF633B48, 0xFF633B48},
};

// Pads to eight digits so that a zero alpha stays visible: 0x00000001 becomes "00000001". The
// digits come out in lower case, hence toUpper, which the exact comparisons with upper-case
// literals rely on.
std::string hex(Argb v) { return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper().toStdString(); }

// Gives the largest difference of the four channels, alpha included, not their sum. For 0xFF6750A4
// and 0xFF6650A6 the differences are 2 in blue, 0 in green, 1 in red and 0 in alpha, so the result
// is 2.
int channelDistance(Argb a, Argb b) {
  int worst = 0;
  for (int shift : {0, 8, 16, 24}) {
    // Each channel is cast to int before subtracting, so 0x10 minus 0x12 is -2 and abs makes it 2.
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)));
  }
  return worst;
}

// The published baseline was drawn with the first HCT search, which lands one 8-bit step
// away from the exact solver now and then; more than one step means a wrong tone or hue.
TEST(ColorScheme, BaselineSeedGivesPublishedBaselineRoles) {
  const auto light = schemeFromSeed(0xFF6750A4, Brightness::light, SchemeVariant::baseline).roles();
  const auto dark = schemeFromSeed(0xFF6750A4, Brightness::dark, SchemeVariant::baseline).roles();
  for (const RoleCase& c : kBaseline) {
    // at() throws for a name the map lacks, so a missing role fails the test instead of being
    // compared as a default colour.
    const Argb l = light.at(QString::fromLatin1(c.role));
    const Argb d = dark.at(QString::fromLatin1(c.role));
    // EXPECT rather than ASSERT lets the loop go on, so one run lists every role that is off, with
    // its name and both colours.
    EXPECT_LE(channelDistance(l, c.light), 1) << c.role << " light " << hex(l) << " vs " << hex(c.light);
    EXPECT_LE(channelDistance(d, c.dark), 1) << c.role << " dark " << hex(d) << " vs " << hex(c.dark);
  }
}

// Roles that come out of the exact solver as the current reference tools publish them.
TEST(ColorScheme, ExactReferenceValues) {
  const ColorScheme light = schemeFromSeed(0xFF6750A4, Brightness::light, SchemeVariant::baseline);
  const ColorScheme dark = schemeFromSeed(0xFF6750A4, Brightness::dark, SchemeVariant::baseline);
  EXPECT_EQ(hex(light.primary), "FF6750A4");
  // The error roles are absent from the table above, so these exact checks are what covers them.
  EXPECT_EQ(hex(light.error), "FFBA1A1A");
  EXPECT_EQ(hex(light.errorContainer), "FFFFDAD6");
  EXPECT_EQ(hex(light.onErrorContainer), "FF410002");
  EXPECT_EQ(hex(dark.error), "FFFFB4AB");
  EXPECT_EQ(hex(dark.onError), "FF690005");
  EXPECT_EQ(hex(dark.errorContainer), "FF93000A");
  EXPECT_EQ(hex(light.onSurface), "FF1D1B20");
  EXPECT_EQ(hex(light.surfaceContainerHighest), "FFE6E0E9");
  EXPECT_EQ(hex(dark.surface), "FF141218");
  EXPECT_EQ(hex(dark.surfaceBright), "FF3B383E");
  // The tonal-spot default tames the seed's chroma to 36.
  const ColorScheme spot = schemeFromSeed(0xFF6750A4, Brightness::light);
  // The same seed gives FF6750A4 as primary in the baseline variant; the error colour below is the
  // same in both variants.
  EXPECT_EQ(hex(spot.primary), "FF65558F");
  EXPECT_EQ(hex(spot.error), "FFBA1A1A");
}

TEST(Hct, RoundTripsAndSolvesTones) {
  const Hct seed = Hct::fromArgb(0xFF6750A4);
  EXPECT_EQ(Hct::solveToArgb(seed.hue(), seed.chroma(), seed.tone()), 0xFF6750A4u);
  // With chroma 0 the hue has no effect and the result is a grey. Tone is perceptual lightness, so
  // tone 50 lands at 0x77 (119) and not at half of 255.
  EXPECT_EQ(Hct::solveToArgb(0, 0, 50), 0xFF777777u);
  // At tones 100 and 0 only white and black exist, so the solver must drop the chroma of 200 and
  // still return a colour.
  EXPECT_EQ(Hct::solveToArgb(120, 200, 100), 0xFFFFFFFFu);
  EXPECT_EQ(Hct::solveToArgb(120, 200, 0), 0xFF000000u);
}

}  // namespace
}  // namespace core::theme
