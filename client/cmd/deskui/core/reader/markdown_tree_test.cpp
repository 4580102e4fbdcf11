#include "core/reader/markdown_tree.h"

#include "core/reader/reader_protocol.h"

#include <gtest/gtest.h>

namespace core::reader {
namespace {

constexpr MarkdownTreeBounds kRoomy{1000, 1000};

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
  table.rows = 3;
  table.alignments = QByteArrayView("\0c", 2);
  writer.enter(table);
  MarkdownEvent row = node(MarkdownNode::tableRow);
  row.header = true;
  writer.enter(row);
  writer.leave();
  writer.leave();
  MarkdownEvent code = node(MarkdownNode::codeBlock);
  code.info = "cpp";
  code.fence = '~';
  code.literal = "int x;\n";
  writer.enter(code);
  EXPECT_EQ(writer.nodes(), 5);
  EXPECT_EQ(writer.tableCells(), 6);
  const QByteArray tree = writer.take();
  MarkdownTreeReader reader(tree, kRoomy);
  std::vector<MarkdownEvent> events;
  for (MarkdownEvent event; reader.next(event);) events.push_back(event);
  ASSERT_EQ(events.size(), 8u);
  EXPECT_EQ(events[0].level, 3);
  EXPECT_EQ(events[1].literal, QByteArrayView("Title"));
  EXPECT_FALSE(events[2].enter);
  EXPECT_EQ(events[2].node, MarkdownNode::heading);
  EXPECT_EQ(events[3].columns, 2);
  EXPECT_EQ(events[3].rows, 3);
  EXPECT_EQ(events[3].alignments, QByteArrayView("\0c", 2));
  EXPECT_TRUE(events[4].header);
  EXPECT_EQ(events[7].info, QByteArrayView("cpp"));
  EXPECT_EQ(events[7].fence, '~');
  EXPECT_EQ(events[7].literal, QByteArrayView("int x;\n"));
}

// What a reader sends is as outside as what it read: a tree that does not read whole within its
// bounds is refused.
TEST(MarkdownTree, RefusesATreeThatDoesNotReadWithinItsBounds) {
  const auto bytes = [](std::initializer_list<int> values) {
    QByteArray out;
    for (const int v : values) out.append(static_cast<char>(v));
    return out;
  };
  const int paragraph = int(MarkdownNode::paragraph);
  const int text = int(MarkdownNode::text);
  const int table = int(MarkdownNode::table);
  const int heading = int(MarkdownNode::heading);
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

}  // namespace
}  // namespace core::reader
