/*
 * Tests colour analysis, EXIF reading and the image information service against pictures whose
 * right answers are known beforehand. Small pictures are built in memory, byte by byte or through
 * an encoder, written to a temporary directory where a service needs a path, and read back through
 * its inspectNow, readNow or analyzeNow. Some tests call external programs to make files or to
 * confirm a result, and pass over those that are not installed. Failures are compared by their
 * message text, which analysisErrorText takes from the tools' error.
 */
#include "features/tools/image/services/analysis/image_color_analysis_service.h"
#include "features/tools/image/services/analysis/image_exif_service.h"
#include "features/tools/image/services/analysis/image_info_service.h"

#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/image_tool_errors.h"
#include "features/tools/image/testing/exif_writer.h"
#include "features/tools/image/testing/image_fixtures.h"

#include "testing/gif_frames.h"
#include "testing/streamed_png.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QSet>
#include <QImageWriter>
#include <QTemporaryDir>

#include <vector>

namespace features::image_tools {
namespace {

// Gives the low width bytes of the number, lowest first, and drops the rest: 4 in two bytes is 04
// 00.
QByteArray littleEndian(quint32 v, int width) {
  QByteArray out;
  for (int i = 0; i < width; ++i) out.append(char((v >> (8 * i)) & 0xFF));
  return out;
}

// A 4 × 3 BMP of the bits and coding with rows of zeros (run-length coded: three empty rows).
QByteArray bmpOf(int bits, int coding, int headerSize, const std::vector<quint32>& masks, int paletteEntries) {
  // Uncoded rows are padded to a multiple of 4 bytes. At 1 bit, four pixels need (4 + 31) / 32 * 4
  // = 4 bytes, 12 for the three rows; at 24 bits a row takes 12 bytes, 36 in all.
  const auto le = littleEndian;
  const QByteArray pixels = coding == 1 || coding == 2 ? QByteArray::fromHex("0400000004000000040000000001")
                                                       : QByteArray((4 * bits + 31) / 32 * 4 * 3, '\0');
  // These fields add up to 40 bytes, the short header; a larger headerSize is filled up below.
  QByteArray info = le(headerSize, 4) + le(4, 4) + le(3, 4) + le(1, 2) + le(bits, 2) + le(coding, 4) +
                    le(pixels.size(), 4) + le(2835, 4) + le(2835, 4) + le(paletteEntries, 4) + le(0, 4);
  QByteArray after;
  // With a 40-byte header the masks follow it; a longer header holds them itself. They must go in
  // before the padding, or they would land behind the zeros: for 108 bytes, four masks bring the
  // header to 56 and 52 zeros complete it.
  for (const quint32 mask : masks) (headerSize > 40 ? info : after) += le(mask, 4);
  info += QByteArray(std::max<qsizetype>(0, headerSize - info.size()), '\0');
  for (int i = 0; i < paletteEntries; ++i) after += le(0x00102030u * quint32(i + 1), 4);
  // The pixels start after the 14-byte file header, the info header and whatever follows it. With
  // a 40-byte header and two palette entries that is 14 + 40 + 8 = 62.
  const int start = 14 + int(info.size() + after.size());
  return "BM" + le(start + pixels.size(), 4) + le(0, 4) + le(start, 4) + info + after + pixels;
}

// Encodes through Qt's image plugins, not the tools' own encoders. For WebP, Qt takes quality 100
// as lossless, which the table of pixel facts uses to get both kinds. A failed write is reported,
// and the test goes on with whatever bytes there are.
QByteArray writtenAs(const QImage& image, const char* format, int quality) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  EXPECT_TRUE(writer.write(image)) << format;
  return out;
}

// The marker returned when nothing is thrown makes a missing error show up as an ordinary text
// mismatch. Exceptions of other types are not caught and fail the test by themselves.
QString analysisErrorText(const std::function<void()>& call) {
  try {
    call();
  } catch (const ImageToolError& e) {
    return e.message();
  }
  return QStringLiteral("<no error>");
}

TEST(ImageColorAnalysis, BucketsRatiosAndTone) {
  // Each channel is rounded down to a multiple of 32, so 255 becomes 7 * 32 = 224. One pixel fills
  // one of the 8 * 8 * 8 = 512 possible buckets, hence a colourfulness of 100 / 512.
  const auto red = ImageColorAnalysisService::analyzeImage(itt::filledImage(1, 1, qRgb(255, 0, 0)), 5);
  ASSERT_EQ(red.colors.size(), 1);
  EXPECT_EQ(red.colors[0].color, QColor(224, 0, 0));
  EXPECT_DOUBLE_EQ(red.colors[0].ratio, 1.0);
  EXPECT_EQ(red.stats.dominantHue, "红色");
  EXPECT_DOUBLE_EQ(red.stats.warmRatio, 1.0);
  EXPECT_EQ(red.stats.colorTendency, "暖色调");
  EXPECT_NEAR(red.stats.colorfulness, 100.0 / 512, 1e-12);

  // White has no hue of its own and is given 0, which falls in the red band. The dominant hue is
  // therefore red, although the tendency and the neutral ratio call the picture neutral.
  const auto white = ImageColorAnalysisService::analyzeImage(itt::filledImage(8, 8, qRgb(255, 255, 255)), 5);
  EXPECT_EQ(white.colors[0].color, QColor(224, 224, 224));
  EXPECT_EQ(white.stats.colorTendency, "中性色调");
  EXPECT_EQ(white.stats.dominantHue, "红色");
  EXPECT_DOUBLE_EQ(white.stats.neutralRatio, 1.0);

  // As many red as blue pixels: the tie goes to the smaller key, blue.
  QImage halves = itt::filledImage(150, 2, qRgb(255, 0, 0));
  // Row 0 stays red and row 1 turns blue, 150 pixels each, so both ratios are exactly one half and
  // neither warm nor cool prevails.
  for (int x = 0; x < 150; ++x) {
    halves.setPixel(x, 1, qRgb(0, 0, 255));
  }
  const auto split = ImageColorAnalysisService::analyzeImage(halves, 10);
  ASSERT_EQ(split.colors.size(), 2);
  EXPECT_EQ(split.colors[0].color, QColor(0, 0, 224));
  EXPECT_DOUBLE_EQ(split.colors[0].ratio, 0.5);
  EXPECT_EQ(split.stats.dominantHue, "蓝色");
  EXPECT_EQ(split.stats.colorTendency, "中性色调");

  // Hues 60 and 300 are the two edges between warm and cool, and both belong to the cool side.
  const auto yellow = ImageColorAnalysisService::analyzeImage(itt::filledImage(3, 3, qRgb(255, 255, 0)), 1);
  EXPECT_DOUBLE_EQ(yellow.stats.coolRatio, 1.0);  // hue exactly 60 counts as cool
  const auto magenta = ImageColorAnalysisService::analyzeImage(itt::filledImage(3, 3, qRgb(255, 0, 255)), 1);
  EXPECT_DOUBLE_EQ(magenta.stats.coolRatio, 1.0);  // 300 too

  // A request for no colours still gives one, and a large request cannot give more than the 512
  // buckets there are.
  EXPECT_EQ(ImageColorAnalysisService::analyzeImage(itt::gradientImage(16, 16), 0).colors.size(), 1);
  EXPECT_LE(ImageColorAnalysisService::analyzeImage(itt::gradientImage(16, 16), 1000).colors.size(), 512);

  // Pixels with alpha 0 are left out, so a fully clear picture has nothing to count and raises an
  // error instead of giving an empty result.
  QImage clear = itt::filledImage(4, 4, qRgba(9, 9, 9, 0), true);
  EXPECT_EQ(analysisErrorText([&] { (void)ImageColorAnalysisService::analyzeImage(clear, 3); }),
            "图片没有可分析的可见像素");
  // Alpha 1 is already enough to be counted, and the colour is not weakened by it: green 200 falls
  // to 6 * 32 = 192.
  clear.fill(qRgba(0, 200, 0, 1));
  EXPECT_EQ(ImageColorAnalysisService::analyzeImage(clear, 3).colors[0].color, QColor(0, 192, 0));
}

TEST(ImageColorAnalysis, HslAndHueBands) {
  // With all channels equal there is no hue to compute; hue and saturation are both expected to be
  // 0, not a division by zero.
  const auto grey = rgbToHsl(128, 128, 128);
  EXPECT_EQ(grey[0], 0);
  EXPECT_EQ(grey[1], 0);
  EXPECT_NEAR(rgbToHsl(0, 0, 255)[0], 240, 1e-9);
  // Red is the largest channel and blue exceeds green, so the hue comes out negative and is
  // wrapped: 60 * (0 - 128) / 255 = -30.12, plus 360 is 329.88.
  EXPECT_NEAR(rgbToHsl(255, 0, 128)[0], 329.88, 0.01);
  EXPECT_NEAR(rgbToHsl(255, 255, 0)[0], 60, 1e-9);
  // A band includes its lower edge and stops short of the next one: 14.9 is still red while 15 is
  // orange. Red spans the wrap, from 345 round to 15.
  const std::pair<double, const char*> bands[] = {{0, "红色"},   {14.9, "红色"}, {15, "橙色"},  {45, "黄色"},
                                                  {75, "绿色"},  {150, "青色"},  {210, "蓝色"}, {270, "紫色"},
                                                  {315, "粉色"}, {344.9, "粉色"}, {345, "红色"}};
  for (const auto& [hue, name] : bands) {
    EXPECT_EQ(hueBandName(hue), QString::fromUtf8(name)) << hue;
  }
}

TEST(ImageExifService, CategoriesFilterAndGps) {
  // The group in front does not settle the category: the tags under "EXIF" here spread over
  // camera, shooting, image and other.
  const std::pair<const char*, const char*> categories[] = {
      {"GPS GPSAltitude", "gps"},           {"Image Make", "camera"},
      {"EXIF ExposureTime", "shooting"},    {"EXIF ExifImageWidth", "image"},
      {"EXIF DateTimeOriginal", "other"},   {"EXIF MakerNote", "camera"},
      {"EXIF FocalPlaneXResolution", "shooting"}, {"EXIF FlashPixVersion", "shooting"},
  };
  for (const auto& [name, category] : categories) {
    EXPECT_EQ(ImageExifService::categoryForTag(name), category) << name;
  }
  // The exposure tag stands between the two camera tags, so the filter has to skip it and still
  // keep the list's order. "all" is no category of its own but lets every tag through.
  const ExifTagMap tags{{"Image Make", {"Canon", {}, {}}},
                        {"EXIF ExposureTime", {"1/100", {{1, 100}}, {}}},
                        {"Image Model", {"EOS", {}, {}}}};
  const auto camera = ImageExifService::filter(tags, "camera");
  ASSERT_EQ(camera.size(), 2);
  EXPECT_EQ(camera[1].name, "Image Model");
  EXPECT_EQ(ImageExifService::filter(tags, "all").size(), 3);
  EXPECT_TRUE(ImageExifService::filter(tags, "gps").isEmpty());

  // Degrees, minutes and seconds as fractions: 40 + 26 / 60 + 46.12 / 3600 = 40.446144. The
  // seconds are 4612 / 100, so the denominators have to be applied.
  const ExifTag latitude{"40 26 46.12", {{40, 1}, {26, 1}, {4612, 100}}, {}};
  // The reference is matched without regard to spaces and case. North, or no reference at all,
  // leaves the value positive, and west makes it negative.
  const ExifTag north{" n ", {}, {}};
  const ExifTag west{"W", {}, {}};
  EXPECT_NEAR(*ImageExifService::parseGpsCoordinate(&latitude, &north), 40.446144, 1e-6);
  EXPECT_NEAR(*ImageExifService::parseGpsCoordinate(&latitude, nullptr), 40.446144, 1e-6);
  EXPECT_NEAR(*ImageExifService::parseGpsCoordinate(&latitude, &west), -40.446144, 1e-6);
  // Two parts are not taken as degrees and minutes alone; all three are required, and without a
  // coordinate tag there is no result either.
  const ExifTag two{"", {{40, 1}, {26, 1}}, {}};
  EXPECT_EQ(ImageExifService::parseGpsCoordinate(&two, &north), std::nullopt);
  EXPECT_EQ(ImageExifService::parseGpsCoordinate(nullptr, &north), std::nullopt);
}

TEST(ImageExifService, ReadsTheTagsOfAFileUnderThePagesNames) {
  // The keys are written under exiv2's names and looked up under the pages' names, so the test
  // covers the alias table as well as the reading: PixelXDimension has to come back as
  // ExifImageWidth.
  QTemporaryDir dir;
  const QString path = itt::writeFile(dir.filePath("photo.jpg"), encodeJpeg(itt::gradientImage(32, 24), 90));
  ASSERT_TRUE(itt::writeExifTags(path, {{"Exif.Image.Make", "Canon"},
                                        {"Exif.Photo.PixelXDimension", "32"},
                                        {"Exif.GPSInfo.GPSLatitude", "40/1 26/1 4612/100"},
                                        {"Exif.GPSInfo.GPSLatitudeRef", "S"}}));
  const ExifTagMap tags = ImageExifService::instance().readNow(path);
  // Stops the test when the tag is absent, because the next line dereferences the pointer.
  ASSERT_NE(findExifTag(tags, "Image Make"), nullptr);
  EXPECT_EQ(findExifTag(tags, "Image Make")->printable, "Canon");
  ASSERT_NE(findExifTag(tags, "EXIF ExifImageWidth"), nullptr);
  // An integer tag carries its number in values, so a caller need not parse the printable text.
  EXPECT_EQ(findExifTag(tags, "EXIF ExifImageWidth")->values, QList<qint64>{32});
  // A missing tag would pass null here and give no coordinate, which the assertion after it
  // catches. The reference S is what makes the expected latitude negative.
  const auto latitude = ImageExifService::parseGpsCoordinate(findExifTag(tags, "GPS GPSLatitude"),
                                                             findExifTag(tags, "GPS GPSLatitudeRef"));
  ASSERT_TRUE(latitude.has_value());
  EXPECT_NEAR(*latitude, -40.446144, 1e-6);
  // An independent reader confirms that the file itself holds the tag, where that program is
  // installed.
  if (const auto run = itt::runChecker("exiftool", {"-s", "-Make", path})) {
    EXPECT_TRUE(run->output.contains("Canon")) << run->output.toStdString();
  }
  // A picture without EXIF gives an empty list, not an error; only a path that does not exist
  // raises one, with the path in its message.
  EXPECT_TRUE(ImageExifService::instance()
                  .readNow(itt::writeFile(dir.filePath("plain.png"), encodePng(itt::gradientImage(4, 4), 6)))
                  .isEmpty());
  EXPECT_EQ(analysisErrorText([&] { (void)ImageExifService::instance().readNow(dir.filePath("none.jpg")); }),
            "图片文件不存在: " + dir.filePath("none.jpg"));
}

// A BigTIFF's tags are read (the EXIF library reads no BigTIFF itself), never called damaged.
TEST(ImageExifService, ReadsTheTagsOfABigTiff) {
  // The file is made in steps: convert writes a classic TIFF, tiffcp -8 copies it as a BigTIFF,
  // and tiffset adds the maker (271) and the software (305) to that copy.
  QTemporaryDir dir;
  const QString classic = dir.filePath("classic.tif");
  const QString big = dir.filePath("big.tif");
  const auto made = itt::runChecker("convert", {"-size", "40x30", "gradient:red-blue", "-depth", "8", classic});
  // A missing program skips the test, whereas a tiffcp that runs and fails makes it fail.
  if (!made || made->exitCode != 0) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const auto copied = itt::runChecker("tiffcp", {"-8", classic, big});
  if (!copied) GTEST_SKIP() << "libtiff's tools are not installed";
  ASSERT_EQ(copied->exitCode, 0) << copied->output.toStdString();
  ASSERT_EQ(itt::runChecker("tiffset", {"-s", "271", "Canon", big})->exitCode, 0);
  ASSERT_EQ(itt::runChecker("tiffset", {"-s", "305", "Corvane test", big})->exitCode, 0);
  // Makes sure the file really has the BigTIFF header; with a classic one the checks below would
  // pass without the conversion being used.
  ASSERT_TRUE(itt::readFile(big).startsWith(QByteArray("II+\0", 4)));
  const ExifTagMap tags = ImageExifService::instance().readNow(big);
  ASSERT_NE(findExifTag(tags, "Image Make"), nullptr);
  EXPECT_EQ(findExifTag(tags, "Image Make")->printable, "Canon");
  ASSERT_NE(findExifTag(tags, "Image Software"), nullptr);
  EXPECT_EQ(findExifTag(tags, "Image Software")->printable, "Corvane test");
  ASSERT_NE(findExifTag(tags, "Image ImageWidth"), nullptr);
  // The width is a number, unlike the two text tags, so this also shows that integer values come
  // through the conversion.
  EXPECT_EQ(findExifTag(tags, "Image ImageWidth")->values, QList<qint64>{40});
  if (const auto run = itt::runChecker("exiftool", {"-s", "-Make", big})) {
    EXPECT_TRUE(run->output.contains("Canon")) << run->output.toStdString();
  }
  // Cut before its directories: cut short, not a success with no tags.
  const QByteArray bytes = itt::readFile(big);
  const QString cut = itt::writeFile(dir.filePath("cut.tif"), bytes.left(bytes.size() - 60));
  const QString text = analysisErrorText([&] { (void)ImageExifService::instance().readNow(cut); });
  // Any tool error will do; the wording is left open.
  EXPECT_NE(text, QStringLiteral("<no error>"));
}

TEST(ImageInfoService, FactsAndTheirTexts) {
  QTemporaryDir dir;
  const QString photo = itt::writeFile(dir.filePath("photo.jpg"), encodeJpeg(itt::gradientImage(1920, 1080), 80));
  const ImageFileInfo info = ImageInfoService::instance().inspectNow(photo);
  EXPECT_EQ(info.fileName, "photo.jpg");
  EXPECT_EQ(info.format, "JPG");
  EXPECT_EQ(info.dimensions, QString::fromUtf8("1920 × 1080"));
  // Both sides are divided by their greatest common divisor: 1920 / 120 = 16 and 1080 / 120 = 9.
  // The 6 × 4 picture below gives 3:2 in the same way.
  EXPECT_EQ(info.aspectRatio, "16:9");
  EXPECT_EQ(info.totalPixels, "2.07 MP (2,073,600)");
  EXPECT_EQ(info.numChannels, 3);
  EXPECT_EQ(info.bitsPerChannel, 8);
  EXPECT_FALSE(info.hasAlpha);
  const ImageFileInfo png =
      ImageInfoService::instance().inspectNow(itt::writeFile(dir.filePath("a.PNG"), encodePng(itt::gradientImage(6, 4, true), 6)));
  EXPECT_TRUE(png.hasAlpha);
  EXPECT_EQ(png.numChannels, 4);
  EXPECT_EQ(png.format, "PNG");
  EXPECT_EQ(png.aspectRatio, "3:2");

  // From one million pixels on, the text leads with megapixels. 999 * 1001 is 999,999, one pixel
  // below, and stays a plain grouped number.
  EXPECT_EQ(ImageInfoService::formatPixelCount(1000000), "1.00 MP (1,000,000)");
  EXPECT_EQ(ImageInfoService::formatPixelCount(999 * 1001), "999,999");
  EXPECT_EQ(ImageInfoService::formatNumber(1234567), "1,234,567");
  // Sizes step by 1024, not 1000: 1023 is the last value shown in bytes, and 1048576 = 1024 * 1024
  // is the first megabyte.
  EXPECT_EQ(ImageInfoService::formatFileSize(1023), "1023 B");
  EXPECT_EQ(ImageInfoService::formatFileSize(1024), "1.00 KB");
  EXPECT_EQ(ImageInfoService::formatFileSize(1048576), "1.00 MB");
  EXPECT_EQ(ImageInfoService::formatDateTime(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))), "2024-03-05 07:08:09");
  EXPECT_EQ(ImageInfoService::gcd(1920, 1080), 120);
  EXPECT_EQ(analysisErrorText([&] { (void)ImageInfoService::instance().inspectNow(dir.filePath("x.png")); }),
            "图片文件不存在: " + dir.filePath("x.png"));
  // The file exists and has a picture's name but no picture in it. That must be told apart from a
  // missing file, and the message names the file without its directory.
  const QString text = itt::writeFile(dir.filePath("t.jpg"), "text");
  EXPECT_EQ(analysisErrorText([&] { (void)ImageInfoService::instance().inspectNow(text); }),
            QString::fromUtf8("无法读取图片：文件已损坏或不是图片（t.jpg）"));
}

// Bits, channels and transparency as the header tells how the picture decodes at its stored depth,
// the figures the page showed before the tools decoded every picture in 8-bit samples (a 16-bit
// PNG was 16 bits then, and is again). Where a figure now differs, the row says why.
TEST(ImageInfoService, PixelFactsOfEveryKindOfPictureComeFromItsHeader) {
  using deskui_testing::PngColour;
  // Makes a 4 × 3 PNG of the colour type and sample depth; the optional bytes are its transparency
  // data, whose form depends on the colour type.
  const auto png = [](PngColour colour, int depth, QByteArray transparency = {}) {
    return deskui_testing::streamedPng({4, 3, colour, depth, std::move(transparency)});
  };
  // One 16-bit sample of value 0. A transparent grey takes one of them and a transparent RGB
  // colour three, whether the picture has 8 or 16 bits. The length is given because the text would
  // otherwise end at its first zero.
  const QByteArray zero16("\0\0", 2);
  QImage colour(4, 3, QImage::Format_RGB32);
  colour.fill(qRgb(10, 200, 30));
  QImage grey(4, 3, QImage::Format_Grayscale8);
  grey.fill(90);
  QImage translucent(4, 3, QImage::Format_ARGB32);
  translucent.fill(qRgba(10, 200, 30, 100));
  // The frame covers the whole 4 × 3 screen, so the alpha expected of this file has to come from
  // its transparent colour and not from canvas left unpainted, which is what the small-frame case
  // tests.
  const QByteArray transparentGif = "GIF89a" + littleEndian(4, 2) + littleEndian(3, 2) +
                                    QByteArray::fromHex("800000000000ffffff21f9040100000000") + "\x2C" +
                                    QByteArray(4, '\0') + littleEndian(4, 2) + littleEndian(3, 2) +
                                    QByteArray(1, '\0') + deskui_testing::gifZeroPixels(4 * 3) + ";";
  // Expected facts for each kind of picture. One-bit grey and palette pictures stay at 1 bit and 1
  // channel, while 2 and 4 bits are widened to 8 bits and 3 channels. Only 16-bit PNGs report 16.
  // A frame at (2, 2) of 4 × 3 reaches 2 + 4 = 6 across and 2 + 3 = 5 down, hence the 6 × 5
  // canvas.
  const struct {
    const char* name;
    QByteArray bytes;
    QSize size;
    int bits;
    // Transparency raises the count to 4, even for grey, except in one-bit pictures, which keep 1
    // channel and still report alpha.
    int channels;
    bool alpha;
  } cases[] = {
      {"png grey 1", png(PngColour::grey, 1), {4, 3}, 1, 1, false},
      {"png grey 2", png(PngColour::grey, 2), {4, 3}, 8, 3, false},
      {"png grey 4", png(PngColour::grey, 4), {4, 3}, 8, 3, false},
      {"png grey 8", png(PngColour::grey, 8), {4, 3}, 8, 1, false},
      {"png grey 16", png(PngColour::grey, 16), {4, 3}, 16, 1, false},
      // Its transparent grey was said to be no transparency before.
      {"png grey 1 transparent", png(PngColour::grey, 1, QByteArray::fromHex("0001")), {4, 3}, 1, 1, true},
      {"png grey 4 transparent", png(PngColour::grey, 4, QByteArray::fromHex("0003")), {4, 3}, 8, 4, true},
      {"png grey 8 transparent", png(PngColour::grey, 8, zero16), {4, 3}, 8, 4, true},
      {"png grey 16 transparent", png(PngColour::grey, 16, zero16), {4, 3}, 16, 4, true},
      {"png grey alpha 8", png(PngColour::greyAlpha, 8), {4, 3}, 8, 4, true},
      {"png grey alpha 16", png(PngColour::greyAlpha, 16), {4, 3}, 16, 4, true},
      {"png rgb 8", png(PngColour::rgb, 8), {4, 3}, 8, 3, false},
      {"png rgb 16", png(PngColour::rgb, 16), {4, 3}, 16, 3, false},
      {"png rgb 8 transparent", png(PngColour::rgb, 8, zero16 + zero16 + zero16), {4, 3}, 8, 4, true},
      {"png rgb 16 transparent", png(PngColour::rgb, 16, zero16 + zero16 + zero16), {4, 3}, 16, 4, true},
      {"png rgba 8", png(PngColour::rgba, 8), {4, 3}, 8, 4, true},
      {"png rgba 16", png(PngColour::rgba, 16), {4, 3}, 16, 4, true},
      {"png palette 1", png(PngColour::palette, 1), {4, 3}, 1, 1, false},
      {"png palette 2", png(PngColour::palette, 2), {4, 3}, 8, 3, false},
      {"png palette 8", png(PngColour::palette, 8), {4, 3}, 8, 3, false},
      // Its transparent entry was said to be no transparency before.
      {"png palette 1 transparent", png(PngColour::palette, 1, QByteArray::fromHex("00")), {4, 3}, 1, 1, true},
      {"png palette 8 transparent", png(PngColour::palette, 8, QByteArray::fromHex("0080")), {4, 3}, 8, 4, true},
      {"jpeg grey", writtenAs(grey, "jpeg", 90), {4, 3}, 8, 1, false},
      {"jpeg colour", writtenAs(colour, "jpeg", 90), {4, 3}, 8, 3, false},
      {"gif", deskui_testing::gifWithFrames(4, 3, {{0, 0, 4, 3}}), {4, 3}, 8, 3, false},
      {"gif transparent", transparentGif, {4, 3}, 8, 4, true},
      {"gif two frames", deskui_testing::gifWithFrames(4, 3, {{0, 0, 4, 3}, {0, 0, 2, 2}}), {4, 3}, 8, 3, false},
      // The canvas the reader draws the first frame on is transparent where the frame does not
      // paint it, and grows to a frame past the screen (before: the screen, opaque).
      {"gif small frame", deskui_testing::gifWithFrames(4, 3, {{1, 1, 2, 2}}), {4, 3}, 8, 4, true},
      {"gif frame past the screen", deskui_testing::gifWithFrames(4, 3, {{2, 2, 4, 3}}), {6, 5}, 8, 4, true},
      {"bmp 1", bmpOf(1, 0, 40, {}, 2), {4, 3}, 1, 1, false},
      {"bmp 4", bmpOf(4, 0, 40, {}, 16), {4, 3}, 8, 3, false},
      {"bmp 8", bmpOf(8, 0, 40, {}, 256), {4, 3}, 8, 3, false},
      {"bmp 8 runs", bmpOf(8, 1, 40, {}, 256), {4, 3}, 8, 3, false},
      {"bmp 4 runs", bmpOf(4, 2, 40, {}, 16), {4, 3}, 8, 3, false},
      {"bmp 16", bmpOf(16, 0, 40, {}, 0), {4, 3}, 8, 3, false},
      {"bmp 16 565", bmpOf(16, 3, 40, {0xF800, 0x07E0, 0x001F}, 0), {4, 3}, 8, 3, false},
      {"bmp 24", bmpOf(24, 0, 40, {}, 0), {4, 3}, 8, 3, false},
      {"bmp 32", bmpOf(32, 0, 40, {}, 0), {4, 3}, 8, 3, false},
      {"bmp 32 masks", bmpOf(32, 3, 40, {0xFF0000, 0xFF00, 0xFF}, 0), {4, 3}, 8, 3, false},
      {"bmp 32 alpha mask", bmpOf(32, 3, 108, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0), {4, 3}, 8, 4, true},
      {"bmp 16 alpha mask", bmpOf(16, 3, 108, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0), {4, 3}, 8, 4, true},
      // Alpha bit fields after a short header: the toolkit read no such file before.
      {"bmp 32 alpha fields", bmpOf(32, 6, 40, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0), {4, 3}, 8, 4, true},
      {"webp lossy", writtenAs(colour, "webp", 80), {4, 3}, 8, 3, false},
      {"webp lossy alpha", writtenAs(translucent, "webp", 80), {4, 3}, 8, 4, true},
      {"webp lossless", writtenAs(colour, "webp", 100), {4, 3}, 8, 3, false},
      {"webp lossless alpha", writtenAs(translucent, "webp", 100), {4, 3}, 8, 4, true},
  };
  QTemporaryDir dir;
  // The files are named after their cases, without an extension, so the format has to be
  // recognised from the content.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ImageFileInfo info =
        ImageInfoService::instance().inspectNow(itt::writeFile(dir.filePath(QString::fromLatin1(c.name)), c.bytes));
    // Non-fatal checks, so one wrong figure does not hide the others of the same picture or the
    // cases after it.
    EXPECT_EQ(QSize(info.width, info.height), c.size);
    EXPECT_EQ(info.bitsPerChannel, c.bits);
    EXPECT_EQ(info.numChannels, c.channels);
    EXPECT_EQ(info.hasAlpha, c.alpha);
  }
}

// The TIFFs other programs write, as their pickers promise: plain, LZW, Deflate, PackBits,
// JPEG-compressed, tiled and BigTIFF, from ImageMagick, libtiff's tiffcp and ffmpeg (those that are
// installed). Information names their size and colour analysis finds their two colours.
TEST(ImageAnalysisOfTiff, EveryCommonTiffIsReadByInformationAndColourAnalysis) {
  QTemporaryDir dir;
  QImage halves(96, 64, QImage::Format_RGB32);
  // The left 48 of the 96 columns are red and the rest blue, so each colour covers exactly half.
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 96; ++x) halves.setPixel(x, y, x < 48 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
  }
  // The programs start from a lossless file, so a colour that shifts was changed by the TIFF's own
  // coding or by its reading.
  const QString source = itt::writeFile(dir.filePath("halves.png"), encodePng(halves, 6));
  const QString plain = dir.filePath("plain.tif");
  // The order counts: the first entry makes plain.tif, which the tiffcp entries read as their
  // input.
  const struct {
    const char* name;
    QString program;
    QStringList arguments;  // OUT stands for the file made
  } makers[] = {
      {"plain", "convert", {source, "-depth", "8", "-compress", "none", "OUT"}},
      {"lzw", "convert", {source, "-depth", "8", "-compress", "lzw", "OUT"}},
      {"deflate", "convert", {source, "-depth", "8", "-compress", "zip", "OUT"}},
      {"jpeg", "convert", {source, "-depth", "8", "-compress", "jpeg", "OUT"}},
      {"tiled", "convert", {source, "-depth", "8", "-define", "tiff:tile-geometry=32x32", "OUT"}},
      {"bigtiff (convert)", "convert", {source, "-depth", "8", "TIFF64:OUT"}},
      {"bigtiff (tiffcp)", "tiffcp", {"-8", plain, "OUT"}},
      {"tiled lzw (tiffcp)", "tiffcp", {"-c", "lzw", "-t", "-w", "32", "-l", "32", plain, "OUT"}},
      {"packbits (ffmpeg)", "ffmpeg", {"-loglevel", "error", "-y", "-i", source, "OUT"}},
      {"deflate (ffmpeg)", "ffmpeg", {"-loglevel", "error", "-y", "-i", source, "-compression_algo", "deflate", "OUT"}},
  };
  int made = 0;
  for (const auto& maker : makers) {
    SCOPED_TRACE(maker.name);
    // The first entry must write to the shared plain path; the others get a file of their own,
    // with the spaces in their names replaced.
    const QString out = maker.name == std::string("plain") ? plain : dir.filePath(QString::fromLatin1(maker.name).replace(' ', '_') + ".tif");
    QStringList arguments;
    // Replaces within an argument as well, so the prefix in "TIFF64:OUT", which asks convert for a
    // BigTIFF, is kept.
    for (const QString& a : maker.arguments) arguments << QString(a).replace(QStringLiteral("OUT"), out);
    const auto run = itt::runChecker(maker.program, arguments);
    if (!run) continue;  // the maker is not installed
    // A program that is installed but fails is an error here, not a reason to skip its entry.
    ASSERT_EQ(run->exitCode, 0) << run->output.toStdString();
    ++made;
    const ImageFileInfo info = ImageInfoService::instance().inspectNow(out);
    EXPECT_EQ(QSize(info.width, info.height), QSize(96, 64));
    EXPECT_EQ(info.format, QStringLiteral("TIF"));
    const ImageColorAnalysis colours = ImageColorAnalysisService::instance().analyzeNow(out, 2);
    ASSERT_EQ(colours.colors.size(), 2);
    // Compared as a set, because the two halves are so close in size that a lossy coding may swap
    // their order.
    const QSet<QRgb> found{colours.colors[0].color.rgb(), colours.colors[1].color.rgb()};
    // The colours are the rounded buckets, 224 for a full channel. A small JPEG error from 255
    // down to 224, or from 0 up to 31, stays in the same bucket.
    EXPECT_EQ(found, (QSet<QRgb>{qRgb(224, 0, 0), qRgb(0, 0, 224)}));
    // The tolerance leaves room for pixels near the red and blue border that JPEG blends into
    // other buckets.
    EXPECT_NEAR(colours.colors[0].ratio, 0.5, 0.05);
  }
  // Without this the test would pass having checked nothing on a machine with none of the
  // programs.
  EXPECT_GT(made, 0) << "no TIFF maker is installed";
}

}  // namespace
}  // namespace features::image_tools
