#pragma once

// A document's page tree walked leaf by leaf, the one walk behind both the previews' page count and
// the page edits, so that page n is the same leaf everywhere. Built as C++17 with qpdf's headers.
//
// A leaf is a page when it is an indirect dictionary of /Type /Page reached once. Any other leaf
// keeps its place and is no page: a kid that is no indirect dictionary (a reference to no object,
// a string), a node or page met again (a loop, a page listed twice), a node past the deepest tree
// taken, a dictionary of another type. No count the file claims is believed.

#include "pdf_reading.h"

#include <qpdf/QPDFObjectHandle.hh>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane_reader {

// The attributes a page takes from the nodes above it when it does not set them.
using InheritedAttributes = std::vector<std::pair<std::string, QPDFObjectHandle>>;

struct PageLeaf final {
  // The page; none for a leaf that is no page.
  QPDFObjectHandle page;
  // What the nodes above it give it, shared by the leaves of a node.
  std::shared_ptr<const InheritedAttributes> inherited;
  std::optional<LeafDamage> damage;

  [[nodiscard]] bool isPage() const { return !damage; }
};

struct PageTree final {
  std::vector<PageLeaf> leaves;
  // The tree is not what it says of itself: a leaf that is no page, a node whose count differs
  // from its leaves or that has no kids, a page with kids, a root with a parent. A reader that
  // numbers pages by what the tree claims numbers them otherwise.
  bool claimsOtherwise = false;

  // The leaves that are no page (0-based, ascending), and why.
  [[nodiscard]] std::vector<std::pair<long long, LeafDamage>> damaged() const;
};

// Raises NoPageTree when the catalogue's pages are no indirect dictionary, TooManyLeaves past
// mostLeaves, and what qpdf raises while it resolves the tree's objects.
[[nodiscard]] PageTree walkPageTree(QPDFObjectHandle root, long long mostLeaves);

// Sets on the leaf's page what it inherits and does not set itself, and forgets it: the page can
// then leave its tree.
void inheritInto(PageLeaf& leaf);

}  // namespace corvane_reader
