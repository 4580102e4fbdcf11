#pragma once

// How much outside Markdown any view reads as Markdown. Qt's reader takes time that grows with the
// square of a table's rows and of a list's items, and its layout with the nesting of quotes and
// lists: a 2,000-row table, 8,000 list items or lines quoted 60 deep took seconds, a 5,000-row
// table in a browser over a minute. A text past one of these limits is shown as plain text, under
// a line that says why (outsideMarkdownRefusalLine).

#include <QString>
#include <QStringView>

#include <optional>

class QWidget;

namespace core::widgets {

inline constexpr qsizetype kOutsideMarkdownMaxChars = 200000;
inline constexpr int kOutsideMarkdownMaxTableRows = 800;
inline constexpr int kOutsideMarkdownMaxListItems = 1500;
// Quotes and lists together, counted on one line ("> - > item" is three deep).
inline constexpr int kOutsideMarkdownMaxDepth = 24;
// Qt's reader takes time that grows with the square of a paragraph's inline marks (emphasis,
// strikethrough, code, link and autolink openers, escapes, entities): 4,000 emphasis marks in one
// paragraph took 0.6 s, 8,000 nested ones 4 s, while the same marks in short paragraphs took
// milliseconds. A paragraph (a table row, a heading and a list item each count as one) may hold
// this many, and the squares of all paragraphs together may reach kOutsideMarkdownMaxInlineCost,
// a read of about a quarter of a second.
inline constexpr qsizetype kOutsideMarkdownMaxInlineMarks = 2500;
inline constexpr qint64 kOutsideMarkdownMaxInlineCost =
    2 * static_cast<qint64>(kOutsideMarkdownMaxInlineMarks) * kOutsideMarkdownMaxInlineMarks;
// A paragraph is laid out whole in the chat: past this many characters it is shown plain, in pieces.
inline constexpr qsizetype kOutsideMarkdownMaxParagraphChars = 20000;

enum class OutsideMarkdownRefusal { tooLarge, tooDeep };

// Why text is not read as Markdown: its size, table rows, list items, a paragraph's length or its
// inline marks (too large), or its nesting (too deep). None when it is within every limit. Linear
// in the text, safe on any thread.
[[nodiscard]] std::optional<OutsideMarkdownRefusal> outsideMarkdownRefusal(QStringView markdown);

// The squares of the inline marks of each paragraph of markdown, added up: what its read costs
// beyond its length. Linear in the text.
[[nodiscard]] qint64 outsideMarkdownInlineCost(QStringView markdown);

// The line shown above a text shown plain for that reason, in the language of context's scope.
[[nodiscard]] QString outsideMarkdownRefusalLine(const QWidget* context, OutsideMarkdownRefusal refusal);

}  // namespace core::widgets
