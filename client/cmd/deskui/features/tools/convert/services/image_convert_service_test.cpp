// The local image conversion (content decides the decoder, our TIFF writer byte by byte, the
// lossless switch, no file replaced) and the coordinator's routes, the node agent's on the fake
// node agent.

#include "features/tools/convert/services/image_convert_service.h"

#include "core/async/wait.h"
#include "core/file/local_failure.h"
#include "features/tools/convert/data/services/convert_advanced_grpc_service.h"
#include "features/tools/convert/data/services/convert_services.h"
#include "features/tools/convert/services/convert_image_reading.h"
#include "testing/common_tool_pictures.h"
#include "testing/cut_pictures.h"
#include "testing/named_pipe_probe.h"
#include "testing/scripted_node_agent.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace features::convert_tools {
namespace {

using core::async::blockingWait;

// Starts at the highest byte and shifts down to the lowest, so 8C 00 00 00 gives 140. The cast to
// unsigned char keeps a byte such as 8C from being sign-extended over the other bits. The caller
// must leave four bytes after the offset.
quint32 le32(const QByteArray& bytes, int at) {
  quint32 value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}

QString writeImageFile(const QTemporaryDir& dir, const QString& name, const char* format, QSize size = {8, 6}) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(QColor(30, 140, 220, 200));
  const QString path = dir.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  EXPECT_TRUE(image.save(&file, format));
  return path;
}

TEST(ImageConvertService, TheTiffWriterLaysOutOneUncompressedStrip) {
  QImage red(1, 1, QImage::Format_ARGB32);
  red.fill(QColor(255, 0, 0, 10));  // alpha is dropped
  const QByteArray tiff = encodeCompatibleTiff(red);
  // 140 bytes stand before the pixels: 8 of header, 2 of entry count, 10 × 12 of entries, 4 of
  // closing offset and 6 of sample sizes. One RGB pixel adds 3.
  ASSERT_EQ(tiff.size(), 143);
  EXPECT_EQ(tiff.left(4), QByteArray("II*\x00", 4));
  EXPECT_EQ(le32(tiff, 4), 8u);
  EXPECT_EQ(static_cast<unsigned char>(tiff.at(8)), 10);
  const struct {
    quint16 tag, type;
    quint32 count, value;
  } entries[] = {{256, 4, 1, 1}, {257, 4, 1, 1}, {258, 3, 3, 134}, {259, 3, 1, 1}, {262, 3, 1, 2},
                 {273, 4, 1, 140}, {277, 3, 1, 3}, {278, 4, 1, 1}, {279, 4, 1, 3}, {284, 3, 1, 1}};
  for (int i = 0; i < 10; ++i) {
    // Entries follow the two-byte count at offset 8, so entry 0 starts at 10 and entry 5 at 70.
    const int at = 10 + i * 12;
    // Tag and type are two 16-bit fields read as one number; in little-endian order the first
    // field is the low half.
    EXPECT_EQ(le32(tiff, at) & 0xFFFF, entries[i].tag) << i;
    EXPECT_EQ(le32(tiff, at) >> 16, entries[i].type) << i;
    EXPECT_EQ(le32(tiff, at + 4), entries[i].count) << i;
    EXPECT_EQ(le32(tiff, at + 8), entries[i].value) << i;
  }
  // 130 is 10 + 10 × 12, right after the last entry; zero says that no further directory follows.
  EXPECT_EQ(le32(tiff, 130), 0u);
  // Three 16-bit values do not fit in an entry's four-byte value field, so entry 258 holds the
  // offset 134 and the values are stored there.
  EXPECT_EQ(tiff.mid(134, 6), QByteArray("\x08\x00\x08\x00\x08\x00", 6));
  EXPECT_EQ(tiff.mid(140), QByteArray("\xFF\x00\x00", 3));
  // A 3 × 2 picture: N + 140 bytes, rows top first, and a TIFF reader takes it back.
  QImage small(3, 2, QImage::Format_RGB32);
  small.fill(Qt::white);
  small.setPixelColor(2, 1, QColor(1, 2, 3));
  const QByteArray bytes = encodeCompatibleTiff(small);
  EXPECT_EQ(bytes.size(), 3 * 2 * 3 + 140);
  // Pixel (2, 1) is the last of the bottom row, so its bytes end the file only if the rows run
  // from the top and carry no padding.
  EXPECT_EQ(bytes.right(3), QByteArray("\x01\x02\x03", 3));
  // Naming the format makes Qt use its TIFF reader, so this check needs that image plugin to be
  // installed.
  const QImage back = QImage::fromData(bytes, "TIFF");
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.pixelColor(2, 1), QColor(1, 2, 3));
}

TEST(ImageConvertService, ContentDecidesNamesGetTheirExtensionAndNothingIsReplaced) {
  QTemporaryDir dir;
  const QString jpegNamedPng = writeImageFile(dir, "shot.png", "JPEG");
  const auto& service = ImageConvertService::instance();
  // Three things at once: the JPEG content is read despite the .png name, "shot.jpeg" becomes
  // "shot.tiff", and the folder "out", which does not exist yet, is made.
  const auto tiff = blockingWait(service.convert(jpegNamedPng, false, dir.filePath("out/shot.jpeg"), 85, ImageOutputFormat::tiff));
  ASSERT_TRUE(tiff.success) << tiff.errorMessage.value_or(QString()).toStdString();
  EXPECT_EQ(tiff.outputPath, dir.filePath("out/shot.tiff"));
  // The 8 × 6 picture gives 144 pixel bytes, 284 in all.
  EXPECT_EQ(tiff.outputSize, 8 * 6 * 3 + 140);
  EXPECT_EQ(tiff.inputSize, QFileInfo(jpegNamedPng).size());

  const auto kept = blockingWait(service.convert(jpegNamedPng, false, dir.filePath("photo.PNG"), 85, ImageOutputFormat::png));
  EXPECT_EQ(kept.outputPath, dir.filePath("photo.PNG"));
  // The same request again: the number goes before the extension, whose upper case is kept.
  const auto second = blockingWait(service.convert(jpegNamedPng, false, dir.filePath("photo.PNG"), 85, ImageOutputFormat::png));
  EXPECT_EQ(second.outputPath, dir.filePath("photo_1.PNG"));
  // "p.jpeg" does not end in ".jpg", so even a valid JPEG name is brought to the one spelling.
  const auto renamed = blockingWait(service.convert(jpegNamedPng, false, dir.filePath("p.jpeg"), 85, ImageOutputFormat::jpg));
  EXPECT_EQ(renamed.outputPath, dir.filePath("p.jpg"));

  // Lossless JPG is quality 100 whatever the slider says.
  const auto lossless = blockingWait(service.convert(jpegNamedPng, true, dir.filePath("l.jpg"), 20, ImageOutputFormat::jpg));
  const auto best = blockingWait(service.convert(jpegNamedPng, false, dir.filePath("b.jpg"), 100, ImageOutputFormat::jpg));
  const auto low = blockingWait(service.convert(jpegNamedPng, false, dir.filePath("w.jpg"), 20, ImageOutputFormat::jpg));
  QFile l(*lossless.outputPath), b(*best.outputPath);
  ASSERT_TRUE(l.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
  // Equal bytes show that the switch replaced the quality of 20 with 100, the value the second
  // conversion asked for. The size check below shows that without the switch 20 does reach the
  // encoder.
  EXPECT_EQ(l.readAll(), b.readAll());
  EXPECT_LT(*low.outputSize, *best.outputSize);
  for (const auto format : {ImageOutputFormat::bmp, ImageOutputFormat::gif}) {
    // A name without a dot gets the extension appended, "f.bmp" and then "f.gif", so the two
    // outputs do not collide.
    const auto out = blockingWait(service.convert(jpegNamedPng, false, dir.filePath("f"), 85, format));
    ASSERT_TRUE(out.success);
    EXPECT_FALSE(QImage(*out.outputPath).isNull()) << out.outputPath->toStdString();
  }
}

// A JPEG whose frame header claims width × height over the data of an 8 × 8 picture.
QByteArray serviceJpegClaiming(int width, int height) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::green);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  // After the two marker bytes come two of segment length and one of precision, so the height is
  // at +5 and +6 and the width at +7 and +8, high byte first. 60000 is EA60 in hexadecimal and is
  // stored as EA, 60. Each field has 16 bits, so 65535 is the largest claim possible.
  const auto sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
  EXPECT_GT(sof, 0);
  bytes[sof + 5] = static_cast<char>(height >> 8);
  bytes[sof + 6] = static_cast<char>(height & 0xFF);
  bytes[sof + 7] = static_cast<char>(width >> 8);
  bytes[sof + 8] = static_cast<char>(width & 0xFF);
  return bytes;
}

// A missing file, a damaged one, one cut short and one that is only too large each say so, and
// nothing is written.
// What the opener finds at the path is the cause: a pipe is no regular file, a link to itself a
// broken link, neither a missing input.
TEST(ImageConvertService, APipeOrASelfLinkIsNamedByTheOpener) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("pipe.png");
  // Opening a pipe for reading normally waits for a writer, and none comes here: an opener that
  // did not refuse it would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString self = dir.filePath("self.png");
  // The link's target is its own absolute path, so resolving it can never reach a file.
  ASSERT_EQ(::symlink(QFile::encodeName(self).constData(), QFile::encodeName(self).constData()), 0);
  const std::pair<QString, core::file::LocalFailureCause> cases[] = {
      {fifo, core::file::LocalFailureCause::notARegularFile},
      {self, core::file::LocalFailureCause::brokenLink},
  };
  for (const auto& [path, cause] : cases) {
    const auto result = ImageConvertService::convertNow(path, false, dir.filePath("out/o.png"), 85, ImageOutputFormat::png);
    EXPECT_FALSE(result.success) << path.toStdString();
    // The existence test runs before the opener, so this shows that it lets both paths through to
    // the more exact cause.
    EXPECT_NE(result.errorMessage, QString::fromUtf8("输入文件不存在")) << path.toStdString();
    const auto local = core::file::localFailureOf(result.cause);
    ASSERT_TRUE(local) << path.toStdString();
    EXPECT_EQ(local->cause(), cause) << path.toStdString();
  }
}

TEST(ImageConvertService, EachFailureNamesItsOwnCause) {
  QTemporaryDir dir;
  const QImage noise = deskui_testing::noisePicture(96, 72);
  const QByteArray png = deskui_testing::encodedPicture(noise, "PNG");
  const QByteArray jpeg = deskui_testing::encodedPicture(noise, "JPEG");
  // Kept apart from the error's own kinds because a missing file is reported as a local file
  // failure, while the other three are picture errors.
  enum class Cause { missing, damaged, incomplete, tooLarge };
  const struct {
    const char* name;
    std::optional<QByteArray> bytes;  // none: nothing at the path
    Cause cause;
    const char* message;
  } cases[] = {
      {"missing.png", std::nullopt, Cause::missing, "输入文件不存在"},
      {"empty.png", QByteArray(), Cause::damaged, "图片已损坏或不是图片文件：empty.png"},
      {"notes.png", QByteArray("not a picture"), Cause::damaged, "图片已损坏或不是图片文件：notes.png"},
      {"start.png", png.left(40), Cause::incomplete,  // cut before the reader has its header
       "图片数据不完整，文件被截断或没有完整保存：start.png"},
      {"cut.png", png.left(png.size() / 2), Cause::incomplete, "图片数据不完整，文件被截断或没有完整保存：cut.png"},
      {"closed.jpg", deskui_testing::cutShort(jpeg, true), Cause::incomplete,
       "图片数据不完整，文件被截断或没有完整保存：closed.jpg"},
      {"huge.jpg", serviceJpegClaiming(60000, 60000), Cause::tooLarge,
       "图片过大（60000×60000），最多支持 300 百万像素：huge.jpg"},
  };
  for (const auto& c : cases) {
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    // An absent value leaves the path empty, whereas an empty array creates a file of zero bytes;
    // the first must be reported as missing and the second as damaged. The block also closes the
    // file before the conversion reads it.
    if (c.bytes) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(*c.bytes);
    }
    // The cases share one output path, so a file left by any of them would show in the check after
    // the loop.
    const auto result = ImageConvertService::convertNow(path, false, dir.filePath("out/o.png"), 85, ImageOutputFormat::png);
    EXPECT_FALSE(result.success) << c.name;
    EXPECT_EQ(result.errorMessage, QString::fromUtf8(c.message)) << c.name;
    // Both kinds of cause are looked up here, and the switch then requires the one that fits the
    // case.
    const auto local = core::file::localFailureOf(result.cause);
    const auto picture = convertImageErrorOf(result.cause);
    switch (c.cause) {
      case Cause::missing:
        ASSERT_TRUE(local) << c.name;
        EXPECT_EQ(local->cause(), core::file::LocalFailureCause::fileNotFound);
        EXPECT_EQ(local->path(), path);
        break;
      case Cause::damaged:
        ASSERT_TRUE(picture) << c.name;
        EXPECT_EQ(picture->kind(), ConvertImageError::Kind::damaged) << c.name;
        EXPECT_EQ(picture->key(), "convert_tools.service.image_damaged");
        break;
      case Cause::incomplete:
        ASSERT_TRUE(picture) << c.name;
        EXPECT_EQ(picture->kind(), ConvertImageError::Kind::incomplete) << c.name;
        EXPECT_EQ(picture->key(), "convert_tools.service.image_incomplete");
        break;
      case Cause::tooLarge:
        ASSERT_TRUE(picture) << c.name;
        EXPECT_EQ(picture->kind(), ConvertImageError::Kind::tooLarge) << c.name;
        // The refused size is the one claimed by the header, 3,600 megapixels against a limit of
        // 300, although the data behind it describe only 8 × 8.
        EXPECT_EQ(picture->size(), QSize(60000, 60000));
        EXPECT_EQ(picture->key(), "convert_tools.service.image_too_large");
        break;
    }
  }
  // Not even the output folder may appear, so each of these failures has to come before the output
  // is prepared.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("out")));
}

// Every file the common tools write, TIFF of every kind among them, converts locally into each
// format the conversion encodes; a pipe picked as input is "不是普通文件", never missing.
TEST(ImageConvertService, EveryKindTheCommonToolsWriteConverts) {
  QTemporaryDir dir;
  QStringList problems;
  const auto pictures = deskui_testing::makeCommonToolPictures(dir.path(), problems);
  EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
  ASSERT_FALSE(pictures.empty());
  int made = 0;
  for (const auto& picture : pictures) {
    for (const auto format : {ImageOutputFormat::png, ImageOutputFormat::jpg, ImageOutputFormat::tiff}) {
      // The running number keeps the names apart even when two pictures share a base name, or when
      // a dot in it makes the conversion cut off its tail.
      const QString out = dir.filePath(QStringLiteral("out/%1-%2").arg(++made).arg(QFileInfo(picture.path).completeBaseName()));
      const auto result = ImageConvertService::convertNow(picture.path, false, out, 85, format);
      EXPECT_TRUE(result.success) << picture.name.toStdString() << " to " << int(format) << ": "
                                  << result.errorMessage.value_or(QString()).toStdString();
      // Without a success there may be no output path to dereference below; the failure is already
      // recorded and the other pictures still run.
      if (!result.success) continue;
      // Reads the output back with the conversion's own decoder, so a file that was written but
      // cannot be read fails here too.
      EXPECT_EQ(decodeConvertImage(core::file::PictureSource::openFile(*result.outputPath), *result.outputPath).size(),
                picture.size)
          << picture.name.toStdString();
    }
  }
  const QString pipe = dir.filePath(QStringLiteral("pipe.png"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  const auto refused = ImageConvertService::convertNow(pipe, false, dir.filePath("out/p.png"), 85, ImageOutputFormat::png);
  EXPECT_FALSE(refused.success);
  ASSERT_TRUE(core::file::localFailureOf(refused.cause));
  EXPECT_EQ(core::file::localFailureOf(refused.cause)->cause(), core::file::LocalFailureCause::notARegularFile);
}

// An SVG names files: by content or by name, the engine takes none, so nothing it names is read
// (a local picture, a named pipe that would hold the worker for ever) and nothing is written.
TEST(ImageConvertService, AnSvgIsNoPictureAndWhatItNamesIsNeverOpened) {
  deskui_testing::NamedPipeProbe probe;
  ASSERT_TRUE(probe.valid());
  QTemporaryDir dir;
  // The drawing refers to two local files by URL, a picture in the probe's folder and the probe's
  // pipe, so following the second reference would be counted.
  const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                         "width='64' height='64'><image xlink:href='" + QUrl::fromLocalFile(probe.folder() + "/red.png").toEncoded() +
                         "' width='64' height='64'/><image href='" + QUrl::fromLocalFile(probe.path()).toEncoded() +
                         "' width='64' height='64'/></svg>";
  // The same bytes under three names: the first could be chosen as SVG by its name, the other two
  // only by their content.
  for (const char* name : {"drawing.svg", "drawing.png", "drawing.tif"}) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(svg);
    // Closed by hand because the object is still in scope when the conversion reads the path, and
    // unflushed bytes would be missing from it.
    file.close();
    const auto result = ImageConvertService::convertNow(path, false, dir.filePath("out/o.png"), 85, ImageOutputFormat::png);
    EXPECT_FALSE(result.success) << name;
    const auto picture = convertImageErrorOf(result.cause);
    ASSERT_TRUE(picture) << name;
    EXPECT_EQ(picture->kind(), ConvertImageError::Kind::damaged) << name;
    // The thumbnail is a second way into the same file, so it has to refuse the drawing as well.
    const ConvertThumbnailOutcome thumbnail = checkedConvertThumbnail(path, QSize(48, 48));
    EXPECT_TRUE(thumbnail.image.isNull()) << name;
    EXPECT_TRUE(convertImageErrorOf(thumbnail.problem)) << name;
  }
  // Checked once, after two attempts on each of the three names.
  EXPECT_EQ(probe.opens(), 0);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("out")));
}

class ImageConvertRoutesTest : public deskui_testing::ScriptedNodeAgentTest {
 protected:
  // Serves both as the key of the scripted answers and as the key for looking up the recorded
  // requests, so the two must agree.
  const QString convertImage = QStringLiteral("/vantrel.facade.convert.ConvertImageAdvancedService/ConvertImage");
  QTemporaryDir dir;
};

TEST_F(ImageConvertRoutesTest, WebpGoesToTheNodeAgentUnderAFreeNameAndOtherTargetsStayLocal) {
  // Answers are used up in order: success for the first two calls and a refusal without an error
  // text for the third.
  startAgent({{convertImage, QJsonArray{QJsonObject{{"times", 2}, {"response", QJsonObject{{"success", true}}}},
                                        QJsonObject{{"response", QJsonObject{{"success", false}}}}}}});
  ConvertAdvancedGrpcService gateway(*connector);
  const ConvertServices services{.advanced = &gateway, .connector = connector.get()};
  // The executor keeps only a pointer to the gateway, which is why the gateway is declared first
  // and so outlives the coordinator.
  const ImageConvertCoordinator coordinator(ConvertCapabilityPolicy::forFlavor(), GrpcAdvancedImageConvertExecutor(services));
  const QString png = writeImageFile(dir, "a.png", "PNG");
  // The upper-case target and the .png name are deliberate: the request below must show "webp" and
  // "out.webp".
  const auto sent = blockingWait(coordinator.convert(png, true, dir.filePath("out.png"), 70, "WEBP"));
  ASSERT_TRUE(sent.success);
  EXPECT_EQ(sent.outputPath, dir.filePath("out.webp"));  // the fake writes nothing: the requested path
  EXPECT_EQ(sent.outputSize, std::nullopt);
  // The whole body is compared, so an extra field would fail too; the lossless switch, true here,
  // is not among them.
  EXPECT_EQ(agent.requests(convertImage).back().value("body").toObject(),
            (QJsonObject{{"inputFile", png}, {"outputFile", dir.filePath("out.webp")}, {"targetFormat", "webp"},
                         {"quality", 70}}));
  // Opening for writing creates an empty file, which is enough to make the name taken for the next
  // request.
  QFile(dir.filePath("out.webp")).open(QIODevice::WriteOnly);
  // A WebP input goes to the node agent whatever the target; the taken name gets a number.
  const QString webp = dir.filePath("b.webp");
  // The content is still PNG, so it is the .webp name that sends this input to the node agent.
  QFile::copy(png, webp);
  (void)blockingWait(coordinator.convert(webp, false, dir.filePath("out.webp"), 85, "webp"));
  EXPECT_EQ(agent.requests(convertImage).back().value("body").toObject().value("outputFile"), dir.filePath("out_1.webp"));
  // The scripted refusal carries no error, so the client's own sentence is expected.
  EXPECT_EQ(blockingWait(coordinator.convert(webp, false, dir.filePath("c.png"), 85, "PNG")).errorMessage,
            QStringLiteral("图片转换失败"));
  EXPECT_EQ(agent.requests(convertImage).back().value("body").toObject().value("targetFormat"), "png");
  // The input is a PNG and the target has no local encoder, so the coordinator refuses it before
  // either route starts.
  EXPECT_EQ(blockingWait(coordinator.convert(png, false, dir.filePath("c.ico"), 85, "ICO")).errorMessage,
            QStringLiteral("当前版本不支持该输出格式"));
  // Three requests for four conversions after the agent started: the ICO one was not sent.
  EXPECT_EQ(agent.requests(convertImage).size(), 3u);
}

TEST_F(ImageConvertRoutesTest, WithoutAChannelWebpWorkIsRefusedBeforeTouchingFiles) {
  startAgent({});
  core::connection::NodeAgentConnector offline(core::connection::nodeAgentFilesIn(agent.dataDir()));
  ConvertAdvancedGrpcService gateway(offline);
  const ImageConvertCoordinator coordinator(ConvertCapabilityPolicy::forFlavor(),
                                            GrpcAdvancedImageConvertExecutor({.advanced = &gateway, .connector = &offline}));
  // The input is missing as well, so getting the channel's message shows that the channel is
  // tested first.
  const auto refused = blockingWait(coordinator.convert(dir.filePath("missing.png"), false, dir.filePath("sub/x.webp"), 85, "WEBP"));
  EXPECT_EQ(refused.errorMessage, QStringLiteral("本地处理服务未连接，无法执行高级图片转换"));
  // The output folder is made only after the channel, the input and the free name have been
  // settled.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("sub")));
  // A missing input on the node agent's route.
  const auto missing = blockingWait(ImageConvertCoordinator(ConvertCapabilityPolicy::forFlavor(),
                                                            GrpcAdvancedImageConvertExecutor({.advanced = &gateway, .connector = connector.get()}))
                                        .convert(dir.filePath("missing.png"), false, dir.filePath("x.webp"), 85, "WEBP"));
  // The channel test uses the connected connector while the gateway still sits on the offline one.
  // That is enough, because the missing input ends the work before the gateway is called.
  EXPECT_EQ(missing.errorMessage, QStringLiteral("输入文件不存在"));
}

}  // namespace
}  // namespace features::convert_tools
