#include "pdf_repair.h"

#include "pdf_page_tree.h"
#include "pdf_qpdf_input.h"
#include "pdf_reading.h"
#include "pdf_writing.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <new>
#include <string>
#include <utility>

namespace corvane_reader {

namespace {

class StringPipeline final : public Pipeline {
 public:
  explicit StringPipeline(std::string& out) : Pipeline("repaired", nullptr), out_(out) {}
  void write(unsigned char const* data, size_t length) override { out_.append(reinterpret_cast<const char*>(data), length); }
  void finish() override {}

 private:
  std::string& out_;
};

QPDFObjectHandle emptyPage(QPDF& pdf, QPDFObjectHandle root) {
  QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
  page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
  page.replaceKey("/Parent", root);
  page.replaceKey("/MediaBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, 1, 1)));
  page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
  return pdf.makeIndirectObject(page);
}

// The walk's leaves as one flat list under the root: each page takes what it inherited, and a leaf
// that is no page an empty page in its place, so that positions stay. The renderer takes a kid with
// kids for a node and one without for a page, and never checks a count.
void flatten(QPDF& pdf, QPDFObjectHandle root, PageTree& tree) {
  QPDFObjectHandle kids = QPDFObjectHandle::newArray();
  for (PageLeaf& leaf : tree.leaves) {
    if (!leaf.isPage()) {
      kids.appendItem(emptyPage(pdf, root));
      continue;
    }
    inheritInto(leaf);
    leaf.page.removeKey("/Kids");
    leaf.page.replaceKey("/Parent", root);
    kids.appendItem(leaf.page);
  }
  root.replaceKey("/Kids", kids);
  root.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(tree.leaves.size())));
  root.removeKey("/Parent");
}

}  // namespace

PreparedPdf preparedPdf(int descriptor, long long size, long long mostLeaves) {
  auto input = std::make_shared<DescriptorInput>(descriptor, qpdf_offset_t(size));
  PreparedPdf prepared;
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  try {
    pdf.processInputSource(input);
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    PageTree tree = walkPageTree(root, mostLeaves);
    input->requireWhole();
    prepared.leaves = static_cast<long long>(tree.leaves.size());
    for (const auto& [position, damage] : tree.damaged()) prepared.notPages.push_back(position);
    if (!pdf.anyWarnings() && !tree.claimsOtherwise) return prepared;
    if (tree.claimsOtherwise) flatten(pdf, root, tree);
    tree.leaves.clear();
    std::string bytes;
    StringPipeline out(bytes);
    QPDFWriter writer(pdf);
    writer.setOutputPipeline(&out);
    keepReadableVersion(pdf, writer);
    writer.write();
    input->requireWhole();
    prepared.rewritten = std::move(bytes);
    return prepared;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const TooManyLeaves&) {
    throw;
  } catch (...) {
    // Whatever failed after a read ended failed for that.
    input->requireWhole();
    throw;
  }
}

}  // namespace corvane_reader
