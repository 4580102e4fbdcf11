/*
 * Parses Markdown with cmark-gfm and rewrites the resulting node tree as the compact one
 * MarkdownTreeWriter produces. parseMarkdownTree first arms the memory count, then parse builds
 * cmark's tree through the counting allocator, and Walk turns each node into an event for the
 * writer. Passing the memory bound leaves through the caller's callback in the middle of an
 * allocation, while too many nodes or table cells end the walk with tooBig set. The count is
 * global to the process, so two parses must not overlap.
 */
#include "markdown_parse.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace corvane_reader {

namespace {

using core::reader::MarkdownEvent;
using core::reader::MarkdownNode;

// What the parse running now holds, and what it may: one parse at a time in a reader.
struct ParseMemory {
  // Counted in malloc_usable_size bytes, which can be more than was asked for.
  size_t held = 0;
  size_t bound = 0;
  // Points at the caller's function without owning it, so it is good only while parseMarkdownTree
  // runs.
  const std::function<void()>* past = nullptr;
};
ParseMemory parseMemory;

// Books a new or resized block, with before as the usable size of the one it replaces. Adding
// first keeps the unsigned sum from wrapping: 1000 held and a block going from 100 to 160 gives
// 1160, then 1060. A failed allocation counts as passing the bound.
void counted(void* block, size_t before) {
  if (block == nullptr) (*parseMemory.past)();
  parseMemory.held += malloc_usable_size(block);
  parseMemory.held -= before;
  if (parseMemory.held > parseMemory.bound) (*parseMemory.past)();
}

void* countedCalloc(size_t count, size_t size) {
  void* block = std::calloc(count, size);
  counted(block, 0);
  return block;
}

void* countedRealloc(void* block, size_t size) {
  // Read before realloc, which may free the old block.
  const size_t before = block == nullptr ? 0 : malloc_usable_size(block);
  void* grown = std::realloc(block, size);
  counted(grown, before);
  return grown;
}

void countedFree(void* block) {
  if (block == nullptr) return;
  // Capped so that the unsigned count stops at zero: parseMarkdownTree restarts it, and a block
  // from before that may be larger than what is held now.
  parseMemory.held -= std::min(parseMemory.held, malloc_usable_size(block));
  std::free(block);
}

cmark_mem countedMemory{countedCalloc, countedRealloc, countedFree};

struct ParserDeleter {
  void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
struct NodeDeleter {
  void operator()(cmark_node* node) const { cmark_node_free(node); }
};
struct IterDeleter {
  void operator()(cmark_iter* iter) const { cmark_iter_free(iter); }
};

// CommonMark without raw HTML rendering (no CMARK_OPT_UNSAFE: raw HTML stays nodes of its literal
// text), with GitHub's extensions. Source positions tell a bullet list's marker.
std::unique_ptr<cmark_node, NodeDeleter> parse(QByteArrayView utf8) {
  // The extensions go into a registry shared by the process, and must be there before
  // cmark_find_syntax_extension looks for them below.
  static std::once_flag registered;
  std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
  std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new_with_mem(CMARK_OPT_DEFAULT | CMARK_OPT_SOURCEPOS, &countedMemory));
  for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
    // An extension that is not found is passed over, and its syntax then stays ordinary text.
    if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name)) {
      cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
  }
  cmark_parser_feed(parser.get(), utf8.data(), static_cast<size_t>(utf8.size()));
  // The finished tree no longer belongs to the parser, which is freed on return while the nodes
  // live on.
  return std::unique_ptr<cmark_node, NodeDeleter>(cmark_parser_finish(parser.get()));
}

bool isType(cmark_node* node, const char* name) { return std::strcmp(cmark_node_get_type_string(node), name) == 0; }

// The view points into the node's own text, so it lasts only as long as the tree.
QByteArrayView literalOf(cmark_node* node) {
  const char* literal = cmark_node_get_literal(node);
  return literal == nullptr ? QByteArrayView() : QByteArrayView(literal, qsizetype(std::strlen(literal)));
}

QByteArrayView viewOf(const char* text) { return text == nullptr ? QByteArrayView() : QByteArrayView(text, qsizetype(std::strlen(text))); }

// Where each line of the source starts, for the marker a list item begins with: lines end at
// "\n", "\r\n" or "\r", as CommonMark's do.
std::vector<qsizetype> lineStartsOf(QByteArrayView utf8) {
  std::vector<qsizetype> starts{0};
  for (qsizetype i = 0; i < utf8.size(); ++i) {
    // Steps onto the "\n" so that the pair ends one line, not two: "a\r\nb" gives the starts 0 and
    // 3.
    if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
    if (utf8[i] == '\n' || utf8[i] == '\r') starts.push_back(i + 1);
  }
  return starts;
}

// Turns cmark nodes into events. The events hold views into the tree and into alignments_, so each
// must be used before the tree goes or the next table is met.
class Walk final {
 public:
  explicit Walk(QByteArrayView utf8) : utf8_(utf8) {}

  // The event of a node as the tree has it; none for a node the tree does not keep (the document,
  // a kind of an extension not enabled), whose children still count.
  std::optional<MarkdownEvent> eventOf(cmark_node* node) {
    MarkdownEvent event;
    switch (cmark_node_get_type(node)) {
      case CMARK_NODE_BLOCK_QUOTE:
        event.node = MarkdownNode::blockQuote;
        return event;
      case CMARK_NODE_LIST:
        event.node = MarkdownNode::list;
        event.ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
        // cmark gives an ordered list's delimiter, but a bullet has to be read from the source.
        event.marker = event.ordered ? (cmark_node_get_list_delim(node) == CMARK_PAREN_DELIM ? ')' : '.') : bulletOf(node);
        event.start = cmark_node_get_list_start(node);
        return event;
      case CMARK_NODE_ITEM:
        event.node = MarkdownNode::item;
        // A task item has the same node type as any other item; only its type string tells it
        // apart.
        if (isType(node, "tasklist")) {
          event.task = cmark_gfm_extensions_get_tasklist_item_checked(node) ? MarkdownEvent::Task::ticked : MarkdownEvent::Task::open;
        }
        return event;
      case CMARK_NODE_PARAGRAPH:
        event.node = MarkdownNode::paragraph;
        return event;
      case CMARK_NODE_HEADING:
        event.node = MarkdownNode::heading;
        event.level = std::clamp(cmark_node_get_heading_level(node), 1, 6);
        return event;
      case CMARK_NODE_CODE_BLOCK: {
        event.node = MarkdownNode::codeBlock;
        event.info = viewOf(cmark_node_get_fence_info(node));
        int length = 0;
        int offset = 0;
        char fence = 0;
        // An indented code block has no fence, and event.fence keeps its default.
        if (cmark_node_get_fenced(node, &length, &offset, &fence) != 0) event.fence = fence;
        event.literal = literalOf(node);
        return event;
      }
      case CMARK_NODE_HTML_BLOCK:
        event.node = MarkdownNode::htmlBlock;
        event.literal = literalOf(node);
        return event;
      case CMARK_NODE_THEMATIC_BREAK:
        event.node = MarkdownNode::thematicBreak;
        return event;
      case CMARK_NODE_TEXT:
        event.node = MarkdownNode::text;
        event.literal = literalOf(node);
        return event;
      case CMARK_NODE_HTML_INLINE:
        event.node = MarkdownNode::htmlInline;
        event.literal = literalOf(node);
        return event;
      case CMARK_NODE_SOFTBREAK:
        event.node = MarkdownNode::softBreak;
        return event;
      case CMARK_NODE_LINEBREAK:
        event.node = MarkdownNode::lineBreak;
        return event;
      case CMARK_NODE_CODE:
        event.node = MarkdownNode::code;
        event.literal = literalOf(node);
        return event;
      case CMARK_NODE_EMPH:
        event.node = MarkdownNode::emphasis;
        return event;
      case CMARK_NODE_STRONG:
        event.node = MarkdownNode::strong;
        return event;
      case CMARK_NODE_LINK:
        event.node = MarkdownNode::link;
        event.literal = viewOf(cmark_node_get_url(node));
        return event;
      case CMARK_NODE_IMAGE:
        event.node = MarkdownNode::image;
        return event;
      default:
        break;
    }
    // The extensions' nodes, known by name: their types are numbers the extensions pick at run time.
    if (isType(node, "strikethrough")) {
      event.node = MarkdownNode::strikethrough;
      return event;
    }
    if (isType(node, "table")) {
      event.node = MarkdownNode::table;
      int rows = 0;
      // Rows are counted ahead, as the table's event is written before its rows are walked. The
      // header counts: with two body rows, the total is 3.
      for (cmark_node* row = cmark_node_first_child(node); row != nullptr; row = cmark_node_next(row)) ++rows;
      event.rows = rows;
      event.columns = std::max<int>(1, cmark_gfm_extensions_get_table_columns(node));
      // Refilled for each table, so one table's alignments do not leak into the next; 0 stands for
      // a column without one.
      alignments_.assign(static_cast<size_t>(event.columns), 0);
      if (const uint8_t* aligned = cmark_gfm_extensions_get_table_alignments(node)) {
        for (int c = 0; c < event.columns; ++c) {
          const char a = static_cast<char>(aligned[c]);
          alignments_[static_cast<size_t>(c)] = a == 'l' || a == 'c' || a == 'r' ? a : 0;
        }
      }
      event.alignments = QByteArrayView(alignments_.data(), qsizetype(alignments_.size()));
      return event;
    }
    if (isType(node, "table_row") || isType(node, "table_header")) {
      event.node = MarkdownNode::tableRow;
      event.header = cmark_gfm_extensions_get_table_row_is_header(node) != 0;
      return event;
    }
    if (isType(node, "table_cell")) {
      event.node = MarkdownNode::tableCell;
      return event;
    }
    return std::nullopt;
  }

 private:
  char bulletOf(cmark_node* node) {
    // Built at the first bullet list only. lineStartsOf returns at least one start, so this runs
    // once.
    if (lineStarts_.empty()) lineStarts_ = lineStartsOf(utf8_);
    const int line = cmark_node_get_start_line(node);
    const int column = cmark_node_get_start_column(node);
    if (line < 1 || column < 1 || static_cast<size_t>(line) > lineStarts_.size()) return '-';
    const qsizetype at = lineStarts_[static_cast<size_t>(line) - 1] + column - 1;
    const char c = at < utf8_.size() ? utf8_[at] : '-';
    return c == '*' || c == '+' ? c : '-';
  }

  QByteArrayView utf8_;
  std::vector<qsizetype> lineStarts_;
  std::vector<char> alignments_;
};

}  // namespace

MarkdownParse parseMarkdownTree(QByteArrayView utf8, const core::reader::MarkdownReadBounds& bounds,
                                const std::function<void()>& pastMemory) {
  // Must come before parse, whose first allocation already reads the bound and the callback. A
  // negative bound becomes 0, which the first block passes.
  parseMemory = {0, static_cast<size_t>(std::max<qint64>(0, bounds.parseBytes)), &pastMemory};
  MarkdownParse out;
  const auto root = parse(utf8);
  Walk walk(utf8);
  core::reader::MarkdownTreeWriter writer;
  // Declared after root, so the iterator is freed before the tree it walks.
  std::unique_ptr<cmark_iter, IterDeleter> iter(cmark_iter_new(root.get()));
  for (cmark_event_type event; (event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE;) {
    cmark_node* node = cmark_iter_get_node(iter.get());
    // Asked on entering and on leaving alike, so a node skipped on the way in is skipped on the
    // way out, and the writer's enter and leave stay paired.
    const std::optional<MarkdownEvent> kept = walk.eventOf(node);
    if (!kept) continue;
    if (event == CMARK_EVENT_EXIT) {
      // Leaves are entered only: the walk's exit of a leaf (none in cmark's walk) would close a container.
      if (!core::reader::isMarkdownLeaf(kept->node)) writer.leave();
      continue;
    }
    writer.enter(*kept);
    // Checked after the node is written, so a bound of 100 lets 100 nodes through and stops at the
    // 101st. The tree is left empty then, as take is not reached.
    if (writer.nodes() > bounds.tree.nodes) {
      out.tooBig = QStringLiteral("more than %1 nodes").arg(bounds.tree.nodes);
      return out;
    }
    if (writer.tableCells() > bounds.tree.tableCells) {
      out.tooBig = QStringLiteral("more than %1 table cells").arg(bounds.tree.tableCells);
      return out;
    }
  }
  out.tree = writer.take();
  return out;
}

}  // namespace corvane_reader
