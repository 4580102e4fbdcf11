/*
 * Checks watermark placement, the service's pure helpers, the bitmap font, and whole runs on real
 * files. The helper tests pin exact numbers at the borders where rounding, clamping or a strict
 * comparison decides. The file tests write small pictures to a temporary directory, run the
 * synchronous calls, and decode the output to look at single pixels. They also fix the order in
 * which failures are reported, which depends on the order of the service's checks.
 */
#include "features/tools/image/services/image_watermark_service.h"

#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/watermark_bitmap_font.h"
#include "features/tools/image/testing/image_fixtures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace features::image_tools {
namespace {

using Pos = WatermarkPosition;

TEST(WatermarkLayout, KeysParseExactlyAndFallBackToBottomRight) {
  EXPECT_EQ(WatermarkLayout::parseKey("bottom_right"), Pos::bottomRight);
  EXPECT_EQ(WatermarkLayout::parseKey("tile"), Pos::tile);
  EXPECT_EQ(WatermarkLayout::parseKey("center"), Pos::center);
  EXPECT_EQ(WatermarkLayout::parseKey("top_center"), Pos::topCenter);
  // Matching is case-sensitive, and an unknown or empty key gives bottomRight instead of failing.
  for (const char* other : {"Center", "TILE", "", "middle"}) {
    EXPECT_EQ(WatermarkLayout::parseKey(other), Pos::bottomRight) << other;
  }
  // A position missing from either direction of the mapping would come back as bottomRight and
  // fail here.
  for (const Pos p : WatermarkLayout::positions()) {
    EXPECT_EQ(WatermarkLayout::parseKey(WatermarkLayout::keyOf(p)), p);
  }
  EXPECT_EQ(watermarkPositionText(Pos::bottomRight), "WatermarkPosition.bottomRight");
}

TEST(WatermarkLayout, OffsetsStayInsideThePicture) {
  // A 200 × 100 mark on 1000 × 800 with margins 20 and 30: the right edge gives 1000 - 200 - 20 =
  // 780, the bottom 800 - 100 - 30 = 670, and the centre (1000 - 200) / 2 = 400. Asked for a
  // single offset, tile answers like center.
  const std::pair<Pos, WatermarkOffset> cases[] = {
      {Pos::bottomRight, {780, 670}}, {Pos::topLeft, {20, 30}},      {Pos::center, {400, 350}},
      {Pos::bottomCenter, {400, 670}}, {Pos::middleLeft, {20, 350}}, {Pos::topRight, {780, 30}},
      {Pos::tile, {400, 350}},
  };
  for (const auto& [position, offset] : cases) {
    EXPECT_EQ(WatermarkLayout::offsetFor(1000, 800, 200, 100, 20, 30, position), offset)
        << watermarkPositionText(position).toStdString();
  }
  // A mark wider than the picture would get a negative x, such as 100 - 300 - 5 = -205 at the
  // right; it is held at 0 so the mark's start stays visible.
  for (const Pos p : {Pos::topLeft, Pos::center, Pos::bottomRight}) {
    EXPECT_EQ(WatermarkLayout::offsetFor(100, 100, 300, 10, 5, 5, p).x, 0);
  }
  EXPECT_EQ(WatermarkLayout::offsetFor(100, 100, 10, 10, -50, -50, Pos::topLeft), (WatermarkOffset{0, 0}));
  // Margins larger than the picture push the corner to 100 - 10 - 500 = -410, which is held at 0
  // as well.
  EXPECT_EQ(WatermarkLayout::offsetFor(100, 100, 10, 10, 500, 500, Pos::bottomRight), (WatermarkOffset{0, 0}));
}

TEST(ImageWatermarkService, FontStepsOutlineAndTiles) {
  // Requests on both sides of each border: up to 18 gives 14, up to 36 gives 24, and anything
  // larger here gives 48.
  const std::pair<int, int> sizes[] = {{1, 14}, {18, 14}, {19, 24}, {36, 24}, {37, 48}, {200, 48}};
  for (const auto& [requested, cell] : sizes) {
    EXPECT_EQ(WatermarkBitmapFont::cellSizeFor(requested), cell);
  }
  EXPECT_EQ(ImageWatermarkService::outlineColorFor(0xFF808080), 0xFFFFFFFFu);  // luminance exactly 128
  EXPECT_EQ(ImageWatermarkService::outlineColorFor(0x7F818181), 0x7F000000u);  // 129, alpha kept
  // Steps are 50 + 100 = 150 across and 24 + 100 = 124 down. The next column at 600 and the next
  // row at 372 fall outside 500 × 300.
  const auto text = ImageWatermarkService::textTileOrigins(500, 300, 50, 24, 0, 0);
  QList<int> xs;
  QList<int> ys;
  for (const auto& at : text) {
    if (!xs.contains(at.x)) xs << at.x;
    if (!ys.contains(at.y)) ys << at.y;
  }
  EXPECT_EQ(xs, (QList<int>{0, 150, 300, 450}));
  EXPECT_EQ(ys, (QList<int>{0, 124, 248}));
  // With no margin the copies touch, and a corner exactly on the far edge (x 100, y 40) is not
  // counted.
  const auto edge = ImageWatermarkService::imageTileOrigins(100, 40, 50, 20, 0, 0);
  EXPECT_EQ(edge, (QList<WatermarkOffset>{{0, 0}, {50, 0}, {0, 20}, {50, 20}}));
  // Steps are 30 + 30 = 60 and 10 + 30 = 40, so x is 30 and 90, and y is only 30: the next
  // corners, 150 and 70, lie outside.
  const auto spaced = ImageWatermarkService::imageTileOrigins(150, 60, 30, 10, 30, 30);
  EXPECT_EQ(spaced.first(), (WatermarkOffset{30, 30}));
  EXPECT_EQ(spaced[1], (WatermarkOffset{90, 30}));
  EXPECT_EQ(spaced.size(), 2);
  // A watermark of no size still moves the tiling on.
  EXPECT_EQ(ImageWatermarkService::imageTileOrigins(3, 1, 0, 0, 0, 0).size(), 3);
}

TEST(ImageWatermarkService, ScaledWatermarkKeepsAtLeastOnePixelAndScalesItsAlpha) {
  const QImage mark = itt::filledImage(40, 20, qRgba(10, 20, 30, 200), true);
  const QImage half = ImageWatermarkService::preparedWatermark(mark, 100, 0.2, 0.5);
  EXPECT_EQ(half.size(), QSize(20, 10));
  EXPECT_EQ(half.pixel(3, 3), qRgba(10, 20, 30, 100));
  EXPECT_EQ(ImageWatermarkService::preparedWatermark(mark, 100, 0.2, 1.0).pixel(3, 3), qRgba(10, 20, 30, 200));
  // The source has no alpha channel, so this shows that one is added; 255 × 0.5 = 127.5 rounds up
  // to 128.
  const QImage opaque = ImageWatermarkService::preparedWatermark(itt::filledImage(4, 4, qRgb(1, 1, 1)), 4, 1, 0.5);
  EXPECT_EQ(qAlpha(opaque.pixel(0, 0)), 128);
  // The width 100 × 0.0001 rounds to 0 and is raised to 1; the height 1 × 20 / 40 = 0.5 rounds
  // away from zero to 1.
  EXPECT_EQ(ImageWatermarkService::preparedWatermark(mark, 100, 0.0001, 1).size(), QSize(1, 1));
}

TEST(WatermarkBitmapFont, MissingGlyphsCountAsOneCellAndDrawNothing) {
  const auto& font = WatermarkBitmapFont::forRequestedSize(24);
  // Private-use characters, for which the font is expected to have no glyph; each still advances
  // by the 24 pixel cell, hence 48 for two.
  const QString missing = QString(QChar(0xE000)) + QChar(0xE001);
  font.prepare(missing + QStringLiteral("Ab水印"));
  EXPECT_FALSE(font.hasGlyph(0xE000));
  EXPECT_EQ(font.measure(missing), 48);
  EXPECT_EQ(font.measure(QString()), 0);
  QImage image = itt::filledImage(60, 30, qRgb(0, 0, 0));
  font.draw(image, missing, 0, 0, 0xFFFFFFFF);
  EXPECT_EQ(image, itt::filledImage(60, 30, qRgb(0, 0, 0)));
  // Latin and Chinese letters have glyphs and advances of their own, and leave ink.
  EXPECT_TRUE(font.hasGlyph(u'A'));
  EXPECT_TRUE(font.hasGlyph(u'水'));
  EXPECT_GT(font.measure("Ab"), 0);
  font.draw(image, QStringLiteral("水印"), 2, 2, 0xFFFFFFFF);
  EXPECT_NE(image, itt::filledImage(60, 30, qRgb(0, 0, 0)));
}

// Each test gets a directory of its own, removed with the fixture, so output names never collide
// between tests.
class WatermarkFiles : public ::testing::Test {
 protected:
  QString put(const QString& name, const QByteArray& bytes) { return itt::writeFile(dir.filePath(name), bytes); }
  QTemporaryDir dir;
};

TEST_F(WatermarkFiles, TextWatermarkLogsItsStepsAndWritesBesideTheInput) {
  // Dark grey, so that bright text in the corner stands out clearly from the background.
  const QString input = put("photo.jpg", encodeJpeg(itt::filledImage(200, 100, qRgb(20, 20, 20)), 90));
  QList<WatermarkLogLine> log;
  const TextWatermarkRequest request{.inputPath = input, .text = QStringLiteral("Corvane 水印"), .colorArgb = 0xFFFFFFFF};
  const auto result = ImageWatermarkService::instance().addTextWatermarkNow(request, &log);
  ASSERT_TRUE(result.success);
  EXPECT_EQ(result.outputPath, dir.filePath("photo_watermarked.jpg"));
  QStringList messages;
  for (const auto& line : log) {
    messages << line.message;
  }
  // Stops the test before the fixed indexes below could run past a shorter log.
  ASSERT_GE(messages.size(), 10);
  EXPECT_EQ(messages[0], "=== 开始添加文字水印 ===");
  EXPECT_EQ(messages[1], "输入路径: " + input);
  EXPECT_EQ(messages[2], "水印文字: \"Corvane 水印\"");
  EXPECT_EQ(messages[3], "颜色(ARGB): 0xffffffff");
  EXPECT_EQ(messages[4], "位置: WatermarkPosition.bottomRight, 边距: X=20, Y=20");
  EXPECT_EQ(messages[5], "图片尺寸: 200 x 100");
  EXPECT_EQ(messages[6], "颜色: R=255, G=255, B=255, A=255");
  // The width depends on the glyphs, so only the cell height of 24 is pinned.
  EXPECT_TRUE(messages[7].startsWith("文字尺寸: ") && messages[7].endsWith(" x 24"));
  EXPECT_TRUE(messages[8].startsWith("绘制水印: 位置=("));
  EXPECT_EQ(messages.last(), "=== 文字水印添加成功: " + *result.outputPath + " ===");
  // The corner got bright text with a dark outline; the far corner stayed as it was.
  const QImage out = decodeImage(itt::readFile(*result.outputPath));
  // Looks for the brightest pixel in the bottom right area, not at a fixed spot, since the place
  // of the strokes depends on the glyphs. The limits are loose because JPEG shifts colours
  // slightly.
  int brightest = 0;
  for (int y = 60; y < 100; ++y) {
    for (int x = 100; x < 200; ++x) {
      brightest = std::max(brightest, qGreen(out.pixel(x, y)));
    }
  }
  EXPECT_GT(brightest, 200);
  EXPECT_LT(qGreen(out.pixel(5, 5)), 40);
  // The first output still exists, so the second run takes a numbered name and does not overwrite
  // it.
  EXPECT_EQ(ImageWatermarkService::instance().addTextWatermarkNow(request, &log).outputPath,
            dir.filePath("photo_watermarked_1.jpg"));

  const auto missing = ImageWatermarkService::instance().addTextWatermarkNow({.inputPath = dir.filePath("x.jpg")}, &log);
  EXPECT_EQ(missing.errorMessage, "输入文件不存在: " + dir.filePath("x.jpg"));
  // The log is replaced on each run, so this last line belongs to the missing file.
  EXPECT_EQ(log.last().level, WatermarkLogLine::Level::error);
}

TEST_F(WatermarkFiles, ImageWatermarkChecksBothFilesInOrder) {
  const QString main = put("main.png", encodePng(itt::filledImage(100, 50, qRgb(0, 0, 0)), 6));
  const QString mark = put("mark.png", encodePng(itt::filledImage(20, 10, qRgb(255, 255, 255)), 6));
  // Exists but holds no picture, so it passes the existence check and fails only when read.
  const QString text = put("text.png", "not a picture");
  const auto& service = ImageWatermarkService::instance();
  EXPECT_EQ(service.addImageWatermarkNow({.inputPath = dir.filePath("no.png"), .watermarkPath = dir.filePath("no2.png")})
                .errorMessage,
            "输入文件不存在: " + dir.filePath("no.png"));
  // The main file is damaged too, yet the missing mark is named, because existence is checked for
  // both files before either is read.
  EXPECT_EQ(service.addImageWatermarkNow({.inputPath = text, .watermarkPath = dir.filePath("no2.png")}).errorMessage,
            "水印图片不存在: " + dir.filePath("no2.png"));
  EXPECT_EQ(service.addImageWatermarkNow({.inputPath = text, .watermarkPath = mark}).errorMessage, "无法解析主图");
  EXPECT_EQ(service.addImageWatermarkNow({.inputPath = main, .watermarkPath = text}).errorMessage, "无法解析水印图片");

  const auto placed = service.addImageWatermarkNow({.inputPath = main,
                                                    .watermarkPath = mark,
                                                    .scale = 0.2,
                                                    .opacity = 0.5,
                                                    .position = Pos::topLeft,
                                                    .marginX = 0,
                                                    .marginY = 0});
  ASSERT_TRUE(placed.success);
  const QImage out = decodeImage(itt::readFile(*placed.outputPath));
  // The mark is 20 × 10 at the corner with alpha 128, so white over black comes out at 128.
  EXPECT_EQ(out.pixel(5, 2), qRgb(128, 128, 128));  // white at half opacity over black
  EXPECT_EQ(out.pixel(25, 2), qRgb(0, 0, 0));
  EXPECT_FALSE(out.hasAlphaChannel());
  // Scale 0 still leaves a 1 × 1 mark, and with no margin it steps by one pixel, covering the
  // picture to its last corner at (99, 49).
  const auto tiled = service.addImageWatermarkNow(
      {.inputPath = main, .watermarkPath = mark, .scale = 0.0, .position = Pos::tile, .marginX = 0, .marginY = 0});
  ASSERT_TRUE(tiled.success);
  EXPECT_EQ(decodeImage(itt::readFile(*tiled.outputPath)).pixel(99, 49), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace features::image_tools
