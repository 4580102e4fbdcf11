// The PDF requests, in the PDF reader alone (it links Qt PDF and qpdf; the Markdown and picture
// readers stay without them): a document App hands over as a descriptor is opened once, repaired by
// qpdf first when its structure needs it, and its pages rendered one at a time as App asks, each on
// white into a sealed memory file. Nothing here opens a file: the renderer reads the descriptor (or
// the repaired copy in memory), and its fonts, where a page names one it does not embed, fall back
// to the renderer's own when no font file can be opened.

#include "reader_serve.h"

#include "descriptor_device.h"
#include "pdf_repair.h"

#include "core/reader/pdf_wire.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QtPdf/QPdfDocument>

#include <unistd.h>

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

// The page on white at the width asked, the page's proportions kept; none with why.
void renderPage(QPdfDocument& document, const pdf_wire::PageAsk& ask) {
  if (ask.index >= document.pageCount()) return pageFailed(pdf_wire::PageFailure::outOfRange);
  const QSizeF points = document.pagePointSize(ask.index);
  if (!(points.width() > 0) || !(points.height() > 0)) return pageFailed(pdf_wire::PageFailure::invalidSize);
  const double exactHeight = points.height() * ask.width / points.width();
  if (!(exactHeight >= 1.0)) return pageFailed(pdf_wire::PageFailure::invalidSize);
  // A page may claim any size; at the asked width a tall one would need gigabytes of pixels.
  if (!(exactHeight * ask.width <= double(ask.maxPixels))) return pageFailed(pdf_wire::PageFailure::tooLarge);
  QImage page = document.render(ask.index, QSize(ask.width, int(exactHeight)));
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
  try {
    DescriptorDevice file(request.descriptor, size);
    // The repaired copy outlives the document reading it.
    std::optional<std::string> repaired;
    try {
      repaired = repairedPdf(request.descriptor, size);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception&) {
      // No repaired copy: the original goes to the renderer, which says what it cannot read.
    }
    QBuffer copy;
    QPdfDocument document;
    if (repaired) {
      copy.setData(repaired->data(), qsizetype(repaired->size()));
      repaired.reset();
      copy.open(QIODevice::ReadOnly);
      document.load(&copy);
    } else {
      document.load(&file);
    }
    if (document.error() != QPdfDocument::Error::None) {
      PayloadWriter out;
      pdf_wire::writeRefusal(out, {.rendererError = int(document.error())});
      answer(FrameType::pdfRefused, out.data());
      return;
    }
    PayloadWriter opened;
    pdf_wire::writeOpened(opened, std::min(document.pageCount(), pdf_wire::kMostPages));
    interim(FrameType::pdfOpened, opened.data());
    for (;;) {
      const Frame asked = fromApp();
      if (asked.descriptor >= 0) ::close(asked.descriptor);
      if (asked.header.type == FrameType::pdfClose) break;
      if (asked.header.type != FrameType::pdfPage) throw ProtocolError("a document asked something else");
      PayloadReader page(asked.payload);
      renderPage(document, pdf_wire::readPageAsk(page));
    }
    document.close();
    answer(FrameType::pdfClosed, {});
  } catch (const std::bad_alloc&) {
    // Past the memory the reader may have: it ends, and App takes the document or the page as failed.
    PayloadWriter out;
    pdf_wire::writeRefusal(out, {});
    answerAndEnd(FrameType::pdfRefused, out.data());
  }
}

}  // namespace corvane_reader
