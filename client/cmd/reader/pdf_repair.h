#pragma once

// The document as the renderer is to read it, judged by qpdf first from the descriptor App handed
// over: its page tree walked leaf by leaf as the page edits walk it (pdf_page_tree.h: bounded in
// leaves and depth; no count the file claims is believed), and when reading it took repairs (a broken cross-reference table, a damaged object) or
// its tree is not what it claims (a count that lies, a kid that is no page, a loop), the document
// written again with one flat tree of those leaves, so that the renderer's page n is the walk's
// leaf n. Else nothing is written: the renderer reads the file itself, and reads a clean structure
// otherwise, since some of its own repairs of such files never end. Plain standard types: qpdf's
// headers build as C++17 only here.

#include "pdf_reading.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane_reader {

struct PreparedPdf final {
  // The document written again, for the renderer to read instead of the file.
  std::optional<std::string> rewritten;
  // The page tree's leaves, each a page or not (notPages, 0-based, ascending).
  long long leaves = 0;
  std::vector<long long> notPages;
};

// Raises std::bad_alloc past the reader's memory, DocumentCutShort, ScanThroughHoles,
// TooManyLeaves (past mostLeaves) (pdf_reading.h), and what qpdf raises for a file it cannot
// read at all.
[[nodiscard]] PreparedPdf preparedPdf(int descriptor, long long size, long long mostLeaves);

}  // namespace corvane_reader
