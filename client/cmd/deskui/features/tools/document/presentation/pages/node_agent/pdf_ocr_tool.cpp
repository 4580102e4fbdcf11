/*
 * Runs one recognition as a coroutine: it opens the stream, feeds the events to a collector, waits
 * for an outcome and then writes the output. The stream handlers, the page's `destroyed` signal
 * and the waiting coroutine share one `PdfOcrReading`. The wait can end because the collector
 * wants no more events, because the stream finished, or because the page was destroyed. Output is
 * written only after each kind of failure has been ruled out.
 */
#include "features/tools/document/presentation/pages/node_agent/pdf_ocr_tool.h"

#include "core/async/completer.h"
#include "core/file/safe_output_file.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "features/tools/document/services/pdf_ocr_collector.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace features::document_tools {

namespace {

// How the reading ended; the stream's own failure only when it finished by itself.
struct PdfOcrReadEnd {
  bool pageGone = false;
  std::optional<core::services::GrpcStatusError> failure;
};

// Held through a shared pointer by each handler, so an event or a queued completion that comes
// late still finds it alive.
struct PdfOcrReading {
  PdfOcrCollector collector;
  core::async::Completer<PdfOcrReadEnd> end;
};

// Completed from the loop, never inside a stream handler, so that the reader may drop the stream.
void finishPdfOcrLater(const std::shared_ptr<PdfOcrReading>& reading, PdfOcrReadEnd outcome) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [reading, outcome] { reading->end.complete(outcome); }, Qt::QueuedConnection);
}

}  // namespace

// The options, strings and callback are taken by value, so the coroutine's frame keeps them across
// the wait.
QCoro::Task<SingleFileToolResult> runPdfOcr(QWidget* page, DocumentOperations& gateway,
                                            PDFOCRToolConfig config, QString spaceId, QString inputPath,
                                            QString proposedOutputPath, std::function<void(double)> progress) {
  QPointer<QWidget> guard(page);
  auto reading = std::make_shared<PdfOcrReading>();
  // The options keep the last chosen provider even in plugin mode, so it is blanked here.
  const QString providerId = config.mode == PDFOCRReader::vlm ? config.vlmProviderId : QString();
  PdfOcrHandlers handlers{
      .onEvent =
          [reading, progress](PdfOcrEvent event) {
            // Events after the end are dropped, so the collected pages no longer change once the
            // outcome is known.
            if (reading->end.isCompleted()) return;
            // The empty outcome means neither a lost page nor a stream failure; the collector
            // holds the actual result, read below.
            if (!reading->collector.take(event, progress)) finishPdfOcrLater(reading, {});
          },
      .onFinished = [reading](std::optional<core::services::GrpcStatusError> failure) {
        finishPdfOcrLater(reading, {.failure = std::move(failure)});
      }};
  auto stream = gateway.streamPdfOCR(inputPath, config.mode, spaceId, providerId, std::move(handlers));
  // The application is the receiver, since the page itself is being destroyed when this runs.
  const auto gone = QObject::connect(page, &QObject::destroyed, QCoreApplication::instance(),
                                     [reading] { reading->end.complete({.pageGone = true}); });
  const PdfOcrReadEnd end = co_await reading->end.wait();
  QObject::disconnect(gone);
  // However the reading ended, a stream still open is cancelled here.
  stream.reset();
  // Must come before any use of `page`, which the translations below need alive. The guard also
  // catches a page that went away after another outcome was set.
  if (end.pageGone || !guard) co_return SingleFileToolResult{.success = false, .outputPath = proposedOutputPath};
  if (end.failure) throw *end.failure;

  const auto& collected = reading->collector;
  if (collected.failure()) {
    co_return SingleFileToolResult{.success = false, .outputPath = proposedOutputPath, .errorMessage = *collected.failure()};
  }
  // Tested before the missing completion, since a stream without any page would otherwise be
  // reported as cut short.
  if (collected.receivedNothing()) {
    co_return SingleFileToolResult{
        .success = false,
        .outputPath = proposedOutputPath,
        .errorMessage = core::i18n::tr(page, QStringLiteral("document_tools.full.ocr_no_result"),
                                       QStringLiteral("识别服务未返回任何页面或结果"))};
  }
  if (!collected.completed()) {
    co_return SingleFileToolResult{
        .success = false,
        .outputPath = proposedOutputPath,
        .errorMessage = core::i18n::tr(page, QStringLiteral("document_tools.full.ocr_cut_short"),
                                       QStringLiteral("识别在完成之前就结束了，未写入任何文件"))};
  }
  // The writers return the path really used, which can differ from the proposed one, so the result
  // reports `written`.
  const QString written = config.outputMode == PDFOCROutputMode::pages
                              ? writePdfOcrPages(inputPath, proposedOutputPath, collected.pages())
                              : core::file::SafeOutputFile::writeString(proposedOutputPath, collected.finalText());
  co_return SingleFileToolResult{.success = true, .outputPath = written};
}

}  // namespace features::document_tools
