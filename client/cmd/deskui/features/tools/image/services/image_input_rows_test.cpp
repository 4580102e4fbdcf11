// An input's rows turned without the whole picture: every quarter turn and mirror gives the pixels
// of the whole-picture turn, also when its buffer holds a single line and the input is read again
// for each.

#include "features/tools/image/services/image_input_rows.h"

#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/optimization/image_metadata_remove_service.h"
#include "features/tools/image/services/transform/image_rotate_service.h"
#include "features/tools/image/testing/image_fixtures.h"

#include <QTemporaryDir>

#include <cstring>

#include <gtest/gtest.h>

namespace features::image_tools {
namespace {

QImage turnedThroughRows(ImageInputRows& input, ImageTurn turn, qint64 budget) {
  const QSize size = turn.turnedSize(input.size());
  QImage out(size, input.alpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  int y = 0;
  turnedRowsPass(input, turn, budget)([&](const uchar* first, qsizetype stride, int count) {
    for (int i = 0; i < count; ++i, ++y) {
      EXPECT_LT(y, size.height());
      if (y < size.height()) std::memcpy(out.scanLine(y), first + stride * i, size_t(size.width()) * 4);
    }
  });
  EXPECT_EQ(y, size.height());
  return out;
}

TEST(ImageInputRows, EveryTurnGivesTheWholePicturesPixelsWhateverItsBuffer) {
  QTemporaryDir dir;
  const QImage picture = itt::noiseImage(7, 5);
  const QString path = itt::writeFile(dir.filePath("noise.png"), encodePng(picture, 6));
  ImageInputRows input(core::file::PictureSource::openFile(path), path);
  ASSERT_EQ(input.size(), QSize(7, 5));
  // A buffer of one line (each band read anew), of three, and of the whole picture.
  for (const qint64 budget : {qint64(1), qint64(7 * 4 * 3), qint64(1) << 20}) {
    for (const int angle : {0, 90, 180, 270}) {
      for (const bool horizontal : {false, true}) {
        for (const bool vertical : {false, true}) {
          const QImage expected =
              ImageRotateService::mirrored(ImageRotateService::rotated(picture, angle), horizontal, vertical);
          EXPECT_EQ(turnedThroughRows(input, {angle, horizontal, vertical}, budget), expected)
              << "budget " << budget << " angle " << angle << (horizontal ? " h" : "") << (vertical ? " v" : "");
        }
      }
    }
  }
}

TEST(ImageInputRows, AnOrientationTurnsAsTheMetadataRemovalAlwaysDid) {
  QTemporaryDir dir;
  const QImage picture = itt::noiseImage(6, 4);
  const QString path = itt::writeFile(dir.filePath("noise.png"), encodePng(picture, 6));
  ImageInputRows input(core::file::PictureSource::openFile(path), path);
  for (int orientation = 1; orientation <= 8; ++orientation) {
    EXPECT_EQ(turnedThroughRows(input, ImageTurn::ofOrientation(orientation), 1),
              ImageMetadataRemoveService::applyOrientation(picture, orientation))
        << orientation;
  }
}

}  // namespace
}  // namespace features::image_tools
