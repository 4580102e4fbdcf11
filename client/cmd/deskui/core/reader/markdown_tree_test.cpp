/*
 * Checks the tree format from both sides: a tree made by the writer must read back with the same
 * facts, and trees put together byte by byte must be refused or accepted as their shape demands.
 * The handmade trees follow the encoding directly, so a change to a node's operands must be
 * carried over to them. In these bytes a zero can be a closing mark, an empty length or an
 * operand, depending on where it stands.
 */
#include "core/reader/markdown_tree.h"

#include "core/reader/reader_protocol.h"

#include <gtest/gtest.h>

namespace core::reader {
namespace {

// Wide enough that the refusal cases using it fail for the reason they name, except the one that
// means to exceed its 1000 cells.
constexpr MarkdownTreeBounds kRoomy{1000, 1000};

// An event of the given kind with the other fields at their defaults.
MarkdownEvent node(MarkdownNode kind) {
  MarkdownEvent event;
  event.node = kind;
  return event;
}

TEST(MarkdownTree, ReadsBackWhatWasWritten) {
  MarkdownTreeWriter writer;
  MarkdownEvent heading = node(MarkdownNode::heading);
  heading.level = 3;
  writer.enter(heading);
  MarkdownEvent text = node(MarkdownNode::text);
  text.literal = "Title";
  writer.enter(text);
  writer.leave();
  MarkdownEvent table = node(MarkdownNode::table);
  table.columns = 2;
  table.rows = 1;
  // The length is given because the first alignment is a zero byte, at which a plain C string
  // would end.
  table.alignments = QByteArrayView("\0c", 2);
  writer.enter(table);
  MarkdownEvent row = node(MarkdownNode::tableRow);
  row.header = true;
  writer.enter(row);
  writer.leave();
  writer.leave();
  MarkdownEvent list = node(MarkdownNode::list);
  list.ordered = true;
  list.marker = ')';
  list.start = 7;
  writer.enter(list);
  writer.leave();
  MarkdownEvent code = node(MarkdownNode::codeBlock);
  code.info = "cpp";
  code.fence = '~';
  code.literal = "int x;\n";
  writer.enter(code);
  // Heading, text, table, row, list and code block make six; the four leaves are not counted. The
  // table adds 2 columns times 1 row, though no cell was entered.
  EXPECT_EQ(writer.nodes(), 6);
  EXPECT_EQ(writer.tableCells(), 2);
  // Must stay alive while the events are compared, since their literals, info strings and
  // alignments are views.
  const QByteArray tree = writer.take();
  MarkdownTreeReader reader(tree, kRoomy);
  std::vector<MarkdownEvent> events;
  for (MarkdownEvent event; reader.next(event);) events.push_back(event);
  // Six nodes entered and four containers closed: heading, row, table and list. The text and the
  // code block have no end event, which is why the list is at index 7 and the code block at 9.
  ASSERT_EQ(events.size(), 10u);
  EXPECT_EQ(events[0].level, 3);
  EXPECT_EQ(events[1].literal, QByteArrayView("Title"));
  EXPECT_FALSE(events[2].enter);
  EXPECT_EQ(events[2].node, MarkdownNode::heading);
  EXPECT_EQ(events[3].columns, 2);
  EXPECT_EQ(events[3].rows, 1);
  EXPECT_EQ(events[3].alignments, QByteArrayView("\0c", 2));
  EXPECT_TRUE(events[4].header);
  EXPECT_TRUE(events[7].ordered);
  EXPECT_EQ(events[7].marker, ')');
  EXPECT_EQ(events[7].start, 7);
  EXPECT_EQ(events[9].info, QByteArrayView("cpp"));
  EXPECT_EQ(events[9].fence, '~');
  EXPECT_EQ(events[9].literal, QByteArrayView("int x;\n"));
}

// Takes ints so that node tags, lengths and characters can be mixed in one list.
QByteArray bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (const int v : values) out.append(static_cast<char>(v));
  return out;
}

// What a reader sends is as outside as what it read: a tree that does not read whole within its
// bounds is refused.
TEST(MarkdownTree, RefusesATreeThatDoesNotReadWithinItsBounds) {
  const int paragraph = int(MarkdownNode::paragraph);
  const int text = int(MarkdownNode::text);
  const int table = int(MarkdownNode::table);
  const int heading = int(MarkdownNode::heading);
  // Each tree is broken in one way. The cut text announces 5 bytes and has 2. The table of 40 by
  // 40 keeps each count under 1000 but comes to 1600 cells. The last case has a bound of 2 nodes:
  // the paragraph and the first empty text use it up, and the second text is one too many.
  const struct {
    const char* name;
    QByteArray tree;
    MarkdownTreeBounds bounds;
  } cases[] = {
      {"a kind of no node", bytes({200}), kRoomy},
      {"a leave of nothing", bytes({0}), kRoomy},
      {"a container left open", bytes({paragraph}), kRoomy},
      {"a text cut short", bytes({text, 5, 'a', 'b'}), kRoomy},
      {"a heading of level 7", bytes({heading, 7, 0}), kRoomy},
      {"a table without columns", bytes({table, 0, 1, 0, 0}), kRoomy},
      {"alignments that are not its columns", bytes({table, 2, 1, 1, 'l', 0}), kRoomy},
      {"an alignment of no kind", bytes({table, 1, 1, 1, 'x', 0}), kRoomy},
      {"more cells than the bound", bytes({table, 40, 40, 40}) + QByteArray(40, 'l') + bytes({0}), kRoomy},
      {"more nodes than the bound", bytes({paragraph, text, 0, text, 0, 0}), {2, 1000}},
  };
  for (const auto& c : cases) {
    // A fresh reader for each case, as offset, counts and open containers carry over from event to
    // event.
    MarkdownTreeReader reader(c.tree, c.bounds);
    EXPECT_THROW(
        {
          for (MarkdownEvent event; reader.next(event);) {
          }
        },
        MalformedMarkdownTree)
        << c.name;
  }
}

// A tree that reads but is not one cmark-gfm makes is refused before anything is built from it: a
// document built from it would not be the one counted (a table that says no rows was counted as no
// cells and built as a row of them), or would be built where nothing stands (a cell before its row).
TEST(MarkdownTree, RefusesATreeOutOfShape) {
  const int quote = int(MarkdownNode::blockQuote);
  const int list = int(MarkdownNode::list);
  const int item = int(MarkdownNode::item);
  const int paragraph = int(MarkdownNode::paragraph);
  const int emphasis = int(MarkdownNode::emphasis);
  const int text = int(MarkdownNode::text);
  const int table = int(MarkdownNode::table);
  const int row = int(MarkdownNode::tableRow);
  const int cell = int(MarkdownNode::tableCell);
  const int rule = int(MarkdownNode::thematicBreak);
  // A table of columns x rows, left-aligned.
  const auto tableOf = [](int columns, int rows) {
    // Written with PayloadWriter because a count such as 40000 does not fit the single byte that
    // the bytes helper gives a value. The table is left open, so each case adds the closing zero
    // itself.
    PayloadWriter out;
    out.u8(quint8(MarkdownNode::table)).varint(quint64(columns)).varint(quint64(rows)).bytes(QByteArray(columns, 'l'));
    return out.take();
  };
  // Opens depth containers of one kind, puts inner in the deepest and closes them all with as many
  // zero bytes. A list needs two operand bytes after its tag, its kind and marker; the other kinds
  // used here have none.
  const auto nested = [](int kind, int depth, const QByteArray& inner) {
    QByteArray out;
    for (int i = 0; i < depth; ++i) out += kind == int(MarkdownNode::list) ? bytes({kind, 0, '-'}) : bytes({kind});
    out += inner;
    return out + QByteArray(depth, '\0');
  };
  // Roomy enough that the shape, not the size, gets a tree refused: 40000 columns are within the
  // bound, so that table fails for its zero rows.
  constexpr MarkdownTreeBounds kBounds{100000, 100000};
  // The nesting cases go one past their limits. A paragraph around 1024 emphases makes 1025 open
  // containers, and 129 quotes exceed the 128 allowed for quotes and lists. Text directly in the
  // document is refused because the top level takes blocks, as a quote does.
  const struct {
    const char* name;
    QByteArray tree;
  } refused[] = {
      {"a cell before its row", tableOf(1, 1) + bytes({cell, 0, row, 0, 0, 0})},
      {"a cell outside a table", bytes({cell, 0})},
      {"a row outside a table", bytes({row, 0, 0})},
      {"a row in a row", tableOf(1, 2) + bytes({row, 0, row, 0, 0, 0, 0})},
      {"a table that says no rows", tableOf(40000, 0) + bytes({0})},
      {"more rows than the table says", tableOf(2, 1) + bytes({row, 0, 0, row, 0, 0, 0})},
      {"fewer rows than the table says", tableOf(2, 2) + bytes({row, 0, 0, 0})},
      {"more cells than its columns", tableOf(2, 1) + bytes({row, 0, cell, 0, cell, 0, cell, 0, 0, 0})},
      {"a paragraph in a table", tableOf(1, 1) + bytes({paragraph, 0, 0})},
      {"a table in a cell", tableOf(1, 1) + bytes({row, 0, cell}) + tableOf(1, 1) + bytes({row, 0, 0, 0, 0, 0, 0})},
      {"an item outside a list", bytes({item, 0, 0})},
      {"a paragraph in a list", bytes({list, 0, '-', paragraph, 0, 0})},
      {"text in the document", bytes({text, 1, 'a'})},
      {"text in a quote", bytes({quote, text, 1, 'a', 0})},
      {"text in an item", bytes({list, 0, '-', item, 0, text, 1, 'a', 0, 0})},
      {"a rule in a paragraph", bytes({paragraph, rule, 0})},
      {"a paragraph in emphasis", bytes({paragraph, emphasis, paragraph, 0, 0, 0})},
      {"emphasis nested past the bound", bytes({paragraph}) + nested(emphasis, kMarkdownTreeDepth, {}) + bytes({0})},
      {"quotes nested past the bound", nested(quote, kMarkdownTreeBlockDepth + 1, {})},
  };
  for (const auto& c : refused) {
    EXPECT_THROW(checkMarkdownTree(c.tree, kBounds), MalformedMarkdownTree) << c.name;
  }
  // The same shapes in their place read.
  const struct {
    const char* name;
    QByteArray tree;
  } kept[] = {
      {"a table of its rows and cells", tableOf(2, 2) + bytes({row, 1, cell, 0, cell, 0, 0, row, 0, cell, 0, 0, 0})},
      {"a list of items of blocks", bytes({list, 1, '.', 3, item, 0, paragraph, text, 1, 'a', 0, rule, 0, 0})},
      {"emphasis in a cell", tableOf(1, 1) + bytes({row, 0, cell, emphasis, text, 1, 'a', 0, 0, 0, 0})},
      {"quotes nested to the bound", nested(quote, kMarkdownTreeBlockDepth, bytes({paragraph, text, 1, 'a', 0}))},
  };
  for (const auto& c : kept) {
    EXPECT_NO_THROW(checkMarkdownTree(c.tree, kBounds)) << c.name;
  }
}

}  // namespace
}  // namespace core::reader
