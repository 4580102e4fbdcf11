#include "pdf_repair.h"

#include <qpdf/InputSource.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>

namespace corvane_reader {

namespace {

// Deeper trees are no page trees: the walk stops there, so that no tree takes the stack.
constexpr int kDeepestTree = 64;

// The attributes a page takes from the nodes above it when it does not set them.
const char* const kInherited[] = {"/Resources", "/MediaBox", "/CropBox", "/Rotate"};

// The file read by position through the descriptor, never whole: the offset stays App's. A read
// that gives nothing before the size App named ends the whole read: no loop of the parser waits at
// a place that never fills (its recovery would scan to the named end for ever), and the document
// is refused.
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
      const qpdf_offset_t found = at + (eol - buffer);
      position_ = found;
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
      cutShort_ = true;
      throw DocumentCutShort();
    }
    position_ += got;
    return size_t(got);
  }
  void unreadCh(char) override {
    if (position_ > 0) --position_;
  }
  [[nodiscard]] bool cutShort() const { return cutShort_; }

 private:
  int descriptor_;
  qpdf_offset_t size_;
  qpdf_offset_t position_ = 0;
  bool cutShort_ = false;
  std::string name_ = "document";
};

class StringPipeline final : public Pipeline {
 public:
  explicit StringPipeline(std::string& out) : Pipeline("repaired", nullptr), out_(out) {}
  void write(unsigned char const* data, size_t length) override { out_.append(reinterpret_cast<const char*>(data), length); }
  void finish() override {}

 private:
  std::string& out_;
};

bool named(QPDFObjectHandle object, const char* key, const char* name) {
  QPDFObjectHandle value = object.getKey(key);
  return value.isName() && value.getName() == name;
}

// A kid that is a node of the tree: of its type, or untyped with kids.
bool isNode(QPDFObjectHandle kid) {
  QPDFObjectHandle type = kid.getKey("/Type");
  return type.isName() ? type.getName() == "/Pages" : kid.getKey("/Kids").isArray();
}

// The tree's leaves in order, each a page or not. A kid that is no indirect dictionary, one met
// before (a loop, or a page listed twice), a node too deep and a leaf of another type are leaves
// that are no page, as a page operation judges them. The renderer takes a kid with kids for a node
// and one without for a page, and never checks a count: where the tree and what it claims differ,
// it would number the pages otherwise, so the walk says so.
class TreeWalk final {
 public:
  TreeWalk(long long mostLeaves, PreparedPdf& prepared) : most_(mostLeaves), prepared_(prepared) {}

  void root(QPDFObjectHandle pages) {
    if (!pages.isIndirect() || !pages.isDictionary()) throw std::runtime_error("no page tree");
    seen_.insert(pages.getObjGen());
    judge(pages, 0);
  }
  [[nodiscard]] bool renumbered() const { return renumbered_; }

  // The same walk again, into one flat list under the root: each page takes what it inherited,
  // and a leaf that is no page an empty page in its place, so that positions stay.
  void flatten(QPDF& pdf, QPDFObjectHandle root) {
    seen_.clear();
    seen_.insert(root.getObjGen());
    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    collect(pdf, root, root, 0, {}, kids);
    root.replaceKey("/Kids", kids);
    root.replaceKey("/Count", QPDFObjectHandle::newInteger(prepared_.leaves));
  }

 private:
  using Inherited = std::vector<std::pair<std::string, QPDFObjectHandle>>;

  // The node's leaves, counted into prepared_; says where the node claims another count.
  void judge(QPDFObjectHandle node, int depth) {
    const long long before = prepared_.leaves;
    QPDFObjectHandle kids = node.getKey("/Kids");
    if (!kids.isArray()) renumbered_ = true;
    const int count = kids.isArray() ? kids.getArrayNItems() : 0;
    for (int i = 0; i < count; ++i) {
      QPDFObjectHandle kid = kids.getArrayItem(i);
      if (!kid.isIndirect() || !kid.isDictionary() || !seen_.insert(kid.getObjGen()).second) {
        notAPage();
      } else if (isNode(kid)) {
        if (depth + 1 > kDeepestTree) {
          notAPage();
        } else {
          judge(kid, depth + 1);
        }
      } else if (!named(kid, "/Type", "/Page")) {
        notAPage();
      } else {
        if (kid.hasKey("/Kids")) renumbered_ = true;
        counted();
      }
    }
    QPDFObjectHandle claimed = node.getKey("/Count");
    if (!claimed.isInteger() || claimed.getIntValue() != prepared_.leaves - before) renumbered_ = true;
  }

  void collect(QPDF& pdf, QPDFObjectHandle root, QPDFObjectHandle node, int depth, Inherited inherited, QPDFObjectHandle& out) {
    for (const char* key : kInherited) {
      if (!node.hasKey(key)) continue;
      auto at = std::find_if(inherited.begin(), inherited.end(), [key](const auto& kept) { return kept.first == key; });
      if (at != inherited.end()) {
        at->second = node.getKey(key);
      } else {
        inherited.emplace_back(key, node.getKey(key));
      }
    }
    QPDFObjectHandle kids = node.getKey("/Kids");
    if (!kids.isArray()) return;
    const int count = kids.getArrayNItems();
    for (int i = 0; i < count; ++i) {
      QPDFObjectHandle kid = kids.getArrayItem(i);
      if (!kid.isIndirect() || !kid.isDictionary() || !seen_.insert(kid.getObjGen()).second) {
        out.appendItem(emptyPage(pdf, root));
        continue;
      }
      if (isNode(kid)) {
        if (depth + 1 > kDeepestTree) {
          out.appendItem(emptyPage(pdf, root));
        } else {
          collect(pdf, root, kid, depth + 1, inherited, out);
        }
        continue;
      }
      if (!named(kid, "/Type", "/Page")) {
        out.appendItem(emptyPage(pdf, root));
        continue;
      }
      for (auto& [key, value] : inherited) {
        if (!kid.hasKey(key)) kid.replaceKey(key, value.isIndirect() ? value : value.shallowCopy());
      }
      kid.removeKey("/Kids");
      kid.replaceKey("/Parent", root);
      out.appendItem(kid);
    }
  }

  static QPDFObjectHandle emptyPage(QPDF& pdf, QPDFObjectHandle root) {
    QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/Parent", root);
    page.replaceKey("/MediaBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, 1, 1)));
    page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    return pdf.makeIndirectObject(page);
  }

  void counted() {
    if (++prepared_.leaves > most_) throw TooManyLeaves();
  }
  void notAPage() {
    prepared_.notPages.push_back(prepared_.leaves);
    renumbered_ = true;
    counted();
  }

  long long most_;
  PreparedPdf& prepared_;
  std::set<QPDFObjGen> seen_;
  bool renumbered_ = false;
};

}  // namespace

PreparedPdf preparedPdf(int descriptor, long long size, long long mostLeaves) {
  auto input = std::make_shared<DescriptorInput>(descriptor, qpdf_offset_t(size));
  PreparedPdf prepared;
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  try {
    pdf.processInputSource(input);
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    TreeWalk walk(mostLeaves, prepared);
    walk.root(root);
    if (input->cutShort()) throw DocumentCutShort();
    if (!pdf.anyWarnings() && !walk.renumbered()) return prepared;
    if (walk.renumbered()) walk.flatten(pdf, root);
    std::string bytes;
    StringPipeline out(bytes);
    QPDFWriter writer(pdf);
    writer.setOutputPipeline(&out);
    writer.write();
    if (input->cutShort()) throw DocumentCutShort();
    prepared.rewritten = std::move(bytes);
    return prepared;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const TooManyLeaves&) {
    throw;
  } catch (...) {
    // Whatever failed on a file that ended early failed for that.
    if (input->cutShort()) throw DocumentCutShort();
    throw;
  }
}

}  // namespace corvane_reader
