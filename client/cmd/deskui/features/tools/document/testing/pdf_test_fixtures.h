#pragma once

// Fixtures of the PDF tests: small PDFs made here (one big page number per page), and the outside
// checkers qpdf and pdfinfo that judge what the engine wrote.

#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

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

template <class T>
T await(QCoro::Task<T> task);

}  // namespace features::document_tools::testing

#include "core/async/wait.h"

template <class T>
T features::document_tools::testing::await(QCoro::Task<T> task) {
  return core::async::blockingWait(task, std::chrono::seconds(60));
}
