/*
 * Checks the preview's colour matrix, hue series, blur deviations and pixel work against numbers
 * worked out by hand, then compares one preview with the file the effect service saves. The matrix
 * tests mostly move one setting away from neutral, so a wrong cell points to its cause. The pixel
 * tests use flat pictures, where the expected colour is plain arithmetic. The last test writes its
 * inputs to a temporary directory.
 */
#include "features/tools/image/presentation/pages/image_effects/effects_filter_utils.h"

#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/image_effect_service.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/testing/image_fixtures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace features::image_tools {
namespace {

// The defaults are the neutral setting, so a test names just what it moves. Neutral is 100 for
// intensity and 1 for gamma, not 0.
EffectsColorMatrix effectsTestMatrix(const QString& filter, double brightness = 0, double contrast = 0,
                                     double intensity = 100, double gamma = 1, double hue = 0, double saturation = 0,
                                     double sharpen = 0) {
  return EffectsFilterUtils::buildColorFilter(filter, brightness, contrast, intensity, gamma, hue, saturation, sharpen);
}

void expectEffectsMatrix(const EffectsColorMatrix& got, const EffectsColorMatrix& want, const char* what) {
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i], want[i], 1e-9) << what << " at " << i;
  }
}

// Four rows of five cells in the order red, green, blue, alpha. The fifth cell of a row is an
// offset in 0–255 units, so cells 4, 9 and 14 shift red, green and blue.
constexpr EffectsColorMatrix kEffectsIdentity{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};

TEST(EffectsPreviewMatrix, NeutralGammaSepiaAndSharpen) {
  expectEffectsMatrix(effectsTestMatrix("none"), kEffectsIdentity, "neutral");
  // Gamma is an offset in the preview, not a power curve: (1 − 3.0) × 50 = −100, and below (1 −
  // 0.1) × 50 = 45.
  EXPECT_NEAR(effectsTestMatrix("none", 0, 0, 100, 3.0)[4], -100, 1e-9);
  EXPECT_NEAR(effectsTestMatrix("none", 0, 0, 100, 0.1)[14], 45, 1e-9);
  EXPECT_NEAR(effectsTestMatrix("none", 20)[9], 51, 1e-9);  // brightness 20 → 0.2 × 255, not rounded
  // Once a filter is chosen the colour sliders do not show.
  expectEffectsMatrix(effectsTestMatrix("sepia", 40, 30), effectsTestMatrix("sepia"), "sepia ignores brightness");
  // Sharpening is contrast about 128 here: the scale is 1.15 and the offset 128 × (1 − 1.15) =
  // −19.2. Cell 1 at 0 means red takes nothing from green.
  const EffectsColorMatrix sharpened = effectsTestMatrix("sepia", 0, 0, 100, 1, 0, 0, 50);
  EXPECT_NEAR(sharpened[0], 1.15, 1e-9);
  EXPECT_NEAR(sharpened[1], 0, 1e-9);
  EXPECT_NEAR(sharpened[4], -19.2, 1e-9);
  expectEffectsMatrix(effectsTestMatrix("mono", 0, 0, 10), effectsTestMatrix("noir", 0, 0, 90), "mono ignores intensity");
  expectEffectsMatrix(effectsTestMatrix("sepia", 0, 0, 0), kEffectsIdentity, "sepia at intensity 0");
  expectEffectsMatrix(effectsTestMatrix("unknown"), kEffectsIdentity, "unknown filter");
}

TEST(EffectsPreviewMatrix, TheShortSeriesOfTheHueTurn) {
  struct Case {
    double degrees;
    double cosine;
    double sine;
  };
  // At 180 degrees 1 − θ²/2 + θ⁴/24 − θ⁶/720 gives −1.2114 where the true cosine is −1, so an
  // exact cosine would fail this row. The −180 row checks that the sine changes sign and the
  // cosine does not.
  for (const Case& c : {Case{30, 0.8660, 0.5}, Case{45, 0.7071, 0.7071}, Case{90, -0.0009, 0.9998},
                        Case{180, -1.2114, -0.0752}, Case{-180, -1.2114, 0.0752}}) {
    const double theta = c.degrees * 3.14159265 / 180;
    EXPECT_NEAR(EffectsFilterUtils::previewCos(theta), c.cosine, 5e-5) << c.degrees;
    EXPECT_NEAR(EffectsFilterUtils::previewSin(theta), c.sine, 5e-5) << c.degrees;
  }
}

TEST(EffectsPreviewBlur, DeviationsByType) {
  // Amount 0 gives the default spec, which applyBlur answers with the unchanged picture.
  EXPECT_EQ(EffectsFilterUtils::buildBlurFilter("motion", 0), EffectsBlurSpec{});
  EXPECT_EQ(EffectsFilterUtils::buildBlurFilter("motion", 100), (EffectsBlurSpec{20, 3, 0}));
  EXPECT_EQ(EffectsFilterUtils::buildBlurFilter("gaussian", 50), (EffectsBlurSpec{5, 5, 0}));
  const EffectsBlurSpec radial = EffectsFilterUtils::buildBlurFilter("radial", 10);
  EXPECT_NEAR(radial.sigmaX, 1.2, 1e-12);
  EXPECT_NEAR(radial.outerSigma, 0.8, 1e-12);
}

TEST(EffectsPreviewPixels, MatrixAndBlurOnACopy) {
  const QImage grey = itt::filledImage(20, 20, qRgb(100, 100, 100));
  // Grey 100 with the gamma offset of −100 lands exactly on black.
  EXPECT_EQ(EffectsFilterUtils::applyColorMatrix(grey, effectsTestMatrix("none", 0, 0, 100, 3.0)).pixel(3, 3),
            qRgb(0, 0, 0));
  // Contrast 100 doubles the value to 200; scaled about 128 it would have fallen to 72.
  EXPECT_EQ(EffectsFilterUtils::applyColorMatrix(grey, effectsTestMatrix("none", 0, 100)).pixel(3, 3),
            qRgb(200, 200, 200));  // contrast scales about 0 in the preview
  // A blur leaves a flat centre alone and fades the edges (nothing is sampled outside).
  const QImage blurred = EffectsFilterUtils::applyBlur(grey, {2, 2, 0}, 1.0);
  EXPECT_EQ(blurred.pixel(10, 10), qRgba(100, 100, 100, 255));
  EXPECT_LT(qAlpha(blurred.pixel(0, 0)), 200);
  EXPECT_EQ(qRed(blurred.pixel(0, 0)), 100);  // the colour is kept, only its coverage falls
  EXPECT_EQ(EffectsFilterUtils::applyBlur(grey, {}, 1.0), grey);
}

TEST(EffectsPreviewPixels, ThePreviewFiltersASmallCopyAndDiffersFromTheSavedChain) {
  QTemporaryDir dir;
  const QString big = itt::writeFile(dir.filePath("big.png"), encodePng(itt::filledImage(3000, 1500, qRgb(100, 150, 200)), 1));
  const QImage copy = EffectsFilterUtils::loadPreviewCopy(big);
  // The longer side is cut to 1024 and the shape kept, 3000 × 1500 becoming 1024 × 512; the 30 ×
  // 20 picture below is not enlarged.
  EXPECT_EQ(copy.size(), QSize(1024, 512));
  const QString small = itt::writeFile(dir.filePath("small.png"), encodePng(itt::filledImage(30, 20, qRgb(1, 2, 3)), 1));
  EXPECT_EQ(EffectsFilterUtils::loadPreviewCopy(small).size(), QSize(30, 20));
  EXPECT_TRUE(EffectsFilterUtils::loadPreviewCopy(dir.filePath("none.png")).isNull());

  // Contrast +50 on mid-grey 100: the preview scales about 0 (150), the saved file about 128.
  const EffectsPreviewSettings settings{.contrast = 50};
  EXPECT_EQ(qRed(EffectsFilterUtils::renderPreview(itt::filledImage(4, 4, qRgb(100, 100, 100)), settings, 1).pixel(1, 1)),
            150);
  const QString input = itt::writeFile(dir.filePath("grey.png"), encodePng(itt::filledImage(4, 4, qRgb(100, 100, 100)), 1));
  const auto saved = ImageEffectService::instance().applyEffectsNow({.inputPath = input, .outputPath = dir.filePath("grey_effect.png"), .contrast = 50});
  // Stops the test on a failed save, because the next line dereferences outputPath.
  ASSERT_TRUE(saved.success) << saved.errorMessage.value_or("").toStdString();
  // About 128 the same factor of 1.5 would give 128 + 1.5 × (100 − 128) = 86, darker where the
  // preview is brighter.
  EXPECT_LT(qRed(decodeImage(itt::readFile(*saved.outputPath)).pixel(1, 1)), 100);
}

}  // namespace
}  // namespace features::image_tools
