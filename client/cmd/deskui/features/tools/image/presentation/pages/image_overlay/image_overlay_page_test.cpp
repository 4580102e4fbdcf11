/*
 * Drives the overlay page through its public calls as a user would: add files, select, reorder,
 * fade, hide and run, then checks the layer list, the reported feedback and the PNG on disk. A
 * fixture writes three solid pictures into a temporary directory and mounts the page in a scope
 * that answers the folder question and records feedback. Adding and running finish later than the
 * call that starts them, so the tests wait on page state before they check anything.
 */
#include "features/tools/image/presentation/pages/image_overlay/image_overlay_page.h"

#include "features/tools/image/presentation/widgets/image_drop_zone.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "features/tools/image/testing/image_page_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>

namespace features::image_tools {
namespace {

using core::feedback::AppFeedbackSeverity;

// Members are destroyed in reverse order, so the scope ends before the temporary directory its
// page reads from is removed. Keep dir declared ahead of scope.
class ImageOverlayPageFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    base = itt::writeFile(dir.filePath("base.png"), encodePng(itt::filledImage(40, 40, qRgb(0, 0, 255)), 6));
    red = itt::writeFile(dir.filePath("red.png"), encodePng(itt::filledImage(10, 10, qRgb(255, 0, 0)), 6));
    green = itt::writeFile(dir.filePath("green.png"), encodePng(itt::filledImage(4, 4, qRgb(0, 255, 0)), 6));
    page = scope.mount(new ImageOverlayPage);
  }
  // Each caller gives the total number of layers expected afterwards, not the number added. A
  // failed wait ends only this helper, because ASSERT returns from the function it stands in.
  void add(const QStringList& paths, qsizetype expected) {
    page->addImageFiles(paths);
    ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->layers().images().size() == expected; }));
    settle();
  }
  // A plain processEvents pass does not deliver deferred deletions, so they are sent explicitly.
  // Without that, findChild could still find a widget already due for deletion.
  void settle() {
    QApplication::processEvents();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QStringList rowTexts() {
    QStringList out;
    for (int i = 0; i < page->layerList()->count(); ++i) {
      // Keeps only the part of the accessible text before its first comma, which is the layer's
      // label.
      out << page->layerList()->item(i)->data(Qt::AccessibleTextRole).toString().section(',', 0, 0);
    }
    return out;
  }

  QTemporaryDir dir;
  QString base;
  QString red;
  QString green;
  itt::PageScope scope;
  ImageOverlayPage* page = nullptr;
};

TEST_F(ImageOverlayPageFlow, LayersListTopFirstReorderKeepsTheSelectionAndOpacityIsForLayersOnly) {
  EXPECT_NE(page->findChild<ImageDropZone*>("image_overlay_drop_zone"), nullptr);
  add({base}, 1);
  EXPECT_EQ(page->frame()->bottomBar(), nullptr);  // one image: no bar
  add({base, red, green, red}, 3);                 // each path once
  ASSERT_NE(page->frame()->bottomBar(), nullptr);
  EXPECT_EQ(page->findChild<QLabel*>("image_overlay_count")->text(), QString::fromUtf8("3 个图层"));
  // Row 0 is the last image and the bottom row is the base, so with three layers row r shows image
  // 2 - r.
  EXPECT_EQ(rowTexts(), (QStringList{QString::fromUtf8("图层 2"), QString::fromUtf8("图层 1"), QString::fromUtf8("底图")}));

  // The argument is an image index counted from the base, not a list row.
  page->selectLayer(0);
  settle();
  EXPECT_EQ(page->findChild<QWidget*>("image_overlay_opacity"), nullptr);  // the base has none
  // The base dragged to the top of the list: it becomes the top layer, still selected.
  page->reorderRows(2, 0);
  settle();
  // The rows were green, red, base; moving row 2 to row 0 gives base, green, red, so the images
  // now run red, green, base. The selection follows its image from index 0 to 2.
  EXPECT_EQ(page->layers().images().last().name, "base.png");
  EXPECT_EQ(page->layers().images().first().name, "red.png");
  EXPECT_EQ(page->layers().selected(), 2);
  ASSERT_NE(page->findChild<QWidget*>("image_overlay_opacity"), nullptr);
  // The page takes a percentage while the layer stores a fraction, so 50 becomes 0.5.
  page->setSelectedOpacity(50);
  EXPECT_EQ(page->layers().images().last().opacity, 0.5);
  // Removing a layer below the selected one keeps the same image selected.
  page->removeLayer(0);
  settle();
  // Green and base remain, so the selected index has to drop from 2 to 1.
  EXPECT_EQ(page->layers().images().at(*page->layers().selected()).name, "base.png");

  for (int i = 0; i < 2; ++i) {
    page->toggleVisible(i);
  }
  settle();
  EXPECT_EQ(page->preview()->message(), QString::fromUtf8("所有图层都已隐藏"));
  page->clearLayers();
  settle();
  EXPECT_NE(page->findChild<ImageDropZone*>("image_overlay_drop_zone"), nullptr);
  EXPECT_EQ(page->position(), "center");
}

// A layer cut short after it was listed is no success with an output of the rest: the run fails
// naming the layer and why, and writes nothing.
TEST_F(ImageOverlayPageFlow, ALayerCutShortFailsTheRunNamingIt) {
  const QString layer = itt::writeFile(dir.filePath("layer.png"), encodePng(itt::noiseImage(20, 20), 6));
  add({base, layer}, 2);
  const QByteArray whole = itt::readFile(layer);
  // The first 60 % still holds the PNG header, so the size can be read and the missing row data is
  // what fails.
  itt::writeFile(layer, whole.left(whole.size() * 6 / 10));
  const QString out = dir.filePath("out");
  QDir().mkpath(out);
  scope.nextFolder = out;
  page->doOverlay();
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing() && scope.last().has_value(); }));
  EXPECT_EQ(scope.last()->severity, AppFeedbackSeverity::error);
  EXPECT_NE(scope.last()->title, QString::fromUtf8("叠加完成！"));
  EXPECT_TRUE(scope.last()->message.startsWith(QString::fromUtf8("叠加失败: 图层 1 无法读取：图片数据不完整")))
      << scope.last()->message.toStdString();
  EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
}

TEST_F(ImageOverlayPageFlow, TheRunWritesTheLayersAsTheyWereAtItsStart) {
  add({base, red}, 2);
  scope.nextFolder.reset();
  page->doOverlay();  // no folder: asks, cancelled, nothing runs
  EXPECT_EQ(scope.folderTitles.size(), 1);
  EXPECT_FALSE(page->isProcessing());

  const QString out = dir.filePath("out");
  QDir().mkpath(out);
  scope.nextFolder = out;
  page->setSuffix("  ");
  page->doOverlay();
  // Proves that the run has started and not ended, so the two edits below really fall inside it.
  ASSERT_TRUE(page->isProcessing());
  // Edits while it runs reach the page, not the file being written.
  page->toggleVisible(1);
  page->setPosition("topLeft");
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing(); }));
  ASSERT_TRUE(scope.last().has_value());
  EXPECT_EQ(scope.last()->severity, AppFeedbackSeverity::success);
  EXPECT_EQ(scope.last()->title, QString::fromUtf8("叠加完成！"));
  const QImage written(QDir(out).filePath("overlay_overlay.png"));
  ASSERT_FALSE(written.isNull());
  // A 10 × 10 layer centred on 40 × 40 covers 15 to 24 in both directions. Had the hiding leaked
  // into the run this pixel would be blue, and had topLeft leaked pixel (2, 2) would be red.
  EXPECT_EQ(written.pixelColor(20, 20), QColor(255, 0, 0));  // the red layer, centred
  EXPECT_EQ(written.pixelColor(2, 2), QColor(0, 0, 255));
  EXPECT_FALSE(page->layers().images().at(1).isVisible);

  // A second run never writes over the first; a base that no longer decodes fails the run.
  page->doOverlay();
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing(); }));
  EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath("overlay_overlay_1.png")));
  itt::writeFile(base, "not a picture");
  page->doOverlay();
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing(); }));
  EXPECT_EQ(scope.last()->severity, AppFeedbackSeverity::error);
  EXPECT_EQ(scope.last()->message, QString::fromUtf8("叠加失败: 无法解析图片"));
  // A failed run leaves the page's layers in place.
  EXPECT_EQ(page->layers().images().size(), 2);
}

}  // namespace
}  // namespace features::image_tools
