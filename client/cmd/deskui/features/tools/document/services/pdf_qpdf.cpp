#include "features/tools/document/services/pdf_qpdf.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <deque>
#include <exception>
#include <stdexcept>
#include <utility>

namespace features::document_tools::qpdf_backend {

namespace {

std::unique_ptr<QPDF> quietPdf() {
  auto pdf = std::make_unique<QPDF>();
  pdf->setSuppressWarnings(true);
  return pdf;
}

// The writer's many small pieces, handed on in larger ones. qpdf finishes pipelines from
// destructors, so nothing may leave it: the sink's first failure is kept and ends the handing on.
class SinkPipeline final : public Pipeline {
 public:
  explicit SinkPipeline(const ByteSink& sink) : Pipeline("output", nullptr), sink_(sink) {}
  void write(unsigned char const* data, size_t len) override {
    if (failure_) {
      return;
    }
    pending_.append(reinterpret_cast<const char*>(data), len);
    if (pending_.size() >= kPiece) {
      finish();
    }
  }
  void finish() noexcept override {
    if (failure_ || pending_.empty()) {
      return;
    }
    try {
      sink_(pending_.data(), pending_.size());
    } catch (...) {
      failure_ = std::current_exception();
    }
    pending_.clear();
  }
  [[nodiscard]] const std::exception_ptr& failure() const { return failure_; }

 private:
  static constexpr size_t kPiece = 64 * 1024;
  const ByteSink& sink_;
  std::string pending_;
  std::exception_ptr failure_;
};

// A stream's data from its source as the writer asks for it. qpdf must not see the source's
// failure (it finishes pipelines from destructors): the first is kept for the write's caller, and
// the sources after it hand nothing.
class SourcedStream final : public QPDFObjectHandle::StreamDataProvider {
 public:
  SourcedStream(StreamSource source, std::shared_ptr<std::exception_ptr> failure)
      : source_(std::move(source)), failure_(std::move(failure)) {}
  void provideStreamData(QPDFObjGen const&, Pipeline* pipeline) override {
    if (*failure_) return;
    try {
      source_([pipeline](const char* data, size_t size) {
        pipeline->write(reinterpret_cast<const unsigned char*>(data), size);
      });
    } catch (...) {
      *failure_ = std::current_exception();
    }
    pipeline->finish();
  }

 private:
  StreamSource source_;
  std::shared_ptr<std::exception_ptr> failure_;
};

QPDFObjectHandle imageStream(QPDF& pdf, StreamSource source, const std::shared_ptr<std::exception_ptr>& failure, int width,
                             int height, const char* colourSpace, bool dct) {
  auto stream = QPDFObjectHandle::newStream(&pdf);
  stream.replaceStreamData(std::make_shared<SourcedStream>(std::move(source), failure),
                           dct ? QPDFObjectHandle::newName("/DCTDecode") : QPDFObjectHandle::newNull(),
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

// qpdf reads much of a document only when its pages are copied or written: a failure there is the
// document's damage (or its lock), like one while opening it.
template <class F>
auto asDocumentError(F&& step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const DocumentError&) {
    throw;
  } catch (const QPDFExc& e) {
    throw DocumentError(e.getErrorCode() == qpdf_e_password ? DocumentError::Kind::encrypted : DocumentError::Kind::damaged,
                        e.what());
  } catch (const std::exception& e) {
    throw DocumentError(DocumentError::Kind::damaged, e.what());
  }
}

// A failure of the sink (the output file's) reaches the caller as it was raised; qpdf's own, which
// come from reading what the document still holds unread, as a DocumentError.
void writeTo(QPDF& pdf, const ByteSink& sink) {
  SinkPipeline out(sink);
  try {
    asDocumentError([&] {
      QPDFWriter writer(pdf);
      writer.setOutputPipeline(&out);
      writer.write();
      out.finish();
      return 0;
    });
  } catch (...) {
    if (out.failure()) {
      std::rethrow_exception(out.failure());
    }
    throw;
  }
  if (out.failure()) {
    std::rethrow_exception(out.failure());
  }
}

std::string savedBytes(QPDF& pdf) {
  std::string bytes;
  writeTo(pdf, [&bytes](const char* data, size_t size) { bytes.append(data, size); });
  return bytes;
}

// Opened from memory it does not own, the page tree read under the guard: a damaged file most
// often fails there.
std::unique_ptr<QPDF> openDocument(const char* data, size_t size) {
  return asDocumentError([&] {
    auto pdf = quietPdf();
    pdf->processMemoryFile("document", data, size);
    (void)QPDFPageDocumentHelper(*pdf).getAllPages();
    return pdf;
  });
}

// The listed pages as a document of their own, as a split writes one. It reads from the pages'
// document until it is written.
std::unique_ptr<QPDF> pagesDocument(const std::vector<QPDFPageObjectHelper>& pages, const std::vector<int>& indices) {
  auto output = quietPdf();
  output->emptyPDF();
  QPDFPageDocumentHelper outputPages(*output);
  for (const int index : indices) {
    // A page taken twice is copied once; qpdf then adds a shallow copy, so both stay in the tree.
    outputPages.addPage(pages.at(static_cast<size_t>(index)), false);
  }
  return output;
}

std::string pagesAsDocument(const std::vector<QPDFPageObjectHelper>& pages, const std::vector<int>& indices) {
  return savedBytes(*pagesDocument(pages, indices));
}

}  // namespace

// A document to read pages from, never to change, with its page list.
struct ReadDocument final {
  std::shared_ptr<const void> owner;  // declared first: the document reads from its bytes
  std::unique_ptr<QPDF> pdf;
  std::vector<QPDFPageObjectHelper> pages;

  void close() {
    pages.clear();
    pdf.reset();
    owner.reset();
  }
};

struct Session::Impl {
  std::deque<std::string> buffers;  // what the documents read from; a deque never moves them
  std::vector<std::unique_ptr<QPDF>> documents;

  // The parts of one split all come from one source, opened once per session and known by its
  // owner, so that no part compares the bytes again. Documents that are changed come from open()
  // alone, so that a change never reaches a document another step reads.
  ReadDocument& openForReading(const SourceBytes& source) {
    if (read.pdf && source.owner && read.owner == source.owner) {
      return read;
    }
    read.close();
    auto pdf = openDocument(source.data, source.size);
    read.pages = asDocumentError([&] { return QPDFPageDocumentHelper(*pdf).getAllPages(); });
    read.pdf = std::move(pdf);
    read.owner = source.owner;
    return read;
  }
  ReadDocument read;

  QPDF& open(const std::string& bytes) {
    buffers.push_back(bytes);
    const std::string& kept = buffers.back();
    documents.push_back(openDocument(kept.data(), kept.size()));
    return *documents.back();
  }

  // The merged document reads from the first input's bytes: the caller's when it is taken whole,
  // else these, the document of its listed pages.
  std::string mergedBytes;
  std::unique_ptr<QPDF> merged;
  std::unique_ptr<QPDF> mergeInput;  // the input just opened, until its pages are in

  ~Impl() {
    mergeInput.reset();
    merged.reset();
    read.close();
    documents.clear();
  }
};

Session::Session() : impl_(std::make_unique<Impl>()) {}
Session::~Session() = default;

int Session::pageCount(const SourceBytes& source) {
  return static_cast<int>(impl_->openForReading(source).pages.size());
}

void Session::extractPages(const SourceBytes& source, const std::vector<int>& indices, const ByteSink& sink) {
  const ReadDocument& input = impl_->openForReading(source);
  for (const int index : indices) {
    if (index < 0 || index >= static_cast<int>(input.pages.size())) {
      throw std::invalid_argument("page index outside the document");
    }
  }
  const auto output = asDocumentError([&] { return pagesDocument(input.pages, indices); });
  writeTo(*output, sink);
}

int Session::openMergeInput(const char* data, size_t size) {
  impl_->mergeInput = openDocument(data, size);
  return static_cast<int>(QPDFPageDocumentHelper(*impl_->mergeInput).getAllPages().size());
}

bool Session::appendMergeInput(const std::vector<int>& indices) {
  std::string narrowed;  // declared first: the input may read from it, so it is closed before these go
  std::unique_ptr<QPDF> input = std::move(impl_->mergeInput);
  if (!input) {
    throw std::logic_error("no merge input is open");
  }
  const bool first = !impl_->merged;
  {
    const auto pages = QPDFPageDocumentHelper(*input).getAllPages();
    bool whole = indices.size() == pages.size();
    for (size_t k = 0; k < indices.size(); ++k) {
      if (indices[k] < 0 || indices[k] >= static_cast<int>(pages.size())) {
        throw std::invalid_argument("page index outside the document");
      }
      whole = whole && indices[k] == static_cast<int>(k);
    }
    if (whole && first) {
      impl_->merged = std::move(input);
      return true;
    }
    if (!whole) {
      // A part of an input goes in as the document a split writes of it, so that the merge
      // writes the same file it always has.
      narrowed = asDocumentError([&] { return pagesAsDocument(pages, indices); });
    }
  }
  if (!narrowed.empty()) {
    input.reset();
    if (first) {
      impl_->mergedBytes = std::move(narrowed);
      impl_->merged = openDocument(impl_->mergedBytes.data(), impl_->mergedBytes.size());
      return false;
    }
    input = openDocument(narrowed.data(), narrowed.size());
  }
  return asDocumentError([&] {
    // Set before the first copy: the stream data comes over now, so the input can close.
    input->setImmediateCopyFrom(true);
    QPDFPageDocumentHelper mergedPages(*impl_->merged);
    for (auto& page : QPDFPageDocumentHelper(*input).getAllPages()) {
      mergedPages.addPage(page, false);
    }
    return false;
  });
}

void Session::writeMerged(const ByteSink& sink) {
  if (!impl_->merged) {
    throw std::invalid_argument("nothing to merge");
  }
  writeTo(*impl_->merged, sink);
  impl_->merged.reset();
  impl_->mergedBytes.clear();
}

std::string Session::rotatePages(const std::string& source, const std::vector<std::pair<int, int>>& angles) {
  QPDF& pdf = impl_->open(source);
  return asDocumentError([&] {
    auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    for (const auto& [index, angle] : angles) {
      if (index >= 0 && index < static_cast<int>(pages.size())) {
        pages.at(static_cast<size_t>(index)).rotatePage(angle, true);
      }
    }
    return savedBytes(pdf);
  });
}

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

struct ImagesPdf::Impl {
  std::unique_ptr<QPDF> pdf = quietPdf();
  // The first failure of a page's source while the document is written.
  std::shared_ptr<std::exception_ptr> failure = std::make_shared<std::exception_ptr>();
};

ImagesPdf::ImagesPdf() : impl_(std::make_unique<Impl>()) { impl_->pdf->emptyPDF(); }
ImagesPdf::~ImagesPdf() = default;

void ImagesPdf::addPage(const ImagePage& page) {
  QPDF& pdf = *impl_->pdf;
  auto image = imageStream(pdf, page.data, impl_->failure, page.width, page.height, page.colourSpace.c_str(), page.dct);
  if (page.alpha) {
    image.getDict().replaceKey("/SMask",
                               imageStream(pdf, page.alpha, impl_->failure, page.width, page.height, "/DeviceGray", false));
  }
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
  dict.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
  QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(dict)), false);
}

void ImagesPdf::write(const ByteSink& sink) {
  *impl_->failure = nullptr;
  writeTo(*impl_->pdf, sink);
  if (*impl_->failure) std::rethrow_exception(std::exchange(*impl_->failure, nullptr));
}

}  // namespace features::document_tools::qpdf_backend
