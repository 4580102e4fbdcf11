#include "core/reader/markdown_tree.h"

#include "core/reader/reader_protocol.h"

#include <string>

namespace core::reader {

namespace {

constexpr quint8 kLeave = 0;
constexpr quint8 kOrdered = 1;

bool knownNode(quint8 tag) { return tag >= quint8(MarkdownNode::blockQuote) && tag <= quint8(MarkdownNode::htmlInline); }

bool validAlignment(char c) { return c == 0 || c == 'l' || c == 'c' || c == 'r'; }

}  // namespace

void MarkdownTreeWriter::enter(const MarkdownEvent& event) {
  PayloadWriter out;
  out.u8(static_cast<quint8>(event.node));
  switch (event.node) {
    case MarkdownNode::list:
      out.u8(event.ordered ? kOrdered : 0).u8(static_cast<quint8>(event.marker));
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

MarkdownTreeReader::MarkdownTreeReader(QByteArrayView tree, MarkdownTreeBounds bounds) : tree_(tree), bounds_(bounds) {}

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
      out.node = open_.back();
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
        const auto most = static_cast<quint64>(bounds_.tableCells);
        out.columns = static_cast<int>(in.varintAtMost(most));
        out.rows = static_cast<int>(in.varintAtMost(most));
        out.alignments = in.bytes();
        if (out.columns < 1 || out.alignments.size() != out.columns) throw MalformedMarkdownTree("a table without its columns");
        for (const char c : out.alignments) {
          if (!validAlignment(c)) throw MalformedMarkdownTree("a column alignment of no known kind");
        }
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
  if (++nodes_ > bounds_.nodes) throw MalformedMarkdownTree("more nodes than the bound");
  if (!isMarkdownLeaf(out.node)) open_.push_back(out.node);
  at_ += in.position();
  return true;
}

}  // namespace core::reader
