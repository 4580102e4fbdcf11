#pragma once

// The document built from the tree of outside Markdown that the reader process parsed with
// cmark-gfm (CommonMark with GitHub's tables, strikethrough, autolinks and task lists; the tree:
// core/reader/markdown_tree.h). Raw HTML is kept as the text it is, and no node makes the document
// load anything: an image is its alt text, or the placeholder without one.

#include "core/reader/markdown_tree.h"

#include <QByteArrayView>
#include <QUrl>

#include <atomic>
#include <exception>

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

// The one name an image without alt text keeps: the document holds its picture under it, so no
// other name is ever looked up.
[[nodiscard]] const QUrl& outsideImagePlaceholderName();

}  // namespace core::widgets
