/*
 * Checks the stitching service from pure arithmetic up to files on disk. The first tests call the
 * static helpers for layout, common size and naming, which need no files. The fixture-based tests
 * write small pictures into a temporary folder, run a stitch and then look at the message, the
 * stored exception or the decoded pixels. Most of them call the synchronous entry directly; the
 * async one is driven through a blocking wait where its format check or generated file name
 * matters.
 */
#include "features/tools/image/services/image_stitch_service.h"

#include "core/async/wait.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_tool_errors.h"
#include "features/tools/image/testing/image_fixtures.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

namespace features::image_tools {
namespace {

// The expected numbers follow from sums along the joining axis, the maximum across it, and spacing
// counted only between neighbours.
TEST(ImageStitchService, LayoutOfTheThreeDirections) {
  // Width is 50 + 10 + 60 = 120. The shorter picture is centred with integer division, so (151 -
  // 100) / 2 gives 25, not 25.5.
  const auto horizontal = ImageStitchService::layout({{50, 100}, {60, 151}}, StitchDirection::horizontal, 10, 2);
  EXPECT_EQ(horizontal.canvas, QSize(120, 151));
  EXPECT_EQ(horizontal.positions, (QList<QPoint>{{0, 25}, {60, 0}}));
  const auto vertical = ImageStitchService::layout({{50, 10}, {60, 20}}, StitchDirection::vertical, 4, 2);
  EXPECT_EQ(vertical.canvas, QSize(60, 34));
  EXPECT_EQ(vertical.positions, (QList<QPoint>{{5, 0}, {0, 14}}));
  // Two pictures in three columns still reserve the empty third column: cells are as wide as the
  // widest picture, 20, with two gaps of 3.
  const auto sparse = ImageStitchService::layout({{10, 10}, {20, 5}}, StitchDirection::grid, 3, 3);
  EXPECT_EQ(sparse.canvas, QSize(3 * 20 + 2 * 3, 10));
  // Four pictures in three columns need (4 + 3 - 1) / 3 = 2 rows. Index 3 lands at column 0, row
  // 1, so y is 10 + 2 = 12.
  const auto four = ImageStitchService::layout({{10, 10}, {10, 10}, {10, 10}, {7, 7}}, StitchDirection::grid, 2, 3);
  EXPECT_EQ(four.canvas, QSize(34, 22));
  EXPECT_EQ(four.positions.last(), QPoint(0, 12));  // second row, column 0, not centred
  // The spacing is multiplied by n - 1, so a lone picture gets none of the 50.
  const auto single = ImageStitchService::layout({{33, 44}}, StitchDirection::horizontal, 50, 2);
  EXPECT_EQ(single.canvas, QSize(33, 44));
}

TEST(ImageStitchService, UnifiedSizesAndTheOutputName) {
  // The mean 100.5 rounds up to 101; truncation would give 100.
  EXPECT_EQ(ImageStitchService::unifiedSize({100, 101}, "avg"), 101);
  EXPECT_EQ(ImageStitchService::unifiedSize({300, 100, 200}, "min"), 100);
  EXPECT_EQ(ImageStitchService::unifiedSize({300, 100, 200}, "max"), 300);
  EXPECT_EQ(ImageStitchService::unifiedSize({300, 100}, "none"), std::nullopt);
  // An unknown mode acts like "none" and leaves the dimension alone instead of failing.
  EXPECT_EQ(ImageStitchService::unifiedSize({300, 100}, "median"), std::nullopt);
  EXPECT_EQ(ImageStitchService::outputFileName(1700000000123, "_stitched", "JPG"), "stitch_1700000000123_stitched.jpg");
  // Separators in the suffix can't move the output to another folder: only the last path component
  // survives, which here also drops the stitch_ stem.
  EXPECT_EQ(ImageStitchService::outputFileName(5, "_a/../b", "png"), "b.png");
  EXPECT_EQ(stitchDirectionText(StitchDirection::grid), "StitchDirection.grid");
}

class StitchFiles : public ::testing::Test {
 protected:
  // PNG is lossless, so the service reads exactly the colours a test put in.
  QString put(const QString& name, const QImage& image) { return itt::writeFile(dir.filePath(name), encodePng(image, 6)); }
  // Reads the path the result reports, not the one requested, because a name already taken is
  // changed on writing.
  QImage outputOf(const ImageStitchResult& result) { return decodeImage(itt::readFile(result.outputPath.value_or(""))); }
  QTemporaryDir dir;
};

TEST_F(StitchFiles, FailuresComeBackAsTexts) {
  const auto& service = ImageStitchService::instance();
  const QString a = put("a.png", itt::filledImage(10, 10, qRgb(255, 0, 0)));
  EXPECT_EQ(service.stitchByPathsNow({.imagePaths = {}, .outputPath = dir.filePath("o.jpg")}).errorMessage, "没有输入图片");
  EXPECT_EQ(service.stitchByPathsNow({.imagePaths = {a, dir.filePath("b.png")}, .outputPath = dir.filePath("o.jpg")})
                .errorMessage,
            "文件不存在: " + dir.filePath("b.png"));
  const QString text = itt::writeFile(dir.filePath("t.png"), "words");
  EXPECT_EQ(service.stitchByPathsNow({.imagePaths = {text}, .outputPath = dir.filePath("o.jpg")}).errorMessage,
            "无法解析图片: " + text);
  // The extension is checked only after every input's header has been read, so this needs a valid
  // picture. It is reported lower-cased and with its dot.
  EXPECT_EQ(service.stitchByPathsNow({.imagePaths = {a}, .outputPath = dir.filePath("o.BMP")}).errorMessage,
            "不支持的输出格式: .bmp");
  // stitch rejects the format before it builds a path or goes to the worker, so this message
  // carries the bare format without a dot.
  auto task = service.stitch({.images = {{a, "a"}}, .outputDir = dir.path(), .outputFormat = "webp"});
  EXPECT_EQ(core::async::blockingWait(task).errorMessage, "不支持的输出格式: webp");
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("o.jpg")));
}

// A picture that is not streamed is decoded only after its header passed the pixel cap.
TEST_F(StitchFiles, AnInputOverThePixelCapIsRefusedFromItsHeaderAndSaysWhy) {
  const auto& service = ImageStitchService::instance();
  const QString a = put("a.png", itt::filledImage(10, 10, qRgb(255, 0, 0)));
  // A header alone is enough, since the pixel count is tested before any rows are decoded.
  const QString huge = itt::writeFile(dir.filePath("huge.png"), itt::pngHeaderOnly(60000, 60000));
  const ImageStitchResult result =
      service.stitchByPathsNow({.imagePaths = {a, huge}, .outputPath = dir.filePath("o.png")});
  EXPECT_FALSE(result.success);
  // Must be an ASSERT: rethrowing a null exception_ptr is undefined behaviour.
  ASSERT_TRUE(result.error);
  EXPECT_THROW(std::rethrow_exception(result.error), ImageTooLargeError);
  EXPECT_TRUE(result.errorMessage.value_or("").contains(QString::fromUtf8("60000×60000")))
      << result.errorMessage.value_or("").toStdString();
  // A damaged one keeps its message and carries its cause for the page's language.
  const QString text = itt::writeFile(dir.filePath("t.png"), "words");
  const ImageStitchResult damaged =
      service.stitchByPathsNow({.imagePaths = {a, text}, .outputPath = dir.filePath("o.png")});
  EXPECT_EQ(damaged.errorMessage, "无法解析图片: " + text);
  ASSERT_TRUE(damaged.error);
  EXPECT_THROW(std::rethrow_exception(damaged.error), ImageUnreadableError);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("o.png")));
}

TEST_F(StitchFiles, BackgroundsFillTheFreeCanvas) {
  const auto& service = ImageStitchService::instance();
  const QString red = put("r.png", itt::filledImage(10, 10, qRgb(255, 0, 0)));
  const QString blue = put("b.png", itt::filledImage(10, 20, qRgb(0, 0, 255)));
  // The canvas is 10 + 2 + 10 = 22 by 20. Red is centred at rows 5 to 14, columns 10 and 11 are
  // the gap, and blue starts at column 12.
  const ImageStitchPathsRequest base{.imagePaths = {red, blue}, .outputPath = dir.filePath("s.png"), .spacing = 2};
  const auto white = service.stitchByPathsNow({.imagePaths = base.imagePaths, .outputPath = dir.filePath("s.jpg"),
                                               .spacing = 2, .quality = 100});
  ASSERT_TRUE(white.success);
  const QImage jpeg = outputOf(white);
  EXPECT_EQ(jpeg.size(), QSize(22, 20));
  // JPEG is lossy, so near-white is accepted here, while the PNG checks below compare exactly.
  EXPECT_GT(qRed(jpeg.pixel(4, 17)), 240);  // under the short red picture: white
  EXPECT_GT(qBlue(jpeg.pixel(4, 17)), 240);
  // An explicit colour fills with its red, green and blue whatever its alpha.
  auto colored = base;
  colored.backgroundColor = std::array<int, 4>{0, 255, 0, 0};
  const QImage green = outputOf(service.stitchByPathsNow(colored));
  EXPECT_EQ(green.pixel(4, 17), qRgb(0, 255, 0));
  EXPECT_EQ(green.pixel(11, 5), qRgb(0, 255, 0));  // the gap
  // No colour with PNG: the free canvas stays transparent instead of turning white.
  const QImage clear = outputOf(service.stitchByPathsNow(base));
  EXPECT_EQ(qAlpha(clear.pixel(4, 17)), 0);
  EXPECT_EQ(clear.pixel(4, 8), qRgba(255, 0, 0, 255));
  EXPECT_EQ(clear.pixel(15, 15), qRgba(0, 0, 255, 255));
}

TEST_F(StitchFiles, NormalisesAndNeverOverwrites) {
  const QString a = put("a.png", itt::filledImage(100, 10, qRgb(9, 9, 9)));
  const QString b = put("b.png", itt::filledImage(101, 30, qRgb(9, 9, 9)));
  auto task = ImageStitchService::instance().stitch({.images = {{a, "a"}, {b, "b"}},
                                                     .outputDir = dir.filePath("out"),
                                                     .direction = StitchDirection::vertical,
                                                     .widthMode = "avg",
                                                     .outputFormat = "PNG"});
  const auto result = core::async::blockingWait(task);
  ASSERT_TRUE(result.success) << result.errorMessage.value_or("").toStdString();
  EXPECT_TRUE(result.outputPath->endsWith("_stitched.png"));
  EXPECT_TRUE(QFileInfo(*result.outputPath).fileName().startsWith("stitch_"));
  // The mean of 100 and 101 rounds to 101, so the first picture is widened by one; 10 + 30 with no
  // spacing gives 40.
  EXPECT_EQ(outputOf(result).size(), QSize(101, 40));  // widths unified to 101, heights kept
  const ImageStitchPathsRequest again{.imagePaths = {a}, .outputPath = *result.outputPath};
  const auto second = ImageStitchService::instance().stitchByPathsNow(again);
  // Drops the four characters of ".png" to place the collision counter before the extension.
  EXPECT_EQ(second.outputPath, result.outputPath->left(result.outputPath->size() - 4) + "_1.png");
}

}  // namespace
}  // namespace features::image_tools
