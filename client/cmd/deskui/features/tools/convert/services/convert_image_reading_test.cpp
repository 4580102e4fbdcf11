// Thumbnails within the pixel cap: exactly the cover asked for, cut from the picture's centre,
// chosen by content, and none for a file that is missing, no picture or claims too many pixels.

#include "features/tools/convert/services/convert_image_reading.h"

#include "testing/hostile_reader.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace features::convert_tools {
namespace {

// A JPEG whose frame header claims width × height over the data of a 16 × 16 picture.
QByteArray readingJpegClaiming(int width, int height) {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  const auto sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
  EXPECT_GT(sof, 0);
  bytes[sof + 5] = static_cast<char>(height >> 8);
  bytes[sof + 6] = static_cast<char>(height & 0xFF);
  bytes[sof + 7] = static_cast<char>(width >> 8);
  bytes[sof + 8] = static_cast<char>(width & 0xFF);
  return bytes;
}

class ConvertImageReadingTest : public ::testing::Test {
 protected:
  QString write(const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  }
  // Three upright bands, red, green and blue, left to right.
  QString bands(const QString& name, QSize size, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const int third = size.width() / 3;
    painter.fillRect(0, 0, third, size.height(), Qt::red);
    painter.fillRect(third, 0, size.width() - 2 * third, size.height(), Qt::green);
    painter.fillRect(size.width() - third, 0, third, size.height(), Qt::blue);
    painter.end();
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, format));
    return path;
  }

  QTemporaryDir dir;
};

TEST_F(ConvertImageReadingTest, AThumbnailIsTheCoverCutFromTheCentre) {
  const struct {
    const char* name;
    const char* format;
    QSize picture;
    QSize cover;
  } cases[] = {
      {"wide.png", "PNG", {900, 300}, {64, 64}},
      {"photo.jpg", "JPEG", {3600, 600}, {120, 80}},
      {"jpeg_named.png", "JPEG", {1200, 200}, {136, 88}},  // content decides, not the name
      {"thin.png", "PNG", {3000, 2}, {120, 80}},           // never an intermediate wider than the picture
  };
  for (const auto& c : cases) {
    const QImage thumb = loadConvertThumbnail(bands(c.name, c.picture, c.format), c.cover);
    ASSERT_EQ(thumb.size(), c.cover) << c.name;
    // The middle band alone fills the cover of a picture this wide.
    const QColor middle = thumb.pixelColor(thumb.width() / 2, thumb.height() / 2);
    EXPECT_GT(middle.green(), 200) << c.name;
    EXPECT_LT(middle.red(), 60) << c.name;
    EXPECT_LT(thumb.pixelColor(0, thumb.height() / 2).red(), 60) << c.name;
  }
}

TEST_F(ConvertImageReadingTest, NoThumbnailForWhatCannotOrMayNotBeDecoded) {
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"empty.png", QByteArray()},
      {"notes.png", "not a picture"},
      {"huge.jpg", readingJpegClaiming(60000, 60000)},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(loadConvertThumbnail(write(c.name, c.bytes), {64, 64}).isNull()) << c.name;
  }
  EXPECT_TRUE(loadConvertThumbnail(dir.filePath("missing.png"), {64, 64}).isNull());
  EXPECT_TRUE(loadConvertThumbnail(dir.path(), {64, 64}).isNull());
}

TEST_F(ConvertImageReadingTest, TheCapIsReadFromTheHeaderBeforeAnyDecode) {
  const QString huge = write("huge.png", readingJpegClaiming(20000, 16000));
  try {
    (void)decodeConvertImage(core::file::PictureSource::openFile(huge), huge);
    FAIL() << "a picture over the cap was decoded";
  } catch (const ConvertImageError& e) {
    EXPECT_EQ(e.kind(), ConvertImageError::Kind::tooLarge);
    EXPECT_EQ(e.size(), QSize(20000, 16000));
    EXPECT_EQ(e.message(), QString::fromUtf8("图片过大（20000×16000），最多支持 300 百万像素：huge.png"));
  }
}

// A reader that died or was ended past its budget in the middle says the read was interrupted:
// neither damaged nor too large (its canvas is not known).
TEST_F(ConvertImageReadingTest, AReaderThatEndedMidReadSaysTheReadWasInterrupted) {
  const deskui_testing::ScopedHostileReaders readers(core::reader::ReaderKind::picture, std::chrono::milliseconds(300));
  const QString photo = write("photo.png", readingJpegClaiming(16, 16));
  for (const auto& script : {core::reader::hostile::Script().exit(), core::reader::hostile::Script().hang()}) {
    ASSERT_TRUE(readers.arm(script));
    try {
      (void)decodeConvertImage(core::file::PictureSource::openFile(photo), photo);
      ADD_FAILURE() << "a picture whose reader ended was decoded";
    } catch (const ConvertImageError& e) {
      EXPECT_EQ(e.kind(), ConvertImageError::Kind::interrupted);
      EXPECT_EQ(e.message(), QString::fromUtf8("图片读取中断：photo.png"));
    }
  }
}

}  // namespace
}  // namespace features::convert_tools
