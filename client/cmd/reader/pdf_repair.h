#pragma once

// The document as qpdf writes it again when reading it took repairs (a broken cross-reference
// table, a damaged object), read from the descriptor App handed over; else nothing: the renderer
// then reads the file itself, and reads a clean structure otherwise, since some of its own repairs
// of such files never end. Plain standard types: qpdf's headers build as C++17 only here.

#include <optional>
#include <string>

namespace corvane_reader {

// Raises std::bad_alloc past the reader's memory, and what qpdf raises for a file it cannot read
// at all (left to the renderer, which says why).
[[nodiscard]] std::optional<std::string> repairedPdf(int descriptor, long long size);

}  // namespace corvane_reader
