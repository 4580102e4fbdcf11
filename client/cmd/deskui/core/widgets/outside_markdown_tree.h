#pragma once

// The document built from the tree of outside Markdown that the reader process parsed with
// cmark-gfm (CommonMark with GitHub's tables, strikethrough, autolinks and task lists; the tree:
// core/reader/markdown_tree.h). Raw HTML is kept as the text it is, and no node makes the document
// load anything: an image is its alt text, or the placeholder without one.

#include "core/reader/markdown_tree.h"

#include <QByteArrayView>
#include <QTextFormat>
#include <QUrl>

#include <atomic>
#include <exception>

class QPainter;
class QPalette;
class QRectF;
class QTextBlock;
class QTextDocument;

namespace core::widgets {

// Raised by buildOutsideMarkdown when its read was given up (its flag set) before it ended.
class OutsideMarkdownAbandoned final : public std::exception {
 public:
  [[nodiscard]] const char* what() const noexcept override { return "outside Markdown read abandoned"; }
};

// Raises OutsideMarkdownAbandoned once abandoned (when given) is set.
void throwIfOutsideMarkdownAbandoned(const std::atomic<bool>* abandoned);

// Builds the document from the tree at the document's end (the document is expected empty). The
// blocks carry the formats the views' styles read: heading level, quote level, code fence and
// language, list formats with their numbering, task markers, table cells with their alignment and
// a bold header row, anchors, a trailing rule. Raises core::reader::MalformedMarkdownTree for a
// tree that does not read within bounds (what was built so far stays). Checks abandoned as it goes
// and raises OutsideMarkdownAbandoned once it is set. Safe on any thread for a document of that thread.
void buildOutsideMarkdown(QTextDocument& document, QByteArrayView tree, const core::reader::MarkdownTreeBounds& bounds,
                          const std::atomic<bool>* abandoned = nullptr);

// A table is built as tables of at most this many columns each, and each of those as tables of at
// most this many rows (fewer where a block's worth of cells is reached first): pieces Qt lays out
// at once each.
inline constexpr int kOutsideTableColumnsAtOnce = 40;
inline constexpr int kOutsideTableRowsAtOnce = 40;
// Set on the first of the tables a group of columns is built as: the one that holds the header row.
inline constexpr int kOutsideTableHeadsGroupProperty = QTextFormat::UserProperty + 0x5448;

// The number a numbered list's item shows ("12." or "12)", counted from the list's own first
// number), a property of its block: Qt draws none for it (it counts from one within one list object,
// and a long list is several), the views draw this one (drawOutsideListNumbers).
inline constexpr int kOutsideListNumberProperty = QTextFormat::UserProperty + 0x4c4e;
[[nodiscard]] QString outsideListNumber(const QTextBlock& block);

// Draws the numbers of the numbered items whose first line lies in clip (in the document's
// coordinates), where Qt draws a list's: before the item's first line, a space apart, in the font
// and colour of its block (palette's text without one). For a document of the Qt thread,
// laid out.
void drawOutsideListNumbers(QPainter& painter, const QTextDocument& document, const QRectF& clip, const QPalette& palette);

// The one name an image without alt text keeps: the document holds its picture under it, so no
// other name is ever looked up.
[[nodiscard]] const QUrl& outsideImagePlaceholderName();

}  // namespace core::widgets
