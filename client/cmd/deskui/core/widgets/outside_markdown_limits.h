#pragma once

// How much outside Markdown any view reads as Markdown. The reader is linear on any input, so what
// is left to bound is what the text makes: its size, the nesting that the layout indents (quotes
// and lists 60 deep squeeze each line to a few characters, and each costs a layout of its own),
// and the cells of its tables (a header of thousands of columns gives every row as many cells). A
// text past one of these is shown as plain text, under a line that says why
// (outsideMarkdownRefusalLine). A read that still outruns its budget shows plain too.

#include <QString>
#include <QStringView>

#include <chrono>
#include <optional>

class QWidget;

namespace core::widgets {

inline constexpr qsizetype kOutsideMarkdownMaxChars = 200000;
// Quotes and lists together, counted on one line ("> - > item" is three deep).
inline constexpr int kOutsideMarkdownMaxDepth = 24;
// Cells all the text's tables may make, counted from above: each line that could be a table's
// delimiter row gives its cells for every line up to the next blank one.
inline constexpr qint64 kOutsideMarkdownMaxTableCells = 40000;
// A piece of a text the chat lays out at once, in characters of the document read: past it the
// text is shown plain, in pieces (Qt lays out a document whole; a paragraph of 160,000 characters
// took 84 ms, a list of 1,500 items in 45,000 characters under 30 ms).
inline constexpr qsizetype kOutsideMarkdownMaxPieceChars = 50000;
// A read that takes longer is dropped for the plain text.
inline constexpr std::chrono::milliseconds kOutsideMarkdownReadBudget{2000};

enum class OutsideMarkdownRefusal { tooLarge, tooDeep };

// Why text is not read as Markdown: its size or its tables' cells (too large), or its nesting (too
// deep). None when it is within every limit. Linear in the text, safe on any thread.
[[nodiscard]] std::optional<OutsideMarkdownRefusal> outsideMarkdownRefusal(QStringView markdown);

// The line shown above a text shown plain for that reason, in the language of context's scope.
[[nodiscard]] QString outsideMarkdownRefusalLine(const QWidget* context, OutsideMarkdownRefusal refusal);

}  // namespace core::widgets
