#include "features/tools/image/presentation/pages/image_stitch/image_stitch_page.h"

#include "features/tools/image/presentation/pages/image_stitch/stitch_image_grid.h"
#include "features/tools/image/presentation/pages/image_stitch/stitch_preview.h"
#include "features/tools/image/presentation/pages/image_stitch/stitch_settings.h"
#include "features/tools/image/presentation/widgets/image_drop_zone.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "features/tools/image/testing/image_page_test_support.h"

#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/i18n/i18n_service.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace features::image_tools {
namespace {

using core::feedback::AppFeedbackSeverity;

class ImageStitchPageFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    const QSize sizes[] = {{100, 60}, {300, 80}, {200, 70}};
    for (int i = 0; i < 3; ++i) {
      photos << itt::writeFile(dir.filePath(QString("s%1.png").arg(i)),
                               encodePng(itt::gradientImage(sizes[i].width(), sizes[i].height()), 6));
    }
    page = scope.mount(new ImageStitchHorizontalPage);
  }
  void add(const QStringList& paths, qsizetype expected) {
    page->addImageFiles(paths);
    ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->images().size() == expected; }));
    settle();
  }
  // The page rebuilds after the current event; the frame it replaced goes too.
  void settle() {
    ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->frame() != nullptr; }));
    QApplication::processEvents();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  StitchSettingsPanel* panel() { return page->findChild<StitchSettingsPanel*>(); }

  QTemporaryDir dir;
  QStringList photos;
  itt::PageScope scope;
  ImageStitchHorizontalPage* page = nullptr;
};

TEST_F(ImageStitchPageFlow, ImagesGatherOnceSelectionDrivesTheBarAndTheCounts) {
  EXPECT_NE(page->findChild<ImageDropZone*>("image_stitch_drop_zone"), nullptr);
  scope.nextFiles = QStringList{photos[0]};
  page->addImages();
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->images().size() == 1; }));
  settle();
  EXPECT_EQ(page->frame()->bottomBar(), nullptr);  // one image: no bar
  // The same file dropped again, with its folder: each image once, the folder's in path order.
  page->handleDroppedFiles({photos[0], dir.path()});
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->images().size() == 3; }));
  settle();
  EXPECT_EQ(page->images()[1].name, "s1.png");
  EXPECT_EQ(page->images()[2].name, "s2.png");
  ASSERT_NE(page->frame()->bottomBar(), nullptr);

  page->toggleSelected(1);
  page->toggleSelected(2);
  settle();
  EXPECT_EQ(page->frame()->bottomBar(), nullptr);  // one selected: no bar
  EXPECT_EQ(page->countText(), QString::fromUtf8("3 张图片 (已选择 1)"));
  EXPECT_EQ(page->findChild<QLabel*>("image_stitch_count")->text(), page->countText());
  page->toggleSelected(2);
  settle();
  // Badges follow list order among the selected; deselected items keep their place.
  auto tiles = page->findChild<StitchImageGrid*>()->tiles();
  ASSERT_EQ(tiles.size(), 3);
  EXPECT_TRUE(tiles[0]->accessibleName().startsWith("1, s0.png"));
  EXPECT_TRUE(tiles[1]->accessibleName().startsWith("s1.png, 300×80"));
  EXPECT_TRUE(tiles[2]->accessibleName().startsWith("2, s2.png"));
  ASSERT_NE(page->frame()->bottomBar(), nullptr);

  // A tile dropped on another moves there (A onto C: B C A).
  QMimeData mime;
  mime.setData(StitchImageTile::kDragFormat, "0");
  QDropEvent drop(QPointF(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  // Straight to the tile: the application passes a drop on only inside a drag it runs itself.
  static_cast<QObject*>(tiles[2])->event(&drop);
  EXPECT_TRUE(drop.isAccepted());
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->images()[2].name == "s0.png"; }));
  settle();
  EXPECT_EQ(page->images()[0].name, "s1.png");

  page->removeImage(0);
  page->removeImage(0);
  page->removeImage(0);
  settle();
  EXPECT_NE(page->findChild<ImageDropZone*>("image_stitch_drop_zone"), nullptr);
  EXPECT_EQ(page->settings().direction, "horizontal");

  // A folder dropped, then 清空 before its listing is in: nothing of it is added after.
  auto dropping = page->handleDroppedFiles({dir.path()});
  page->clearImages();
  core::async::blockingWait(std::move(dropping));
  settle();
  EXPECT_TRUE(page->images().isEmpty());
}

TEST_F(ImageStitchPageFlow, SettingsPanelShowsTheModesTargetsAndOnlyTheRowsThatApply) {
  add(photos, 3);
  EXPECT_EQ(page->findChild<QWidget*>("image_stitch_columns"), nullptr);
  page->setDirection("grid");
  settle();
  EXPECT_NE(page->findChild<QWidget*>("image_stitch_columns"), nullptr);
  page->setGridColumns(4);
  page->setDirection("vertical");
  settle();
  EXPECT_EQ(page->findChild<QWidget*>("image_stitch_columns"), nullptr);
  EXPECT_EQ(page->settings().gridColumns, 4);  // kept for a later grid

  ASSERT_NE(panel(), nullptr);
  EXPECT_EQ(panel()->sizeInfoLines().value(0), QString::fromUtf8("宽: 100 ~ 300 (中位数: 200)"));
  EXPECT_TRUE(panel()->targetText().isEmpty());
  page->setWidthMode("max");
  settle();
  EXPECT_EQ(panel()->targetText(), QString::fromUtf8("目标尺寸: 300×原始"));

  page->setOutputFormat("png");
  settle();
  EXPECT_EQ(page->findChild<QWidget*>("image_stitch_quality"), nullptr);
  EXPECT_EQ(page->settings().quality, 90);

  // No background: the row is marked and the colour tile shows white; white then is explicit.
  page->setBackgroundColor(std::nullopt);
  settle();
  EXPECT_TRUE(page->findChild<QPushButton*>("image_stitch_no_background")->isChecked());
  page->setBackgroundColor(QColor(Qt::white));
  settle();
  EXPECT_FALSE(page->findChild<QPushButton*>("image_stitch_no_background")->isChecked());

  // The strip follows the selection; its fullscreen chip works only with a selection.
  ASSERT_NE(page->previewBar(), nullptr);
  EXPECT_EQ(page->previewBar()->preview()->tileLayout().tiles.size(), 3);
  page->toggleSelectAll();
  settle();
  EXPECT_EQ(page->previewBar()->preview()->hintText(), QString::fromUtf8("请选择要拼接的图片"));
  EXPECT_FALSE(page->previewBar()->fullscreenButton()->isEnabled());
  EXPECT_EQ(page->previewBar()->showFullscreenPreview(), nullptr);
}

TEST_F(ImageStitchPageFlow, StartAsksForAFolderUsesTheDefaultSuffixAndReportsTheFile) {
  add({photos[0]}, 1);
  page->doStitch();
  ASSERT_TRUE(scope.last().has_value());
  EXPECT_EQ(scope.last()->severity, AppFeedbackSeverity::warning);
  EXPECT_EQ(scope.last()->message, QString::fromUtf8("请至少选择2张图片"));
  add(photos, 3);

  scope.posted.clear();
  scope.nextFolder.reset();
  page->doStitch();  // no folder: asks, cancelled, nothing runs
  EXPECT_EQ(scope.folderTitles.size(), 1);
  EXPECT_FALSE(page->isProcessing());
  EXPECT_TRUE(scope.posted.empty());

  const QString out = dir.filePath("out");
  QDir().mkpath(out);
  scope.nextFolder = out;
  page->setSuffix("   ");
  page->doStitch();
  EXPECT_TRUE(page->isProcessing());
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing(); }));
  ASSERT_TRUE(scope.last().has_value());
  EXPECT_EQ(scope.last()->severity, AppFeedbackSeverity::success);
  EXPECT_EQ(scope.last()->title, QString::fromUtf8("拼接完成！"));
  const QStringList written = QDir(out).entryList(QDir::Files);
  ASSERT_EQ(written.size(), 1);
  EXPECT_TRUE(written[0].startsWith("stitch_"));
  EXPECT_TRUE(written[0].endsWith("_stitched.jpg"));
  EXPECT_EQ(QImage(QDir(out).filePath(written[0])).size(), QSize(100 + 300 + 200 + 2 * 10, 80));

  // A file that vanished meanwhile: the service's failure is named, the list stays.
  QFile::remove(photos[1]);
  page->doStitch();
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing(); }));
  EXPECT_EQ(scope.last()->severity, AppFeedbackSeverity::error);
  EXPECT_TRUE(scope.last()->message.startsWith(QString::fromUtf8("拼接失败: ")));
  EXPECT_EQ(page->images().size(), 3);
}

// Without a background the page writes PNG, which keeps the transparency (a JPEG would fill it
// without a word): the choice moves the format to PNG and holds JPG off, saying why, until a colour
// is chosen. The file is "stitch_<ms><suffix>.png" in the chosen folder; a second run at the same
// moment takes a free name.
TEST_F(ImageStitchPageFlow, NoBackgroundWritesATransparentPngUnderAFreeName) {
  add(photos, 3);
  EXPECT_EQ(page->settings().outputFormat, "jpg");
  page->setBackgroundColor(std::nullopt);
  settle();
  EXPECT_EQ(page->settings().outputFormat, "png");
  EXPECT_FALSE(page->findChild<QToolButton*>("image_stitch_format_jpg")->isEnabled());
  EXPECT_TRUE(page->findChild<QToolButton*>("image_stitch_format_png")->isChecked());
  auto* note = page->findChild<QLabel*>("image_stitch_transparent_note");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), QString::fromUtf8("无背景时输出为 PNG，JPG 不支持透明"));
  page->setOutputFormat("jpg");
  settle();
  EXPECT_EQ(page->settings().outputFormat, "png");

  const QString out = dir.filePath("out");
  QDir().mkpath(out);
  scope.nextFolder = out;
  {
    core::async::FakeClock fake;
    core::async::ScopedClockOverride use(fake);
    for (int run = 0; run < 2; ++run) {
      page->doStitch();
      ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing(); }));
      ASSERT_EQ(scope.last()->severity, AppFeedbackSeverity::success) << scope.last()->message.toStdString();
    }
  }
  const QStringList written = QDir(out).entryList(QDir::Files, QDir::Name);
  ASSERT_EQ(written.size(), 2);
  const QString first = QStringLiteral("stitch_%1_stitched.png").arg(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch());
  EXPECT_TRUE(written.contains(first)) << written.join(' ').toStdString();
  const QImage stitched(QDir(out).filePath(first));
  ASSERT_FALSE(stitched.isNull());
  EXPECT_TRUE(stitched.hasAlphaChannel());
  EXPECT_EQ(qAlpha(stitched.pixel(105, 40)), 0);  // the gap after the first picture
  EXPECT_EQ(qAlpha(stitched.pixel(50, 40)), 255);

  // A colour again: JPG may be chosen, the note goes; the format stays until the user changes it.
  page->setBackgroundColor(QColor(Qt::black));
  settle();
  EXPECT_EQ(page->settings().outputFormat, "png");
  EXPECT_TRUE(page->findChild<QToolButton*>("image_stitch_format_jpg")->isEnabled());
  EXPECT_EQ(page->findChild<QLabel*>("image_stitch_transparent_note"), nullptr);
  page->setOutputFormat("jpg");
  EXPECT_EQ(page->settings().outputFormat, "jpg");
}

// The tiles' remove buttons are named in the interface's language, though the grid is made before
// it stands in the page, and each names its file for a screen reader.
TEST(ImageStitchPageTexts, RemoveButtonsAreNamedInEachLanguageWithTheirFile) {
  const struct {
    core::i18n::Language language;
    const char* remove;
  } languages[] = {{core::i18n::LANGUAGE_ZH_CN, "移除"}, {core::i18n::LANGUAGE_ZH_TW, "移除"}, {core::i18n::LANGUAGE_EN_US, "Remove"}};
  QTemporaryDir dir;
  const QStringList photos{itt::writeFile(dir.filePath("a.png"), encodePng(itt::gradientImage(40, 30), 6)),
                           itt::writeFile(dir.filePath("b.png"), encodePng(itt::gradientImage(30, 40), 6))};
  for (const auto& l : languages) {
    SCOPED_TRACE(core::i18n::AppLanguageX::resourceTag(l.language).toStdString());
    itt::PageScope scope(core::async::blockingWait(core::i18n::I18nService::load(l.language)));
    auto* page = scope.mount(new ImageStitchHorizontalPage);
    page->addImageFiles(photos);
    ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->findChildren<StitchImageTile*>().size() == 2; }));
    QApplication::processEvents();
    QStringList names;
    for (auto* tile : page->findChildren<StitchImageTile*>()) {
      names << tile->removeButton()->accessibleName();
      EXPECT_EQ(tile->removeButton()->toolTip(), QString::fromUtf8(l.remove));
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{QString::fromUtf8(l.remove) + " a.png", QString::fromUtf8(l.remove) + " b.png"}));
  }
}

TEST_F(ImageStitchPageFlow, AnOutputNameTooLongSaysSoNotAServiceFailure) {
  add(photos, 3);
  const QString out = dir.filePath("out");
  QDir().mkpath(out);
  scope.nextFolder = out;
  page->setSuffix(QString(300, QLatin1Char('x')));
  page->doStitch();
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing() && scope.last().has_value(); }));
  EXPECT_EQ(scope.last()->severity, AppFeedbackSeverity::error);
  EXPECT_TRUE(scope.last()->message.startsWith(QString::fromUtf8("拼接失败: 文件名过长"))) << scope.last()->message.toStdString();
  EXPECT_FALSE(scope.last()->message.contains("VT-")) << scope.last()->message.toStdString();
}

TEST_F(ImageStitchPageFlow, EveryFileLeftOutSaysWhy) {
  const QString empty = itt::writeFile(dir.filePath("empty.jpg"), "");
  const QString text = itt::writeFile(dir.filePath("notes.png"), "plain text");
  page->addImageFiles({photos[0], empty, photos[1], text});
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->images().size() == 2 && !scope.posted.empty(); }));
  EXPECT_EQ(scope.last()->severity, AppFeedbackSeverity::warning);
  EXPECT_EQ(scope.last()->message,
            QString::fromUtf8("2 个文件未添加: empty.jpg: 文件为空, notes.png: 不是可识别的图片"));
}

// A pipe, a device and a link to itself are named by the opener's words, never "文件不存在".
TEST_F(ImageStitchPageFlow, APipeADeviceAndASelfLinkLeftOutSayWhatTheyAre) {
  const QString fifo = dir.filePath("pipe.png");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString device = dir.filePath("zero.jpg");
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
  const QString self = dir.filePath("self.png");
  ASSERT_EQ(::symlink(QFile::encodeName(self).constData(), QFile::encodeName(self).constData()), 0);
  page->addImageFiles({photos[0], fifo, device, self});
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->images().size() == 1 && !scope.posted.empty(); }));
  EXPECT_EQ(scope.last()->severity, AppFeedbackSeverity::warning);
  const QString message = scope.last()->message;
  EXPECT_TRUE(message.startsWith(QString::fromUtf8("3 个文件未添加: "))) << message.toStdString();
  EXPECT_EQ(message.count(QString::fromUtf8("不是普通文件")), 2) << message.toStdString();
  EXPECT_TRUE(message.contains(QString::fromUtf8("链接无法打开，它指向自身或已不存在的位置：self.png"))) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("pipe.png")) && message.contains(QStringLiteral("zero.jpg"))) << message.toStdString();
  EXPECT_FALSE(message.contains(QString::fromUtf8("文件不存在"))) << message.toStdString();
}

// A picture cut short is marked as it comes onto the list (not first refused by the stitch): its
// tile says so, it is left out of the selection, and the one warning of the gesture names it
// beside the file that was left out.
TEST_F(ImageStitchPageFlow, ACutPictureIsMarkedAsItIsAdded) {
  const QByteArray png = encodePng(itt::gradientImage(120, 90), 6);
  const QString cut = itt::writeFile(dir.filePath("cut.png"), png.left(png.size() * 6 / 10));
  const QString text = itt::writeFile(dir.filePath("notes.png"), "plain text");
  page->addImageFiles({photos[0], cut, text});
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->images().size() == 2 && !scope.posted.empty(); }));
  settle();
  EXPECT_FALSE(page->images()[0].incomplete);
  EXPECT_TRUE(page->images()[1].incomplete);
  EXPECT_FALSE(page->images()[1].selected);
  ASSERT_EQ(scope.posted.size(), 1u);
  EXPECT_EQ(scope.last()->severity, AppFeedbackSeverity::warning);
  EXPECT_TRUE(scope.last()->message.contains("cut.png") && scope.last()->message.contains(QString::fromUtf8("不完整")))
      << scope.last()->message.toStdString();
  EXPECT_TRUE(scope.last()->message.contains("notes.png")) << scope.last()->message.toStdString();
  QStringList heard;
  for (auto* tile : page->findChildren<StitchImageTile*>()) heard << tile->accessibleName();
  EXPECT_EQ(heard.filter(QString::fromUtf8("图片不完整")).size(), 1) << heard.join(" | ").toStdString();
  EXPECT_TRUE(heard.filter(QString::fromUtf8("图片不完整")).value(0).contains("cut.png"));
}

TEST_F(ImageStitchPageFlow, TheFullscreenPreviewTakesItsBoxFromTheWindow) {
  add(photos, 3);
  scope.host.resize(1280, 850);
  settle();
  page->setDirection("grid");
  settle();
  QDialog* dialog = page->previewBar()->showFullscreenPreview();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return dialog->isVisible(); }));
  auto* preview = static_cast<StitchFullscreenPreviewDialog*>(dialog);
  EXPECT_EQ(preview->windowTitle(), QString::fromUtf8("拼接预览 - 网格(2列)"));
  EXPECT_EQ(preview->surface()->width(), 800);
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return preview->tileLayout().tiles.size() == 3; }));
  dialog->reject();
}

}  // namespace
}  // namespace features::image_tools
