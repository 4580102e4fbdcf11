/*
 * Counts, extracts, merges and rotates PDF pages and builds PDFs from images, taking and returning
 * whole documents as byte strings. A Session keeps a copy of each document's bytes, and the parsed
 * QPDF over it, until the session ends, so pages can be drawn from them up to the moment the
 * output is written. Operations that only read share one cached document; those that change a
 * document parse their own. Parse failures become DocumentError.
 */
#include "features/document_tools/services/pdf_qpdf.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <deque>
#include <stdexcept>

namespace features::document_tools::qpdf_backend {

namespace {

std::unique_ptr<QPDF> quietPdf() {
  auto pdf = std::make_unique<QPDF>();
  pdf->setSuppressWarnings(true);
  return pdf;
}

std::string savedBytes(QPDF& pdf) {
  QPDFWriter writer(pdf);
  writer.setOutputMemory();
  writer.write();
  const auto buffer = writer.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// With dct set, data is a finished JPEG stream and is embedded as it is. Otherwise the null filter
// marks it as unencoded samples, 8 bits per component in the given colour space.
QPDFObjectHandle imageStream(QPDF& pdf, const std::string& data, int width, int height, const char* colourSpace, bool dct) {
  auto stream = QPDFObjectHandle::newStream(&pdf);
  stream.replaceStreamData(data, dct ? QPDFObjectHandle::newName("/DCTDecode") : QPDFObjectHandle::newNull(),
                           QPDFObjectHandle::newNull());
  auto dict = stream.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
  dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
  dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(colourSpace));
  dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
  return stream;
}

}  // namespace

struct Session::Impl {
  std::deque<std::string> buffers;  // what the documents read from; a deque never moves them
  std::vector<std::unique_ptr<QPDF>> documents;

  // A document to read pages from, never to change: the parts of one split all come from one
  // source, which is read once per session. Documents that are changed come from open() alone,
  // since a merge of a file with itself must not append a document to itself.
  QPDF& openForReading(const std::string& bytes) {
    if (readSource && *readSource == bytes) {
      return *readDocument;
    }
    // open throws before either field changes, so after a failure the pair still describes the
    // previous document. Both pointers survive later calls: the deque leaves its strings in place,
    // and a growing vector moves the unique_ptrs, not the QPDF objects.
    readDocument = &open(bytes);
    readSource = &buffers.back();
    return *readDocument;
  }
  const std::string* readSource = nullptr;
  QPDF* readDocument = nullptr;

  QPDF& open(const std::string& bytes) {
    // Copied before parsing, because processMemoryFile keeps reading from the memory it is given
    // and the caller's string may be gone by then.
    buffers.push_back(bytes);
    const std::string& kept = buffers.back();
    auto pdf = quietPdf();
    try {
      pdf->processMemoryFile("document", kept.data(), kept.size());
      // The page tree is where a damaged file most often fails: read it now, under this guard.
      (void)QPDFPageDocumentHelper(*pdf).getAllPages();
    } catch (const std::bad_alloc&) {
      // Running out of memory says nothing about the document, so it must not be reported as
      // damaged.
      throw;
    } catch (const QPDFExc& e) {
      // This handler has to stand before the one for std::exception, the base class: only QPDFExc
      // has the error code that tells a password problem from damage.
      throw DocumentError(e.getErrorCode() == qpdf_e_password ? DocumentError::Kind::encrypted : DocumentError::Kind::damaged,
                          e.what());
    } catch (const std::exception& e) {
      throw DocumentError(DocumentError::Kind::damaged, e.what());
    }
    documents.push_back(std::move(pdf));
    return *documents.back();
  }
  // The documents go first, while the buffers they point into still exist.
  ~Impl() { documents.clear(); }
};

Session::Session() : impl_(std::make_unique<Impl>()) {}
Session::~Session() = default;

int Session::pageCount(const std::string& bytes) {
  return static_cast<int>(QPDFPageDocumentHelper(impl_->openForReading(bytes)).getAllPages().size());
}

std::string Session::extractPages(const std::string& source, const std::vector<int>& indices) {
  QPDF& input = impl_->openForReading(source);
  const auto pages = QPDFPageDocumentHelper(input).getAllPages();
  auto output = quietPdf();
  output->emptyPDF();
  QPDFPageDocumentHelper outputPages(*output);
  for (const int index : indices) {
    if (index < 0 || index >= static_cast<int>(pages.size())) {
      throw std::invalid_argument("page index outside the document");
    }
    // A page taken twice is copied once; qpdf then adds a shallow copy, so both stay in the tree.
    outputPages.addPage(pages.at(static_cast<size_t>(index)), false);
  }
  return savedBytes(*output);
}

std::string Session::merge(const std::vector<std::string>& sources) {
  if (sources.empty()) {
    throw std::invalid_argument("nothing to merge");
  }
  // The first document is the base, so its document-level data, such as metadata, stays in the
  // result; the others give only their pages. A single source is simply written anew.
  QPDF& base = impl_->open(sources.front());
  QPDFPageDocumentHelper basePages(base);
  for (size_t k = 1; k < sources.size(); ++k) {
    QPDF& other = impl_->open(sources[k]);
    for (auto& page : QPDFPageDocumentHelper(other).getAllPages()) {
      basePages.addPage(page, false);
    }
  }
  return savedBytes(base);
}

std::string Session::rotatePages(const std::string& source, const std::vector<std::pair<int, int>>& angles) {
  QPDF& pdf = impl_->open(source);
  auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
  for (const auto& [index, angle] : angles) {
    // An index outside the document is skipped here, whereas extractPages throws for one.
    if (index >= 0 && index < static_cast<int>(pages.size())) {
      // The angle is relative and must be a multiple of 90. It adds to the page's present
      // rotation, so the same index listed twice with 90 turns the page by 180.
      pages.at(static_cast<size_t>(index)).rotatePage(angle, true);
    }
  }
  return savedBytes(pdf);
}

// PDF numbers have no exponent form, so the value is printed in fixed notation and then shortened:
// 0.500000 becomes 0.5, and 595.000000 loses its zeros and the dot. Stopping at the dot keeps the
// zeros of 100. Anything that rounds to zero at six decimals is written without its fraction.
std::string pdfNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  std::string s(text);
  while (!s.empty() && s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) {
    const bool dot = s.back() == '.';
    s.pop_back();
    if (dot) {
      break;
    }
  }
  return s;
}

std::string buildImagesPdf(const std::vector<ImagePage>& pages) {
  auto pdf = quietPdf();
  pdf->emptyPDF();
  QPDFPageDocumentHelper helper(*pdf);
  for (const auto& page : pages) {
    auto image = imageStream(*pdf, page.data, page.width, page.height, page.colourSpace.c_str(), page.dct);
    if (!page.alpha.empty()) {
      // The soft mask is a grey image of the same pixel size whose samples are the opacity.
      image.getDict().replaceKey("/SMask", imageStream(*pdf, page.alpha, page.width, page.height, "/DeviceGray", false));
    }
    // An image fills the unit square, so the matrix scales it to the drawn size and moves its
    // lower left corner to x, y. A 200 by 100 image at 10, 20 gives "q 200 0 0 100 10 20 cm /Im0
    // Do Q"; q and Q confine the matrix to this drawing.
    const std::string content = "q " + pdfNumber(page.drawWidth) + " 0 0 " + pdfNumber(page.drawHeight) + " " +
                                pdfNumber(page.x) + " " + pdfNumber(page.y) + " cm /Im0 Do Q\n";
    auto xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Im0", image);
    auto resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    auto dict = QPDFObjectHandle::newDictionary();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    dict.replaceKey("/MediaBox",
                    QPDFObjectHandle::parse("[0 0 " + pdfNumber(page.pageWidth) + " " + pdfNumber(page.pageHeight) + "]"));
    dict.replaceKey("/Resources", resources);
    dict.replaceKey("/Contents", QPDFObjectHandle::newStream(pdf.get(), content));
    // The page tree refers to pages by reference, so the dictionary is made an indirect object
    // first.
    helper.addPage(QPDFPageObjectHelper(pdf->makeIndirectObject(dict)), false);
  }
  return savedBytes(*pdf);
}

}  // namespace features::document_tools::qpdf_backend
