#include "pdf_edit_qpdf.h"

#include "pdf_page_tree.h"
#include "pdf_qpdf_input.h"
#include "pdf_writing.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>
#include <qpdf/RandomDataProvider.hh>

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <utility>

namespace corvane_reader::pdf_edit {

namespace {

// No document has more leaves (as the protocol takes them).
constexpr long long kMostLeaves = 1'000'000;
// Sources read only as the document is written, each holding its descriptor (the reader may hold a
// few dozen); the pages of any further source come over whole when they are taken, and it closes.
constexpr size_t kMostOpenSources = 8;

// Into the descriptor from its start; the first failure is kept (qpdf finishes pipelines from
// destructors, so nothing may leave here) and ends the writing.
class DescriptorOutput final : public Pipeline {
 public:
  explicit DescriptorOutput(int descriptor) : Pipeline("output", nullptr), descriptor_(descriptor) {}
  void write(unsigned char const* data, size_t length) override {
    while (error_ == 0 && length > 0) {
      const ssize_t put = ::pwrite(descriptor_, data, length, off_t(written_));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        error_ = put < 0 ? errno : ENOSPC;
        return;
      }
      data += put;
      length -= size_t(put);
      written_ += put;
    }
  }
  void finish() override {}
  [[nodiscard]] int error() const { return error_; }
  [[nodiscard]] long long written() const { return written_; }

 private:
  int descriptor_;
  long long written_ = 0;
  int error_ = 0;
};

// qpdf's own source of random data opens a device, which the reader's filter refuses: the system
// call that needs no file gives the same.
class SystemRandom final : public RandomDataProvider {
 public:
  void provideRandomData(unsigned char* data, size_t length) override {
    while (length > 0) {
      const ssize_t got = ::getrandom(data, length, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) throw std::runtime_error("no random data");
      data += got;
      length -= size_t(got);
    }
  }
};

// What ended a step, as the edit's refusal. A read that ended early is the file's change, and a
// parse that walked more of the file's holes than a PDF holds its damage, whatever qpdf made of
// them after (it takes some failures of a read for damage and reads on); else qpdf's own
// failures. Memory running out stays what it is.
[[noreturn]] void refuse(const std::exception_ptr& error, const std::function<void()>& requireWhole) {
  try {
    requireWhole();
  } catch (const DocumentCutShort&) {
    throw Refusal(Refusal::Kind::shrank, "the document ended before its size");
  } catch (const ScanThroughHoles& e) {
    throw Refusal(Refusal::Kind::damaged, e.what());
  }
  try {
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const Refusal&) {
    throw;
  } catch (const QPDFExc& e) {
    throw Refusal(e.getErrorCode() == qpdf_e_password ? Refusal::Kind::encrypted : Refusal::Kind::damaged, e.what());
  } catch (const std::length_error& e) {
    // A size past what a container holds: memory the reader may not have.
    throw std::bad_alloc();
  } catch (const std::exception& e) {
    throw Refusal(Refusal::Kind::damaged, e.what());
  }
}

// The step, then the reads it made checked whole; what fails is refused as refuse says.
template <class F>
auto refusing(const std::function<void()>& requireWhole, F&& step) {
  try {
    auto result = step();
    requireWhole();
    return result;
  } catch (...) {
    refuse(std::current_exception(), requireWhole);
  }
}

// qpdf takes a failure to allocate while it inflates a stream for a warning and reads on without
// the stream: that is the reader's memory bound, not damage, and is said as such.
void memoryBoundPassed(QPDF& pdf) {
  for (const QPDFExc& warning : pdf.getWarnings()) {
    if (warning.getMessageDetail().find("bad_alloc") != std::string::npos ||
        std::string(warning.what()).find("bad_alloc") != std::string::npos) {
      throw std::bad_alloc();
    }
  }
}

}  // namespace

struct Source final {
  int descriptor = -1;
  std::shared_ptr<DescriptorInput> input;
  std::unique_ptr<QPDF> pdf;
  PageTree tree;
  bool whole = false;  // its tree is what it says of itself, no leaf damaged
  bool spent = false;  // written as the document itself, its pages turned
  bool closed = false; // its pages came over whole, and it went

  ~Source() {
    tree.leaves.clear();
    pdf.reset();
    if (descriptor >= 0) ::close(descriptor);
  }
};

struct Edit::Impl {
  // Sources live as long as the edit: a document built from their pages reads their streams when
  // it is written. Declared before the document, which goes first.
  std::vector<std::unique_ptr<Source>> sources;
  // The document being built: one of its own, or a source taken whole (catalogue, outlines and
  // all); none before the first take.
  std::unique_ptr<QPDF> own;
  Source* taken = nullptr;
  long long pages = 0;

  QPDF* building() { return taken ? taken->pdf.get() : own.get(); }
  void drop() {
    own.reset();
    taken = nullptr;
    pages = 0;
  }
};

Edit::Edit() : impl_(std::make_unique<Impl>()) {
  static SystemRandom random;
  QUtil::setRandomDataProvider(&random);
}
Edit::~Edit() {
  impl_->drop();
  impl_->sources.clear();
}

Judged Edit::addSource(int descriptor, long long size, bool keep) {
  auto source = std::make_unique<Source>();
  source->descriptor = descriptor;
  source->input = std::make_shared<DescriptorInput>(descriptor, qpdf_offset_t(size));
  DescriptorInput& input = *source->input;
  refusing([&input] { input.requireWhole(); }, [&] {
    source->pdf = std::make_unique<QPDF>();
    source->pdf->setSuppressWarnings(true);
    source->pdf->processInputSource(source->input);
    try {
      source->tree = walkPageTree(source->pdf->getRoot().getKey("/Pages"), kMostLeaves);
    } catch (...) {
      // A tree that read as none because its stream could not be inflated within the bound.
      memoryBoundPassed(*source->pdf);
      throw;
    }
    memoryBoundPassed(*source->pdf);
    return 0;
  });
  Judged judged;
  judged.leaves = static_cast<long long>(source->tree.leaves.size());
  for (const auto& [position, damage] : source->tree.damaged()) judged.damaged.push_back(DamagedLeaf{position, damage});
  // Written as it stands only then: a reader of the written file finds the pages counted here.
  source->whole = !source->tree.claimsOtherwise;
  if (keep) impl_->sources.push_back(std::move(source));
  return judged;
}

long long Edit::take(const std::vector<std::pair<long long, int>>& pages) {
  if (impl_->sources.empty()) throw std::logic_error("no source to take pages from");
  Source& source = *impl_->sources.back();
  std::vector<PageLeaf>& leaves = source.tree.leaves;
  for (const auto& [position, turns] : pages) {
    if (position < 0 || position >= static_cast<long long>(leaves.size())) {
      throw std::invalid_argument("a page outside the document");
    }
    if (!leaves[size_t(position)].isPage()) {
      throw Refusal(Refusal::Kind::unreadablePage, "page " + std::to_string(position + 1) + " is no page");
    }
  }
  if (source.spent) throw std::logic_error("a source already written with its pages turned");
  if (source.closed) throw std::logic_error("a source whose pages came over already");
  const bool copyWhole = impl_->sources.size() > kMostOpenSources;
  bool inOrder = pages.size() == leaves.size();
  for (size_t k = 0; inOrder && k < pages.size(); ++k) inOrder = pages[k].first == static_cast<long long>(k);
  DescriptorInput& input = *source.input;
  refusing([&input] { input.requireWhole(); }, [&] {
    if (!impl_->building() && inOrder && source.whole) {
      // The source is the document: what its catalogue holds beside the pages stays.
      impl_->taken = &source;
      for (size_t k = 0; k < pages.size(); ++k) {
        if (pages[k].second % 4 != 0) {
          QPDFPageObjectHelper(leaves[k].page).rotatePage(90 * (pages[k].second % 4), true);
          source.spent = true;
        }
      }
      impl_->pages = static_cast<long long>(pages.size());
      return 0;
    }
    if (!impl_->building()) {
      impl_->own = std::make_unique<QPDF>();
      impl_->own->setSuppressWarnings(true);
      impl_->own->emptyPDF();
    }
    QPDF& out = *impl_->building();
    QPDFPageDocumentHelper outPages(out);
    // Stream data comes over as the pages are copied, so that the source can close after.
    if (copyWhole) source.pdf->setImmediateCopyFrom(true);
    for (const auto& [position, turns] : pages) {
      PageLeaf& leaf = leaves[size_t(position)];
      // What the page takes from the tree above it goes with it: it leaves that tree behind.
      inheritInto(leaf);
      // Copied alone: qpdf follows neither the tree above a page nor other pages.
      QPDFObjectHandle copied = out.copyForeignObject(leaf.page);
      outPages.addPage(QPDFPageObjectHelper(copied), false);
      if (turns % 4 != 0) QPDFPageObjectHelper(copied).rotatePage(90 * (turns % 4), true);
      ++impl_->pages;
    }
    return 0;
  });
  if (copyWhole && impl_->taken != &source) {
    memoryBoundPassed(*source.pdf);
    leaves.clear();
    source.pdf.reset();
    ::close(std::exchange(source.descriptor, -1));
    source.closed = true;
  }
  return impl_->pages;
}

std::pair<long long, long long> Edit::write(int descriptor) {
  QPDF* building = impl_->building();
  if (!building) throw std::logic_error("nothing to write");
  const long long pages = impl_->pages;
  DescriptorOutput out(descriptor);
  // The sources' streams are read as the document is written.
  const auto sourcesWhole = [this] {
    for (const auto& source : impl_->sources) source->input->requireWhole();
  };
  try {
    refusing(sourcesWhole, [&] {
      QPDFWriter writer(*building);
      writer.setOutputPipeline(&out);
      keepReadableVersion(*building, writer);
      writer.write();
      memoryBoundPassed(*building);
      for (const auto& source : impl_->sources) {
        if (source->pdf) memoryBoundPassed(*source->pdf);
      }
      return 0;
    });
  } catch (...) {
    impl_->drop();
    if (out.error() != 0) throw Refusal(Refusal::Kind::writeFailed, "the output could not be written", out.error());
    throw;
  }
  impl_->drop();
  if (out.error() != 0) throw Refusal(Refusal::Kind::writeFailed, "the output could not be written", out.error());
  return {out.written(), pages};
}

}  // namespace corvane_reader::pdf_edit
