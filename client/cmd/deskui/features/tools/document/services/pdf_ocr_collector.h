#pragma once

// What one streamed PDF recognition collects, event by event in arrival order, and how its pages
// are written. Progress above 0 is forwarded as sent (the page clamps it); page texts are kept by
// page number and joined in arrival order; the completion's own text wins when it has any.

#include "features/tools/document/services/document_operations.h"

#include <QString>

#include <functional>
#include <map>
#include <vector>
#include <optional>

namespace features::document_tools {

class PdfOcrCollector final {
 public:
  // Takes one event; false once reading must stop (an error event).
  bool take(const PdfOcrEvent& event, const std::function<void(double)>& progress = {});

  // Set by an error event: the safe public message of its error, else its message (may be empty).
  [[nodiscard]] const std::optional<QString>& failure() const { return failure_; }
  // Neither a page nor a completion arrived: the stream gave no result at all, which is a
  // failure and not an empty recognition.
  [[nodiscard]] bool receivedNothing() const { return !completed_ && pages_.empty(); }
  // The completion arrived; pages without it are a recognition cut short.
  [[nodiscard]] bool completed() const { return completed_; }
  // The completion's text when it had any, else the pages' texts in the order they first came.
  [[nodiscard]] QString finalText() const;
  // Page number (from 1) to its trimmed text.
  [[nodiscard]] const std::map<int, QString>& pages() const { return pages_; }

 private:
  [[nodiscard]] QString joinedPages() const;

  std::map<int, QString> pages_;
  std::vector<int> arrival_;  // page numbers, each where it first came
  double shownProgress_ = 0;
  QString finalText_;
  bool completed_ = false;
  std::optional<QString> failure_;
};

// Writes one file per page ("1.txt", "2.txt", …, ascending) into a new folder beside the proposed
// output: the input's name without extension and "_ocr", made free first. Answers the folder.
// Throws core::file::LocalFileError when the folder or a page cannot be written; no page is left then.
QString writePdfOcrPages(const QString& inputPath, const QString& proposedOutputPath,
                         const std::map<int, QString>& pages);

}  // namespace features::document_tools
