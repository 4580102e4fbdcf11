#pragma once

// How much outside Markdown any view reads as Markdown, told from the text before any read: its size,
// the length of its runs of lines (what the reader's inline parse costs), the nesting that the layout
// indents (quotes and lists 60 deep squeeze each line to a few characters, and each costs a layout of
// its own), and the cells of its tables (a header of thousands of columns gives every row as many
// cells). A text past one of these is shown as plain text, under a line that says why
// (outsideMarkdownRefusalLine), without a read. These are early refusals, not the bound: what bounds
// a read is the reader process's count of what it built, its limits and its budget, and a read they
// stop shows plain too.

#include "core/reader/markdown_read.h"

#include <QString>
#include <QStringView>

#include <chrono>
#include <optional>
#include <vector>

class QWidget;

namespace core::widgets {

inline constexpr qsizetype kOutsideMarkdownMaxChars = 200000;
// Debian's cmark-gfm (0.29.0.gfm.6) parses the inlines of some paragraphs in time that grows with
// the square of their length: 40,000 bytes of "www.a_" on one line took 1.0 s here, 80,000 took
// 4.0 s. Every paragraph, heading and table lies within a run of lines without a blank one, so the
// squares of the runs' lengths in UTF-8 bytes, summed, refuse early the texts that are sure to take
// longer than the read's budget. Shapes within it still can ("a\n-|-\v\n" in one run of 39,900
// bytes takes 5.5 s): what holds them is the budget, at which the reader doing the parse is ended.
// The lines of a fenced code block, which the reader does not parse for inlines, count for nothing
// while the fence is sure to be one (see outsideMarkdownRefusal).
inline constexpr qint64 kOutsideMarkdownMaxRunBytes = 40000;
// Quotes and lists together, counted on one line ("> - > item" is three deep).
inline constexpr int kOutsideMarkdownMaxDepth = 24;
// Cells all the text's tables may make, counted from above: each line that could be a table's
// delimiter row gives its cells for every line up to the next blank one. An early refusal only: the
// bound is the reader's count of the cells it built (core/reader/markdown_read.h).
inline constexpr qint64 kOutsideMarkdownMaxTableCells = core::reader::kMarkdownTreeCells;
// A piece of a text the chat lays out at once, in characters of the document read: past it the
// text is shown plain, in pieces (Qt lays out a document whole; a paragraph of 160,000 characters
// took 84 ms, a list of 1,500 items in 45,000 characters under 30 ms).
inline constexpr qsizetype kOutsideMarkdownMaxPieceChars = 50000;
namespace detail {
// How many times slower the sanitizers run App, as the sanitized build's test limits count it.
constexpr int sanitizedSlowdown() {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  return 8;
#endif
#endif
  return 1;
}
}  // namespace detail

// A read that takes longer is dropped for the plain text. With the plain text's own read and the
// first pieces laid out it keeps every text on show within 2 s. Scaled in the sanitized build, so
// that there it bounds the read and not the sanitizers' own cost (a loose numbered list the reader
// read in 271 ms was refused there, App's build of its documents taking the rest).
inline constexpr std::chrono::milliseconds kOutsideMarkdownReadBudget{1500 * detail::sanitizedSlowdown()};

// tooLarge: past a limit, past the reader's bounds or its budget; tooDeep: nested past the limit;
// unreadable: the reader died or could not be started.
enum class OutsideMarkdownRefusal { tooLarge, tooDeep, unreadable, busy };

// Why text is not read as Markdown: its size, its runs of lines or its tables' cells (too large), or
// its nesting (too deep). None when it is within every limit. Linear in the text, safe on any thread.
[[nodiscard]] std::optional<OutsideMarkdownRefusal> outsideMarkdownRefusal(QStringView markdown);

namespace detail {
// The lines, numbered from 1 as the reader numbers them, that the bound on runs counts for nothing:
// those of the fenced code blocks it is sure of.
[[nodiscard]] std::vector<int> outsideMarkdownSureCodeLines(QStringView markdown);
}  // namespace detail

// The line shown above a text shown plain for that reason, in the language of context's scope.
[[nodiscard]] QString outsideMarkdownRefusalLine(const QWidget* context, OutsideMarkdownRefusal refusal);

}  // namespace core::widgets
