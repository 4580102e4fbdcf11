#pragma once

// Page rendering in the PDF reader (core/reader/outside_reader.h): the document goes to it as the
// descriptor the one opener judged, never read by App, and each page comes back as rows on white in
// memory the reader sealed, checked against the page asked for before App takes it. The page count
// is the reader's walk of the page tree, never the count the file claims. A page the reader dies
// or is ended on fails alone; the pages after it go to a new reader. Every wait on a reader has one
// deadline for its whole read. Blocking: on a worker.

#include "features/tools/document/services/pdf_engine.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace features::document_tools::pdf_render {

// Why one page gave no picture; what() is the plain word a preview shows in the page's place.
class PdfPageError final : public std::runtime_error {
 public:
  explicit PdfPageError(const QString& word) : std::runtime_error(word.toStdString()) {}
  // The word under a text key, so that a page shows it in the reader's language.
  PdfPageError(const char* key, const QString& word) : std::runtime_error(word.toStdString()), key_(key) {}
  [[nodiscard]] QString word() const { return QString::fromUtf8(what()); }
  // Empty for a word that comes as it is (another part's own text).
  [[nodiscard]] QString key() const { return QString::fromLatin1(key_); }

 private:
  const char* key_ = "";
};

class RenderSession;

// One document open in a PDF reader, its pages asked for one at a time, by one thread at a time.
class PdfPages final {
 public:
  // Raises LocalFileError when the opener refuses the file or it changed under the reader
  // (changedDuringRead), PdfPlainError when the reader refuses the document. Once stop is set,
  // every wait ends at once and its reader is ended.
  explicit PdfPages(const QString& path, const std::atomic<bool>* stop = nullptr);
  ~PdfPages();
  PdfPages(const PdfPages&) = delete;
  PdfPages& operator=(const PdfPages&) = delete;

  [[nodiscard]] int count() const { return count_; }
  // Page (1-based) on white, width pixels wide, its rows past mostRows left out (0: the whole
  // page), as 32-bit RGB. Raises PdfPageError with the page's word; once the file moved under the
  // reader (it changed, or shrank), every page says so.
  [[nodiscard]] QImage render(int page, int width, int mostRows = 0);

 private:
  struct Opened;
  std::unique_ptr<Opened> opened_;
  std::unique_ptr<RenderSession> session_;
  const std::atomic<bool>* stop_ = nullptr;
  int count_ = 0;
  int lost_ = 0;
  // The file moved under its reader: every page says so.
  bool changed_ = false;
};

// As pdf_engine::renderAllPages.
void renderAllPages(const QString& path, int width, const pdf_engine::RenderEvents& events, QList<QByteArray>& out);

}  // namespace features::document_tools::pdf_render
