#pragma once

// What the PDF reader's reads of a document find, as both the previews and the page edits meet it:
// why a read stopped, and why a leaf of the page tree is no page. Plain standard types, so that the
// parts built as C++20 (the serving) and those built over qpdf as C++17 share them.

#include <stdexcept>

namespace corvane_reader {

// The file ended before the size App named: it shrank while it was read (a PDF being saved again).
class DocumentCutShort final : public std::runtime_error {
 public:
  DocumentCutShort() : std::runtime_error("the file ended before the size App named") {}
};

// A parse that went on byte by byte through more of the file's holes than any PDF keeps: what
// a recovery of a file padded with nothing does, for as long as the padding lasts.
class ScanThroughHoles final : public std::runtime_error {
 public:
  ScanThroughHoles() : std::runtime_error("a parse went on through hundreds of megabytes of the file's holes") {}
};

// A page tree of more leaves than any document is taken with.
class TooManyLeaves final : public std::runtime_error {
 public:
  TooManyLeaves() : std::runtime_error("a page tree of more leaves than any document has") {}
};

// A catalogue whose pages are no page tree at all.
class NoPageTree final : public std::runtime_error {
 public:
  NoPageTree() : std::runtime_error("no page tree") {}
};

// Why a leaf of the page tree is no page.
enum class LeafDamage : unsigned char {
  unreadable = 0,  // no object, or not a dictionary
  notAPage = 1,    // a dictionary of another type
  loop = 2,        // met before
  tooDeep = 3,     // below the deepest tree taken
};

}  // namespace corvane_reader
