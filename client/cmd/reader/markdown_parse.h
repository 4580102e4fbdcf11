#pragma once

// Outside Markdown parsed by cmark-gfm (GitHub's dialect: tables, strikethrough, autolinks, task
// lists; raw HTML kept as the nodes of its text) into the compact tree App builds its documents from.
// The bounds count what the parse actually built: its nodes and table cells as the tree is written,
// and the memory cmark-gfm holds as it allocates. In the reader process only.

#include "core/reader/markdown_read.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace corvane_reader {

struct MarkdownParse final {
  QByteArray tree;
  // Set when a bound was passed: what passed it, for the log.
  QString tooBig;
};

// pastMemory is called, and must not return, once the parse holds more than bounds.parseBytes: a
// parse cannot be stopped in the middle, so the reader answers and ends.
[[nodiscard]] MarkdownParse parseMarkdownTree(QByteArrayView utf8, const core::reader::MarkdownReadBounds& bounds,
                                              const std::function<void()>& pastMemory);

}  // namespace corvane_reader
