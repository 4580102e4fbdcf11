#pragma once

// Outside Markdown read by the reader process: the text goes out as its bytes, the tree comes back
// (markdown_tree.h), or a refusal. The reader counts the nodes and table cells it actually built,
// and the memory its parse took: past a bound it answers too big. No outside Markdown is parsed in
// App's process, whatever its length.

#include "core/async/clock.h"
#include "core/reader/markdown_tree.h"
#include "core/reader/outside_reader.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace core::reader {

struct MarkdownReadBounds final {
  MarkdownTreeBounds tree;
  // Bytes the parse may hold (cmark-gfm's own allocations, counted as they are made).
  qint64 parseBytes = 0;
};

// A tree of more is too big to lay out in a view in time: a table's cells each take a frame of the
// layout's, and 40,000 of them took a view's whole budget to build.
inline constexpr qint64 kMarkdownTreeNodes = 400'000;
inline constexpr qint64 kMarkdownTreeCells = 40'000;
inline constexpr qint64 kMarkdownParseBytes = 256ll << 20;
inline constexpr MarkdownReadBounds kMarkdownReadBounds{{kMarkdownTreeNodes, kMarkdownTreeCells}, kMarkdownParseBytes};

struct MarkdownTreeRead final {
  // The tree, when there is one; read it with bounds.
  QByteArray tree;
  MarkdownTreeBounds bounds;
  std::optional<ReadRefusal> refusal;
  // Why, for the log.
  QString cause;
};

// Blocks: the tree of utf8, or the refusal; waits as wait says (the reader is ended past it).
[[nodiscard]] MarkdownTreeRead readMarkdownTree(QByteArrayView utf8, const ReadWait& wait,
                                                const MarkdownReadBounds& bounds = kMarkdownReadBounds);

// The same from the Qt thread, on a thread of its own, within budget on the clock from the moment a
// reader takes it (read_budget.h): past it the reader is ended (refusal ended).
[[nodiscard]] QCoro::Task<MarkdownTreeRead> readMarkdown(QByteArray utf8, core::async::Duration budget);

// Starts the Markdown readers now, off the calling thread, so that a view's first read finds them
// ready (a short chat answer paints within a few milliseconds of its arrival).
void warmMarkdownReaders();

}  // namespace core::reader
