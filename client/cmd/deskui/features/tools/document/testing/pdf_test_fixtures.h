#pragma once

// Fixtures of the PDF tests: small PDFs made here (one big page number per page), and the outside
// checkers qpdf and pdfinfo that judge what the engine wrote.

#include "core/reader/outside_reader.h"

#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace features::document_tools::testing {

// A PDF of `pages` A4 pages, page n showing the number n (so a renderer can tell them apart).
void writeNumberedPdf(const QString& path, int pages);
// A PDF of `pages` A4 pages written straight, fast for any count: page n shows n in binary as a
// row of 16 cells along its top (black for a one, the lowest bit leftmost), its pages in a tree of
// nodes of at most 100 kids.
void writeBinaryMarkedPdf(const QString& path, int pages);
// The number a thumbnail of such a page shows (read from its top cells), or -1 when it shows none.
[[nodiscard]] int binaryMark(const QImage& page);
// A copy of a numbered PDF that opens only with the password (qpdf, AES-256).
void writeEncryptedPdf(const QString& path, int pages, const QString& password);
// A valid PDF without pages (qpdf).
void writeEmptyPdf(const QString& path);
// A folder in which no file can be made, also for a test run as root (a folder of sysfs then);
// empty when the system offers none.
[[nodiscard]] QString unwritableFolder(const QString& scratch);
// A PNG or JPEG of the given size, filled with one colour.
void writeImage(const QString& path, int width, int height, const char* format, Qt::GlobalColor colour = Qt::blue);
// A valid baseline colour JPEG of any size up to 65535 × 65535, one flat grey, made in an instant
// without an encoder: one-code Huffman tables make every block two zero bits.
[[nodiscard]] QByteArray flatGreyJpeg(int width, int height);
// A valid RGB PNG of one flat grey (decoded at 4 bytes a pixel), its rows compressed fast.
[[nodiscard]] QByteArray flatGreyPng(int width, int height);

// How a page of a PDF is damaged: its kid names an object that does not exist, its kid is a string,
// or its content stream does not inflate (the page itself still a page).
enum class PdfDamage { missingKid, stringKid, brokenContent };
// A numbered PDF whose page `damaged` (1-based) is damaged as said, written through qpdf's QDF form
// and fix-qdf, so that the rest of the file is as valid as ever.
void writeDamagedPdf(const QString& path, int pages, int damaged, PdfDamage damage);
// A PDF of `pages` numbered pages whose page tree lies in an object stream padded with `mebibytes`
// MiB of compressed spaces (about 1 KB a MiB on disk): reading the tree inflates all of it.
[[nodiscard]] bool writeObjectStreamBombPdf(const QString& path, int mebibytes, int pages = 1);
// A numbered PDF of `pages` pages padded with zeros to `size` bytes by truncation: a few kB on disk.
[[nodiscard]] bool writeSparsePdf(const QString& path, int pages, qint64 size);

// The pages of the file as qpdf's JSON lists them that are dictionaries of /Type /Page (a null or a
// string in the page tree counts as none); -1 when qpdf refuses the file.
[[nodiscard]] int qpdfJsonPageDictionaries(const QString& path);

// "qpdf --show-npages": the page count, or -1 when qpdf refuses the file.
[[nodiscard]] int qpdfPageCount(const QString& path);
// "qpdf --check" exits with 0 (2 would mean warnings, which fail too).
[[nodiscard]] bool qpdfChecks(const QString& path);
// "pdfinfo -f 1 -l N": the size line of each page, "595.276 x 841.89 pts ..." trimmed to "595.276 x 841.89".
[[nodiscard]] QStringList pdfinfoPageSizes(const QString& path);
// The rotation of each page as pdfinfo reports it.
[[nodiscard]] QList<int> pdfinfoRotations(const QString& path);
// The page number drawn on each page, read back through rendering: the page's distinct mark.
[[nodiscard]] QList<int> pageMarks(const QString& path);
// The number a picture of a numbered page shows (its bar read at the picture's scale), -1 for none.
[[nodiscard]] int numberedMark(const QImage& page);

// Cuts the file to `keep` bytes after App opened it and judged its size, before the PDF reader it
// went to reads a byte: the idle PDF readers are held stopped until a read takes one, so that the
// reader meets a file shorter than the size App named, as when a PDF is saved again while it
// opens. Its readers have the budget given for its life (one warm, so that one waits).
class ShrinkWhenRead final {
 public:
  ShrinkWhenRead(const QString& path, qint64 keep, std::chrono::milliseconds budget);
  ~ShrinkWhenRead();
  ShrinkWhenRead(const ShrinkWhenRead&) = delete;
  ShrinkWhenRead& operator=(const ShrinkWhenRead&) = delete;
  // The file was cut while a reader had its read.
  [[nodiscard]] bool shrank() const { return shrank_; }

 private:
  void resume();

  std::optional<core::reader::ScopedReaderSettings> settings_;
  std::vector<qint64> held_;
  std::atomic<bool> done_{false};
  std::atomic<bool> shrank_{false};
  std::thread watch_;
};

template <class T>
T await(QCoro::Task<T> task);

}  // namespace features::document_tools::testing

#include "core/async/wait.h"

template <class T>
T features::document_tools::testing::await(QCoro::Task<T> task) {
  return core::async::blockingWait(task, std::chrono::seconds(60));
}
