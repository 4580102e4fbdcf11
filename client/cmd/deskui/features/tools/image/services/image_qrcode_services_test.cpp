/*
 * Renders QR codes with one service, writes them to a temporary folder and reads them back with
 * the other, so each side is checked against its partner and, where a command-line reader can be
 * run, against that too. The geometry and level tests call pure functions and touch no file. The
 * remaining tests share a fixture that owns the folder, while both services are single instances
 * reached through two short helpers. Failures are checked in two forms: the fixed Chinese message
 * of a result or exception, and the exception carried along, from which the text in the page's
 * language is made.
 */
#include "features/tools/image/services/code/image_qrcode_render_service.h"
#include "features/tools/image/services/image_qrcode_service.h"

#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_tool_errors.h"
#include "features/tools/image/testing/image_fixtures.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zlib.h>

namespace features::image_tools {
namespace {

ImageQrcodeRenderService& qrRender() { return ImageQrcodeRenderService::instance(); }
ImageQRCodeService& qrDecode() { return ImageQRCodeService::instance(); }

// Turns a failure into one comparable string: an argument error as argument|value|message, another
// tool error as its message alone. Work that throws nothing gives an empty string, so a case that
// expects a text then fails. Exceptions of other kinds pass through and fail the test.
QString qrFailureText(const std::function<void()>& work) {
  try {
    work();
  } catch (const ImageToolArgumentError& e) {
    return e.argument() + "|" + e.value() + "|" + e.message();
  } catch (const ImageToolError& e) {
    return e.message();
  }
  return {};
}

// The test framework builds a new fixture for each test, so files of the same name in different
// tests (logo.png, huge.png) never meet. The folder is removed with the fixture.
class ImageQrcodeServices : public ::testing::Test {
 protected:
  QString write(const QString& name, const QByteArray& bytes) { return itt::writeFile(dir_.filePath(name), bytes); }
  QString saveImage(const QString& name, const QImage& image) { return itt::saveImage(image, dir_.filePath(name)); }
  QTemporaryDir dir_;
};

TEST(ImageQrcodeGeometry, QuietZoneModuleAreaAndLogoSquare) {
  // Each row is size, margin, inner, and 2 × margin + inner gives the size back: 300 = 20 + 260 +
  // 20. The margin is 20 from size 60 up in these rows and shrinks below that, 19 at 59 and 0 at
  // 2, so that the code keeps some room.
  const std::tuple<int, int, int> sizes[] = {{300, 20, 260}, {59, 19, 21}, {60, 20, 20},
                                             {100, 20, 60},  {2, 0, 2},    {1, 0, 1}};
  for (const auto& [size, margin, inner] : sizes) {
    EXPECT_EQ(QrCodeGeometry::forSize(size).margin, margin) << size;
    EXPECT_EQ(QrCodeGeometry::forSize(size).inner, inner) << size;
  }
  // The side is the canvas times the ratio, 300 × 0.2 = 60, and the square is centred: (300 − 60)
  // / 2 = 120. In the same way 1000 × 0.3 = 300 starts at 350.
  const auto logo300 = QrLogoGeometry::forCanvas(300, 300, 0.2);
  EXPECT_EQ(std::tie(logo300.side, logo300.pad, logo300.x0, logo300.y0), std::make_tuple(60, 5, 120, 120));
  const auto logo1000 = QrLogoGeometry::forCanvas(1000, 1000, 0.3);
  EXPECT_EQ(std::tie(logo1000.side, logo1000.pad, logo1000.x0), std::make_tuple(300, 12, 350));
  EXPECT_EQ(QrLogoGeometry::forCanvas(100, 100, 0.2).pad, 2);
  EXPECT_EQ(QrLogoGeometry::forCanvas(300, 300, 0.9).side, 150);  // at most half the side
}

TEST(ImageQrcodeGeometry, LevelsAreExactAndALogoForcesH) {
  // Matching is case-sensitive and falls back to M. The row "m" could not tell the fallback from
  // upper-casing, but "l" can: it gives M, not L.
  const std::pair<const char*, const char*> noLogo[] = {{"L", "L"}, {"M", "M"}, {"Q", "Q"}, {"H", "H"},
                                                        {"m", "M"}, {"l", "M"}, {"X", "M"}, {"", "M"}};
  for (const auto& [requested, used] : noLogo) {
    EXPECT_EQ(ImageQrcodeRenderService::effectiveLevel(requested, false), used) << requested;
  }
  EXPECT_EQ(ImageQrcodeRenderService::effectiveLevel("L", true), "H");
}

TEST_F(ImageQrcodeServices, RenderedCodesDecodeBack) {
  struct Case {
    QrCodeRenderRequest request;
    const char* fileName;
  };
  // The cases vary one risk at a time: the defaults, text outside ASCII, a small canvas, JPEG's
  // lossy pixels and a code that is not black on white.
  const Case cases[] = {
      {{.content = "https://corvane.example/qr?x=1"}, "default.png"},
      {{.content = QString::fromUtf8("二维码 Corvane ✓"), .errorCorrectionLevel = "L"}, "unicode.png"},
      {{.content = "1234567890", .size = 100, .errorCorrectionLevel = "Q"}, "small.png"},
      {{.content = "JPEG", .format = "jpeg"}, "as.jpg"},
      {{.content = "coloured", .foregroundColor = QColor(0x21, 0x96, 0xF3), .backgroundColor = QColor(0xFF, 0xF9, 0xC4)},
       "coloured.png"},
  };
  for (const Case& c : cases) {
    const QString path = write(c.fileName, qrRender().renderBytesNow(c.request));
    const ImageQRCodeDecodeResult result = qrDecode().decodeFileNow(path);
    EXPECT_TRUE(result.success) << c.fileName << " " << result.errorMessage.value_or("").toStdString();
    EXPECT_EQ(result.content.value_or(""), c.request.content) << c.fileName;
    // A second reader guards against a renderer and decoder that agree only with each other. The
    // check is skipped when the helper returns nothing, and the output is trimmed because the tool
    // ends it with a newline.
    if (const auto zbar = itt::runChecker("zbarimg", {"-q", "--raw", "--nodbus", path})) {
      EXPECT_EQ(zbar->output.trimmed(), c.request.content.trimmed()) << c.fileName;
    }
  }
}

TEST_F(ImageQrcodeServices, ALogoSitsOnAWhiteSquareAndTheCodeStillReads) {
  // Left half transparent, right half opaque red, twice as wide as high: squeezed into the square.
  QImage logo(200, 100, QImage::Format_ARGB32);
  // A new QImage has undefined pixels and the loop writes only columns 100 to 199, so the left
  // half must be cleared first.
  logo.fill(qRgba(0, 0, 0, 0));
  for (int y = 0; y < 100; ++y)
    for (int x = 100; x < 200; ++x) logo.setPixel(x, y, qRgba(255, 0, 0, 255));
  const QString logoPath = saveImage("logo.png", logo);
  const QImage canvas = qrRender().renderImageNow({.content = "https://corvane.example/with-logo",
                                                   .backgroundColor = QColor(0xE8, 0xF5, 0xE9),
                                                   .logoPath = logoPath});
  ASSERT_EQ(canvas.size(), QSize(300, 300));
  // The logo's 60 pixels start at 120 with a pad of 5, so the white square runs from 120 − 5 = 115
  // to 120 + 60 + 5 = 185, both ends included. The tinted background is what makes white prove the
  // square: a bare page pixel would be E8F5E9.
  EXPECT_EQ(canvas.pixel(115, 115), qRgba(255, 255, 255, 255));  // border corner
  EXPECT_EQ(canvas.pixel(185, 185), qRgba(255, 255, 255, 255));
  EXPECT_EQ(canvas.pixel(122, 150), qRgba(255, 255, 255, 255));  // transparent logo part shows white
  EXPECT_EQ(canvas.pixel(178, 121), qRgba(255, 0, 0, 255));      // the red half fills the right of the square
  // One pixel outside the square lies a module or the background, depending on the code's pattern,
  // so the test only rules out white.
  EXPECT_NE(canvas.pixel(114, 114), qRgba(255, 255, 255, 255));
  EXPECT_EQ(canvas.pixel(5, 5), qRgba(0xE8, 0xF5, 0xE9, 255));  // quiet zone

  // A harder case: the logo grows to 300 × 0.3 = 90 pixels a side and level L is requested. The
  // logo raises the level to H, whose redundancy makes up for the modules it hides.
  const QString path = write("with_logo.png", qrRender().renderBytesNow({.content = "https://corvane.example/with-logo",
                                                                        .errorCorrectionLevel = "L",
                                                                        .logoPath = logoPath,
                                                                        .logoSizeRatio = 0.3}));
  EXPECT_EQ(qrDecode().decodeFileNow(path).content.value_or(""), "https://corvane.example/with-logo");
  if (const auto zbar = itt::runChecker("zbarimg", {"-q", "--raw", "--nodbus", path})) {
    EXPECT_EQ(zbar->output.trimmed(), "https://corvane.example/with-logo");
  }
}

TEST_F(ImageQrcodeServices, RenderFailures) {
  const QString notImage = write("logo.png", "not an image");
  // The first two rows are argument errors and so expect three parts; the others expect a message
  // alone. The last overflows on length: the largest QR code holds 1273 bytes at level H, and 4000
  // are asked for.
  const std::pair<QrCodeRenderRequest, QString> cases[] = {
      {{.content = ""}, "content||不能为空"},
      {{.content = "x", .size = 0}, "size|0|必须大于 0"},
      {{.content = "x", .logoPath = dir_.filePath("missing.png")}, "Logo 文件不存在"},
      {{.content = "x", .logoPath = notImage}, "无法解析 Logo 图片"},
      {{.content = QString(4000, 'x'), .errorCorrectionLevel = "H"}, "二维码内容过长，纠错级别 H 下无法编码"},
  };
  for (const auto& [request, expected] : cases) {
    EXPECT_EQ(qrFailureText([&] { (void)qrRender().renderBytesNow(request); }), expected) << expected.toStdString();
  }
  // Spaces are content: rendering does not trim, decoding finds nothing after trimming.
  const QString spaces = write("spaces.png", qrRender().renderBytesNow({.content = "   "}));
  EXPECT_EQ(qrDecode().decodeFileNow(spaces).errorMessage.value_or(""), "未识别到二维码内容");
}

TEST_F(ImageQrcodeServices, FormatsFollowTheExactValue) {
  // An unmatched format is no error but gives PNG, even "JPEG" in capitals. Both signatures are
  // tested, so bytes of some third format would fail too.
  const std::pair<const char*, bool> cases[] = {{"jpeg", true}, {"jpg", true},  {"JPEG", false},
                                                {"JPG", false}, {"png", false}, {"", false}};
  for (const auto& [format, jpeg] : cases) {
    const QByteArray bytes = qrRender().renderBytesNow({.content = "f", .size = 120, .format = format});
    EXPECT_EQ(bytes.startsWith("\xff\xd8"), jpeg) << format;
    EXPECT_EQ(bytes.startsWith("\x89PNG"), !jpeg) << format;
  }
}

TEST_F(ImageQrcodeServices, DecodeFailuresAndTheDoubledRetry) {
  EXPECT_EQ(qrDecode().decodeFileNow(dir_.filePath("none.png")).errorMessage.value_or(""), "图片文件不存在");
  EXPECT_EQ(qrDecode().decodeFileNow(write("text.png", "hello")).errorMessage.value_or(""),
            "图片格式不支持或文件已损坏");
  // 200 × 200 doubled is 160,000 pixels, far below kMaxRetryPixels, so the empty answer comes
  // after both attempts.
  const ImageQRCodeDecodeResult blank = qrDecode().decodeFileNow(saveImage("blank.png", itt::filledImage(200, 200, qRgb(255, 255, 255))));
  EXPECT_FALSE(blank.success);
  EXPECT_FALSE(blank.content.has_value());
  EXPECT_EQ(blank.errorMessage.value_or(""), "未识别到二维码内容");

  // One pixel per module, inside a larger picture: found at the latest on the doubled copy.
  const QImage tiny = qrRender().renderImageNow({.content = "tiny", .size = 61});
  // Size 61 less two margins of 20 leaves 21 pixels, the module count of the smallest QR code,
  // which is how each module gets one pixel. The photo doubled is 800 × 600, within the retry
  // limit.
  QImage photo = itt::filledImage(400, 300, qRgb(255, 255, 255));
  drawImageOver(photo, tiny, 170, 120);
  // Calling decodeImage directly hands over a 32-bit picture, whereas decodeFileNow passes grey
  // luma, so this covers the colour path of the reader.
  EXPECT_EQ(qrDecode().decodeImage(photo).value_or(""), "tiny");
  const ImageQRCodeDecodeResult padded =
      qrDecode().decodeFileNow(write("padded.png", qrRender().renderBytesNow({.content = "  padded\n"})));
  EXPECT_EQ(padded.content.value_or(""), "padded");
}

// A PNG whose header claims the size: one real pixel of data after an IHDR that says otherwise.
QByteArray pngClaiming(int width, int height) {
  QByteArray png = encodePng(itt::filledImage(1, 1, qRgb(0, 0, 0)), 6);
  const auto put = [&png](int at, quint32 value) {
    // PNG stores numbers with the high byte first: 60000 is 0xEA60 and becomes 00 00 EA 60.
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
  };
  // After the 8-byte signature, 4 bytes of length and 4 of chunk type, the IHDR data begins at 16
  // with the width, then the height at 20.
  put(16, static_cast<quint32>(width));
  put(20, static_cast<quint32>(height));
  // The checksum covers the type and the 13 data bytes, 17 from offset 12, so it must be computed
  // after both sizes are written. With a stale one the header itself would count as damaged and
  // the size check would not be what is tested.
  put(29, static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17)));
  return png;
}

TEST_F(ImageQrcodeServices, APictureLargerThanTheLimitIsRefusedFromItsHeader) {
  // Rethrows the stored exception to get at its type. No error and an error of another kind both
  // give nullopt, so a returned size proves the refusal was about size.
  const auto tooLargeSize = [](const ImageQRCodeDecodeResult& result) -> std::optional<QSize> {
    try {
      if (result.error) std::rethrow_exception(result.error);
    } catch (const ImageTooLargeError& e) {
      return e.size();
    } catch (...) {
    }
    return std::nullopt;
  };
  const ImageQRCodeDecodeResult huge = qrDecode().decodeFileNow(write("huge.png", pngClaiming(60000, 60000)));
  EXPECT_FALSE(huge.success);
  EXPECT_EQ(tooLargeSize(huge), QSize(60000, 60000));
  EXPECT_TRUE(huge.errorMessage.value_or("").contains("60000×60000")) << huge.errorMessage.value_or("").toStdString();
  // The one cap of every picture tool.
  EXPECT_TRUE(huge.errorMessage.value_or("").contains("300")) << huge.errorMessage.value_or("").toStdString();
  // Just inside the limit the header passes; this file then fails as the broken file it is.
  const ImageQRCodeDecodeResult inside = qrDecode().decodeFileNow(write("inside.png", pngClaiming(5000, 5000)));
  // 25 million pixels pass the cap of 300 million, but the data holds a single pixel, so decoding
  // fails as unreadable.
  EXPECT_FALSE(tooLargeSize(inside).has_value());
  EXPECT_EQ(inside.errorMessage.value_or(""), "图片格式不支持或文件已损坏");
}

// The decode's failures carry their cause, so an English page says it in English.
TEST_F(ImageQrcodeServices, DecodeFailuresNameTheirCauseInThePagesLanguage) {
  const core::i18n::I18nService english(
      {{"image_tools.common.image_missing", "Not found: {path}"},
       {"image_tools.common.image_unreadable", "Damaged or no picture ({file})"},
       {"image_tools.common.image_too_large", "Too large ({width}×{height}), at most {limit} MP ({file})"},
       {"image_tools.qrcode.feedback.decode_empty", "No QR code content found"}},
      core::i18n::Language::LANGUAGE_EN_US);
  const QString missing = dir_.filePath("none.png");
  // A null spec skips the check of the result's own message, which for the oversized picture
  // includes its dimensions.
  const struct {
    QString path;
    const char* spec;  // the result's own message, as before
    QString english;
  } cases[] = {
      {missing, "图片文件不存在", "Not found: " + missing},
      {write("text.png", "hello"), "图片格式不支持或文件已损坏", "Damaged or no picture (text.png)"},
      {write("cut.png", pngClaiming(5000, 5000)), "图片格式不支持或文件已损坏", "Damaged or no picture (cut.png)"},
      {write("huge.png", pngClaiming(60000, 60000)), nullptr, "Too large (60000×60000), at most 300 MP (huge.png)"},
      {saveImage("blank.png", itt::filledImage(200, 200, qRgb(255, 255, 255))), "未识别到二维码内容",
       "No QR code content found"},
  };
  for (const auto& c : cases) {
    const ImageQRCodeDecodeResult result = qrDecode().decodeFileNow(c.path);
    EXPECT_FALSE(result.success) << c.path.toStdString();
    // Stops the test here when no exception is stored, since the next check builds its text from
    // it.
    ASSERT_TRUE(result.error) << c.path.toStdString();
    EXPECT_EQ(imageToolErrorMessage(english, result.error), c.english);
    if (c.spec != nullptr) {
      EXPECT_EQ(result.errorMessage.value_or(""), QString::fromUtf8(c.spec));
    }
  }
}

// A logo is decoded within the cap, and its failures say which one in the page's language.
TEST_F(ImageQrcodeServices, ALogoOverTheCapIsRefusedFromItsHeader) {
  const core::i18n::I18nService english({{"image_tools.qrcode.logo_unreadable", "Cannot read the logo"},
                                         {"image_tools.qrcode.logo_missing", "No logo file"}},
                                        core::i18n::Language::LANGUAGE_EN_US);
  const QString huge = write("huge.png", itt::pngHeaderOnly(60000, 60000));
  try {
    (void)qrRender().renderImageNow({.content = "x", .logoPath = huge});
    ADD_FAILURE() << "a logo over the cap was decoded";
  } catch (const ImageTooLargeError& error) {
    EXPECT_EQ(error.size(), QSize(60000, 60000));
  }
  // The first file exists but holds plain text and the second does not exist, so unreadable and
  // missing must stay distinct failures.
  const std::pair<QString, QString> failures[] = {{write("words.png", "words"), "Cannot read the logo"},
                                                  {dir_.filePath("gone.png"), "No logo file"}};
  for (const auto& [logo, text] : failures) {
    try {
      (void)qrRender().renderImageNow({.content = "x", .logoPath = logo});
      ADD_FAILURE() << logo.toStdString();
    } catch (...) {
      // Catches everything because only the text matters here, whatever type each failure has.
      EXPECT_EQ(imageToolErrorMessage(english, std::current_exception()), text);
    }
  }
}

TEST_F(ImageQrcodeServices, RenderFileNeverOverwrites) {
  // The requested name is taken before rendering, so the service has to pick another and report it
  // in its return value.
  const QString requested = write("code.png", "taken");
  const QString written = QCoro::waitFor(qrRender().renderFile({.content = "file"}, requested));
  EXPECT_EQ(QFileInfo(written).fileName(), "code_1.png");
  EXPECT_EQ(itt::readFile(requested), "taken");
  // Reads through the coroutine, which runs decodeFileNow on a worker; the other tests call that
  // method directly.
  const ImageQRCodeDecodeResult read = QCoro::waitFor(qrDecode().decodeFile(written));
  EXPECT_EQ(read.content.value_or(""), "file");
}

}  // namespace
}  // namespace features::image_tools
