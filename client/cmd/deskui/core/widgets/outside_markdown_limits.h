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

enum class OutsideMarkdownRefusal { tooLarge, tooDeep };

// Why text is not read as Markdown: its size, table rows or list items (too large), or its nesting
// (too deep). None when it is within every limit. Linear in the text, safe on any thread.
[[nodiscard]] std::optional<OutsideMarkdownRefusal> outsideMarkdownRefusal(QStringView markdown);

// The line shown above a text shown plain for that reason, in the language of context's scope.
[[nodiscard]] QString outsideMarkdownRefusalLine(const QWidget* context, OutsideMarkdownRefusal refusal);

}  // namespace core::widgets
