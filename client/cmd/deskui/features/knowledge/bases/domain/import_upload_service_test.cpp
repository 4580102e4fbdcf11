/*
 * Checks the import rules at three levels: the name and type functions alone, the disk scan over a
 * temporary folder, and the submission service against a fake gateway. The gateway's answers are
 * queued ahead, one per expected attempt, and a queued exception stands for a call that got no
 * answer. Folder submissions use a scripted scanner instead of the disk, so the number of files
 * and a listing failure can be chosen freely.
 */
#include "features/knowledge/bases/domain/import_upload_service.h"

#include "core/async/frame.h"
#include "core/async/wait.h"
#include "features/knowledge/bases/testing/fake_kb_ingest_gateway.h"
#include "testing/cut_pictures.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace features::knowledge_base {
namespace {

using testing::FakeKBIngestGateway;

// The rows cover the edges of the name rule. In "archive.tar.gz" the last dot counts, giving gz;
// in ".pdf" the dot sits at index 0, which is no extension; in "/d.x/readme" the dot belongs to
// the folder and is not looked at.
TEST(ImportFileRules, ExtensionsAndMediaTypes) {
  const std::tuple<const char*, const char*, bool, const char*> cases[] = {
      {"/d/REPORT.PDF", "pdf", true, "application/pdf"},
      {"/d/notes.Markdown", "markdown", true, "text/markdown"},
      {"/d/archive.tar.gz", "gz", false, "application/octet-stream"},
      {"/d/.pdf", "", false, "application/octet-stream"},
      {"/d/slides.pptx", "pptx", false, "application/octet-stream"},
      {"/d/scan.TIF", "tif", true, "image/tiff"},
      {"/d.x/readme", "", false, "application/octet-stream"},
  };
  for (const auto& [path, extension, importable, mime] : cases) {
    EXPECT_EQ(importExtensionOf(path), QString::fromLatin1(extension)) << path;
    EXPECT_EQ(isImportable(path), importable) << path;
    EXPECT_EQ(getMimeType(importExtensionOf(path)), QString::fromLatin1(mime)) << path;
  }
  // Called directly with upper case: the type lookup lowers its argument itself, and an unknown
  // extension falls back to the generic type.
  EXPECT_EQ(getMimeType("PPTX"), "application/octet-stream");
  EXPECT_EQ(importAllowedExtensions().size(), 21);
}

// An empty file is enough, since the scan decides by file type and name and does not open the
// content. A failed ASSERT leaves only this helper, not the calling test.
void touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// Mixes the kinds of path a scan can meet: a folder with links inside, a link given directly, and
// a path that does not exist, which is skipped without failing the scan. The link given directly
// is listed under its own name, given.txt, not that of its target loose.txt.
TEST(ImportScan, FindsImportableFilesFollowingOnlyGivenLinks) {
  QTemporaryDir root;
  QDir dir(root.path());
  ASSERT_TRUE(dir.mkpath("tree/sub"));
  ASSERT_TRUE(dir.mkpath("elsewhere"));
  touch(root.filePath("tree/a.pdf"));
  touch(root.filePath("tree/sub/b.DOCX"));
  touch(root.filePath("tree/sub/skip.tar.gz"));
  touch(root.filePath("elsewhere/linked.md"));
  touch(root.filePath("loose.txt"));
  ASSERT_TRUE(QFile::link(root.filePath("elsewhere/linked.md"), root.filePath("tree/link.md")));
  ASSERT_TRUE(QFile::link(root.filePath("elsewhere"), root.filePath("tree/linkdir")));
  ASSERT_TRUE(QFile::link(root.filePath("loose.txt"), root.filePath("given.txt")));

  auto queue = std::make_shared<LocalPathQueue>();
  core::async::blockingWait(scanImportPaths(
      {root.filePath("tree"), root.filePath("given.txt"), root.filePath("missing")}, queue));
  ASSERT_TRUE(queue->isClosed());
  QStringList names;
  // The scan has ended by now, so one take with a limit above the number of files drains the
  // queue.
  for (const auto& e : queue->take(100)) names.append(e.fileName);
  // Directory iteration has no specified order, so the names are sorted before comparing.
  names.sort();
  // Links inside the folder are not followed; the link given directly is.
  EXPECT_EQ(names, (QStringList{"a.pdf", "b.DOCX", "given.txt"}));
}

// The scan works out extension, name and type in a pass of its own instead of calling the public
// functions. This test holds the two to the same answers; a change to one side alone, say in how
// "dot." is treated, shows up here.
TEST(ImportScan, EntriesFollowTheFileRules) {
  QTemporaryDir root;
  // Each entry must be what the rules above say of its path: found or not, name and media type.
  const QStringList names{"REPORT.PDF", "notes.Markdown", "archive.tar.gz", ".pdf",         "dot.",
                          "noext",      "two.dots.md",    "photo.JpEg",     "résumé.Docx", "名前.txt",
                          "slides.pptx", "scan.TIF",      "book.EPUB",      "x.ｐｄｆ"};
  for (const auto& name : names) touch(root.filePath(name));

  auto queue = std::make_shared<LocalPathQueue>();
  core::async::blockingWait(scanImportPaths({root.path()}, queue));
  QMap<QString, LocalPathEntry> found;
  for (const auto& e : queue->take(100)) found.insert(e.fileName, e);
  for (const auto& name : names) {
    const QString path = root.filePath(name);
    // Compares both ways: an importable file that was missed fails, and so does a file that should
    // have been left out.
    ASSERT_EQ(found.contains(name), isImportable(path)) << name.toStdString();
    if (!found.contains(name)) continue;
    EXPECT_EQ(found.value(name), (LocalPathEntry{path, name, getMimeType(importExtensionOf(path))})) << name.toStdString();
  }
}

// Runs one service through the outcomes in turn. The submissions accumulate across the steps, so
// the counts below include the earlier ones.
TEST(ImportSubmission, SelectedFilesOutcomes) {
  auto gateway = std::make_shared<FakeKBIngestGateway>();
  ImportUploadService service(gateway);
  const QList<PendingFile> files{{"/d/a.pdf", "a.pdf", 10, "pdf", true}, {"/d/b.md", "b.md", 20, "md", true}};

  // Full: the node agent's numbers, never counted from the list.
  gateway->answers.push_back(BatchSubmitResult{1, 1, "b1", BatchSubmitOutcome::accepted});
  auto r = core::async::blockingWait(service.submitFiles(files, "kb", "op-1"));
  // The counts 1 and 1 come from the answer, while 2 is the number of paths sent.
  EXPECT_EQ(r, (UploadResult{1, 1, QString("b1"), BatchSubmitOutcome::accepted, 2, false}));
  EXPECT_EQ(gateway->submissions.back().entries[1].mimeType, "text/markdown");

  // A failed first attempt is repeated under the same operation id.
  gateway->answers.push_back(std::make_exception_ptr(std::runtime_error("down")));
  gateway->answers.push_back(BatchSubmitResult{2, 0, "b2", BatchSubmitOutcome::replayed});
  r = core::async::blockingWait(service.submitFiles(files, "kb", "op-2"));
  EXPECT_EQ(r.successCount, 2);
  EXPECT_EQ(r.outcome, BatchSubmitOutcome::replayed);
  // One submission from the first step plus two attempts here; the attempt that threw is recorded
  // too.
  ASSERT_EQ(gateway->submissions.size(), 3);
  EXPECT_EQ(gateway->submissions[1].operationId, "op-2");
  EXPECT_EQ(gateway->submissions[2].operationId, "op-2");

  // Two failures: nothing answered, every file failed, no batch.
  gateway->answers.push_back(std::make_exception_ptr(std::runtime_error("down")));
  gateway->answers.push_back(std::make_exception_ptr(std::runtime_error("down")));
  EXPECT_EQ(core::async::blockingWait(service.submitFiles(files, "kb", "op-3")),
            (UploadResult{0, 2, std::nullopt, BatchSubmitOutcome::unspecified, 0, false}));

  // A conflict imported nothing, even for an empty list.
  gateway->answers.push_back(BatchSubmitResult{5, 0, "b4", BatchSubmitOutcome::conflict});
  // With no files and no cut pictures the early return is not taken, so an empty queue is still
  // submitted. On a conflict the accepted count of 5 is ignored and the failures are max(0, 1) =
  // 1.
  r = core::async::blockingWait(service.submitFiles({}, "kb", "op-4"));
  EXPECT_EQ(r.successCount, 0);
  EXPECT_EQ(r.failCount, 1);
  EXPECT_EQ(r.batchTaskId, QString("b4"));
}

// A picture cut short is named and left out before anything is sent; the other files go on, and a
// list of nothing but cut pictures sends nothing.
TEST(ImportSubmission, CutPicturesAreNamedAndLeftOut) {
  QTemporaryDir root;
  // Returns the file as the dialog would list it, with the extension already in lower case. The
  // file is closed when f goes out of scope, so the bytes are on disk before the service reads
  // them. EXPECT is used because ASSERT cannot stand in a lambda that returns a value.
  const auto write = [&root](const char* name, const QByteArray& bytes) {
    QFile f(root.filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return PendingFile{f.fileName(), QString::fromLatin1(name), bytes.size(), importExtensionOf(f.fileName()), true};
  };
  const QByteArray png = deskui_testing::encodedPicture(deskui_testing::noisePicture(96, 64), "PNG");
  const PendingFile whole = write("whole.png", png);
  const PendingFile cut = write("cut.png", deskui_testing::cutShort(png));
  const PendingFile cutJpeg =
      write("cut.JPG", deskui_testing::cutShort(deskui_testing::encodedPicture(deskui_testing::noisePicture(96, 64), "JPEG"), true));
  const PendingFile notes = write("notes.md", "# notes");

  auto gateway = std::make_shared<FakeKBIngestGateway>();
  ImportUploadService service(gateway);
  gateway->answers.push_back(BatchSubmitResult{2, 0, "b1", BatchSubmitOutcome::accepted});
  // The cut pictures are mixed in between the others to show that both lists keep their order.
  // "cut.JPG" is checked as a picture too, since its extension was lowered to jpg.
  const auto r = core::async::blockingWait(service.submitFiles({cut, whole, cutJpeg, notes}, "kb", "op-1"));
  EXPECT_EQ(r.cutPictures, (QStringList{cut.path, cutJpeg.path}));
  EXPECT_EQ(r.successCount, 2);
  EXPECT_EQ(r.sentCount, 2);
  ASSERT_EQ(gateway->submissions.size(), 1u);
  QStringList sent;
  for (const auto& e : gateway->submissions[0].entries) sent.append(e.fileName);
  EXPECT_EQ(sent, (QStringList{"whole.png", "notes.md"}));

  // No answer is queued for this call: it returns before the first attempt, so the gateway still
  // holds one submission.
  const auto none = core::async::blockingWait(service.submitFiles({cut}, "kb", "op-2"));
  EXPECT_EQ(gateway->submissions.size(), 1u);
  EXPECT_EQ(none.cutPictures, QStringList{cut.path});
  EXPECT_EQ(none.successCount + none.failCount, 0);
  EXPECT_FALSE(none.batchTaskId);
}

// A scanner that queues the given number of files and then, when told, fails its listing.
ImportPathScanner scripted(int count, bool failAfter) {
  // The count and the flag are passed as coroutine parameters, so they stay valid in its frame
  // while it is suspended.
  return core::async::bindFrame(
      [](auto count, auto failAfter, QStringList, std::shared_ptr<LocalPathQueue> queue) -> QCoro::Task<void> {
        for (int i = 0; i < count; ++i) {
          queue->push(
              LocalPathEntry{QStringLiteral("/d/f%1.pdf").arg(i), QStringLiteral("f%1.pdf").arg(i), "application/pdf"});
        }
        // Closed before the throw, as the real scan does: the reader must see the end of the queue
        // even when the listing fails.
        queue->close();
        if (failAfter) throw std::runtime_error("listing failed");
        co_return;
      },
      count, failAfter);
}

// Follows the two results a folder import combines, the gateway's answer and the scan's end. An
// answer wins over a failed listing, which then only sets listingIncomplete.
TEST(ImportSubmission, FolderOutcomes) {
  auto gateway = std::make_shared<FakeKBIngestGateway>();

  // A listing that failed part-way keeps the batch that was sent and says the listing is incomplete.
  ImportUploadService partial(gateway, scripted(1200, true));
  gateway->answers.push_back(BatchSubmitResult{1200, 0, "b1", BatchSubmitOutcome::accepted});
  QList<int> sentTotals;
  auto r = core::async::blockingWait(
      partial.streamSubmitDirectory({"/d"}, "kb", "op-1", [&](int total) { sentTotals.append(total); }));
  EXPECT_EQ(r, (UploadResult{1200, 0, QString("b1"), BatchSubmitOutcome::accepted, 1200, true}));
  // The callback gets running totals, not chunk sizes; the last one, 1200, becomes sentCount.
  EXPECT_EQ(sentTotals, (QList<int>{500, 1000, 1200}));
  // A failed listing does not cause a second attempt once an answer is there.
  EXPECT_EQ(gateway->submissions.size(), 1);

  // Both attempts failing: the files found by the last scan failed, no batch.
  ImportUploadService failing(gateway, scripted(1200, false));
  gateway->answers.push_back(std::make_exception_ptr(std::runtime_error("down")));
  gateway->answers.push_back(std::make_exception_ptr(std::runtime_error("down")));
  // Each attempt starts a new queue and a new count, so the 1200 files are not added up to 2400.
  // They are the paths taken by the last call plus those left in its queue.
  EXPECT_EQ(core::async::blockingWait(failing.streamSubmitDirectory({"/d"}, "kb", "op-2")),
            (UploadResult{0, 1200, std::nullopt, BatchSubmitOutcome::unspecified, 0, false}));
  EXPECT_EQ(gateway->submissions.size(), 3);

  ImportUploadService empty(gateway, scripted(0, false));
  gateway->answers.push_back(std::make_exception_ptr(std::runtime_error("down")));
  gateway->answers.push_back(std::make_exception_ptr(std::runtime_error("down")));
  // Nothing was found, so without an answer nothing counts as failed, unlike the conflict below.
  EXPECT_EQ(core::async::blockingWait(empty.streamSubmitDirectory({"/d"}, "kb", "op-3")).failCount, 0);

  // A conflict with nothing found still fails one.
  gateway->answers.push_back(BatchSubmitResult{0, 0, "b4", BatchSubmitOutcome::conflict});
  EXPECT_EQ(core::async::blockingWait(empty.streamSubmitDirectory({"/d"}, "kb", "op-4")).failCount, 1);
}

}  // namespace
}  // namespace features::knowledge_base
