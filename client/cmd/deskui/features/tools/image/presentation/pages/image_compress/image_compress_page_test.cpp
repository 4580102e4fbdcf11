/*
 * Exercises the compression page through its public methods, as a user would drive it: files are
 * added, a run is started, and the state, posted messages and widgets are checked once it ends.
 * The static helpers for size texts, output names and the failure line are checked on their own,
 * without a page. The page tests share one fixture that writes real JPEGs into a temporary
 * directory and mounts a new page for each test. startCompress() returns while the run is still
 * going, so each test waits for the end before it reads statuses, and lets queued events settle
 * before it looks for result widgets.
 */
#include "features/tools/image/presentation/pages/image_compress/image_compress_page.h"

#include "features/tools/image/presentation/pages/image_compress/compress_actions.h"
#include "features/tools/image/presentation/widgets/image_grid_preview.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/presentation/widgets/image_tool_result_card.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "features/tools/image/testing/image_page_test_support.h"

#include "core/async/wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

namespace features::image_tools {
namespace {

using core::feedback::AppFeedbackSeverity;

TEST(CompressActions, SizeTextsOutputNamesAndTheFailureLine) {
  // The unit is picked from the exact byte count and only then rounded: 1048575 is one byte short
  // of a megabyte, so it stays in KB and 1023.999 is shown as 1024.0.
  EXPECT_EQ(CompressActions::formatBytes(1023), "1023 B");
  EXPECT_EQ(CompressActions::formatBytes(1048575), "1024.0 KB");
  EXPECT_EQ(CompressActions::formatBytes(1048576), "1.00 MB");
  // 80 × 1001 ÷ 100 is 800.8; the integer division drops the fraction.
  EXPECT_EQ(ImageCompressPage::estimatedSize(1001, 80), 800);

  // The extension is matched without regard to case. PNG stays png, while WebP and a name without
  // an extension both become jpg. Without an output directory there is no path at all, not one
  // beside the source.
  EXPECT_EQ(CompressActions::buildOutputPath("/in/a.WebP", "_compressed", QString("/out")), "/out/a_compressed.jpg");
  EXPECT_EQ(CompressActions::buildOutputPath("/in/b.PNG", "_c", QString("/out")), "/out/b_c.png");
  EXPECT_EQ(CompressActions::buildOutputPath("/in/noext", "_c", QString("/out")), "/out/noext_c.jpg");
  EXPECT_EQ(CompressActions::buildOutputPath("/in/a.jpg", "_c", std::nullopt), std::nullopt);

  // Exactly three entries carry no dots; the fourth is left out and leaves only the "..." behind.
  EXPECT_EQ(ImageCompressPage::failedItemsText({"a: x", "b: y", "c: z"}), "a: x, b: y, c: z");
  EXPECT_EQ(ImageCompressPage::failedItemsText({"a: x", "b: y", "c: z", "d: w"}), "a: x, b: y, c: z...");
}

// Members are destroyed in reverse order, so dir outlives scope and the files on disk remain until
// scope is gone.
class ImageCompressPageFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    for (int i = 0; i < 5; ++i) {
      // At 160 × 120 the photos are larger than the 80 pixel bound one test sets, yet far below
      // the default 1920 × 1080.
      photos << itt::writeFile(dir.filePath(QString("p%1.jpg").arg(i)), encodeJpeg(itt::gradientImage(160, 120), 95));
    }
    page = scope.mount(new ImageCompressPage);
  }

  // nextFiles has to be set before pickFiles() asks for it. The returned task is not awaited, so
  // settle() gives the listing time to finish before the caller reads files().
  void add(const QStringList& paths) {
    scope.nextFiles = paths;
    page->pickFiles();
    itt::PageScope::settle();
  }

  // Also true at once when no run was started, which is why tests check isCompressing() or a
  // processing status right after startCompress().
  bool runEnded() { return itt::PageScope::waitFor([&] { return !page->isCompressing(); }); }

  QTemporaryDir dir;
  QStringList photos;
  itt::PageScope scope;
  ImageCompressPage* page = nullptr;
};

TEST_F(ImageCompressPageFlow, RunCompressesEveryFileThenShowsTheResults) {
  // Four paths give three entries: the missing file is left out, while the repeated photo counts
  // twice.
  add({photos[0], photos[1], photos[0], dir.filePath("gone.jpg")});  // a repeat within one pick stays
  EXPECT_EQ(page->files().size(), 3);
  add({photos[1], photos[2]});  // already listed: only p2 joins
  ASSERT_EQ(page->files().size(), 4);
  EXPECT_EQ(page->files()[3].name, "p2.jpg");
  EXPECT_EQ(page->files()[3].format, "jpg");
  ASSERT_NE(page->frame()->bottomBar(), nullptr);
  // The badge shows 100 minus the quality, here the default of 80.
  EXPECT_EQ(page->findChild<QLabel*>("image_compress_saving")->text(), "-20%");

  page->setLimitMaxSize(true);
  page->setMaxWidthText("");  // an emptied bound falls back to its default, not 0
  EXPECT_EQ(page->maxWidth(), 1920);
  // The bound only matters with the limit switched on above. The source is 160 pixels wide, so an
  // output width of 80 further down proves that the file was scaled and not just re-encoded.
  page->setMaxWidthText("80");
  page->startCompress();
  EXPECT_TRUE(page->isCompressing());
  ASSERT_TRUE(runEnded());
  EXPECT_TRUE(page->showsResults());
  for (const auto& file : page->files()) {
    EXPECT_EQ(file.status, CompressStatus::completed) << file.name.toStdString();
    ASSERT_TRUE(file.outputPath.has_value());
  }
  EXPECT_EQ(QImage(*page->files()[0].outputPath).width(), 80);
  EXPECT_EQ(scope.last()->severity, AppFeedbackSeverity::success);
  // The count covers list entries, so the photo listed twice is counted twice. Only the start is
  // compared because the folder after it differs from run to run.
  EXPECT_TRUE(scope.last()->message.startsWith(QString::fromUtf8("压缩完成！共 4 个文件\n已保存到 ")));
  EXPECT_EQ(scope.last()->actionLabel, QString::fromUtf8("打开文件夹"));
  // runEnded() watches nothing but the flag; the queued events have to run before the card is
  // looked up.
  itt::PageScope::settle();
  auto* card = page->findChild<ProcessResultCard*>();
  ASSERT_NE(card, nullptr);
  EXPECT_NE(card->openFolderButton(), nullptr);
  // isVisibleTo(page) asks whether the bar would show if the page did, so the answer does not
  // depend on the page's own visibility.
  EXPECT_FALSE(page->frame()->bottomBar()->isVisibleTo(page));

  page->continueCompress();
  itt::PageScope::settle();
  EXPECT_TRUE(page->files().isEmpty());
  EXPECT_FALSE(page->showsResults());
}

TEST_F(ImageCompressPageFlow, AnotherRunsResultsAreShownOnTheResultsViewAlreadyThere) {
  add({photos[0], photos[1]});
  page->startCompress();
  ASSERT_TRUE(runEnded());
  itt::PageScope::settle();
  // QPointer turns null when its widget is deleted. Checking the same three pointers after the
  // second run therefore proves that the view was reused, not rebuilt.
  QPointer<QWidget> results = page->findChild<QWidget*>("image_compress_results");
  QPointer<ProcessResultCard> card = page->findChild<ProcessResultCard*>();
  QPointer<QPushButton> again = page->findChild<QPushButton*>("image_compress_continue");
  ASSERT_TRUE(results && card && again);
  ASSERT_TRUE(results->isVisible());
  EXPECT_TRUE(card->countText().startsWith("2/2 ")) << card->countText().toStdString();
  EXPECT_NE(card->openFolderButton(), nullptr);

  // The next run: a failing file and two good ones, none of the first run's.
  again->click();
  // The broken file goes first on purpose: the folder button depends on the first file's output,
  // so the button of the first run has to disappear although two files succeed.
  add({itt::writeFile(dir.filePath("bad.png"), "not a picture"), photos[2], photos[3]});
  page->startCompress();
  ASSERT_TRUE(runEnded());
  itt::PageScope::settle();
  ASSERT_TRUE(results && card && again);
  EXPECT_EQ(page->findChildren<ProcessResultCard*>().size(), 1);
  EXPECT_TRUE(results->isVisible());
  EXPECT_TRUE(card->countText().startsWith("2/3 ")) << card->countText().toStdString();
  EXPECT_EQ(card->openFolderButton(), nullptr);  // the first file has no output
  auto* line = page->findChild<QLabel*>("image_compress_failed_items");
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->isVisible());
  EXPECT_TRUE(line->text().contains("bad.png: "));
  QStringList shown;
  for (auto* tile : page->findChild<QWidget*>("image_compress_result_grid")->findChildren<ImageGridPreview*>()) {
    // Hidden tiles are skipped, so the list holds what a user would see: this run's files in list
    // order and none from the run before.
    if (!tile->isHidden()) shown << tile->state().name;
  }
  EXPECT_EQ(shown, (QStringList{"bad.png", "p2.jpg", "p3.jpg"}));
}

TEST_F(ImageCompressPageFlow, CancelLetsTheFileInFlightFinishAndClearNeverStrandsTheRun) {
  add(photos);
  page->startCompress();
  // The first file is already processing when startCompress() returns, so the cancel below is
  // certain to arrive while a file is in flight.
  ASSERT_EQ(page->files()[0].status, CompressStatus::processing);
  page->removeFile(page->files()[1].id);  // withheld during a run
  EXPECT_EQ(page->files().size(), 5);
  page->cancelCompress();
  ASSERT_TRUE(runEnded());
  EXPECT_EQ(page->files()[0].status, CompressStatus::completed);
  // Files the run never reached go back to, or stay at, pending; a cancel does not mark them as
  // failed.
  for (int i = 1; i < 5; ++i) {
    EXPECT_EQ(page->files()[i].status, CompressStatus::pending);
  }
  EXPECT_TRUE(page->showsResults());
  EXPECT_EQ(scope.last()->severity, AppFeedbackSeverity::warning);
  EXPECT_EQ(scope.last()->message, QString::fromUtf8("已取消批量压缩，已完成 1 个文件"));

  // Emptying the list under a run: the file in flight finishes into nothing, the run ends.
  page->continueCompress();
  // continueCompress() emptied the list, so the same five photos are not taken for repeats and
  // join again.
  add(photos);
  page->startCompress();
  page->clearFiles();
  ASSERT_TRUE(runEnded());
  EXPECT_TRUE(page->files().isEmpty());
  EXPECT_FALSE(page->showsResults());
  itt::PageScope::settle();
  EXPECT_FALSE(page->frame()->bottomBar()->isVisibleTo(page));
}

TEST_F(ImageCompressPageFlow, FailuresAreListedAndAllFailedIsAnError) {
  QStringList broken;
  // Four failures are one more than the label spells out, so the label must end in dots while
  // failedItems() still holds all four.
  for (int i = 0; i < 4; ++i) {
    broken << itt::writeFile(dir.filePath(QString("bad%1.png").arg(i)), "not a picture");
  }
  add(broken);
  page->startCompress();
  ASSERT_TRUE(runEnded());
  EXPECT_EQ(page->failedItems().size(), 4);
  EXPECT_TRUE(page->failedItems()[0].startsWith("bad0.png: "));
  EXPECT_EQ(scope.last()->severity, AppFeedbackSeverity::error);
  EXPECT_EQ(scope.last()->message, QString::fromUtf8("批量压缩失败：4 个文件未处理"));
  itt::PageScope::settle();
  auto* line = page->findChild<QLabel*>("image_compress_failed_items");
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->text().endsWith("..."));
  auto* card = page->findChild<ProcessResultCard*>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->openFolderButton(), nullptr);  // the first file has no output
  // No file done: the card beside the error says the run failed, not that it completed.
  auto* heading = card->findChild<QLabel*>("image_tool_result_heading");
  ASSERT_NE(heading, nullptr);
  // Either language is accepted, so the check does not depend on the locale in use.
  EXPECT_TRUE(heading->text() == QString::fromUtf8("处理失败") || heading->text() == "Processing failed")
      << heading->text().toStdString();

  // Dropping nothing usable warns and adds nothing.
  page->continueCompress();
  // Old messages are removed first; otherwise the wait below would be satisfied by the error of
  // the finished run.
  scope.posted.clear();
  page->dropPaths({dir.filePath("notes.txt")});
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !scope.posted.empty(); }));
  EXPECT_EQ(scope.last()->severity, AppFeedbackSeverity::warning);
  EXPECT_TRUE(page->files().isEmpty());

  // A folder dropped, then 清空 before it is listed: nothing of it is added after, no warning either.
  scope.posted.clear();
  // The directory holds the fixture's photos, so without the clear this drop would add files. The
  // task is kept so that it can be awaited after clearFiles().
  auto dropping = page->dropPaths({dir.path()});
  page->clearFiles();
  // Waits for the listing to end; without it the two checks below could pass merely because
  // nothing had been added yet.
  core::async::blockingWait(std::move(dropping));
  EXPECT_TRUE(page->files().isEmpty());
  EXPECT_TRUE(scope.posted.empty());
}

}  // namespace
}  // namespace features::image_tools
