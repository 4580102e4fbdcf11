#pragma once

// The values of the local PDF engine: the result record of every operation, page ranges, merge
// inputs, split modes and the page sizes of images to PDF.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace features::document_tools {

// The outcome of an engine operation; operations answer one of these and never raise.
struct PdfResult final {
  bool success = false;
  std::optional<QString> outputPath;
  std::optional<QStringList> outputFiles;
  std::optional<qint64> pageCount;
  std::optional<qint64> fileSize;
  std::optional<QString> error;
  QStringList warnings;

  [[nodiscard]] static PdfResult ok(qint64 pageCount, std::optional<QString> outputPath = {},
                                    std::optional<QStringList> outputFiles = {}, std::optional<qint64> fileSize = {},
                                    QStringList warnings = {});
  [[nodiscard]] static PdfResult fail(QString error);
  [[nodiscard]] bool hasWarnings() const { return !warnings.isEmpty(); }
};

// One range of a page-range text, its two numbers in the order written (1-based, unchecked).
struct PageRange final {
  qint64 start = 0;
  qint64 end = 0;

  bool operator==(const PageRange&) const = default;

  // The lenient reader: items split at ",", trimmed; "n" or "a-b"; anything unreadable is skipped.
  [[nodiscard]] static QList<PageRange> parse(const QString& text);
};

struct PdfMergeInput final {
  QString path;
  QList<PageRange> ranges;  // empty: every page
};

enum class PdfSplitMode { everyPage, byPageCount, byRange };
// "PdfSplitMode.everyPage" and so on, as log lines write a mode.
[[nodiscard]] QString pdfSplitModeName(PdfSplitMode mode);

enum class PdfImagePageSize { a4, letter, a3, a5 };
struct PdfPageSizePoints final {
  double width = 0;
  double height = 0;
};
[[nodiscard]] PdfPageSizePoints pdfImagePageSizePoints(PdfImagePageSize size);

}  // namespace features::document_tools
