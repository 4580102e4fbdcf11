/*
 * Drives `runPdfOcr` through the real gRPC service against a scripted agent, so requests, events
 * and written files are checked together. A test first calls `startWith` with a script for each
 * input name, then `run`, which blocks until the coroutine ends. Output goes to the fixture's
 * temporary directory, where a test can also prove that nothing was written. The last test starts
 * the coroutine without blocking, because it has to delete the page while the stream is open.
 */
#include "features/tools/document/presentation/pages/node_agent/pdf_ocr_tool.h"

#include "core/async/event_loop.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/services/public_failure.h"
#include "features/tools/document/services/document_advanced_grpc_service.h"
#include "testing/scripted_node_agent.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace features::document_tools {
namespace {

// Used both to attach the scripts to the method and to look up the requests the agent received.
const QString kOcrMethod = QStringLiteral("/vantrel.facade.document.PDFAdvancedService/StreamPDFOCR");

// Builds one scripted stream item: type "T" with progress 0.5 becomes {"message": {"progress":
// 0.5, "type": "T"}}.
QJsonObject ocrItem(const char* type, QJsonObject fields = {}) {
  fields.insert("type", type);
  return QJsonObject{{"message", fields}};
}

// The marker keeps a file that cannot be opened apart from one that is empty.
QString readOcrOutput(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

class PdfOcrToolTest : public deskui_testing::ScriptedNodeAgentTest {
 protected:
  // One stream rule per input file name, so each case picks its own script.
  void startWith(const std::vector<std::pair<QString, QJsonObject>>& rules) {
    QJsonArray list;
    for (const auto& [input, rule] : rules) {
      QJsonObject r = rule;
      // Rules match on the full path, the same one that `run` sends for that input name.
      r.insert("match", QJsonObject{{"request", QJsonObject{{"inputFile", dir.filePath(input)}}}});
      list.append(r);
    }
    ASSERT_NO_FATAL_FAILURE(startAgent({{kOcrMethod, list}}));
    gateway = std::make_unique<DocumentAdvancedGrpcService>(*connector);
  }
  // Proposes an output name next to the input, so "scan.pdf" gives "scan_output.txt". Progress
  // values are appended to `progress`, which is not cleared between runs.
  SingleFileToolResult run(const QString& input, PDFOCRToolConfig config = {}) {
    return core::async::blockingWait(runPdfOcr(&page, *gateway, config, "team", dir.filePath(input),
                                               dir.filePath(QFileInfo(input).completeBaseName() + "_output.txt"),
                                               [this](double p) { progress.push_back(p); }));
  }

  QTemporaryDir dir;
  QWidget page;
  std::vector<double> progress;
  std::unique_ptr<DocumentAdvancedGrpcService> gateway;
};

TEST_F(PdfOcrToolTest, PagesOutOfOrderGiveOneTextInArrivalOrderOrOneFileEachByNumber) {
  // Page index 1 arrives before index 0, so arrival order and page order give different results.
  const QJsonArray pages{
      ocrItem("PDF_OCR_EVENT_TYPE_STARTED"),
      ocrItem("PDF_OCR_EVENT_TYPE_PAGE_COMPLETED", {{"pageIndex", 1}, {"pageText", "A"}, {"progress", 0.5}}),
      ocrItem("PDF_OCR_EVENT_TYPE_PAGE_COMPLETED", {{"pageIndex", 0}, {"pageText", "B"}, {"progress", 1.4}}),
      ocrItem("PDF_OCR_EVENT_TYPE_COMPLETED"),
  };
  startWith({{"scan.pdf", QJsonObject{{"stream", pages}}}});
  const auto single = run("scan.pdf");
  ASSERT_TRUE(single.success) << single.errorMessage.value_or("").toStdString();
  EXPECT_EQ(single.outputPath, dir.filePath("scan_output.txt"));
  // Arrival order puts "A" first although its index is higher, with a blank line between the
  // pages.
  EXPECT_EQ(readOcrOutput(single.outputPath), "A\n\nB\n");
  // The value 1.4 shows that progress is passed on as received, without a limit at 1. This check
  // has to stay before the next run, which would append its own values.
  EXPECT_EQ(progress, (std::vector<double>{0.5, 1.4}));
  // Plugin mode sends no provider id, whatever the options keep.
  const auto body = agent.requests(kOcrMethod).back().value("body").toObject();
  EXPECT_FALSE(body.contains("vlmProviderId"));
  EXPECT_EQ(body.value("spaceId"), "team");

  // The proposed name is taken now: the writer never replaces it.
  const auto again = run("scan.pdf");
  EXPECT_EQ(again.outputPath, dir.filePath("scan_output_1.txt"));
  EXPECT_EQ(readOcrOutput(single.outputPath), "A\n\nB\n");

  // The same script with other options: now the provider id must be sent and each page gets its
  // own file.
  const auto folder = run("scan.pdf", {.mode = PDFOCRReader::vlm,
                                       .outputMode = PDFOCROutputMode::pages,
                                       .vlmProviderId = "prov-1"});
  ASSERT_TRUE(folder.success);
  EXPECT_EQ(folder.outputPath, dir.filePath("scan_ocr"));
  // Indexes count from 0 and file names from 1, so the page with index 0, "B", lands in 1.txt.
  EXPECT_EQ(readOcrOutput(folder.outputPath + "/1.txt"), "B");
  EXPECT_EQ(readOcrOutput(folder.outputPath + "/2.txt"), "A");
  EXPECT_EQ(agent.requests(kOcrMethod).back().value("body").toObject().value("vlmProviderId"), "prov-1");
}

TEST_F(PdfOcrToolTest, ErrorsAndEmptyStreamsFailAndWriteNothing) {
  // Four ways to fail: an error event after a good page, a stream with only a start, a page
  // without a completion, and a call that fails outright. In the first, the completion after the
  // error carries a text that must not be used.
  startWith({
      {"broken.pdf",
       QJsonObject{{"stream", QJsonArray{ocrItem("PDF_OCR_EVENT_TYPE_PAGE_COMPLETED", {{"pageText", "half"}}),
                                         ocrItem("PDF_OCR_EVENT_TYPE_ERROR", {{"message", "page 2 unreadable"}}),
                                         ocrItem("PDF_OCR_EVENT_TYPE_COMPLETED", {{"text", "never"}})}}}},
      {"silent.pdf", QJsonObject{{"stream", QJsonArray{ocrItem("PDF_OCR_EVENT_TYPE_STARTED", {{"progress", 0.0}})}}}},
      {"cut.pdf", QJsonObject{{"stream", QJsonArray{ocrItem("PDF_OCR_EVENT_TYPE_PAGE_COMPLETED", {{"pageText", "half"}})}}}},
      {"down.pdf", QJsonObject{{"error", QJsonObject{{"code", "UNAVAILABLE"}, {"message", "gone"}}}}},
  });
  const auto broken = run("broken.pdf");
  EXPECT_FALSE(broken.success);
  EXPECT_EQ(broken.errorMessage, QStringLiteral("page 2 unreadable"));

  // A stream that ends with neither a page nor a completion is no "successful" empty file.
  const auto silent = run("silent.pdf");
  EXPECT_FALSE(silent.success);
  ASSERT_TRUE(silent.errorMessage.has_value());
  EXPECT_FALSE(silent.errorMessage->trimmed().isEmpty());
  // Neither run so far may report progress: the page in the first script carries none, and the 0.0
  // of the start event in the second is not passed on.
  EXPECT_TRUE(progress.empty());

  // Pages without the completion are a recognition cut short, not a result.
  const auto cut = run("cut.pdf");
  EXPECT_FALSE(cut.success);
  // Looks for a part of the fallback message that only the cut-short case contains, which tells it
  // apart from the message for an empty stream.
  EXPECT_TRUE(cut.errorMessage.value_or(QString()).contains(QStringLiteral("完成之前"))) << cut.errorMessage.value_or("").toStdString();

  // A failed call reaches the caller as an exception, not as a result with an error message.
  EXPECT_THROW((void)run("down.pdf"), core::services::GrpcStatusError);
  // Comes last, so that one listing covers all four runs; folders are included because page mode
  // would create one.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{});
}

TEST_F(PdfOcrToolTest, ClosingThePageCancelsTheLongStreamAndWritesNothing) {
  // The script delivers one page and then holds the stream open, so only the closing of the page
  // can end the run.
  startWith({{"long.pdf",
              QJsonObject{{"stream", QJsonArray{ocrItem("PDF_OCR_EVENT_TYPE_PAGE_COMPLETED", {{"pageText", "one"}})}},
                          {"hold", true}}}});
  // Created on the heap because the test deletes it midway; the fixture's own page lives until the
  // end.
  auto* closing = new QWidget;
  std::optional<SingleFileToolResult> result;
  // Named, so that the captures outlive the coroutine's first suspension.
  const auto body = core::async::bindFrame(
      [](auto* self, auto* closing, auto* result) -> QCoro::Task<void> {
        *result = co_await runPdfOcr(*closing, *self->gateway, {}, "team", self->dir.filePath("long.pdf"),
                                       self->dir.filePath("long_output.txt"), {});
      },
      this, &closing, &result);
  auto task = body();
  ASSERT_TRUE(agent.waitForRequests(kOcrMethod, 1));
  // The condition never holds, so this spins for its full limit and gives the scripted page time
  // to arrive.
  core::connection::testing::spinUntil([] { return false; }, 300);
  EXPECT_FALSE(result.has_value());  // the stream is still open
  // Destroying the page completes the wait with `pageGone`.
  delete closing;
  // The loop has to keep turning here, so that the coroutine can finish and store its result.
  ASSERT_TRUE(core::connection::testing::spinUntil([&] { return result.has_value(); }));
  EXPECT_FALSE(result->success);
  // One page had been sent before the close, and even that partial text must not reach the disk.
  EXPECT_FALSE(QFile::exists(dir.filePath("long_output.txt")));
}

}  // namespace
}  // namespace features::document_tools
