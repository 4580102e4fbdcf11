/*
 * Runs the shared header, decode and preview steps, and the tool services built on them, over
 * small pictures written into a temporary directory. The inputs are whole, cut short, mislabelled,
 * oversized by their header alone, or read by a reader process made to fail. Expectations cover
 * both the exception type and the exact words a user sees, so a changed message breaks these tests
 * as well. Most failing cases stand beside a good one, which shows that the refusal comes from the
 * defect and not from the format. One test lowers Qt's process-wide allocation limit and has to
 * put it back.
 */
#include "features/tools/image/services/image_service_support.h"

#include "core/file/local_failure.h"
#include "features/tools/image/services/analysis/image_exif_service.h"
#include "features/tools/image/services/analysis/image_info_service.h"
#include "features/tools/image/services/image_qrcode_service.h"
#include "core/file/safe_output_file.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/image_compress_service.h"
#include "features/tools/image/services/image_resize_service.h"
#include "features/tools/image/services/image_tool_errors.h"
#include "features/tools/image/services/optimization/gif_metadata.h"
#include "features/tools/image/services/optimization/image_metadata_remove_service.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "testing/gif_frames.h"
#include "testing/hostile_reader.h"

#include <gtest/gtest.h>

#include <cstring>

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>


namespace features::image_tools {
namespace {

// Lets a test claim any size without building the pixels: 60000 × 60000 would be 3.6 billion of
// them.
QByteArray pngHeaderOnly(quint32 width, quint32 height) { return itt::pngHeaderOnly(width, height); }

QByteArray animatedGif(const QImage& frame, int frames) { return itt::animatedGifOf(encodeGif(frame), frames); }

// Written by Qt, so the tests that use it need Qt's WebP plugin. Quality 90 is lossy, hence they
// compare sizes and errors, not pixels.
QByteArray encodeWebp(const QImage& image) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "WEBP", 90);
  return out;
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty directory that
// is removed with it; file names may repeat between tests.
class ImageServiceSupport : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test writes to a directory that
  // was not made.
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  // Gives back the path written. The name may hold a subfolder, as "whole/photo.jpg" does further
  // down.
  QString file(const QString& name, const QByteArray& bytes) { return itt::writeFile(dir.filePath(name), bytes); }
  QTemporaryDir dir;
};

TEST_F(ImageServiceSupport, TheHeaderIsReadAndTheCapCheckedBeforeAnyDecode) {
  const QByteArray photo = encodePng(itt::gradientImage(40, 30), 6);
  const QString fine = file("fine.png", photo);
  const QString empty = file("empty.jpg", {});
  const QString cut = file("cut.png", photo.left(photo.size() / 2));
  const QString huge = file("huge.png", pngHeaderOnly(60000, 60000));
  // Named .png on purpose: the format has to come from the bytes, not from the extension.
  const QString text = file("notes.png", "not a picture");

  const ImageHeader header = readImageHeader(fine);
  EXPECT_EQ(header.format, "png");
  EXPECT_EQ(header.size, QSize(40, 30));
  EXPECT_FALSE(header.tooLarge());
  EXPECT_EQ(decodeImageFile(fine).size(), QSize(40, 30));

  // The header alone tells the size of a picture too large to decode, and nothing is allocated.
  const ImageHeader big = readImageHeader(huge);
  EXPECT_EQ(big.size, QSize(60000, 60000));
  EXPECT_TRUE(big.tooLarge());
  // Caught by hand because the size and the message are examined too; ADD_FAILURE covers the case
  // where nothing is thrown.
  try {
    (void)decodeImageFile(huge);
    ADD_FAILURE() << "decoded past the cap";
  } catch (const ImageTooLargeError& e) {
    EXPECT_EQ(e.size(), QSize(60000, 60000));
    EXPECT_TRUE(e.message().contains(QString::fromUtf8("60000×60000"))) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains(QStringLiteral("300"))) << e.message().toStdString();
  }

  // Three different defects meet one expectation. The half PNG raises ImageIncompleteError, which
  // passes because it is a kind of ImageUnreadableError. The thumbnail loader gives a null image
  // for the same files instead of throwing.
  for (const QString& broken : {empty, cut, text}) {
    EXPECT_THROW((void)decodeImageFile(broken), ImageUnreadableError) << broken.toStdString();
    EXPECT_TRUE(loadCheckedThumbnail(broken, 100).isNull());
  }
  EXPECT_THROW((void)readImageHeader(empty), ImageUnreadableError);
  EXPECT_TRUE(loadCheckedThumbnail(huge, 100).isNull());

  // A missing file fails at the opener, before any format is looked at, so it has to arrive as a
  // local file error with its cause and not as an unreadable picture.
  try {
    (void)decodeImageFile(dir.filePath("missing.png"));
    ADD_FAILURE() << "a missing file decoded";
  } catch (const core::file::LocalFileError& e) {
    EXPECT_EQ(e.cause(), core::file::LocalFailureCause::fileNotFound);
  }

  const QString moving = file("moving.gif", animatedGif(itt::gradientImage(8, 8), 3));
  EXPECT_EQ(readImageHeader(moving).frameCount, 3);
  EXPECT_TRUE(readImageHeader(moving).animated());
  EXPECT_FALSE(readImageHeader(fine).animated());
}

TEST_F(ImageServiceSupport, FailuresNameTheirPlainCauseInTheTablesLanguage) {
  // Holds just the two texts the test needs. The calls without a service are expected to answer in
  // Chinese, those given this one in English, for the same exceptions.
  const core::i18n::I18nService english(
      {{"common.local_failure.folder_not_writable", "Cannot write to the folder: {path}"},
       {"image_tools.common.image_unreadable", "Cannot read the picture ({file})"}},
      core::i18n::LANGUAGE_EN_US);
  const auto local = std::make_exception_ptr(
      core::file::LocalFileError(core::file::LocalFailureCause::folderNotWritable, "/out/a.jpg", "EACCES"));
  const auto unreadable = std::make_exception_ptr(ImageUnreadableError("/in/cat.png"));
  // Stands for an exception of no known kind, with library wording and a path in it that must not
  // reach the user.
  const auto other = std::make_exception_ptr(std::runtime_error("libfoo: bad marker at /in/cat.png"));

  EXPECT_EQ(imageToolErrorMessage(local), QString::fromUtf8("无法写入文件夹：/out/a.jpg"));
  EXPECT_EQ(imageToolErrorMessage(english, local), "Cannot write to the folder: /out/a.jpg");
  // An unreadable picture is named by its file name alone, while the folder error above keeps the
  // full path.
  EXPECT_EQ(imageToolErrorMessage(unreadable), QString::fromUtf8("无法读取图片：文件已损坏或不是图片（cat.png）"));
  EXPECT_EQ(imageToolErrorMessage(english, unreadable), "Cannot read the picture (cat.png)");
  // The unknown error has to give a general message with its code and drop what() altogether.
  const QString hidden = imageToolErrorMessage(english, other);
  EXPECT_FALSE(hidden.contains("libfoo"));
  EXPECT_TRUE(hidden.contains("VT-2000")) << hidden.toStdString();
}

TEST_F(ImageServiceSupport, EditingServicesReportLocalCausesAndUnreadableInputsPlainly) {
  const QString photo = file("photo.png", encodePng(itt::gradientImage(40, 30), 6));
  const QString fake = file("fake.jpg", "not a picture");
  const QString huge = file("huge.png", pngHeaderOnly(60000, 60000));
  struct Case {
    const char* what;
    ImageResizeRequest request;
    const char* starts;
  };
  // The first two cases read a good picture and fail on the output, the last two fail on the
  // input. /sys takes no new files even from root, so the first case holds whoever runs the test.
  // The long name comes to 304 bytes with its extension, over the usual limit of 255 for one name.
  const Case cases[] = {
      {"a folder that cannot be written", {.inputPath = photo, .outputPath = QString("/sys/photo_resized.png")},
       "无法写入文件夹："},
      {"a name over 255 bytes",
       {.inputPath = photo, .outputPath = dir.filePath(QString(300, QLatin1Char('n')) + ".png")}, "文件名过长："},
      {"no picture", {.inputPath = fake}, "无法读取图片：文件已损坏或不是图片（fake.jpg）"},
      {"too many pixels", {.inputPath = huge}, "图片过大（60000×60000）"},
  };
  for (const auto& c : cases) {
    const ImageResizeResult result = ImageResizeService::instance().resizeNow(c.request);
    EXPECT_FALSE(result.success) << c.what;
    ASSERT_TRUE(result.errorMessage.has_value()) << c.what;
    // Only the beginning is compared, since some messages go on with a path, and the path of the
    // temporary directory differs from run to run.
    EXPECT_TRUE(result.errorMessage->startsWith(QString::fromUtf8(c.starts))) << c.what << ": "
                                                                               << result.errorMessage->toStdString();
    // The exception itself has to be kept beside the text, for callers that word it in another
    // language through imageToolErrorMessage.
    EXPECT_TRUE(result.error) << c.what;
  }
  const auto compressed = ImageCompressService::instance().compressNow({.inputPath = fake});
  EXPECT_EQ(compressed.errorMessage, QString::fromUtf8("无法读取图片：文件已损坏或不是图片（fake.jpg）"));
}

// A picture whose reader died or was ended past its budget in the middle of the read is neither
// damaged nor too large: the tools say the read was interrupted, for another try.
TEST_F(ImageServiceSupport, AReaderThatEndedMidReadSaysTheReadWasInterrupted) {
  const QString photo = file("photo.png", encodePng(itt::gradientImage(40, 30), 6));
  // The budget is short because the hanging reader ends only when it runs out: 300 ms is what each
  // hang costs the test.
  const deskui_testing::ScopedHostileReaders readers(core::reader::ReaderKind::picture, std::chrono::milliseconds(300));
  for (const auto& script : {core::reader::hostile::Script().exit(), core::reader::hostile::Script().hang()}) {
    ASSERT_TRUE(readers.arm(script));
    const ImageResizeResult resized = ImageResizeService::instance().resizeNow({.inputPath = photo});
    EXPECT_FALSE(resized.success);
    EXPECT_EQ(resized.errorMessage, QString::fromUtf8("无法读取图片：读取中断（photo.png）"));
    // Armed again so that the direct decode meets the script just as the resize did.
    ASSERT_TRUE(readers.arm(script));
    EXPECT_THROW((void)decodeImageFile(photo), ImageReadInterruptedError);
  }
}

TEST_F(ImageServiceSupport, AGrowingCompressionSaysSoAndAnimationsSayTheyLostFrames) {
  // A JPEG photo named .png is written as PNG: several times its size.
  const QString disguised = file("photo.png", encodeJpeg(itt::noiseImage(200, 150), 60));
  const auto grown = ImageCompressService::instance().compressNow({.inputPath = disguised, .quality = 80});
  ASSERT_TRUE(grown.success);
  EXPECT_GT(*grown.compressedSize, grown.inputSize);
  EXPECT_TRUE(grown.grew());
  // The opposite case: a smooth picture stored at quality 100 and written again at 40 has to
  // shrink, so grew() is shown to give both answers.
  const QString plain = file("plain.jpg", encodeJpeg(itt::gradientImage(200, 150), 100));
  const auto shrunk = ImageCompressService::instance().compressNow({.inputPath = plain, .quality = 40});
  ASSERT_TRUE(shrunk.success);
  EXPECT_FALSE(shrunk.grew());
  EXPECT_FALSE(shrunk.firstFrameOnly);

  const QString moving = file("moving.gif", animatedGif(itt::gradientImage(16, 16), 3));
  // Compression and resizing write one frame of the three and must say so; the still JPEG above
  // shows the flag unset.
  EXPECT_TRUE(ImageCompressService::instance().compressNow({.inputPath = moving}).firstFrameOnly);
  const auto resized = ImageResizeService::instance().resizeNow({.inputPath = moving, .width = 8, .height = 8});
  ASSERT_TRUE(resized.success);
  EXPECT_TRUE(resized.firstFrameOnly);
}

TEST_F(ImageServiceSupport, MetadataRemovalOfAGifKeepsEveryFrameAndItsExtension) {
  const QString moving = file("moving.gif", animatedGif(itt::gradientImage(16, 16), 3));
  const auto result = ImageMetadataRemoveService::instance().removeNow({.inputPath = moving, .outputDir = dir.path()});
  ASSERT_TRUE(result.success) << result.errorMessage.value_or(QString()).toStdString();
  EXPECT_EQ(*result.outputPath, dir.filePath("moving_clean.gif"));
  EXPECT_FALSE(result.firstFrameOnly);
  const QByteArray written = itt::readFile(*result.outputPath);
  // Looks for the raw bytes of a comment and of an XMP block, which must be gone, and then for the
  // NETSCAPE2.0 extension, which must stay: it carries the loop count, and without it the
  // animation would play once.
  EXPECT_FALSE(written.contains("where i live"));
  EXPECT_FALSE(written.contains("XMP DataXMP"));
  EXPECT_TRUE(written.contains("NETSCAPE2.0"));
  // Qt's own reader judges the result, so a mistake shared by the tool's GIF reading and writing
  // would still show.
  QImageReader reader(*result.outputPath);
  EXPECT_EQ(reader.format(), "gif");
  EXPECT_EQ(reader.imageCount(), 3);
  EXPECT_EQ(reader.read().size(), QSize(16, 16));

  // Frames copied byte for byte: stripping what was stripped changes nothing more.
  EXPECT_EQ(gifWithoutMetadata(written, *result.outputPath), written);
  // Forty bytes cannot hold the three frames, so the stripper has to refuse them and not hand back
  // a shortened GIF.
  EXPECT_THROW((void)gifWithoutMetadata(written.left(40), moving), ImageUnreadableError);
}

// A GIF decodes into its screen grown to every frame: a small first frame does not let a canvas
// over the cap through.
TEST_F(ImageServiceSupport, AGifIsHeldToTheCapByItsScreenAndEveryFrame) {
  using deskui_testing::gifWithFrames;
  // The screen and the first frame are just 64 × 64, but the second frame starts at 60000 and is
  // 64 wide, so the canvas grows to 60064 on each side. The near.gif case below has the same
  // screen without that frame and decodes.
  const QString far = file("far.gif", gifWithFrames(64, 64, {{0, 0, 64, 64}, {60000, 60000, 64, 64}}));
  try {
    (void)decodeImageFile(far);
    ADD_FAILURE() << "decoded past the cap";
  } catch (const ImageTooLargeError& e) {
    EXPECT_EQ(e.size(), QSize(60064, 60064));
  }
  EXPECT_TRUE(loadCheckedThumbnail(far, 100).isNull());
  EXPECT_EQ(decodeImageFile(file("near.gif", gifWithFrames(64, 64, {{0, 0, 64, 64}}))).size(), QSize(64, 64));
}

// PNGs decode straight into the working format, 16-bit samples rounded to 8 as the toolkit's own
// conversion rounds them, and previews reduced as their rows arrive.
TEST_F(ImageServiceSupport, PngsOfEveryDepthDecodeToTheToolkitsWorkingPixels) {
  // The factors keep red and green within 16 bits (36 × 1771 + 22 × 13 = 64042), and blue is
  // masked because 36 × 22 × 97 = 76824 runs over. The low bytes vary, so rounding to 8 bits
  // differs from cutting them off. Alpha falls from 65535 to 29535 and is never zero.
  QImage deep(37, 23, QImage::Format_RGBA64);
  for (int y = 0; y < deep.height(); ++y) {
    for (int x = 0; x < deep.width(); ++x) {
      deep.setPixelColor(x, y, QColor::fromRgba64(quint16(x * 1771 + y * 13), quint16(y * 2801), quint16((x * y * 97) & 0xFFFF),
                                                  quint16(65535 - x * 1000)));
    }
  }
  QImage grey(37, 23, QImage::Format_Grayscale8);
  for (int y = 0; y < grey.height(); ++y) {
    // The value wraps at 256: the last pixel is 36 × 7 + 22 = 274, stored as 18. Only variety
    // matters here, as both decoders read the same file.
    for (int x = 0; x < grey.width(); ++x) grey.scanLine(y)[x] = uchar(x * 7 + y);
  }
  for (const QImage& picture : {deep, deep.convertToFormat(QImage::Format_Grayscale16), grey,
                                deep.convertToFormat(QImage::Format_RGB888), deep.convertToFormat(QImage::Format_Indexed8)}) {
    SCOPED_TRACE(int(picture.format()));
    // The toolkit's writer keeps 16-bit samples.
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&out, "PNG"));
    const QImage toolkit = QImage::fromData(png, "png");
    // The expected pixels are Qt's own decode brought to the working format: ARGB32 when the
    // picture has alpha, RGB32 otherwise.
    const QImage expected = toolkit.convertToFormat(toolkit.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const QImage ours = decodeImageBytes(png, QStringLiteral("p.png"));
    ASSERT_EQ(ours.format(), expected.format());
    ASSERT_EQ(ours.size(), expected.size());
    for (int y = 0; y < ours.height(); ++y) {
      // Compared row by row over width × 4 bytes, the fourth byte of each pixel included, so a
      // wrong alpha or filler byte fails too.
      ASSERT_EQ(std::memcmp(ours.constScanLine(y), expected.constScanLine(y), size_t(ours.width()) * 4), 0) << "row " << y;
    }
    // Fitting 37 × 23 into 10 × 10 gives 10 × 6: the height is 10 × 23 / 37, cut down to a whole
    // number.
    EXPECT_EQ(loadCheckedThumbnail(file("p.png", png), 10).size(), QSize(37, 23).scaled(10, 10, Qt::KeepAspectRatio));
  }
}

// The toolkit keeps one allocation limit for the whole process, which any code may lower (the QR
// decoder once did, to a quarter of what the cap needs): pictures within the cap still decode
// (their own libraries decode them, not the toolkit), and no decode moves the limit.
TEST_F(ImageServiceSupport, PicturesWithinTheCapDecodeWhateverLimitOtherCodeLeft) {
  // Kept for two uses: to show that the decodes below leave the limit alone, and to restore it at
  // the end.
  const int before = QImageReader::allocationLimit();
  const QString small = file("small.png", encodePng(itt::gradientImage(16, 16), 6));
  (void)decodeImageFile(small);
  (void)ImageQRCodeService::instance().decodeFileNow(small);
  EXPECT_EQ(QImageReader::allocationLimit(), before);

  // 2400 × 1800 takes about 17 MB decoded: above what the limit now allows.
  QImageReader::setAllocationLimit(8);
  const QImage picture = itt::gradientImage(2400, 1800);
  const QString jpeg = file("big.jpg", encodeJpeg(picture, 80));
  const QString png = file("big.png", encodePng(picture, 1));
  for (const QString& path : {jpeg, png}) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_EQ(ImageInfoService::instance().inspectNow(path).width, 2400);
    const auto cleaned = ImageMetadataRemoveService::instance().removeNow({.inputPath = path, .outputDir = dir.path()});
    EXPECT_TRUE(cleaned.success) << cleaned.errorMessage.value_or(QString()).toStdString();
    EXPECT_EQ(decodeImageFile(path).size(), QSize(2400, 1800));
    // Checked for each path, after the services and the decode have run: none of them may raise
    // the limit to get its work done.
    EXPECT_EQ(QImageReader::allocationLimit(), 8);
  }
  // The limit belongs to the process, so tests that run later would otherwise inherit the 8 MB.
  QImageReader::setAllocationLimit(before);
}

// A file cut short (a download or copy that stopped) is refused by every decode, with that cause,
// instead of a picture whose missing part the decoder made up.
TEST_F(ImageServiceSupport, APictureCutShortIsRefusedAsIncompleteEverywhere) {
  const QImage picture = itt::noiseImage(120, 90);
  const QByteArray jpeg = encodeJpeg(picture, 90);
  // An empty cut means that the first third of the bytes is used. Only closed.jpg brings its own:
  // 60 % of the data with the JPEG end marker ffd9 put back.
  const struct {
    const char* name;
    QByteArray bytes;
    QByteArray cut;
  } formats[] = {{"photo.jpg", jpeg, {}},
                 // Its structure is whole again; only the decoder tells that 40 % of its rows are missing.
                 {"closed.jpg", jpeg, jpeg.left(jpeg.size() * 6 / 10) + QByteArray::fromHex("ffd9")},
                 {"photo.png", encodePng(picture, 6), {}},
                 {"photo.gif", encodeGif(picture), {}},
                 {"photo.bmp", encodeBmp(picture), {}},
                 {"photo.webp", encodeWebp(picture), {}}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.name);
    // Keeps the third that remains at 100 bytes or more, so the cut file is never close to empty.
    ASSERT_GT(f.bytes.size(), 300);
    const QString whole = file(QStringLiteral("whole/") + f.name, f.bytes);
    // The whole file has to decode first; otherwise the refusals below could come from a format
    // the tools do not read.
    EXPECT_EQ(decodeImageFile(whole).size(), QSize(120, 90));
    EXPECT_FALSE(loadCheckedThumbnail(whole, 64).isNull());

    const QString cut = file(QStringLiteral("cut/") + f.name, f.cut.isEmpty() ? f.bytes.left(f.bytes.size() / 3) : f.cut);
    EXPECT_THROW((void)decodeImageFile(cut), ImageIncompleteError);
    EXPECT_THROW((void)decodeCheckedThumbnail(cut, 64), ImageIncompleteError);
    EXPECT_THROW((void)ImageInfoService::instance().inspectNow(cut), ImageIncompleteError);
    const QString incomplete = QString::fromUtf8("图片数据不完整：文件被截断或没有完整保存（") + f.name + QString::fromUtf8("）");
    // Writes into the folder that holds the cut inputs, which is what lets the count after the
    // loop notice a stray output.
    const auto cleaned = ImageMetadataRemoveService::instance().removeNow({.inputPath = cut, .outputDir = dir.filePath("cut")});
    EXPECT_FALSE(cleaned.success);
    EXPECT_EQ(cleaned.errorMessage, incomplete);
    const auto resized = ImageResizeService::instance().resizeNow({.inputPath = cut, .width = 60, .height = 45});
    EXPECT_FALSE(resized.success);
    EXPECT_EQ(resized.errorMessage, incomplete);
    const auto compressed = ImageCompressService::instance().compressNow({.inputPath = cut});
    EXPECT_EQ(compressed.errorMessage, incomplete);
    // The QR service hands its failure back in the result instead of throwing, so the stored
    // exception is put into words here for the comparison.
    EXPECT_EQ(imageToolErrorMessage(ImageQRCodeService::instance().decodeFileNow(cut).error), incomplete);
  }
  // The folder holds the six cut inputs, one for each row of the table. A seventh file would be an
  // output made from a broken picture.
  EXPECT_EQ(QDir(dir.filePath("cut")).entryList(QDir::Files).size(), std::size(formats)) << "nothing was written";
}

// A file cut off before its header ends (a TIFF's directory often comes last) is named as cut short
// by the header reader and the EXIF reader, not as damaged; a whole TIFF, which these tools do not
// decode, stays "not a picture" and a text file stays damaged.
TEST_F(ImageServiceSupport, AHeaderCutOffIsNamedAsAPictureCutShort) {
  const QImage picture = itt::noiseImage(120, 90);
  QByteArray tiff;
  {
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    // Needs Qt's TIFF plugin; without it the test stops here and does not go on with an empty
    // file.
    ASSERT_TRUE(picture.save(&buffer, "TIFF"));
  }
  const QByteArray png = encodePng(picture, 6);
  const QByteArray jpeg = encodeJpeg(picture, 90);
  const QByteArray gif = encodeGif(picture);
  const QByteArray webp = encodeWebp(picture);
  const struct {
    const char* name;
    QByteArray bytes;
    // Tells the two expected answers apart: true for a picture that ends too early, false for
    // bytes that are complete but not a picture these tools decode.
    bool cut;
  } cases[] = {
      {"photo.tiff", tiff.left(tiff.size() * 6 / 10), true},
      {"photo.png", png.left(20), true},  // inside the picture's own header chunk
      {"photo.jpg", jpeg.left(120), true},  // before the frame header
      {"photo.gif", gif.left(8), true},
      {"photo.webp", webp.left(24), true},
      {"whole.tiff", tiff, false},
      {"notes.png", "not a picture", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = file(QStringLiteral("headers/") + c.name, c.bytes);
    // Turns the outcome into a word, so a mismatch prints which error came. ImageIncompleteError
    // is caught first because it is a kind of ImageUnreadableError; in the other order every cut
    // file would be called damaged.
    const auto named = [](const std::function<void()>& read) -> std::string {
      try {
        read();
        return "read";
      } catch (const ImageIncompleteError&) {
        return "cut short";
      } catch (const ImageUnreadableError&) {
        return "damaged or no picture";
      }
    };
    const std::string expected = c.cut ? "cut short" : "damaged or no picture";
    // The same answer is asked of three ways in: the header of a file, the header of bytes with
    // the completeness check, and the full decode. They share supportHeaderOrCut, which makes the
    // distinction.
    EXPECT_EQ(named([&] { (void)readImageHeader(path); }), expected);
    EXPECT_EQ(named([&] { (void)readImageHeader(c.bytes, path); }), expected);
    EXPECT_EQ(named([&] { (void)decodeImageFile(path); }), expected);
    // The EXIF reader does take TIFF, unlike the decoders: it must refuse the cut file as
    // incomplete and still find entries in the whole one.
    if (QByteArray(c.name).endsWith(".tiff")) {
      if (c.cut) {
        EXPECT_THROW((void)ImageExifService::instance().readNow(path), ImageIncompleteError);
      } else {
        EXPECT_FALSE(ImageExifService::instance().readNow(path).isEmpty());
      }
    }
  }
}

}  // namespace
}  // namespace features::image_tools
