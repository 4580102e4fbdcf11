#pragma once

// The values of the local PDF engine: the result record of every operation, page ranges, merge
// inputs, split modes and the page sizes of images to PDF.

#include "core/file/local_failure.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <optional>

namespace features::document_tools {

// Why the PDF reader gave up on a file: past its memory, past its time, every reader busy, an
// answer no reader of this build gives, or no reader to be had.
enum class PdfReaderRefusal { tooBig, timedOut, busy, broke, unavailable };

// What stopped an operation, for a page to say in the user's language: which file, and what is
// wrong with it (a local file failure, a password, damage, no pages, the reader's refusal).
struct PdfProblem final {
  enum class Kind { local, encrypted, damaged, noPages, readerRefused };
  Kind kind = Kind::damaged;
  QString path;
  core::file::LocalFailureCause cause = core::file::LocalFailureCause::readFailed;  // of a local failure
  // Of a picture over the pixel cap, where its header was read: the size it claims.
  QSize pictureSize;
  PdfReaderRefusal readerRefusal = PdfReaderRefusal::tooBig;  // of a reader's refusal

  bool operator==(const PdfProblem&) const = default;
  // The problem a caught failure names; none for other failures.
  [[nodiscard]] static std::optional<PdfProblem> of(const std::exception_ptr& error);
};

// The outcome of an engine operation; operations answer one of these and never raise.
struct PdfResult final {
  bool success = false;
  std::optional<QString> outputPath;
  std::optional<QStringList> outputFiles;
  std::optional<qint64> pageCount;
  std::optional<qint64> fileSize;
  std::optional<QString> error;
  QStringList warnings;
  // Why it failed, or (with warnings) why it stopped early, when a file is to blame.
  std::optional<PdfProblem> problem;
  // Of a document read (getInfo): the numbers of its pages that cannot be read. Pages are numbered
  // as the leaves of the document's page tree, and pageCount counts those that are pages.
  QList<qint64> unreadablePages;

  [[nodiscard]] static PdfResult ok(qint64 pageCount, std::optional<QString> outputPath = {},
                                    std::optional<QStringList> outputFiles = {}, std::optional<qint64> fileSize = {},
                                    QStringList warnings = {});
  [[nodiscard]] static PdfResult fail(QString error, std::optional<PdfProblem> problem = std::nullopt);
  [[nodiscard]] bool hasWarnings() const { return !warnings.isEmpty(); }
  // Of a document read: the numbers a page of it may have, 1 to this.
  [[nodiscard]] qint64 leafCount() const { return pageCount.value_or(0) + unreadablePages.size(); }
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
