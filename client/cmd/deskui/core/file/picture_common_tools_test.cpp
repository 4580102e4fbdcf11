#include "core/file/picture_cap.h"
#include "core/file/picture_data.h"
#include "core/file/picture_reader.h"
#include "core/file/picture_row_reader.h"
#include "testing/common_tool_pictures.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

namespace core::file {
namespace {

// ImageMagick's own reading of a file, as 8-bit straight RGBA.
QImage magickReading(const QString& path, QSize size) {
  QProcess process;
  process.start(QStringLiteral("convert"), {path + QStringLiteral("[0]"), QStringLiteral("-depth"), QStringLiteral("8"),
                                            QStringLiteral("rgba:-")});
  process.waitForFinished(30000);
  const QByteArray rgba = process.readAllStandardOutput();
  if (rgba.size() != qsizetype(size.width()) * size.height() * 4) return {};
  return QImage(reinterpret_cast<const uchar*>(rgba.constData()), size.width(), size.height(), QImage::Format_RGBA8888)
      .convertToFormat(QImage::Format_ARGB32);
}

// The mean difference of the colour and alpha channels, premultiplied (a faint pixel's colour is
// no finer than its alpha).
double meanDifference(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row) {
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = qPremultiply(x.pixel(col, row));
      const QRgb q = qPremultiply(y.pixel(col, row));
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) +
             std::abs(qAlpha(p) - qAlpha(q));
    }
  }
  return sum / (4.0 * x.width() * x.height());
}

// Every kind of file the common tools write, opened as a user's pick is, through the reader: its
// header, its completeness, the check, the decode (whole and reduced) with the pixels ImageMagick
// reads, and the row stream where the format has one.
TEST(PictureCommonTools, EveryKindTheToolsWriteDecodesToItsPixels) {
  QTemporaryDir dir;
  QStringList problems;
  const std::vector<deskui_testing::CommonToolPicture> pictures = deskui_testing::makeCommonToolPictures(dir.path(), problems);
  EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
  ASSERT_FALSE(pictures.empty());
  for (const auto& picture : pictures) {
    SCOPED_TRACE(picture.name.toStdString());
    const PictureSource source = PictureSource::openFile(picture.path);
    EXPECT_EQ(pictureFormatOf(source), picture.format);
    const std::optional<PictureHeader> header = readPictureHeader(source, picture.format);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->canvas, picture.size);
    EXPECT_TRUE(pictureDataIsWhole(source));
    const PictureCheck check = checkPicture(source);
    EXPECT_FALSE(check.refusal.has_value()) << int(check.refusal.value_or(PictureRefusal::notPicture));
    const CheckedPicture whole = decodeCheckedPicture(source, {.keepGrey = false});
    ASSERT_FALSE(whole.image.isNull()) << int(whole.check.refusal.value_or(PictureRefusal::notPicture));
    EXPECT_EQ(whole.image.size(), picture.size);
    const QImage reference = magickReading(picture.path, picture.size);
    ASSERT_FALSE(reference.isNull());
    EXPECT_LE(meanDifference(whole.image, reference), 3.0);
    const CheckedPicture reduced = decodeCheckedPicture(source, {.fitInside = QSize(20, 20)});
    // Reduced to fit, never enlarged.
    const QSize fitted = picture.size.boundedTo(QSize(20, 20)) == picture.size ? picture.size
                                                                               : picture.size.scaled(20, 20, Qt::KeepAspectRatio);
    EXPECT_EQ(reduced.image.size(), fitted);
    if (picture.format == "jpeg" || picture.format == "png") {
      PictureRowsOpened opened = openPictureRows(source, {.format = picture.format});
      ASSERT_TRUE(opened.rows != nullptr) << int(opened.refusal);
      std::vector<QRgb> rows(size_t(picture.size.width()) * size_t(picture.size.height()));
      EXPECT_TRUE(opened.rows->readRows(reinterpret_cast<uchar*>(rows.data()), picture.size.width() * 4,
                                        picture.size.height()));
    }
  }
}

}  // namespace
}  // namespace core::file
