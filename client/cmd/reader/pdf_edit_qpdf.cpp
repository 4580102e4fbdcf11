#include "pdf_edit_qpdf.h"

#include <qpdf/InputSource.hh>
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

#include <algorithm>
#include <cerrno>
#include <new>
#include <set>
#include <string>
#include <utility>

namespace corvane_reader::pdf_edit {

namespace {

// Deeper trees are no page trees: the walk stops there, so that no tree takes the stack.
constexpr int kDeepestTree = 64;
// No document has more leaves (as the protocol takes them).
constexpr long long kMostLeaves = 1'000'000;
// Sources read only as the document is written, each holding its descriptor (the reader may hold a
// few dozen); the pages of any further source come over whole when they are taken, and it closes.
constexpr size_t kMostOpenSources = 8;

// The document read by position through the descriptor, up to the size App judged. A read that
// ends before that size means the file shrank: the document then ends where its data did (so that
// no loop of the parser waits at a place that never fills) and the edit refuses it afterwards.
class DescriptorInput final : public InputSource {
 public:
  DescriptorInput(int descriptor, qpdf_offset_t size) : descriptor_(descriptor), size_(size) {}

  qpdf_offset_t findAndSkipNextEOL() override {
    char buffer[4096];
    for (;;) {
      const qpdf_offset_t at = position_;
      const size_t got = read(buffer, sizeof buffer);
      if (got == 0) return position_;
      const char* end = buffer + got;
      const char* eol = std::find_if(static_cast<const char*>(buffer), end, [](char c) { return c == '\r' || c == '\n'; });
      if (eol == end) continue;
      position_ = at + (eol - buffer);
      const qpdf_offset_t found = position_;
      char c = 0;
      while (read(&c, 1) == 1) {
        if (c != '\r' && c != '\n') {
          unreadCh(c);
          break;
        }
      }
      return found;
    }
  }
  std::string const& getName() const override { return name_; }
  qpdf_offset_t tell() override { return position_; }
  void seek(qpdf_offset_t offset, int whence) override {
    const qpdf_offset_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position_ : size_;
    if (base + offset < 0) throw std::runtime_error("a seek before the start of the document");
    position_ = base + offset;
  }
  void rewind() override { position_ = 0; }
  size_t read(char* buffer, size_t length) override {
    last_offset = position_;
    if (position_ >= size_ || length == 0) return 0;
    const size_t want = size_t(std::min<qpdf_offset_t>(qpdf_offset_t(length), size_ - position_));
    ssize_t got = -1;
    do {
      got = ::pread(descriptor_, buffer, want, off_t(position_));
    } while (got < 0 && errno == EINTR);
    if (got < 0) throw std::runtime_error("the document could not be read");
    if (got == 0) {
      shrank_ = true;
      size_ = position_;
      return 0;
    }
    position_ += got;
    return size_t(got);
  }
  void unreadCh(char) override {
    if (position_ > 0) --position_;
  }
  [[nodiscard]] bool shrank() const { return shrank_; }

 private:
  int descriptor_;
  qpdf_offset_t size_;
  qpdf_offset_t position_ = 0;
  bool shrank_ = false;
  std::string name_ = "document";
};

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

// qpdf's own failures as the edit's refusals; memory running out stays what it is.
template <class F>
auto refusing(F&& step) {
  try {
    return step();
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

// The attributes a page takes from the nodes above it when it does not set them.
const char* const kInherited[] = {"/Resources", "/MediaBox", "/CropBox", "/Rotate"};

struct Leaf final {
  QPDFObjectHandle page;  // null for a damaged leaf
  std::vector<std::pair<std::string, QPDFObjectHandle>> inherited;
};

class TreeWalk final {
 public:
  explicit TreeWalk(std::vector<Leaf>& leaves, Judged& judged) : leaves_(leaves), judged_(judged) {}

  void node(QPDFObjectHandle pages, int depth, std::vector<std::pair<std::string, QPDFObjectHandle>> inherited) {
    for (const char* key : kInherited) {
      if (pages.hasKey(key)) {
        auto at = std::find_if(inherited.begin(), inherited.end(), [key](const auto& kept) { return kept.first == key; });
        if (at != inherited.end()) {
          at->second = pages.getKey(key);
        } else {
          inherited.emplace_back(key, pages.getKey(key));
        }
      }
    }
    QPDFObjectHandle kids = pages.getKey("/Kids");
    if (!kids.isArray()) return;
    const int count = kids.getArrayNItems();
    for (int i = 0; i < count; ++i) {
      QPDFObjectHandle kid = kids.getArrayItem(i);
      if (!kid.isIndirect() || !kid.isDictionary()) {
        damaged(Damage::unreadable);
        continue;
      }
      if (!seen_.insert(kid.getObjGen()).second) {
        damaged(Damage::loop);
        continue;
      }
      QPDFObjectHandle type = kid.getKey("/Type");
      const bool isPages = type.isName() ? type.getName() == "/Pages" : kid.getKey("/Kids").isArray();
      if (isPages) {
        if (depth + 1 > kDeepestTree) {
          damaged(Damage::tooDeep);
          continue;
        }
        node(kid, depth + 1, inherited);
        continue;
      }
      if (!type.isName() || type.getName() != "/Page") {
        damaged(Damage::notAPage);
        continue;
      }
      counted();
      leaves_.push_back({kid, inherited});
    }
  }

  void root(QPDFObjectHandle pages) {
    if (!pages.isIndirect() || !pages.isDictionary()) throw Refusal(Refusal::Kind::damaged, "no page tree");
    seen_.insert(pages.getObjGen());
    node(pages, 0, {});
  }

 private:
  void counted() {
    if (++judged_.leaves > kMostLeaves) throw Refusal(Refusal::Kind::damaged, "more leaves than any page tree has");
  }
  void damaged(Damage damage) {
    judged_.damaged.push_back({judged_.leaves, damage});
    counted();
    leaves_.push_back({});
  }

  std::vector<Leaf>& leaves_;
  Judged& judged_;
  std::set<QPDFObjGen> seen_;
};

}  // namespace

struct Source final {
  int descriptor = -1;
  std::shared_ptr<DescriptorInput> input;
  std::unique_ptr<QPDF> pdf;
  std::vector<Leaf> leaves;
  bool whole = false;  // no damaged leaf
  bool spent = false;  // written as the document itself, its pages turned
  bool closed = false; // its pages came over whole, and it went

  ~Source() {
    leaves.clear();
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
  Judged judged;
  refusing([&] {
    source->pdf = std::make_unique<QPDF>();
    source->pdf->setSuppressWarnings(true);
    source->pdf->processInputSource(source->input);
    try {
      TreeWalk(source->leaves, judged).root(source->pdf->getRoot().getKey("/Pages"));
    } catch (const Refusal&) {
      // A tree that read as none because its stream could not be inflated within the bound.
      memoryBoundPassed(*source->pdf);
      throw;
    }
    memoryBoundPassed(*source->pdf);
    return 0;
  });
  if (source->input->shrank()) throw Refusal(Refusal::Kind::shrank, "the document ended before its size");
  source->whole = judged.damaged.empty();
  if (keep) impl_->sources.push_back(std::move(source));
  return judged;
}

long long Edit::take(const std::vector<std::pair<long long, int>>& pages) {
  if (impl_->sources.empty()) throw std::logic_error("no source to take pages from");
  Source& source = *impl_->sources.back();
  for (const auto& [position, turns] : pages) {
    if (position < 0 || position >= static_cast<long long>(source.leaves.size())) {
      throw std::invalid_argument("a page outside the document");
    }
    if (source.leaves[size_t(position)].page.isNull()) {
      throw Refusal(Refusal::Kind::unreadablePage, "page " + std::to_string(position + 1) + " is no page");
    }
  }
  if (source.spent) throw std::logic_error("a source already written with its pages turned");
  if (source.closed) throw std::logic_error("a source whose pages came over already");
  const bool copyWhole = impl_->sources.size() > kMostOpenSources;
  bool inOrder = pages.size() == source.leaves.size();
  for (size_t k = 0; inOrder && k < pages.size(); ++k) inOrder = pages[k].first == static_cast<long long>(k);
  refusing([&] {
    if (!impl_->building() && inOrder && source.whole) {
      // The source is the document: what its catalogue holds beside the pages stays.
      impl_->taken = &source;
      for (size_t k = 0; k < pages.size(); ++k) {
        if (pages[k].second % 4 != 0) {
          QPDFPageObjectHelper(source.leaves[k].page).rotatePage(90 * (pages[k].second % 4), true);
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
      Leaf& leaf = source.leaves[size_t(position)];
      // What the page takes from the tree above it goes with it: it leaves that tree behind.
      for (auto& [key, value] : leaf.inherited) {
        if (!leaf.page.hasKey(key)) leaf.page.replaceKey(key, value);
      }
      leaf.inherited.clear();
      // Copied alone: qpdf follows neither the tree above a page nor other pages.
      QPDFObjectHandle copied = out.copyForeignObject(leaf.page);
      outPages.addPage(QPDFPageObjectHelper(copied), false);
      if (turns % 4 != 0) QPDFPageObjectHelper(copied).rotatePage(90 * (turns % 4), true);
      ++impl_->pages;
    }
    return 0;
  });
  if (source.input->shrank()) throw Refusal(Refusal::Kind::shrank, "the document ended before its size");
  if (copyWhole && impl_->taken != &source) {
    memoryBoundPassed(*source.pdf);
    source.leaves.clear();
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
  try {
    refusing([&] {
      QPDFWriter writer(*building);
      writer.setOutputPipeline(&out);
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
  for (const auto& source : impl_->sources) {
    if (source->input->shrank()) throw Refusal(Refusal::Kind::shrank, "a document ended before its size");
  }
  return {out.written(), pages};
}

}  // namespace corvane_reader::pdf_edit
