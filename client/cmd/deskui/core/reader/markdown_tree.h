#pragma once

// Outside Markdown as the reader process parsed it, in a compact form: its walk, one event per
// node entered and one per container left, each node with the few facts a view's document needs
// (a heading's level, a list's kind and marker, a table's columns, rows and alignments, a link's
// address, the text of a leaf). The reader writes it; App reads it back to build a document, checking
// every step, since what a reader sends is as outside as the text it read: a tree that does not read,
// that closes what it did not open, that holds more nodes or table cells than its bounds, or whose
// shape is not one cmark-gfm makes (a cell outside a row, a row outside a table, more rows or cells
// than its table says, a block inside a paragraph, nesting past kMarkdownTreeDepth) is refused
// whole. Plain data: any thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <stdexcept>
#include <vector>

namespace core::reader {

enum class MarkdownNode : quint8 {
  blockQuote = 1,
  list,
  item,
  paragraph,
  heading,
  emphasis,
  strong,
  link,
  image,
  strikethrough,
  table,
  tableRow,
  tableCell,
  // Leaves: entered, never left.
  codeBlock,
  htmlBlock,
  thematicBreak,
  text,
  softBreak,
  lineBreak,
  code,
  htmlInline,
};

[[nodiscard]] constexpr bool isMarkdownLeaf(MarkdownNode node) { return node >= MarkdownNode::codeBlock; }

// Containers open at once, and quotes and lists among them: far past what the early limits on the
// text let through (24 on a line, 96 columns of indent), and each quote or list is a layout's indent.
inline constexpr int kMarkdownTreeDepth = 1024;
inline constexpr int kMarkdownListStartMost = 999'999'999;
inline constexpr int kMarkdownTreeBlockDepth = 128;

// What a tree may hold. A table counts its rows times its columns, as the document lays it out.
struct MarkdownTreeBounds final {
  qint64 nodes = 0;
  qint64 tableCells = 0;
};

struct MarkdownEvent final {
  MarkdownNode node = MarkdownNode::paragraph;
  // False for the end of a container (node says which).
  bool enter = true;
  // The text of a leaf, a link's address, a code block's text.
  QByteArrayView literal;
  // A code block's info string.
  QByteArrayView info;
  // A heading's level (1 to 6).
  int level = 1;
  // A list's kind and its marker ('-', '*', '+'; ordered: '.' or ')'), and an ordered list's first
  // number (at most kMarkdownListStartMost, as CommonMark writes it in nine digits).
  bool ordered = false;
  char marker = '-';
  int start = 1;
  // An item's task box: none, open or ticked.
  enum class Task : quint8 { none, open, ticked } task = Task::none;
  // A code block's fence character (0 for an indented block).
  char fence = 0;
  // A table's columns and rows, and an alignment per column ('l', 'c', 'r' or 0).
  int columns = 0;
  int rows = 0;
  QByteArrayView alignments;
  // A row of the table's header.
  bool header = false;
};

class MalformedMarkdownTree final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the walk; the caller enters and leaves in a balanced order.
class MarkdownTreeWriter final {
 public:
  void enter(const MarkdownEvent& event);
  void leave();
  [[nodiscard]] qint64 nodes() const { return nodes_; }
  [[nodiscard]] qint64 tableCells() const { return cells_; }
  QByteArray take() { return std::move(out_); }

 private:
  QByteArray out_;
  qint64 nodes_ = 0;
  qint64 cells_ = 0;
  int open_ = 0;
};

// Reads the walk back, event by event, within bounds and in shape; raises MalformedMarkdownTree.
// A table says at least one row (its header), and each of its rows and cells comes within what it
// says, so that what a document builds of it is what was counted.
class MarkdownTreeReader final {
 public:
  MarkdownTreeReader(QByteArrayView tree, MarkdownTreeBounds bounds);
  // The next event into out; false at the end of a whole tree.
  bool next(MarkdownEvent& out);

 private:
  struct Open final {
    MarkdownNode node;
    // A table's: the rows it says and those read; a row's: the cells its table says and those read.
    int most = 0;
    int seen = 0;
    int columns = 0;
  };
  void enterInShape(const MarkdownEvent& event);

  QByteArrayView tree_;
  qsizetype at_ = 0;
  MarkdownTreeBounds bounds_;
  qint64 nodes_ = 0;
  qint64 cells_ = 0;
  int blockDepth_ = 0;
  std::vector<Open> open_;
};

// Reads the whole tree as a document's build would, building nothing: raises MalformedMarkdownTree
// for a tree that is not whole, within bounds and in shape.
void checkMarkdownTree(QByteArrayView tree, const MarkdownTreeBounds& bounds);

}  // namespace core::reader
