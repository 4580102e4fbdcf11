// The PDF requests, in the PDF reader alone (it links Qt PDF and qpdf; the Markdown and picture
// readers stay without them): a document App hands over as a descriptor is opened once, its page
// tree walked and the document written again by qpdf first when its structure needs it
// (pdf_repair.h), and its pages rendered one at a time as App asks, each on white into a sealed
// memory file. The page count App is told is the tree's leaves as walked. Nothing here opens a
// file: the renderer reads the descriptor (or the copy in memory), and its fonts, where a page
// names one it does not embed, fall back to the renderer's own when no font file can be opened.

#include "reader_serve.h"

#include "pdf_repair.h"

#include "core/reader/pdf_wire.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QtPdf/QPdfDocument>
#include <QtPdf/QPdfDocumentRenderOptions>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <new>
#include <optional>
#include <string>

namespace corvane_reader {

namespace {

using core::reader::Frame;
using core::reader::FrameType;
using core::reader::PayloadReader;
using core::reader::PayloadWriter;
using core::reader::ProtocolError;
namespace pdf_wire = core::reader::pdf_wire;

void pageFailed(pdf_wire::PageFailure failure) {
  PayloadWriter out;
  pdf_wire::writePageFailure(out, failure);
  interim(FrameType::pdfPageFailed, out.data());
}

void refused(pdf_wire::PdfRefusalCause cause, int rendererError = 0) {
  PayloadWriter out;
  pdf_wire::writeRefusal(out, {.cause = cause, .rendererError = rendererError});
  answer(FrameType::pdfRefused, out.data());
}

// The descriptor read by position up to the size App named. A read that gives nothing before it
// (the file shrank while it was read) ends the reader with the answer whenCutShort names: the
// renderer, handed a file that ends early, can wait for the missing data for ever.
class DocumentDevice final : public QIODevice {
 public:
  DocumentDevice(int descriptor, qint64 size) : descriptor_(descriptor), size_(size) { open(QIODevice::ReadOnly); }
  [[nodiscard]] bool isSequential() const override { return false; }
  [[nodiscard]] qint64 size() const override { return size_; }
  // Answers and ends the reader (answerAndEnd).
  void whenCutShort(void (*cutShort)()) { cutShort_ = cutShort; }

 protected:
  qint64 readData(char* data, qint64 most) override {
    const qint64 at = pos();
    if (at >= size_ || most <= 0) return 0;
    ssize_t got = -1;
    do {
      got = ::pread(descriptor_, data, size_t(std::min(most, size_ - at)), off_t(at));
    } while (got < 0 && errno == EINTR);
    if (got == 0 && cutShort_ != nullptr) cutShort_();
    return got < 0 ? -1 : qint64(got);
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  int descriptor_;
  qint64 size_;
  void (*cutShort_)() = nullptr;
};

[[noreturn]] void documentCutShort() {
  PayloadWriter out;
  pdf_wire::writeRefusal(out, {.cause = pdf_wire::PdfRefusalCause::cutShort});
  answerAndEnd(FrameType::pdfRefused, out.data());
}

[[noreturn]] void pageCutShort() {
  PayloadWriter out;
  pdf_wire::writePageFailure(out, pdf_wire::PageFailure::cutShort);
  answerAndEnd(FrameType::pdfPageFailed, out.data());
}

// The document as the renderer reads it, and the page tree as the walk found it.
struct OpenDocument final {
  QPdfDocument& renderer;
  long long leaves = 0;
  std::vector<long long> notPages;
};

// The page on white at the width asked, the page's proportions kept and its rows past the most
// asked left out; none with why.
void renderPage(const OpenDocument& document, const pdf_wire::PageAsk& ask) {
  if (ask.index >= document.leaves) return pageFailed(pdf_wire::PageFailure::outOfRange);
  if (std::binary_search(document.notPages.begin(), document.notPages.end(), (long long)ask.index)) {
    return pageFailed(pdf_wire::PageFailure::notAPage);
  }
  QPdfDocument& renderer = document.renderer;
  const QSizeF points = renderer.pagePointSize(ask.index);
  if (!(points.width() > 0) || !(points.height() > 0)) return pageFailed(pdf_wire::PageFailure::invalidSize);
  const double exactHeight = points.height() * ask.width / points.width();
  if (!(exactHeight >= 1.0)) return pageFailed(pdf_wire::PageFailure::invalidSize);
  // Only the rows asked are drawn: a page may claim any size, and its top is what a preview shows.
  const bool cut = ask.mostRows > 0 && exactHeight > double(ask.mostRows);
  const double rows = cut ? double(ask.mostRows) : exactHeight;
  // At the asked width a tall page would otherwise need gigabytes of pixels.
  if (!(rows * ask.width <= double(ask.maxPixels))) return pageFailed(pdf_wire::PageFailure::tooLarge);
  QImage page;
  if (cut) {
    QPdfDocumentRenderOptions options;
    options.setScaledSize(QSize(ask.width, int(std::min(exactHeight, 1e9))));
    options.setScaledClipRect(QRect(0, 0, ask.width, ask.mostRows));
    page = renderer.render(ask.index, QSize(ask.width, ask.mostRows), options);
  } else {
    page = renderer.render(ask.index, QSize(ask.width, int(exactHeight)));
  }
  if (page.isNull()) return pageFailed(pdf_wire::PageFailure::nothing);
  // The renderer leaves the paper transparent; the white goes under the page in its own buffer.
  if (page.format() != QImage::Format_ARGB32 && page.format() != QImage::Format_ARGB32_Premultiplied) {
    page.convertTo(QImage::Format_ARGB32_Premultiplied);
  }
  {
    QPainter painter(&page);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    painter.fillRect(page.rect(), Qt::white);
  }
  page.convertTo(QImage::Format_RGB32);
  if (page.isNull()) return pageFailed(pdf_wire::PageFailure::nothing);
  int file = -1;
  const core::file::picture_wire::SharedPicture shared = sharePicture(page, file);
  page = QImage();
  PayloadWriter out;
  pdf_wire::writePagePixels(out, {.width = shared.width,
                                  .height = shared.height,
                                  .bytesPerLine = shared.bytesPerLine,
                                  .offset = shared.offset,
                                  .length = shared.length});
  interim(FrameType::pdfPageRendered, out.data(), file);
  ::close(file);
}

}  // namespace

void servePdf(const Frame& request) {
  PayloadReader in(request.payload);
  const qint64 size = in.i64();
  if (size < 0 || request.descriptor < 0) throw ProtocolError("a document without its file");
  using Cause = pdf_wire::PdfRefusalCause;
  try {
    DocumentDevice file(request.descriptor, size);
    PreparedPdf prepared;
    bool walked = false;
    try {
      prepared = preparedPdf(request.descriptor, size, pdf_wire::kMostPages);
      walked = true;
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const DocumentCutShort&) {
      return refused(Cause::cutShort);
    } catch (const ScanThroughHoles&) {
      // The renderer would walk the same nothing.
      return refused(Cause::damaged);
    } catch (const TooManyLeaves&) {
      return refused(Cause::tooManyPages);
    } catch (const std::exception&) {
      // No tree to count: the renderer is still asked, so that it says what it cannot read.
    }
    file.whenCutShort(documentCutShort);
    // The copy outlives the document reading it.
    QBuffer copy;
    QPdfDocument document;
    if (prepared.rewritten) {
      copy.setData(prepared.rewritten->data(), qsizetype(prepared.rewritten->size()));
      prepared.rewritten.reset();
      copy.open(QIODevice::ReadOnly);
      document.load(&copy);
    } else {
      document.load(&file);
    }
    if (document.error() != QPdfDocument::Error::None) return refused(Cause::renderer, int(document.error()));
    // A document whose pages no walk could count is not taken on the count it claims.
    if (!walked) return refused(Cause::damaged);
    const OpenDocument open{.renderer = document, .leaves = prepared.leaves, .notPages = std::move(prepared.notPages)};
    PayloadWriter opened;
    pdf_wire::writeOpened(opened, int(open.leaves));
    interim(FrameType::pdfOpened, opened.data());
    file.whenCutShort(pageCutShort);
    for (;;) {
      const Frame asked = fromApp();
      if (asked.descriptor >= 0) ::close(asked.descriptor);
      if (asked.header.type == FrameType::pdfClose) break;
      if (asked.header.type != FrameType::pdfPage) throw ProtocolError("a document asked something else");
      PayloadReader page(asked.payload);
      renderPage(open, pdf_wire::readPageAsk(page));
    }
    document.close();
    answer(FrameType::pdfClosed, {});
  } catch (const std::bad_alloc&) {
    // Past the memory the reader may have: it ends, and App takes the document or the page as failed.
    PayloadWriter out;
    pdf_wire::writeRefusal(out, {.cause = Cause::pastMemory});
    answerAndEnd(FrameType::pdfRefused, out.data());
  }
}

}  // namespace corvane_reader
