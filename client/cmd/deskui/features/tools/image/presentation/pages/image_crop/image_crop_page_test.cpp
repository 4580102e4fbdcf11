/*
 * Tests the crop tool with real widgets, in two fixtures. The first sends mouse events to a lone
 * editing area and compares its rectangle with what the change callback delivered. The second
 * mounts the whole page over a temporary folder, loads and saves real picture files, and reads the
 * labels, chips and posted feedback. Loading and saving finish later through the event loop, so
 * the page tests wait on the page's state before they check.
 */
#include "features/tools/image/presentation/pages/image_crop/image_crop_page.h"

#include "features/tools/image/presentation/pages/image_crop/crop_editing_area.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "features/tools/image/testing/image_page_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace features::image_tools {
namespace {

// The editing area alone, 1000 × 800 with a 400 × 300 picture: the box is 900 × 675 at (50, 62.5).
class CropEditingAreaMouse : public ::testing::Test {
 protected:
  // The box follows from 90% of the area: 900 × 720 bounds a 4:3 picture by its width, so it is
  // 900 × 675, centred with (1000 - 900) / 2 = 50 and (800 - 675) / 2 = 62.5. The final assertion
  // guards the mouse positions computed from it.
  void SetUp() override {
    area.resize(1000, 800);
    area.setImage(itt::gradientImage(400, 300), 400, 300);
    area.setOnCropChanged([this](const QRectF& r) {
      last = r;
      ++changes;
    });
    area.show();
    QApplication::processEvents();
    ASSERT_EQ(area.displayBox(), QRectF(50, 62.5, 900, 675));
  }

  // A normalised point of the box as a widget position.
  QPoint at(double x, double y) const {
    const QRectF box = area.displayBox();
    // Mouse events take whole pixels, so a point can be half a pixel off, about 0.0006 of a
    // 900-pixel box. Checks that depend on the pointer allow for this with 1e-3 or 2e-3.
    return QPointF(box.left() + x * box.width(), box.top() + y * box.height()).toPoint();
  }

  // Moves through the halfway point first, so a drag that added up its steps wrongly would end in
  // another place.
  void drag(QPoint from, QPoint to) {
    QTest::mousePress(&area, Qt::LeftButton, {}, from);
    QTest::mouseMove(&area, QPoint((from.x() + to.x()) / 2, (from.y() + to.y()) / 2));
    QTest::mouseMove(&area, to);
    QTest::mouseRelease(&area, Qt::LeftButton, {}, to);
  }

  CropEditingArea area;
  QRectF last;
  int changes = 0;
};

TEST_F(CropEditingAreaMouse, EdgesStopAtTheBorderAndTheMinimumAndMovesKeepTheSize) {
  // The press at (0.9, 0.5) is the midpoint of the right edge, since the starting window runs from
  // 0.1 to 0.9.
  drag(at(0.9, 0.5), QPoint(2000, at(0.9, 0.5).y()));  // beyond the box: as if on its border
  EXPECT_DOUBLE_EQ(area.cropRect().right(), 1.0);
  EXPECT_DOUBLE_EQ(area.cropRect().left(), 0.1);
  drag(at(1.0, 0.5), QPoint(-500, at(1.0, 0.5).y()));
  EXPECT_NEAR(area.cropRect().right(), 0.15, 1e-9);  // 0.05 right of the left edge

  area.setCropRect(QRectF(QPointF(0.1, 0.1), QPointF(0.9, 0.9)));
  drag(at(0.5, 0.5), at(1.0, 0.5));  // a press inside moves: by (0.5, 0) it stops at the right border
  EXPECT_NEAR(area.cropRect().left(), 0.2, 1e-3);
  EXPECT_NEAR(area.cropRect().right(), 1.0, 1e-3);
  EXPECT_NEAR(area.cropRect().width(), 0.8, 1e-9);
  // The callback must deliver the same rectangle the area holds, as the page takes its state from
  // it.
  EXPECT_EQ(last, area.cropRect());

  const int before = changes;
  const QRectF kept = area.cropRect();
  // The window now starts at 0.2, so the press at 0.02 is 0.18 away from its left edge.
  drag(at(0.02, 0.5), at(0.1, 0.9));  // outside and away from every handle: nothing all along
  EXPECT_EQ(area.cropRect(), kept);
  EXPECT_EQ(changes, before);
}

TEST_F(CropEditingAreaMouse, ALockedRatioKeepsItsShapeAndTheCornerWinsOverTheEdges) {
  area.setImage(itt::gradientImage(300, 300), 300, 300);  // square: box 720 × 720
  area.setAspectRatio(1.0);
  area.setCropRect(QRectF(QPointF(0.2, 0.2), QPointF(0.6, 0.6)));
  // The corner moves by (0.1, 0.05); a square can follow only the smaller step, so both sides end
  // at 0.65.
  drag(at(0.6, 0.6), at(0.7, 0.65));
  EXPECT_NEAR(area.cropRect().right(), 0.65, 2e-3);
  EXPECT_NEAR(area.cropRect().bottom(), 0.65, 2e-3);
  const QRectF square = area.cropRect();
  // 0.425 is the middle of the 0.2 to 0.65 window, so the press lands on the top handle.
  drag(at(0.425, 0.2), at(0.425, 0.05));  // the top edge upwards: unchanged
  EXPECT_NEAR(area.cropRect().top(), square.top(), 1e-9);
  EXPECT_NEAR(area.cropRect().height(), square.height(), 1e-9);
  // A press within reach of the left and top edges takes the corner.
  EXPECT_EQ(detectHandle(QRectF(QPointF(0.2, 0.2), QPointF(0.6, 0.6)), QPointF(0.21, 0.22)), CropDragHandle::topLeft);
}

class ImageCropPageFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The upper-case extension is deliberate input: the saved names checked below must keep it.
    input = itt::writeFile(dir.filePath("input.PNG"), encodePng(itt::gradientImage(400, 300), 6));
    page = scope.mount(new ImageCropPage);
  }
  // Ends on either outcome: a preview, or a cleared path after a failure. loadImage drops the old
  // preview before it first suspends, so a picture from an earlier load cannot end the wait too
  // soon.
  void load(const QString& path) {
    page->loadImage(path);
    ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->hasPreview() || !page->selectedPath(); }));
    itt::PageScope::settle();
  }
  // Members are destroyed in reverse order, so the scope goes before the folder whose files its
  // page uses.
  QTemporaryDir dir;
  QString input;
  itt::PageScope scope;
  ImageCropPage* page = nullptr;
};

TEST_F(ImageCropPageFlow, RatioPresetsFigureCardsAndSavingBesideTheInput) {
  load(input);
  EXPECT_EQ(page->originalSize(), QSize(400, 300));
  page->setAspectRatio("1:1");
  itt::PageScope::settle();
  EXPECT_NEAR(page->cropRect().left(), 0.2, 1e-9);
  EXPECT_NEAR(page->cropRect().right(), 0.8, 1e-9);
  EXPECT_NEAR(page->cropRect().top(), 0.1, 1e-9);
  // The text is the window times the picture size: 0.6 × 400 and 0.8 × 300 are both 240, and the
  // corner is at 0.2 × 400 = 80 and 0.1 × 300 = 30.
  EXPECT_EQ(page->findChild<QLabel*>("image_crop_size")->text(), QString::fromUtf8("240 × 240"));
  EXPECT_EQ(page->findChild<QLabel*>("image_crop_position")->text(), "(80, 30)");
  EXPECT_TRUE(page->findChild<QPushButton*>("image_crop_ratio_1:1")->isChecked());

  page->setAspectRatio("free");  // keeps the rectangle, unlocks
  EXPECT_NEAR(page->cropRect().left(), 0.2, 1e-9);
  EXPECT_FALSE(page->aspectRatio().has_value());
  page->setAspectRatio("16:9");
  itt::PageScope::settle();
  auto* reset = page->findChild<QToolButton*>("image_crop_reset");
  ASSERT_NE(reset, nullptr);
  reset->click();
  itt::PageScope::settle();
  EXPECT_EQ(page->aspectRatioKey(), "free");
  EXPECT_TRUE(page->findChild<QPushButton*>("image_crop_ratio_free")->isChecked());
  EXPECT_EQ(page->cropRect(), QRectF(QPointF(0.1, 0.1), QPointF(0.9, 0.9)));

  // After the reset the window is 80% of 400 × 300, so both files measure 320 × 240. The second
  // save finds the first name taken and must report the numbered one.
  for (const char* expected : {"input_cropped.PNG", "input_cropped_1.PNG"}) {
    // isProcessing() is already true when applyCrop returns, so the wait below cannot pass before
    // the crop has run.
    page->applyCrop();
    ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing(); }));
    ASSERT_TRUE(scope.last().has_value());
    EXPECT_EQ(scope.last()->severity, core::feedback::AppFeedbackSeverity::success);
    EXPECT_EQ(scope.last()->message, QString::fromUtf8("已保存到 ") + QDir::toNativeSeparators(dir.filePath(expected)));
    EXPECT_EQ(scope.last()->actionLabel, QString::fromUtf8("打开文件夹"));
    EXPECT_EQ(scope.last()->title, QString::fromUtf8("裁剪完成: 320x240"));
    EXPECT_EQ(QImage(dir.filePath(expected)).size(), QSize(320, 240));
  }
}

TEST_F(ImageCropPageFlow, UndecodableFilesReportAndTheNewestLoadWins) {
  const QString broken = itt::writeFile(dir.filePath("broken.png"), "not a picture");
  load(broken);
  EXPECT_FALSE(page->selectedPath().has_value());  // back at the drop zone, not spinning
  ASSERT_TRUE(scope.last().has_value());
  EXPECT_EQ(scope.last()->severity, core::feedback::AppFeedbackSeverity::error);

  const QString other = itt::writeFile(dir.filePath("other.jpg"), encodeJpeg(itt::gradientImage(64, 32), 90));
  // Started back to back: the second call raises the run number while the first is still waiting
  // for its worker.
  page->loadImage(input);
  page->loadImage(other);
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->hasPreview(); }));
  // Gives the older load time to come in after the newer one, which is when it could overwrite the
  // picture.
  itt::PageScope::settle(100);
  EXPECT_EQ(page->selectedPath(), other);
  EXPECT_EQ(page->originalSize(), QSize(64, 32));
}

// What the page refuses or cannot find on this machine involved no service: no diagnostic id, and
// nothing was changed.
TEST_F(ImageCropPageFlow, AMissingInputAndATooLargePictureAreLocalFailures) {
  load(input);
  // The preview is already in memory, so the page still offers the crop and the missing file shows
  // up only when saving.
  ASSERT_TRUE(QFile::remove(input));
  page->applyCrop();
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing(); }));
  // A header that claims 60000 × 60000 is enough: the size is refused without any pixel data.
  load(itt::writeFile(dir.filePath("huge.png"), itt::pngHeaderOnly(60000, 60000)));
  ASSERT_GE(scope.posted.size(), 2U);
  // The last two posts, in the order caused: the failed crop first, then the refused load.
  const std::vector<itt::PostedFeedback> failures(scope.posted.end() - 2, scope.posted.end());
  const char* expected[] = {"输入文件不存在", "图片过大"};
  for (std::size_t i = 0; i < failures.size(); ++i) {
    const auto& shown = failures[i];
    EXPECT_EQ(shown.severity, core::feedback::AppFeedbackSeverity::error);
    EXPECT_TRUE(shown.message.contains(QString::fromUtf8(expected[i]))) << shown.message.toStdString();
    EXPECT_FALSE(shown.diagnosticId) << shown.message.toStdString();
    // Stops here if there is no guidance, because the next line dereferences it.
    ASSERT_TRUE(shown.guidance);
    EXPECT_EQ(shown.guidance->dataState, core::feedback::AppFeedbackDataState::unchanged);
  }
}

}  // namespace
}  // namespace features::image_tools
