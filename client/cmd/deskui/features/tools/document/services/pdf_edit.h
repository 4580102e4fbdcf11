#pragma once

// The page operations of the document tools, done in the PDF reader (core/reader/outside_reader.h):
// App opens every source through the one opener and hands its descriptor; the reader judges the
// source's page tree, carries the pages App names into a new document and writes it into a
// temporary file beside the target that App made and handed over. App then has the written file
// read back in a fresh parse, every page judged again, and moves it into place under a name that
// replaces nothing. App itself never reads a byte of any PDF. Blocking: on a worker, one thread at
// a time.

#include "core/file/outside_file.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace core::reader {
class ReaderSession;
}

namespace features::document_tools::pdf_edit {

// A source's pages: the leaves of its page tree, and the 1-based numbers of those that are no page
// (a missing object, a string, a dictionary of another type), which are never carried.
struct PdfPages final {
  qint64 leaves = 0;
  QList<qint64> unreadable;
  qint64 size = 0;  // of the file, as the opener judged it

  [[nodiscard]] qint64 readable() const { return leaves - unreadable.size(); }
  [[nodiscard]] bool isReadable(qint64 pageNumber) const;
};

// A page to carry: its 1-based number in the source, and how far it turns (degrees, a multiple of 90).
struct PdfPageTake final {
  qint64 pageNumber = 0;
  int degrees = 0;
};

struct PdfWritten final {
  QString path;
  qint64 bytes = 0;
  qint64 pages = 0;
};

class PdfReaderEdit final {
 public:
  PdfReaderEdit();
  ~PdfReaderEdit();
  PdfReaderEdit(const PdfReaderEdit&) = delete;
  PdfReaderEdit& operator=(const PdfReaderEdit&) = delete;

  // Opens the file and has its page tree judged; later takes read from it. Raises LocalFileError
  // (the opener's, changedDuringRead, readInterrupted when the reader died), PdfDocumentError
  // (damaged, encrypted) and PdfReaderRefusedError, each naming the path.
  PdfPages open(const QString& path);
  // Pages of the file last opened, in order, into the document being built: the pages it holds.
  // Only pages judged readable may be named.
  qint64 take(const QList<PdfPageTake>& pages);
  // Writes the document being built beside requestedPath, reads it back and moves it into place
  // at the first free name: the written file must hold exactly `expected` pages, each a page, else
  // it goes and PdfPagesLostError is raised. Raises the writer's LocalFileError for the output.
  PdfWritten write(const QString& requestedPath, qint64 expected);

 private:
  core::reader::ReaderSession& session();
  // The judged pages of a file handed over now.
  PdfPages judge(const core::file::OutsideFile& file, bool keep);

  std::unique_ptr<core::reader::ReaderSession> session_;
  // The sources, kept open so that each is checked unchanged once the document is written.
  std::vector<std::shared_ptr<const core::file::OutsideFile>> sources_;
  // The path named by refusals of the step now running.
  QString current_;
};

// The page-count text of what a document lost: "第 3 页无法读取", "第 3、5 页无法读取".
[[nodiscard]] QString unreadablePagesText(const QList<qint64>& pageNumbers);

}  // namespace features::document_tools::pdf_edit
