/*
 * Drives the runner against temporary folders and compares three views of a run: the outcome it
 * returns, the state it shows and the files on disk. The render callback writes a line's own text
 * as the file's bytes, so no real barcode is needed. Its hook runs in the middle of a line, which
 * lets a test cancel, replace or destroy the runner at an exact point of the loop.
 */
#include "features/tools/image/services/batch_code_runner.h"

#include "core/async/frame.h"
#include "features/tools/image/services/barcode/barcode_symbology.h"
#include "features/tools/image/testing/image_fixtures.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

namespace features::image_tools {
namespace {

QStringList batchFileNames(const QStringList& paths) {
  QStringList names;
  for (const QString& p : paths) names << QFileInfo(p).fileName();
  return names;
}

// Sorted by name, so the result shows what is in the folder but not the order in which it was
// written.
QStringList batchFolderFiles(const QString& folder) {
  return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Renders a line as its own bytes; "bad…" lines fail like a rejected barcode; a hook runs first.
BatchCodeRunner::RenderLine batchTestRender(std::function<void(const QString&)> hook = {}) {
  // The hook is a by-value parameter of the coroutine and not a capture of the lambda, because a
  // coroutine's parameters are kept in its frame while captures die with the lambda object.
  return core::async::bindFrame(
      [](auto hook, QString line, QString) -> QCoro::Task<QByteArray> {
        if (hook) hook(line);
        // Thrown inside the coroutine, so the runner meets it when it awaits the render.
        if (line.startsWith(u"bad")) throw BarcodeException(QStringLiteral("Unable to encode"));
        co_return line.toUtf8();
      },
      hook);
}

TEST(BatchCodeRunner, WritesOneFilePerLineAndCountsFailures) {
  QTemporaryDir dir;
  std::vector<BatchCodeRunState> seen;
  BatchCodeRunner runner([&](const BatchCodeRunState& s) { seen.push_back(s); });
  const QString out = dir.filePath("new/sub");  // created with its parents
  const BatchCodeRunOutcome outcome = QCoro::waitFor(
      runner.run({"A", "B", "bad-line-that-is-longer-than-twenty", "A"}, out, ".png", "barcode", batchTestRender()));
  EXPECT_EQ(outcome.end, BatchCodeRunEnd::completed);
  EXPECT_EQ(outcome.written, 3);
  EXPECT_EQ(outcome.failed, 1);
  EXPECT_FALSE(outcome.allFailed());
  // The second "A" must not overwrite the first, so it becomes A_2.png. The folder listing is in
  // name order, while generatedFiles below keeps the order of the lines: A, B, A_2.
  EXPECT_EQ(batchFolderFiles(out), QStringList({"A.png", "A_2.png", "B.png"}));
  const BatchCodeRunState& s = runner.state();
  EXPECT_FALSE(s.generating);
  EXPECT_EQ(s.currentIndex, 4);
  EXPECT_EQ(s.successCount, 3);
  // The label keeps the first 20 characters and adds three dots.
  EXPECT_EQ(s.failedItems, QStringList({"bad-line-that-is-lon..."}));
  EXPECT_EQ(batchFileNames(s.generatedFiles), QStringList({"A.png", "B.png", "A_2.png"}));
  ASSERT_FALSE(seen.empty());
  // The first report comes before any file work and already carries the total, so a page can show
  // 0 of 4 at once.
  EXPECT_TRUE(seen.front().generating);
  EXPECT_EQ(seen.front().totalCount, 4);
  EXPECT_EQ(itt::readFile(QDir(out).filePath("B.png")), "B");
}

TEST(BatchCodeRunner, AllFailedAndAMissingFolderAreNoSuccess) {
  QTemporaryDir dir;
  BatchCodeRunner runner;
  const auto failed = QCoro::waitFor(runner.run({"bad1", "bad2"}, dir.path(), "png", "barcode", batchTestRender()));
  EXPECT_TRUE(failed.allFailed());
  EXPECT_EQ(runner.state().failedCount, 2);

  // A plain file stands where the parent folder would have to be, so making the folder fails
  // whatever rights the user has.
  const QString file = itt::writeFile(dir.filePath("plain"), "x");
  const auto noFolder = QCoro::waitFor(runner.run({"A"}, file + "/sub", "png", "qrcode", batchTestRender()));
  EXPECT_EQ(noFolder.end, BatchCodeRunEnd::folderFailed);
  EXPECT_EQ(noFolder.error, "无法创建输出目录: " + file + "/sub");
  EXPECT_FALSE(runner.state().generating);  // never left "generating"
  EXPECT_EQ(noFolder.written, 0);
}

TEST(BatchCodeRunner, CancelLetsTheLineInProgressFinishAndStartsNoOther) {
  QTemporaryDir dir;
  BatchCodeRunner runner;
  const QStringList lines = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
  const auto outcome = QCoro::waitFor(runner.run(lines, dir.path(), "png", "barcode", batchTestRender([&](const QString& l) {
    if (l == u"3") {
      runner.cancel();
      EXPECT_FALSE(runner.state().generating);  // the panel shows the finished view at once
    }
  })));
  EXPECT_EQ(outcome.end, BatchCodeRunEnd::cancelled);
  EXPECT_EQ(outcome.written, 3);
  EXPECT_EQ(batchFolderFiles(dir.path()), QStringList({"1.png", "2.png", "3.png"}));
  EXPECT_EQ(runner.state().generatedFiles.size(), 3);
}

TEST(BatchCodeRunner, ANewRunReplacesACancelledOneWithoutMixingTheirCounts) {
  QTemporaryDir first;
  QTemporaryDir second;
  BatchCodeRunner runner;
  // Holds the second run's task beyond the hook that starts it; it is awaited only after the first
  // run has ended.
  std::optional<QCoro::Task<BatchCodeRunOutcome>> next;
  const auto old = QCoro::waitFor(runner.run({"a", "b", "c", "d"}, first.path(), "png", "barcode",
                                             batchTestRender([&](const QString& l) {
                                               if (l == u"b") {
                                                 runner.cancel();
                                                 // A QCoro task starts at once, so the run number and
                                                 // the state have already changed when the hook
                                                 // returns to line "b". That line then counts in the
                                                 // old outcome (written is 2) but not in the state,
                                                 // whose total is 2 and no longer 4.
                                                 next.emplace(runner.run({"x", "y"}, second.path(), "png", "barcode",
                                                                         batchTestRender()));
                                               }
                                             })));
  EXPECT_FALSE(old.current);
  EXPECT_EQ(old.end, BatchCodeRunEnd::cancelled);
  EXPECT_EQ(old.written, 2);
  ASSERT_TRUE(next.has_value());
  const auto fresh = QCoro::waitFor(std::move(*next));
  EXPECT_TRUE(fresh.current);
  EXPECT_EQ(fresh.written, 2);
  EXPECT_EQ(batchFolderFiles(first.path()), QStringList({"a.png", "b.png"}));
  EXPECT_EQ(batchFolderFiles(second.path()), QStringList({"x.png", "y.png"}));
  EXPECT_EQ(runner.state().totalCount, 2);
  EXPECT_EQ(batchFileNames(runner.state().generatedFiles), QStringList({"x.png", "y.png"}));
}

TEST(BatchCodeRunner, AClosedPageStopsHearingButTheFilesAreWritten) {
  QTemporaryDir dir;
  int changes = 0;
  auto runner = std::make_unique<BatchCodeRunner>([&](const BatchCodeRunState&) { ++changes; });
  // No count can be -1, so the comparison below also fails if the hook never ran.
  int changesAtClose = -1;
  auto task = runner->run({"p", "q", "r"}, dir.path(), "png", "barcode", batchTestRender([&](const QString& l) {
    if (l == u"q") {
      // The runner goes away while its loop is suspended in "q". The task is held separately, and
      // the rest of "q" and all of "r" run without it.
      runner.reset();
      changesAtClose = changes;
    }
  }));
  const auto outcome = QCoro::waitFor(std::move(task));
  EXPECT_EQ(outcome.written, 3);
  EXPECT_EQ(changes, changesAtClose);
  EXPECT_EQ(batchFolderFiles(dir.path()), QStringList({"p.png", "q.png", "r.png"}));
}

}  // namespace
}  // namespace features::image_tools
