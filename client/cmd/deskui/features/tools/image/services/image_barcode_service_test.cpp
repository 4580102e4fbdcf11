/*
 * Checks the barcode service from content rules to finished pictures. The first tests call the
 * symbologies directly for error messages, readable lines, UPC-E conversion and module counts. The
 * next ones render symbols, frame them with a white margin and let two independent readers, ZXing
 * in process and zbarimg as a separate program, decode them. The last ones look at single pixels
 * and leading file bytes to pin down geometry, colours, formats and the text band.
 */
#include "features/tools/image/services/image_barcode_service.h"

#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/testing/image_fixtures.h"

#include <gtest/gtest.h>

#include <ZXing/ReadBarcode.h>

#include <QTemporaryDir>

namespace features::image_tools {
namespace {

ImageBarcodeService& barcodes() { return ImageBarcodeService::instance(); }

// Answers the message verify raises, or a null string when the content is accepted. On the way it
// checks that what() and text() of the exception agree.
QString barcodeErrorOf(const QString& type, const QString& data) {
  try {
    barcodes().barcodeForType(type).verify(data);
  } catch (const BarcodeException& error) {
    EXPECT_EQ(QString::fromStdString(error.what()), error.text());
    return error.text();
  }
  return {};
}

// A white quiet zone around the symbol, which a reader needs and the service leaves to the page.
QImage withQuietZone(const QImage& symbol) {
  // An eighth of the width but never under 20 pixels: a symbol 285 wide gets 35 on each side, one
  // 100 wide gets 20.
  const int margin = std::max(20, symbol.width() / 8);
  QImage framed(symbol.width() + 2 * margin, symbol.height() + 2 * margin, QImage::Format_RGB32);
  framed.fill(Qt::white);
  drawImageOver(framed, symbol, margin, margin);
  return framed;
}

// Falls back to Code 128 for unknown types just as barcodeForType does, so both sides of a
// comparison use the same symbology.
ZXing::BarcodeFormat zxingFormatOf(const QString& type) {
  if (type == u"Code39") return ZXing::BarcodeFormat::Code39;
  if (type == u"Code93") return ZXing::BarcodeFormat::Code93;
  if (type == u"EAN13") return ZXing::BarcodeFormat::EAN13;
  if (type == u"EAN8") return ZXing::BarcodeFormat::EAN8;
  if (type == u"UPCA") return ZXing::BarcodeFormat::UPCA;
  if (type == u"UPCE") return ZXing::BarcodeFormat::UPCE;
  if (type == u"ITF") return ZXing::BarcodeFormat::ITF;
  return ZXing::BarcodeFormat::Code128;
}

QString zxingRead(const QImage& picture, const QString& type) {
  // The view below only points at the pixels, so this image must outlive the read. Format_RGB32
  // lies in memory as blue, green, red and a filler byte on little-endian machines, which is what
  // BGRX describes.
  const QImage image = withQuietZone(picture).convertToFormat(QImage::Format_RGB32);
  const ZXing::ImageView view(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::BGRX,
                              static_cast<int>(image.bytesPerLine()));
  ZXing::DecodeHints hints;
  // Only the expected symbology is searched for, so a symbol that happens to read as another type
  // counts as a failure.
  hints.setFormats(zxingFormatOf(type));
  hints.setTryHarder(true);
  const ZXing::Result result = ZXing::ReadBarcode(view, hints);
  // The marker cannot be mistaken for decoded content, and it shows up plainly in a failed
  // comparison.
  return result.isValid() ? QString::fromStdWString(result.text()) : QStringLiteral("<unread>");
}

bool barcodeRowHasColour(const QImage& image, int y, QRgb colour) {
  // Compares colour alone; the top byte of each pixel is masked away on both sides.
  for (int x = 0; x < image.width(); ++x)
    if ((image.pixel(x, y) & 0xffffffu) == (colour & 0xffffffu)) return true;
  return false;
}

TEST(ImageBarcodeService, ValidationMessagesFollowTheSymbologyRules) {
  struct Case {
    const char* type;
    QString data;
    QString message;
  };
  // The expected check digits follow the weighted sum modulo 10. For 590123412345 the digits in
  // odd places add up to 17 and those in even places to 22, so 17 + 3 × 22 = 83 and 7 is missing
  // to reach 90. A final 8 is therefore rejected with 7 named as the right digit.
  const Case cases[] = {
      {"Code39", "abc", R"(Unable to encode "a" to CODE 39 Barcode)"},
      {"Code93", "AB#", R"(Unable to encode "#" to CODE 93 Barcode)"},
      {"Code128", QString::fromUtf8("caf\u00e9"), QString::fromUtf8("Unable to encode \"\u00e9\" to CODE 128 Barcode")},
      {"Code128", QString(81, 'A'),
       "Unable to encode \"" + QString(81, 'A') + "\", maximum length is 80 for CODE 128 Barcode"},
      {"EAN13", "12345", R"(Unable to encode "12345" to EAN 13 Barcode, it is not 13 digits)"},
      {"EAN13", "5901234123458", R"(Unable to encode "5901234123458" to EAN 13 Barcode, checksum "8" should be "7")"},
      {"EAN13", "59012341234a", R"(Unable to encode "a" to EAN 13 Barcode)"},
      // The length test comes before the character test.
      {"EAN8", "abc", R"(Unable to encode "abc" to EAN 8 Barcode, it is not 8 digits)"},
      {"EAN8", "96385075", R"(Unable to encode "96385075" to EAN 8 Barcode, checksum "5" should be "4")"},
      {"UPCA", "0123456789", R"(Unable to encode "0123456789" to UPC A Barcode, it is not 12 digits)"},
      {"UPCA", "012345678900", R"(Unable to encode "012345678900" to UPC A Barcode, checksum "0" should be "5")"},
      {"UPCE", "123456789", R"(Unable to encode "123456789", minimum length is 11 for UPC E Barcode)"},
      {"UPCE", "1234567890", R"(Unable to encode "1234567890", minimum length is 11 for UPC E Barcode)"},
      {"UPCE", "21234565", R"(Unable to convert "21234565" to UPC A Barcode)"},
      {"UPCE", "12345", R"(Unable to convert "12345" to UPC A Barcode)"},
      {"UPCE", "12a456", R"(Unable to convert "12a456" to UPC A Barcode)"},
      {"UPCE", "01234566", R"(Unable to encode "01234566" to UPC E Barcode, checksum "6" should be "5")"},
      {"UPCE", "0123456789012", R"(Unable to encode "0123456789012" to UPC E Barcode, it is not 12 digits)"},
      {"UPCE", "012345678905", R"(Unable to convert "012345678905" to UPC E Barcode)"},
      {"UPCE", "21234500006", R"(Unable to convert "21234500006" to UPC E Barcode)"},
      {"ITF", "12345", "ITF barcode can only encode an even number of digits."},
      {"ITF", "12a4", R"(Unable to encode "a" to ITF Barcode)"},
      {"ITF", QString(1002, '1'),
       "Unable to encode \"" + QString(1002, '1') + "\", maximum length is 1000 for ITF Barcode"},
  };
  for (const Case& c : cases) {
    // The exception text carries its class name in front, so the table holds only the part after
    // it. The content is cut to 20 characters in the failure note because some entries are very
    // long.
    EXPECT_EQ(barcodeErrorOf(c.type, c.data), "BarcodeException: " + c.message)
        << c.type << " " << c.data.left(20).toStdString();
  }
}

TEST(ImageBarcodeService, AcceptedContentsAndTheirReadableLines) {
  struct Case {
    const char* type;
    const char* data;
    const char* readable;
  };
  // The UPC-E rows reach one symbol from several spellings: 123456 gets number system 0 in front
  // and check digit 5 behind, and 01234500006 is the same number written as UPC-A without its
  // check digit. With number system 1 the check digit becomes 2.
  const Case cases[] = {
      {"Code39", "ABC", "*ABC*"},
      {"Code39", "A-. $/+%9", "*A-. $/+%9*"},
      {"Code128", "abc\t\x7f", "abc\t\x7f"},
      {"EAN13", "590123412345", "5901234123457"},
      {"EAN13", "5901234123457", "5901234123457"},
      {"EAN8", "9638507", "96385074"},
      {"UPCA", "01234567890", "012345678905"},
      {"UPCE", "123456", "01234565"},
      {"UPCE", "0123456", "01234565"},
      {"UPCE", "01234565", "01234565"},
      {"UPCE", "01234500006", "01234565"},
      {"UPCE", "012345000065", "01234565"},
      {"UPCE", "1123456", "11234562"},
      {"ITF", "1234", "1234"},
      {"ITF", "", ""},
  };
  for (const Case& c : cases) {
    const BarcodeSymbology& symbology = barcodes().barcodeForType(c.type);
    // The readable line is compared even when verify throws, since this expectation does not end
    // the test.
    EXPECT_NO_THROW(symbology.verify(c.data)) << c.type << " " << c.data;
    EXPECT_EQ(symbology.humanReadable(c.data), QString::fromLatin1(c.readable)) << c.type << " " << c.data;
  }
}

TEST(ImageBarcodeService, UpcEZeroSuppressionExpandsAndCompressesBack) {
  // One row for each zero-suppression pattern, chosen by the sixth digit. With 0 the number keeps
  // two leading digits before the zeros, with 3 it keeps three, with 4 four, and with 5 all five.
  const std::pair<const char*, const char*> known[] = {
      {"123450", "01200000345"}, {"123453", "01230000045"}, {"123454", "01234000005"}, {"123455", "01234500005"}};
  for (const auto& [six, upcA] : known) {
    EXPECT_EQ(upcEToUpcA(six), upcA) << six;
    EXPECT_EQ(upcAToUpcE(upcA), six) << six;
  }
  // The step of 997 samples about a thousand values, and since it shares no factor with 10, the
  // last digit runs through all ten cases.
  for (int value = 0; value < 1000000; value += 997) {
    const QString six = QString::number(value).rightJustified(6, '0');
    for (const QString system : {QStringLiteral("0"), QStringLiteral("1")}) {
      // By the patterns above, 120030 and 120033 both expand to 01200000003. That is why the round
      // trip below starts from the long form and does not compare the six digits.
      const QString upcA = upcEToUpcA(system + six);
      ASSERT_EQ(upcA.size(), 11);
      // Several six-digit forms may name one number; each must expand to what it compresses to.
      EXPECT_EQ(upcEToUpcA(system + upcAToUpcE(upcA)), upcA) << six.toStdString();
    }
  }
}

TEST(ImageBarcodeService, SymbolLengthsMatchTheSymbologies) {
  // Code 128 takes the shortest encoding: digits pair up in set C.
  const std::pair<const char*, std::size_t> code128[] = {
      {"1234567890", 11 * 7 + 13},  // start C, five pairs, check
      {"12345", 11 * 6 + 13},       // five symbols either way, then the check
      {"AB12345678", 11 * 9 + 13},  // start B, A, B, code C, four pairs, check
      {"A1B", 11 * 5 + 13},
      {"\tx", 11 * 5 + 13},  // one shift beats switching
  };
  // Each Code 128 symbol is 11 modules wide and the stop pattern 13. Ten digits therefore take 7 ×
  // 11 + 13 = 90 modules.
  for (const auto& [data, modules] : code128) EXPECT_EQ(code128Symbology().modules(data).size(), modules) << data;
  // Start, three letters and stop make five characters of 12 modules, each followed by a gap of
  // one except the last: 64 modules.
  EXPECT_EQ(code39Symbology().modules("ABC").size(), 13U * 5 - 1);
  // Start, three letters, two check characters and stop make seven characters of 9 modules, closed
  // by a single bar.
  EXPECT_EQ(code93Symbology().modules("ABC").size(), 9U * 7 + 1);
  // Guards of 3, 5 and 3 modules around twelve digits of 7 modules: 11 + 84 = 95.
  EXPECT_EQ(ean13Symbology().modules("590123412345").size(), 95U);
  EXPECT_EQ(ean8Symbology().modules("9638507").size(), 67U);
  EXPECT_EQ(upcASymbology().modules("01234567890").size(), 95U);
  // Six digits of 7 modules between a start guard of 3 and an end guard of 6; the number system
  // and check digit have no bars of their own.
  EXPECT_EQ(upcESymbology().modules("01234565").size(), 51U);
  // A start of 4, two digit pairs of 18 and a stop of 5 give 45 modules.
  EXPECT_EQ(itfSymbology().modules("1234").size(), 4U + 2 * 18 + 5);
  // The 12 digits as entered carry the same bars as the 13 with their check digit.
  EXPECT_EQ(ean13Symbology().modules("590123412345"), ean13Symbology().modules("5901234123457"));
}

TEST(ImageBarcodeService, GeneratedBarcodesReadBackThroughZxing) {
  // The literal after \x01 is split in two because a hexadecimal escape would otherwise swallow
  // the digits that follow it.
  const std::pair<const char*, const char*> cases[] = {
      {"Code128", "1234567890"},      {"Code128", "Hello, World! 123"}, {"Code128", "ab\tCD\x01" "12345"},
      {"Code128", "PRODUCT001"},      {"Code39", "CODE-39 $/+%"},       {"Code93", "CODE 93-TEST."},
      {"EAN13", "5901234123457"},     {"EAN8", "96385074"},             {"UPCA", "012345678905"},
      {"UPCE", "01234565"},           {"ITF", "1234567890"},            {"ITF", "00123456789012"},
  };
  for (const auto& [type, data] : cases) {
    // Three pixels per module; fractional module widths follow below.
    const auto width = static_cast<int>(barcodes().barcodeForType(type).modules(data).size() * 3);
    // The text is left out so that the picture holds nothing but bars; the two checks after the
    // loop keep it on.
    const QImage image = barcodes().renderImage({.data = data, .type = type, .width = width, .height = 120,
                                                 .showText = false});
    EXPECT_EQ(zxingRead(image, type), QString::fromLatin1(data)) << type << " " << data << " read "
                                                                 << zxingRead(image, type).toStdString();
  }
  // A 12-digit EAN-13 reads back with its computed check digit, at the pages' default width.
  EXPECT_EQ(zxingRead(barcodes().renderImage({.data = "590123412345", .type = "EAN13", .width = 300}), "EAN13"),
            "5901234123457");
  // Two pixels per module are enough.
  EXPECT_EQ(zxingRead(barcodes().renderImage({.data = "1234567890", .type = "Code128", .width = 180, .height = 50}),
                      "Code128"),
            "1234567890");
}

// Covers the whole path to a file: the symbol is encoded to PNG, decoded again, framed, saved and
// read by an external program.
TEST(ImageBarcodeService, GeneratedBarcodesReadBackThroughZbar) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The third column is the reader's own output, with the symbology name before the content. The
  // EAN entries are given without a check digit, so the expected text proves that the service
  // computed it.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"Code128", "Corvane-128", "CODE-128:Corvane-128"}, {"Code39", "ABC-123", "CODE-39:ABC-123"},
      {"Code93", "CODE93", "CODE-93:CODE93"},             {"EAN13", "590123412345", "EAN-13:5901234123457"},
      {"EAN8", "9638507", "EAN-8:96385074"},              {"ITF", "12345678", "I2/5:12345678"},
  };
  for (const auto& [type, data, expected] : cases) {
    // One file per type, which works because no type occurs twice; the folder is deleted with dir.
    const QString path = dir.filePath(QString::fromLatin1(type) + ".png");
    const QImage image = decodeImage(barcodes().renderBarcode({.data = data, .type = type, .width = 500}));
    ASSERT_FALSE(itt::saveImage(withQuietZone(image), path).isEmpty());
    const auto run = itt::runChecker("zbarimg", {"-q", "--nodbus", path});
    // A missing reader fails the test instead of skipping it, and stopping here keeps the next
    // line from using an empty result.
    ASSERT_TRUE(run) << "zbarimg is not installed (scripts/install-deps.sh installs it)";
    EXPECT_EQ(run->output.trimmed(), QString::fromLatin1(expected)) << type;
  }
}

TEST(ImageBarcodeService, CanvasBarsAndTextBandGeometry) {
  const QImage plain = barcodes().renderImage({.data = "1234567890", .width = 300, .height = 100, .showText = false});
  EXPECT_EQ(plain.size(), QSize(300, 100));
  EXPECT_FALSE(plain.hasAlphaChannel());
  EXPECT_TRUE(barcodeRowHasColour(plain, 0, qRgb(0, 0, 0)));
  // The bar span ends at row 100, which lies outside this picture, so clipping has to leave row 99
  // filled.
  EXPECT_TRUE(barcodeRowHasColour(plain, 99, qRgb(0, 0, 0)));
  // The bars run from the left edge to the right edge: no quiet zone.
  EXPECT_EQ(plain.pixel(0, 50) & 0xffffffu, 0u);
  EXPECT_EQ(plain.pixel(299, 50) & 0xffffffu, 0u);

  const QImage withText = barcodes().renderImage({.data = "1234567890", .width = 300, .height = 100});
  // The band adds 26 rows below the 100 asked for.
  EXPECT_EQ(withText.size(), QSize(300, 126));
  EXPECT_TRUE(barcodeRowHasColour(withText, 100, qRgb(0, 0, 0)));  // bars also cover the band's first row
  // Bars end at row 100 and text starts at 100 + 6 = 106, so the five rows between must stay free
  // of black.
  for (int y = 101; y < 106; ++y) EXPECT_FALSE(barcodeRowHasColour(withText, y, qRgb(0, 0, 0))) << y;
  bool inked = false;
  for (int y = 106; y < 126; ++y) {
    // Any pixel darker than mid-grey counts as ink, so the test does not depend on the shape of
    // the glyphs.
    for (int x = 0; x < 300; ++x) inked = inked || qRed(withText.pixel(x, y)) < 128;
  }
  EXPECT_TRUE(inked);

  // Across: a bar from 10.2 to 12.7 fills columns 10 to 12 (its edges to the nearest pixel); a
  // one-module bar at 1.1 pixels per module keeps one column and its neighbour space; a bar ending
  // on the right edge covers the last column. Along: the end is clamped to one past the area.
  const std::tuple<double, double, int, int> across[] = {
      {10.2, 2.5, 10, 12}, {10.2, 1.11, 10, 10}, {12.42, 1.11, 12, 13}, {297.0, 3.0, 297, 299}, {0.3, 0.1, 0, 0}};
  for (const auto& [start, length, first, last] : across) {
    EXPECT_EQ(barcodePixelSpan(start, length, 300).first, first) << start;
    // For 12.42 and 1.11 the edges round to 12 and 14, so columns 12 and 13 are filled. For 0.3
    // and 0.1 both edges round to 0, and the bar still keeps column 0.
    EXPECT_EQ(barcodePixelSpan(start, length, 300).last, last) << start;
  }
  EXPECT_EQ(barcodePixelSpan(0, 100, 100, true).first, 0);
  EXPECT_EQ(barcodePixelSpan(0, 100, 100, true).last, 100);
}

TEST(ImageBarcodeService, ColoursTypesAndFormats) {
  const BarcodeRenderRequest base{.data = "12345678", .width = 200, .height = 60};
  // The leading bytes are the file signatures of PNG and JPEG. An upper-case "JPG" is not a known
  // format value and so gives PNG.
  EXPECT_TRUE(barcodes().renderBarcode({.data = base.data, .format = "JPG"}).startsWith("\x89PNG"));
  EXPECT_TRUE(barcodes().renderBarcode({.data = base.data, .format = "png"}).startsWith("\x89PNG"));
  EXPECT_TRUE(barcodes().renderBarcode({.data = base.data, .format = "jpeg"}).startsWith("\xff\xd8"));
  EXPECT_TRUE(barcodes().renderBarcode({.data = base.data, .format = "jpg"}).startsWith("\xff\xd8"));

  // The label, and any other value, draw Code 128.
  const QImage code128 = barcodes().renderImage({.data = base.data, .type = "Code128"});
  EXPECT_EQ(barcodes().renderImage({.data = base.data, .type = "Code 128"}), code128);
  EXPECT_EQ(barcodes().renderImage({.data = base.data, .type = "QR"}), code128);

  // Red on light yellow; a transparent foreground paints nothing.
  const QImage red = barcodes().renderImage({.data = base.data, .foregroundColor = QColor(0xF4, 0x43, 0x36),
                                             .backgroundColor = QColor(0xFF, 0xF9, 0xC4), .showText = false});
  // The first bar starts at the left edge, so column 0 must have exactly the foreground colour.
  EXPECT_EQ(red.pixel(0, 10), qRgb(0xF4, 0x43, 0x36));
  EXPECT_TRUE(barcodeRowHasColour(red, 10, qRgb(0xFF, 0xF9, 0xC4)));
  const QImage none = barcodes().renderImage({.data = base.data, .foregroundColor = QColor(0, 0, 0, 0),
                                              .backgroundColor = QColor(0xE1, 0xF5, 0xFE)});
  // The text is on here as well, so an even fill proves that neither bars nor glyphs were painted.
  EXPECT_EQ(none, itt::filledImage(none.width(), none.height(), qRgb(0xE1, 0xF5, 0xFE)));

  const auto half = ImageBarcodeService::toImageColor(QColor::fromRgbF(0.5f, 1.0f, 0.0f, 0.5f));
  // 0.5 × 255 = 127.5, which rounds away from zero to 128; plain truncation would give 127.
  EXPECT_EQ(half, (std::array<int, 4>{128, 255, 0, 128}));

  // Lower-case letters are outside Code 39, and the symbology's exception must pass through
  // rendering unchanged.
  EXPECT_THROW((void)barcodes().renderBarcode({.data = "abc", .type = "Code39"}), BarcodeException);
}

TEST(ImageBarcodeService, TheSavedTextIsTheContentAsTyped) {
  // EAN-13 of 12 digits: the bars carry the check digit, the band shows what was typed.
  const QImage typed = barcodes().renderImage({.data = "590123412345", .type = "EAN13"});
  const QImage full = barcodes().renderImage({.data = "5901234123457", .type = "EAN13"});
  EXPECT_EQ(typed.copy(0, 0, 300, 100), full.copy(0, 0, 300, 100));
  // The comparison starts at row 101 because row 100 still belongs to the bars, which are the same
  // in both pictures.
  EXPECT_NE(typed.copy(0, 101, 300, 25), full.copy(0, 101, 300, 25));
}

}  // namespace
}  // namespace features::image_tools
