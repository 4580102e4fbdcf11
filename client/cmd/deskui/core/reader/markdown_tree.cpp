/*
 * Writes a Markdown tree as a flat run of bytes and reads it back one event at a time, refusing
 * bytes that break the format, the bounds or the nesting rules. Each node is a tag byte followed
 * by its operands, and a container is closed by a zero byte. The reader keeps a stack of open
 * containers, which tells it what a zero byte closes and what may come next. Writer and reader
 * must agree on the operands and their order for each kind of node.
 */
#include "core/reader/markdown_tree.h"

#include "core/reader/reader_protocol.h"

#include <algorithm>
#include <string>

namespace core::reader {

namespace {

// Shares the tag byte with the node kinds, which start at 1, so zero can't be mistaken for a node.
constexpr quint8 kLeave = 0;
constexpr quint8 kOrdered = 1;

// Checks the range by the first and last enumerators, so a kind added outside them would be
// refused.
bool knownNode(quint8 tag) { return tag >= quint8(MarkdownNode::blockQuote) && tag <= quint8(MarkdownNode::htmlInline); }

bool validAlignment(char c) { return c == 0 || c == 'l' || c == 'c' || c == 'r'; }

// A new inline kind must be listed here, or the shape check treats it as a block.
bool isInline(MarkdownNode node) {
  switch (node) {
    case MarkdownNode::emphasis:
    case MarkdownNode::strong:
    case MarkdownNode::link:
    case MarkdownNode::image:
    case MarkdownNode::strikethrough:
    case MarkdownNode::text:
    case MarkdownNode::softBreak:
    case MarkdownNode::lineBreak:
    case MarkdownNode::code:
    case MarkdownNode::htmlInline:
      return true;
    default:
      return false;
  }
}

// What holds inlines: a paragraph, a heading, a table's cell and the inline containers.
bool holdsInlines(MarkdownNode node) {
  return node == MarkdownNode::paragraph || node == MarkdownNode::heading || node == MarkdownNode::tableCell ||
         (isInline(node) && !isMarkdownLeaf(node));
}

}  // namespace

// Builds the node's bytes apart and appends them in one piece, then counts the node. Containers
// also raise the open count, which leave() lowers again.
void MarkdownTreeWriter::enter(const MarkdownEvent& event) {
  PayloadWriter out;
  out.u8(static_cast<quint8>(event.node));
  switch (event.node) {
    case MarkdownNode::list:
      out.u8(event.ordered ? kOrdered : 0).u8(static_cast<quint8>(event.marker));
      // Clamped to the range the reader accepts, as a start past it would get the whole tree
      // refused. An unordered list has no start number at all, so the reader must look at the kind
      // first.
      if (event.ordered) out.varint(static_cast<quint64>(std::clamp(event.start, 0, kMarkdownListStartMost)));
      break;
    case MarkdownNode::item:
      out.u8(static_cast<quint8>(event.task));
      break;
    case MarkdownNode::heading:
      out.u8(static_cast<quint8>(event.level));
      break;
    case MarkdownNode::link:
      out.bytes(event.literal);
      break;
    case MarkdownNode::table:
      out.varint(static_cast<quint64>(event.columns)).varint(static_cast<quint64>(event.rows)).bytes(event.alignments);
      // Widened before multiplying, so that large counts don't overflow int.
      cells_ += qint64(event.columns) * qint64(event.rows);
      break;
    case MarkdownNode::tableRow:
      out.u8(event.header ? 1 : 0);
      break;
    case MarkdownNode::codeBlock:
      out.bytes(event.info).u8(static_cast<quint8>(event.fence)).bytes(event.literal);
      break;
    case MarkdownNode::htmlBlock:
    case MarkdownNode::text:
    case MarkdownNode::code:
    case MarkdownNode::htmlInline:
      out.bytes(event.literal);
      break;
    default:
      break;
  }
  out_.append(out.data());
  ++nodes_;
  if (!isMarkdownLeaf(event.node)) ++open_;
}

void MarkdownTreeWriter::leave() {
  out_.append(static_cast<char>(kLeave));
  --open_;
}

// Keeps a view, not a copy: the tree's bytes must outlive the reader.
MarkdownTreeReader::MarkdownTreeReader(QByteArrayView tree, MarkdownTreeBounds bounds) : tree_(tree), bounds_(bounds) {}

// Reads one event at the current offset. The offset moves on only after the event has passed its
// checks, by the number of bytes its operands took. A ProtocolError from the operand reads is
// rethrown as MalformedMarkdownTree, so callers have one type to catch.
bool MarkdownTreeReader::next(MarkdownEvent& out) {
  if (at_ == tree_.size()) {
    if (!open_.empty()) throw MalformedMarkdownTree("a tree that leaves a container open");
    return false;
  }
  PayloadReader in(tree_.sliced(at_));
  try {
    const quint8 tag = in.u8();
    out = MarkdownEvent{};
    if (tag == kLeave) {
      if (open_.empty()) throw MalformedMarkdownTree("a tree that leaves what it did not enter");
      const Open& left = open_.back();
      // A table must close with exactly the rows it announced. A row may close with fewer cells
      // than the table has columns; only more are refused, on entry.
      if (left.node == MarkdownNode::table && left.seen != left.most) throw MalformedMarkdownTree("a table without the rows it says");
      // Undoes the count made when the quote or list was entered, so the limit is on nesting and
      // not on how many a tree holds.
      if (left.node == MarkdownNode::blockQuote || left.node == MarkdownNode::list) --blockDepth_;
      out.node = left.node;
      out.enter = false;
      open_.pop_back();
      at_ += in.position();
      return true;
    }
    if (!knownNode(tag)) throw MalformedMarkdownTree("a node of no known kind");
    out.node = static_cast<MarkdownNode>(tag);
    switch (out.node) {
      case MarkdownNode::list: {
        out.ordered = (in.u8() & kOrdered) != 0;
        out.marker = static_cast<char>(in.u8());
        if (out.ordered) out.start = static_cast<int>(in.varintAtMost(kMarkdownListStartMost));
        break;
      }
      case MarkdownNode::item: {
        const quint8 task = in.u8();
        if (task > quint8(MarkdownEvent::Task::ticked)) throw MalformedMarkdownTree("a task box of no known kind");
        out.task = static_cast<MarkdownEvent::Task>(task);
        break;
      }
      case MarkdownNode::heading:
        out.level = in.u8();
        if (out.level < 1 || out.level > 6) throw MalformedMarkdownTree("a heading level out of range");
        break;
      case MarkdownNode::link:
        out.literal = in.bytes();
        break;
      case MarkdownNode::table: {
        // Limits each count by itself before the cast to int. The product is checked further down:
        // 40 by 40 passes here under a bound of 1000, then fails as 1600 cells.
        const auto most = static_cast<quint64>(bounds_.tableCells);
        out.columns = static_cast<int>(in.varintAtMost(most));
        out.rows = static_cast<int>(in.varintAtMost(most));
        out.alignments = in.bytes();
        if (out.columns < 1 || out.alignments.size() != out.columns) throw MalformedMarkdownTree("a table without its columns");
        if (out.rows < 1) throw MalformedMarkdownTree("a table without its header row");
        for (const char c : out.alignments) {
          if (!validAlignment(c)) throw MalformedMarkdownTree("a column alignment of no known kind");
        }
        // Added up over the whole tree, so many small tables meet the same bound as one large one.
        cells_ += qint64(out.columns) * qint64(out.rows);
        if (cells_ > bounds_.tableCells) throw MalformedMarkdownTree("more table cells than the bound");
        break;
      }
      case MarkdownNode::tableRow:
        out.header = in.u8() != 0;
        break;
      case MarkdownNode::codeBlock:
        out.info = in.bytes();
        out.fence = static_cast<char>(in.u8());
        out.literal = in.bytes();
        break;
      case MarkdownNode::htmlBlock:
      case MarkdownNode::text:
      case MarkdownNode::code:
      case MarkdownNode::htmlInline:
        out.literal = in.bytes();
        break;
      default:
        break;
    }
  } catch (const ProtocolError& error) {
    throw MalformedMarkdownTree(std::string("a tree cut short: ") + error.what());
  }
  // Counts entered nodes, leaves included; the end of a container is not counted.
  if (++nodes_ > bounds_.nodes) throw MalformedMarkdownTree("more nodes than the bound");
  enterInShape(out);
  at_ += in.position();
  return true;
}

// Each node where cmark-gfm puts it: blocks in the document, a quote or an item; items in a list;
// rows in a table and cells in a row, within its counts; inlines in what holds them.
void MarkdownTreeReader::enterInShape(const MarkdownEvent& event) {
  // Points into the stack, so it must not be used once push_back may have moved the elements.
  Open* parent = open_.empty() ? nullptr : &open_.back();
  // The document itself has no entry on the stack; it takes the same children as a quote, so an
  // empty stack stands in as one.
  const MarkdownNode within = parent != nullptr ? parent->node : MarkdownNode::blockQuote;
  switch (event.node) {
    case MarkdownNode::item:
      if (within != MarkdownNode::list) throw MalformedMarkdownTree("an item outside a list");
      break;
    case MarkdownNode::tableRow:
      if (within != MarkdownNode::table) throw MalformedMarkdownTree("a row outside a table");
      // Counts the row in its parent as it is entered; the close of the table compares this count
      // with the announced one.
      if (++parent->seen > parent->most) throw MalformedMarkdownTree("more rows than the table says");
      break;
    case MarkdownNode::tableCell:
      if (within != MarkdownNode::tableRow) throw MalformedMarkdownTree("a cell outside a row");
      if (++parent->seen > parent->most) throw MalformedMarkdownTree("more cells than the table's columns");
      break;
    default:
      if (isInline(event.node)) {
        if (!holdsInlines(within)) throw MalformedMarkdownTree("an inline outside a paragraph, heading or cell");
      } else if (within != MarkdownNode::blockQuote && within != MarkdownNode::item) {
        throw MalformedMarkdownTree("a block inside what holds no blocks");
      }
      break;
  }
  // Leaves have no closing byte, so putting one on the stack would make the next zero byte close
  // the wrong node.
  if (isMarkdownLeaf(event.node)) return;
  // Tested before the push: with 1024 containers open, the next one is refused.
  if (open_.size() >= static_cast<size_t>(kMarkdownTreeDepth)) throw MalformedMarkdownTree("nesting past the bound");
  if (event.node == MarkdownNode::blockQuote || event.node == MarkdownNode::list) {
    if (++blockDepth_ > kMarkdownTreeBlockDepth) throw MalformedMarkdownTree("quotes and lists nested past the bound");
  }
  // How many counted children the new container may have: a table's rows, or for a row the columns
  // its table announced. It stays 0 for the others, whose children are not counted.
  int most = 0;
  if (event.node == MarkdownNode::table) most = event.rows;
  if (event.node == MarkdownNode::tableRow) most = parent->columns;
  // A table's column count is kept here because its rows arrive later and take their cell limit
  // from it.
  open_.push_back({event.node, most, 0, event.node == MarkdownNode::table ? event.columns : 0});
}

// The loop body is empty because the reader's own checks are the point; a bad tree leaves through
// the exception.
void checkMarkdownTree(QByteArrayView tree, const MarkdownTreeBounds& bounds) {
  MarkdownTreeReader walk(tree, bounds);
  for (MarkdownEvent event; walk.next(event);) {
  }
}

}  // namespace core::reader
