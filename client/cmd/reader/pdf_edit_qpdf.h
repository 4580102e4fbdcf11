#pragma once

// The page work of the PDF reader over qpdf: documents App hands over as descriptors, their page
// trees judged leaf by leaf, the pages App names carried into a new document, and that document
// written into a descriptor App opened. Plain standard types: qpdf's headers build as C++17 only.
//
// A page counts when its leaf of the page tree is a dictionary of /Type /Page reached once, as the
// previews count it (pdf_page_tree.h); any other leaf (a reference to no object, a string, a
// dictionary of another type, a node met again, a tree past its depth) is named by its place among
// the leaves and never carried.

#include "pdf_reading.h"

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace corvane_reader::pdf_edit {

struct DamagedLeaf final {
  long long position = 0;  // 0-based, among all the leaves
  LeafDamage damage = LeafDamage::unreadable;
};

struct Judged final {
  long long leaves = 0;
  std::vector<DamagedLeaf> damaged;
};

// Why a step refused; its text is for the log.
class Refusal final : public std::runtime_error {
 public:
  enum class Kind : unsigned char { damaged = 0, encrypted = 1, shrank = 2, writeFailed = 3, unreadablePage = 4 };
  Refusal(Kind kind, const std::string& text, int systemError = 0)
      : std::runtime_error(text), kind_(kind), systemError_(systemError) {}
  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] int systemError() const { return systemError_; }

 private:
  Kind kind_;
  int systemError_;
};

// One edit: its sources, and the document being built from their pages. Raises Refusal, and
// std::bad_alloc past the reader's memory.
class Edit final {
 public:
  Edit();
  ~Edit();
  Edit(const Edit&) = delete;
  Edit& operator=(const Edit&) = delete;

  // Opens the document (read by position, never whole) and judges its page tree. A source kept is
  // the one later takes read from, and stays open (with its descriptor) until the edit ends, since
  // a document built from it reads its streams only when written; one not kept is closed now.
  Judged addSource(int descriptor, long long size, bool keep);
  // The listed leaves of the last source kept (position, quarter turns clockwise), in order, into
  // the document being built. Answers the pages it holds now.
  long long take(const std::vector<std::pair<long long, int>>& pages);
  // Writes the document being built into the descriptor from its start and drops it: the bytes
  // written, and its pages.
  std::pair<long long, long long> write(int descriptor);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvane_reader::pdf_edit
