#pragma once

// The blocking steps of the local PDF engine, for PdfService to run off the Qt thread: the page
// engine (qpdf), documents built from images, and page rendering (Qt PDF, in the PDF reader
// process: pdf_render.h). qpdf lives in the PDF module, loaded by the first step that needs it (a
// missing module raises core::modules::ModuleUnavailableError). Nothing here logs or touches Qt objects of the Qt
// thread; every failure raises.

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

namespace features::document_tools::pdf_module {
class PageSession;
class ImagesDocument;
}
namespace features::document_tools::qpdf_backend {
struct SourceBytes;
}

namespace features::document_tools::pdf_engine {

// An error of the engine itself; its text reads "Exception: " and the message. Defined here, as
// the PDF module raises it too.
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
// page tree reads one way and writes another): nothing is called done.
class PdfPagesLostError final : public std::runtime_error {
 public:
  PdfPagesLostError(int written, int expected);
};

// Raises PdfPagesLostError unless the written document holds the expected pages. The file is
// mapped, never read into memory whole.
void requireWrittenPages(const QString& writtenPath, int expected);
void requireWrittenPages(const QByteArray& written, int expected);

// The text of any caught failure, as failure texts and warnings carry it.
[[nodiscard]] QString errorText(const std::exception_ptr& error);

// Where a written document goes, piece by piece; what it raises ends the write and reaches the caller.
using ByteSink = std::function<void(const char* data, std::size_t size)>;

// The whole file; raises a core::file::LocalFileError naming the path and the cause.
[[nodiscard]] QByteArray readWholeFile(const QString& path);

// One piece of work of the page engine. It owns the documents opened in it (and the bytes they
// read from) and closes them all when it is destroyed, also after a failure. Used by one thread
// at a time. Made anywhere: the module comes in with its first step, on the thread that runs it.
class PdfEngineInstance final {
 public:
  PdfEngineInstance();
  ~PdfEngineInstance();
  PdfEngineInstance(const PdfEngineInstance&) = delete;
  PdfEngineInstance& operator=(const PdfEngineInstance&) = delete;

  // path: the file the bytes came from, which a PdfDocumentError names.
  // Opens, counts and closes again.
  [[nodiscard]] int pageCount(const QByteArray& bytes, const QString& path = {});
  // A new document of the listed 0-based pages in list order, repeats included.
  [[nodiscard]] QByteArray extractPages(const QByteArray& source, const QList<int>& indices, const QString& path = {});
  // The first source with the pages of every further one appended, in order.
  [[nodiscard]] QByteArray merge(const QList<QByteArray>& sources);
  // The same merge built one input at a time, each read, copied in and released before the next:
  // the merged document holds the pages taken so far, and the first input's bytes only when it is
  // taken whole (it is then the merged document, its catalogue kept).
  // Opens the next input and answers its page count.
  [[nodiscard]] int openMergeInput(const QByteArray& source, const QString& path = {});
  // Appends the listed 0-based pages of the input just opened, in list order, and closes it.
  void appendMergeInput(const QList<int>& indices, const QString& path = {});
  // Writes the merged document and drops it.
  void writeMerged(const ByteSink& sink);
  // Each listed page turned by its angle (degrees, added to the page's own rotation).
  [[nodiscard]] QByteArray rotatePages(const QByteArray& source, const QMap<int, int>& angles, const QString& path = {});

 private:
  pdf_module::PageSession& session();
  // The session's handle on a source, the same for every call with the same bytes, so that the
  // parts of one split open their source once. Bytes the caller may still change (raw data) are
  // copied and never taken for the same.
  qpdf_backend::SourceBytes sourceBytes(const QByteArray& bytes);
  // Read by the session's merge without a copy, so declared before it (and destroyed after it).
  QByteArray mergeInput_;
  QByteArray mergedSource_;
  QString mergedPath_;
  std::unique_ptr<pdf_module::PageSession> session_;
  // Shares the last source's buffer, which therefore cannot change or go while it is the key.
  std::shared_ptr<const QByteArray> lastSource_;
};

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
  std::unique_ptr<pdf_module::ImagesDocument> document_;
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
