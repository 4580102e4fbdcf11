#pragma once

// The client's local PDF engine: merge with page ranges, split, extract, rotate, images to PDF,
// page rendering and document information. Every operation answers a PdfResult (the render
// operations a list) and never raises; the blocking work runs off the Qt thread one step after
// another (a split's parts a few at a time), while log lines and progress callbacks stay on the
// Qt thread.

#include "features/tools/document/services/pdf_types.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace features::document_tools {

// (done, total); a plain notification.
using PdfProgressCallback = std::function<void(qint64 done, qint64 total)>;

// One range extraction: the path written, pages written and asked, and asked page numbers
// (1-based) that lay outside the document.
struct PdfPageRangeResult final {
  QString path;
  qint64 successCount = 0;
  qint64 requestedCount = 0;
  QList<qint64> failedPages;
  // Asked pages the document holds as no page (a missing object, a string): never written.
  QList<qint64> unreadablePages;
  [[nodiscard]] bool hasWarnings() const { return !failedPages.isEmpty() || successCount != requestedCount; }
};

class PdfService final {
 public:
  [[nodiscard]] static PdfService& instance();

  // Document access.
  QCoro::Task<PdfResult> getInfo(QString path);
  // One entry per page of the document, in page order; a page that could not be rendered has an
  // empty entry (so position i always shows page i + 1). Empty when the file does not open.
  QCoro::Task<QList<QByteArray>> renderAllPages(QString path, PdfProgressCallback onProgress, int width);

  // Operations that write.
  QCoro::Task<PdfResult> mergeInputs(QList<PdfMergeInput> inputs, PdfProgressCallback onProgress, QString outputPath);
  QCoro::Task<PdfResult> split(QString inputPath, PdfSplitMode mode, PdfProgressCallback onProgress, QString outputFolder,
                               qint64 pagesPerFile, std::optional<QList<PageRange>> ranges);
  QCoro::Task<PdfResult> extractPages(QString inputPath, QString outputPath, QList<qint64> pageNumbers);
  QCoro::Task<PdfResult> rotatePages(int angle, QString inputPath, QString outputPath);
  QCoro::Task<PdfResult> imagesToPdf(bool fitToPage, QStringList imagePaths, QString outputPath, PdfImagePageSize pageSize);

  // The page indices (0-based, ascending, distinct) that ranges name inside a document of
  // pageCount pages; every page when there are no ranges. Walks only pages inside the document.
  [[nodiscard]] static QList<int> resolvePageIndices(const QList<PageRange>& ranges, qint64 pageCount);

 private:
  PdfService() = default;

  struct Written {
    QString path;
    qint64 bytes = 0;
  };
};

}  // namespace features::document_tools
