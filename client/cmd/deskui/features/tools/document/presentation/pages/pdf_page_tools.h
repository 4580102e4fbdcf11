#pragma once

// What the split and extract pages share: the loaded PDF with its thumbnails, loaded with a load
// number so that a late load never replaces the pages of a newer file, and the result record.

#include "features/tools/document/services/pdf_types.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QObject;

namespace features::document_tools {

class PageThumbnailGrid;
class PdfPagePreviews;

// The loading line over a page grid: how far the pages in view have come, until each shows its
// picture or its word.
class ThumbnailLoad final {
 public:
  // Follows the grid's previews for as long as `context` lives; `changed` runs on each step.
  void follow(QObject* context, PdfPagePreviews* previews, std::function<void()> changed);
  // The document's pages in the grid; a file whose pages could not be counted shows none.
  void start(PageThumbnailGrid& grid, const QString& path, int pageCount);
  void stop() { loading_ = false; }
  [[nodiscard]] bool loading() const { return loading_; }
  [[nodiscard]] double progress() const { return progress_; }

 private:
  bool loading_ = false;
  double progress_ = 0;
};

// What is wrong with a file just loaded: the engine's problem, a PDF without pages, or one none of
// whose pages can be read.
[[nodiscard]] std::optional<PdfProblem> loadedPdfProblem(const PdfResult& info, const QString& path);
// The page chip of a loaded file: its count, or what is wrong with it in the error colour.
void setPagesChip(QLabel* chip, const QString& text, bool problem);

struct ProcessResult final {
  bool success = false;
  QString title;
  std::optional<QString> message;
  std::optional<QString> outputPath;
  std::optional<QString> outputDir;
};

// "0 B", "500 B", "1.5 KB", "146 KB", "1.0 MB", "10.0 TB", "2000 TB".
[[nodiscard]] QString splitFileSizeText(qint64 bytes);
// The extract page's range reader: the pages it selects and up to two distinct messages.
struct ExtractRangeMessages final {
  QString invalidNumber;   // "{value}" placeholder
  QString belowOne;
  QString outOfRange;      // "{page}", "{max}"
  QString invalidRange;    // "{range}"
  QString startAfterEnd;   // "{range}"
  QString selectFileFirst;
};
struct ExtractRangeParse final {
  QList<int> pages;  // insertion order, distinct
  std::optional<QString> error;
};
[[nodiscard]] ExtractRangeParse parseExtractRange(const QString& text, int pageCount, const ExtractRangeMessages& messages);
// Pages written back as text: runs of consecutive pages as "a-b", joined with ", ".
[[nodiscard]] QString pageRangeText(QList<int> pages);

}  // namespace features::document_tools
