/*
 * Checks the image effects bottom up: first the single processors on tiny in-memory pictures whose
 * results can be worked out by hand, then the blocking service call on real files in a temporary
 * folder. The colour cases use one-pixel pictures, while the blur, sharpen and border cases need
 * neighbours or corners and so use slightly larger ones. Expected values are written as exact
 * integers, so they pin rounding and clamping as well as the formulas. The cases share no state
 * and can run in any order.
 */
#include "features/tools/image/services/image_effect_service.h"

#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/testing/image_fixtures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace features::image_tools {
namespace {

using P = ImageEffectProcessors;

QImage effectPixel(QRgb color) { return itt::filledImage(1, 1, color, true); }
QRgb effectFirst(const QImage& image) { return image.pixel(0, 0); }

TEST(ImageEffectColours, BrightnessContrastAndSaturationFormulas) {
  // b × 2.55 rounded in double: 10 → 26, 30 → 77, 50 → 127 (127.4999…), 100 → 255.
  const std::pair<int, int> offsets[] = {{10, 26}, {30, 77}, {50, 127}, {100, 255}, {-50, 0}};
  // Starting from black makes the red channel read as the offset itself; −50 would go below zero
  // and is clamped to 0.
  for (const auto& [brightness, value] : offsets) {
    EXPECT_EQ(qRed(effectFirst(P::adjustColors(effectPixel(qRgba(0, 0, 0, 255)), brightness, 0, 0))), value) << brightness;
  }
  // Brightness 50 adds 127 to each channel: 100 → 227, 10 → 137, and 200 → 327, which is clamped
  // to 255.
  EXPECT_EQ(effectFirst(P::adjustColors(effectPixel(qRgba(100, 10, 200, 255)), 50, 0, 0)), qRgba(227, 137, 255, 255));
  // Contrast about 128: 28 + (100 − 128) × 1.5.
  EXPECT_EQ(qRed(effectFirst(P::adjustColors(effectPixel(qRgba(100, 0, 0, 255)), 0, 50, 0))), 86);
  // Saturation −100: grey at the Rec. 709 luminance 117.65.
  EXPECT_EQ(effectFirst(P::adjustColors(effectPixel(qRgba(200, 100, 50, 255)), 0, 0, -100)), qRgba(118, 118, 118, 255));
}

TEST(ImageEffectColours, HueGammaSepiaTintAndBlend) {
  EXPECT_EQ(effectFirst(P::adjustHue(effectPixel(qRgba(255, 0, 0, 255)), 180)), qRgba(0, 255, 255, 255));
  // A grey has no saturation, so turning its hue by any angle must give the same grey back.
  EXPECT_EQ(effectFirst(P::adjustHue(effectPixel(qRgba(90, 90, 90, 255)), 77)), qRgba(90, 90, 90, 255));
  // Negative degrees turn the other way: blue at 240° minus 120° lands on green at 120°.
  EXPECT_EQ(effectFirst(P::adjustHue(effectPixel(qRgba(0, 0, 255, 255)), -120)), qRgba(0, 255, 0, 255));
  // The exponent is 1 ÷ gamma, so values above 1 brighten: 255 × (64 ÷ 255)^0.5 is about 127.7,
  // rounded to 128.
  EXPECT_EQ(qRed(effectFirst(P::adjustGamma(effectPixel(qRgba(64, 0, 255, 255)), 2.0))), 128);
  EXPECT_EQ(effectFirst(P::applySepia(effectPixel(qRgba(100, 100, 100, 255)), 1.0)), qRgba(135, 120, 94, 255));
  // Tint towards (273, 146, 237) by 0.3; the red target above 255 is used as it is.
  EXPECT_EQ(effectFirst(P::applyTint(effectPixel(qRgba(0, 0, 0, 255)))), qRgba(82, 44, 71, 255));
  // 255 + (273 − 255) × 0.3 = 260.4, so the clamp belongs to the result and not to the target.
  EXPECT_EQ(qRed(effectFirst(P::applyTint(effectPixel(qRgba(255, 0, 0, 255))))), 255);
  // Mono at half strength: halfway to the Rec. 601 grey 124.2.
  EXPECT_EQ(effectFirst(P::applyFilter(effectPixel(qRgba(200, 100, 50, 255)), FilterType::mono, 0.5)),
            qRgba(162, 112, 87, 255));
  EXPECT_EQ(effectFirst(P::applyFilter(effectPixel(qRgba(200, 100, 50, 255)), FilterType::mono, 1.0)),
            qRgba(124, 124, 124, 255));
}

TEST(ImageEffectColours, EveryStageKeepsAlpha) {
  QImage image = itt::gradientImage(6, 6, true, 77);
  // One clear pixel among neighbours of alpha 77: a blur or sharpen that mixed alpha like the
  // colours would leave something other than 0 here.
  image.setPixel(1, 1, qRgba(10, 20, 30, 0));
  const QImage stages[] = {
      P::adjustColors(image, 30, 20, -40), P::adjustHue(image, 90),
      P::adjustGamma(image, 0.5),          P::applyFilter(image, FilterType::noir, 1),
      P::applyFilter(image, FilterType::vintage, 0.6), P::applyGaussianBlur(image, 2),
      P::applyBoxBlur(image, 1),           P::applyMotionBlur(image, 2),
      P::applyRadialBlur(image, 3),        P::applySharpen(image, 0.5),
  };
  for (const QImage& out : stages) {
    EXPECT_EQ(qAlpha(out.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(out.pixel(3, 4)), 77);
  }
  EXPECT_EQ(image.pixel(1, 1), qRgba(10, 20, 30, 0));  // the input itself is never changed
}

TEST(ImageEffectBlurs, RadiusAndTheOwnLoops) {
  const std::pair<int, int> radii[] = {{1, 1}, {2, 1}, {7, 1}, {8, 2}, {12, 2}, {13, 3}, {98, 20}, {100, 20}};
  // The pairs sit on both sides of the rounding steps: 7 ÷ 5 = 1.4 gives 1 and 8 ÷ 5 = 1.6 gives
  // 2. Amounts 1 and 2 round to 0 and are lifted to the minimum of 1.
  for (const auto& [amount, radius] : radii) {
    EXPECT_EQ(ImageEffectService::blurRadiusFor(amount), radius) << amount;
  }
  QImage row(5, 1, QImage::Format_RGB32);
  row.fill(qRgb(0, 0, 0));
  row.setPixel(2, 0, qRgb(90, 90, 90));
  // The 90 is shared among three columns, 90 ÷ 3 = 30; the end pixels are two columns away from it
  // and stay black.
  const QImage boxed = P::applyBoxBlur(row, 1);
  const int expected[] = {0, 30, 30, 30, 0};
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(qRed(boxed.pixel(x, 0)), expected[x]) << x;
  }
  // Motion with r = 1 is horizontal: the same three samples.
  EXPECT_EQ(qRed(P::applyMotionBlur(row, 1).pixel(3, 0)), 30);
  // A one-pixel-wide column: every horizontal sample is the pixel itself.
  QImage column(1, 3, QImage::Format_RGB32);
  column.setPixel(0, 0, qRgb(0, 0, 0));
  column.setPixel(0, 1, qRgb(99, 99, 99));
  column.setPixel(0, 2, qRgb(0, 0, 0));
  EXPECT_EQ(qRed(P::applyMotionBlur(column, 1).pixel(0, 1)), 99);
  // Equal data pointers show that a radius below 1 hands back the input sharing its pixels,
  // without a copy; comparing pixel values would not reveal one.
  EXPECT_EQ(P::applyBoxBlur(row, 0).constBits(), row.constBits());
  EXPECT_EQ(P::applyRadialBlur(row, -1).constBits(), row.constBits());
  // The exact centre of an odd picture only samples itself.
  const QImage picture = itt::gradientImage(41, 41);
  // With 41 pixels a side the centre falls exactly on index 20, which an even size would not
  // offer.
  const QImage radial = P::applyRadialBlur(picture, 20);
  EXPECT_EQ(radial.pixel(20, 20), picture.pixel(20, 20));
  EXPECT_NE(radial.pixel(0, 0), picture.pixel(0, 0));  // far from the centre: blurred most
}

TEST(ImageEffectBlurs, SharpenSteepensEdgesAndKeepsFlatTones) {
  const QImage flat = itt::filledImage(5, 5, qRgb(100, 100, 100));
  EXPECT_EQ(P::applySharpen(flat, 0.2).pixel(2, 2), qRgb(100, 100, 100));
  // A corner lacks two neighbours. Counting them as black would give 100 × 5 − 200 = 300, clamped
  // to 255, so the edge handling has to keep the weights adding up to 1.
  EXPECT_EQ(P::applySharpen(flat, 1.0).pixel(0, 0), qRgb(100, 100, 100));
  QImage dot = flat;
  // The copy shares its pixels with the flat picture until this write detaches it.
  dot.setPixel(2, 2, qRgb(140, 140, 140));
  const QImage sharp = P::applySharpen(dot, 0.5);
  EXPECT_EQ(qRed(sharp.pixel(2, 2)), 220);  // 140 × 3 − 0.5 × 400
  EXPECT_EQ(qRed(sharp.pixel(2, 1)), 80);   // 100 × 3 − 0.5 × 440
}

TEST(ImageEffectBorder, FrameWidthCornersAndColour) {
  const QImage picture = itt::filledImage(10, 6, qRgb(10, 20, 30));
  const QImage wide = P::applyBorder(picture, 0xFF00FF00, 0, 80);
  EXPECT_EQ(wide.size(), QSize(110, 106));  // width 80 is drawn as 50
  EXPECT_EQ(wide.pixel(0, 0), qRgba(0, 255, 0, 255));
  // (50, 50) is the source's own top left pixel; with radius 0 the corner is not cut.
  EXPECT_EQ(wide.pixel(50, 50), qRgb(10, 20, 30));
  // Radius 5 on a 10 × 6 picture becomes 3: (0, 0) lies outside the quarter circle, (1, 1) inside.
  const QImage round = P::applyBorder(picture, 0x80FF0000, 5, 2);
  // Frame width 2 puts source (0, 0) at (2, 2). The cut corner takes the frame colour with its
  // alpha of 0x80 = 128, although the source is opaque.
  EXPECT_EQ(round.pixel(2, 2), qRgba(255, 0, 0, 128));
  EXPECT_EQ(round.pixel(3, 3), qRgb(10, 20, 30));
  // Source (9, 5), the opposite corner, is cut the same way.
  EXPECT_EQ(round.pixel(2 + 9, 2 + 5), qRgba(255, 0, 0, 128));
  const QImage big = P::applyBorder(itt::filledImage(100, 100, qRgb(1, 2, 3)), 0x00000000, 10, 1);
  EXPECT_EQ(big.pixel(1, 1), qRgba(0, 0, 0, 0));  // a transparent frame
  EXPECT_EQ(big.pixel(10, 10), qRgb(1, 2, 3));
  // A transparent source pixel is written as it is, the frame colour does not show through.
  QImage clear = itt::filledImage(4, 4, qRgba(0, 0, 0, 0), true);
  EXPECT_EQ(P::applyBorder(clear, 0xFFFFFFFF, 0, 1).pixel(2, 2), qRgba(0, 0, 0, 0));
}

TEST(ImageEffectService, RunsTheChainAndWritesANewFile) {
  QTemporaryDir dir;
  const QImage picture = itt::gradientImage(20, 20);
  const QString input = itt::writeFile(dir.filePath("e.png"), encodePng(picture, 6));
  const auto& service = ImageEffectService::instance();
  const QString wanted = dir.filePath("e_effect.png");
  // Occupies the requested name beforehand, so the call has to pick a numbered one and leave these
  // bytes alone.
  itt::writeFile(wanted, "taken");
  const auto neutral = service.applyEffectsNow({.inputPath = input, .outputPath = wanted});
  ASSERT_TRUE(neutral.success);
  EXPECT_EQ(neutral.outputPath, dir.filePath("e_effect_1.png"));
  // The settings are neutral and PNG is lossless, so the pixel must survive decoding and encoding
  // exactly.
  EXPECT_EQ(decodeImage(itt::readFile(*neutral.outputPath)).pixel(7, 3), picture.pixel(7, 3));
  EXPECT_EQ(itt::readFile(wanted), "taken");

  // Designated initialisers have to follow the declaration order of the settings; whatever is left
  // out keeps its default, here a Gaussian blur and full filter intensity.
  const auto framed = service.applyEffectsNow({.inputPath = input,
                                               .outputPath = dir.filePath("f.jpg"),
                                               .brightness = 20,
                                               .filterType = FilterType::sepia,
                                               .blurAmount = 10,
                                               .sharpen = 30,
                                               .borderEnabled = true,
                                               .borderWidth = 4});
  ASSERT_TRUE(framed.success);
  EXPECT_EQ(detectImageFormat(itt::readFile(*framed.outputPath)), "jpeg");
  // JPEG is lossy, so the size is compared instead of pixels: 20 + 2 × 4 = 28. Only the border
  // changes the size.
  EXPECT_EQ(decodeImage(itt::readFile(*framed.outputPath)).size(), QSize(28, 28));

  EXPECT_EQ(service.applyEffectsNow({.inputPath = dir.filePath("gone.png"), .outputPath = wanted}).errorMessage,
            "输入文件不存在: " + dir.filePath("gone.png"));
  // This file exists and so passes the check that stopped the previous call; the failure is raised
  // later, while the picture is opened or read, and still comes back as a result, not an
  // exception.
  EXPECT_EQ(service.applyEffectsNow({.inputPath = itt::writeFile(dir.filePath("t.png"), "text"), .outputPath = wanted})
                .errorMessage,
            QString::fromUtf8("无法读取图片：文件已损坏或不是图片（t.png）"));
}

}  // namespace
}  // namespace features::image_tools
