#pragma once

// The blocking steps of the local PDF engine, for PdfService to run off the Qt thread: documents
// built from images (written here, from pictures the picture reader checked), and the failures of
// the page operations and of page rendering, which both run in the PDF reader process (pdf_edit.h,
// pdf_render.h). Nothing here logs or touches Qt objects of the Qt thread; every failure raises.

#include "features/tools/document/services/pdf_types.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace features::document_tools::pdf_images {
class ImagesPdfWriter;
}

namespace features::document_tools::pdf_engine {

// An error of the engine itself; its text reads "Exception: " and the message.
class PdfPlainError final : public std::runtime_error {
 public:
  explicit PdfPlainError(const QString& message)
      : std::runtime_error((QStringLiteral("Exception: ") + message).toStdString()) {}
};

// A PDF the page engine cannot read, named by its path: locked by a password, or damaged (or no
// PDF at all). Its text says so in Chinese, as the engine's failure texts are.
class PdfDocumentError final : public std::runtime_error {
 public:
  enum class Kind { encrypted, damaged };
  PdfDocumentError(Kind kind, QString path);
  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] const QString& path() const { return path_; }

 private:
  Kind kind_;
  QString path_;
};

// A refused argument; its text reads "Invalid argument(s): " and the message.
class PdfArgumentError final : public std::invalid_argument {
 public:
  explicit PdfArgumentError(const QString& message);
};

// A document written with fewer pages than the tool counted in its source (a damaged file whose
// page tree reads one way and writes another), or a source some of whose pages cannot be read
// where every page must go (rotate): nothing is called done.
class PdfPagesLostError final : public std::runtime_error {
 public:
  PdfPagesLostError(qint64 written, qint64 expected);
  // The source's own count: its readable pages of all, and those that are no page.
  PdfPagesLostError(qint64 readable, qint64 pages, const QList<qint64>& unreadable);
};

// Pages asked for that the source holds only as leaves that are no page: "第 3 页无法读取".
class PdfUnreadablePagesError final : public std::runtime_error {
 public:
  explicit PdfUnreadablePagesError(const QString& text);
};

// The PDF reader gave up on the file: past its memory, past its time, every reader busy, an answer
// no reader of this build gives, or none could be started. Its text names the file and the cause.
class PdfReaderRefusedError final : public std::runtime_error {
 public:
  enum class Kind { tooBig, timedOut, busy, broke, unavailable };
  PdfReaderRefusedError(Kind kind, QString path);
  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] const QString& path() const { return path_; }

 private:
  Kind kind_;
  QString path_;
};

// The text of any caught failure, as failure texts and warnings carry it.
[[nodiscard]] QString errorText(const std::exception_ptr& error);

// Where a written document goes, piece by piece; what it raises ends the write and reaches the caller.
using ByteSink = std::function<void(const char* data, std::size_t size)>;

// Where an image stands on its page (PDF points, origin at the bottom left).
struct ImagePlacement final {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};
inline constexpr double kImagePageMargin = 20;
// The largest rectangle of the image's aspect ratio inside the page less 20 points on each side;
// centred there, or at its top-left corner.
[[nodiscard]] ImagePlacement placeImage(double imageWidth, double imageHeight, PdfPageSizePoints page, bool fitToPage);

// One page per image file, in order, each of the given size. JPEG data is embedded as it is
// unless its orientation or colour model asks for decoding; other images are embedded as decoded
// pixels. Raises for a file that cannot be read or decoded, and a LocalFileError for a picture
// cut short (pictureIncomplete) or over the pixel cap (tooLarge).
[[nodiscard]] QByteArray imagesToPdf(const QStringList& paths, PdfPageSizePoints page, bool fitToPage);

// What a list learns of an image file before a run: a thumbnail of about `side` (the shorter side
// filling it), or the problem that would refuse it in imagesToPdf (the file unreadable, cut short,
// no picture, over the pixel cap). Blocking: reads the whole file.
struct PdfImageInspection final {
  QImage thumbnail;
  std::optional<PdfProblem> problem;
};
[[nodiscard]] PdfImageInspection inspectPdfImage(const QString& path, int side);

// The same document, built one image at a time (each read, decoded when it must be, and
// compressed into the document before the next is read) and held until it is written.
class ImagesPdfDocument final {
 public:
  ImagesPdfDocument(const QStringList& paths, PdfPageSizePoints page, bool fitToPage);
  ~ImagesPdfDocument();
  ImagesPdfDocument(const ImagesPdfDocument&) = delete;
  ImagesPdfDocument& operator=(const ImagesPdfDocument&) = delete;
  void write(const ByteSink& sink);

 private:
  std::unique_ptr<pdf_images::ImagesPdfWriter> document_;
};

// Page rendering. A page that fails has an empty entry, so the list always holds one entry per
// page of the document.
struct RenderEvents final {
  std::function<void(int pageCount)> opened;
  std::function<void(int page, int pageCount)> outOfRange;
  std::function<void(int page, const std::exception_ptr& error)> pageFailed;
  std::function<void(int page, int pageCount)> progress;
};
// Every page in order, each width pixels wide on white paper, rendered in the PDF reader. Raises
// only when the file does not open (a LocalFileError when App cannot open it or it changed under
// the reader, PdfDocumentError or PdfPlainError when the reader cannot); the images so far are kept
// in `out` when something later fails.
void renderAllPages(const QString& path, int width, const RenderEvents& events, QList<QByteArray>& out);

}  // namespace features::document_tools::pdf_engine
