#include "features/agent/workbench/presentation/conversation/markdown/markdown_segments.h"

#include <gtest/gtest.h>

namespace features::agent::conversation {
namespace {

QStringList split(const QString& text) {
  QStringList out;
  for (QStringView v : splitMarkdownSegments(text)) out.append(v.toString());
  return out;
}

TEST(MarkdownSegments, SplitsAtBlankLinesOutsideCode) {
  const struct {
    const char* text;
    QStringList segments;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"a\n\nb", {"a\n\n", "b"}},
      {"a\n\n\n# h\ntext", {"a\n\n\n", "# h\ntext"}},
      // Blank lines inside fenced code do not split; the fence after a blank line starts a segment.
      {"p\n\n```\nx\n\ny\n```\nq", {"p\n\n", "```\nx\n\ny\n```\nq"}},
      // An indented continuation stays with its list item.
      {"- item\n\n  more\n\nnext", {"- item\n\n  more\n\n", "next"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split(QString::fromUtf8(c.text)), c.segments) << c.text;
}

TEST(MarkdownSegments, JoinedSegmentsAreTheText) {
  const QString text = QStringLiteral("# T\n\npara one\nline\n\n```cpp\nint a;\n\n```\n\n- a\n- b\n\n> q\n");
  EXPECT_EQ(split(text).join(QString()), text);
}

}  // namespace
}  // namespace features::agent::conversation
