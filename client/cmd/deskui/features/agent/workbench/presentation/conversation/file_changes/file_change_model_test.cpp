/*
 * Pins the rules of the file change model with small literal inputs and exact expected results,
 * without creating a widget. A shared helper builds the items, and table-driven cases cover the
 * made-up diffs and the line prefixes. Where a function stops early for the sake of size, its
 * result is compared with the same answer worked out in full, so the shortcut cannot drift from
 * the plain rule.
 */
#include "features/agent/workbench/presentation/conversation/file_changes/file_change_model.h"

#include <gtest/gtest.h>

namespace features::agent::conversation {
namespace {

// Leaves unifiedDiff and destination alone; a test that needs them sets them on the returned item.
FileChangeItem item(QString path, FileChangeAction action, QString oldContent = {}, QString newContent = {}) {
  FileChangeItem i;
  i.path = std::move(path);
  i.action = action;
  i.oldContent = std::move(oldContent);
  i.newContent = std::move(newContent);
  return i;
}

// Only "\n" splits, so the "\r" of a Windows line ending stays at the end of its line.
TEST(FileChangeModel, SplitKeepsTrailingEmptyLineAndCarriageReturns) {
  EXPECT_TRUE(safeSplit(QString()).isEmpty());
  EXPECT_EQ(safeSplit(QStringLiteral("a\r\nb\n")), (QStringList{QStringLiteral("a\r"), QStringLiteral("b"), QString()}));
}

// The head of a text is the same lines a whole split gives, up to the cap.
TEST(FileChangeModel, TheHeadOfATextIsTheFirstLinesOfItsSplit) {
  // The texts cover an empty text, a missing and a present trailing line feed, and one made of
  // line feeds alone: "\n\n" is three empty lines, so a cap of 2 leaves more to come and a cap of
  // 3 does not.
  const QString texts[] = {QString(), QStringLiteral("one"), QStringLiteral("a\nb"), QStringLiteral("a\nb\n"),
                           QStringLiteral("a\r\nb\nc"), QStringLiteral("\n\n"), QStringLiteral("a\nb\nc\nd")};
  for (const QString& text : texts) {
    const QStringList whole = safeSplit(text);
    for (const qsizetype cap : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(10)}) {
      const auto head = safeSplitHead(text, cap);
      EXPECT_EQ(head.lines, whole.mid(0, cap)) << text.toStdString() << " cap " << cap;
      EXPECT_EQ(head.more, whole.size() > cap) << text.toStdString() << " cap " << cap;
    }
  }
}

// Both caps are inclusive: a size equal to the cap passes whole, and one more is cut.
TEST(FileChangeModel, CapsAtTheirBoundaries) {
  EXPECT_EQ(capLines(2000).rowCount, 2000);
  EXPECT_FALSE(capLines(2000).truncated);
  EXPECT_EQ(capLines(2001).rowCount, 2000);
  EXPECT_TRUE(capLines(2001).truncated);

  const QString exact(kDiffCharCap, QLatin1Char('x'));
  EXPECT_FALSE(capDiffText(exact).truncated);
  EXPECT_EQ(capDiffText(exact).text.size(), kDiffCharCap);
  const auto cut = capDiffText(exact + QLatin1Char('y'));
  EXPECT_TRUE(cut.truncated);
  EXPECT_EQ(cut.text, exact);
}

// The old content decides the header and, for a delete, the body. The two empty cases give an
// empty string rather than a bare header, which is how a caller can tell that there is nothing to
// show.
TEST(FileChangeModel, FallbackDiffForFilesWithoutOne) {
  const struct {
    FileChangeItem item;
    const char* diff;
  } cases[] = {
      {item("gone.txt", FileChangeAction::delete_, "a\nb"), "--- a/gone.txt\n+++ /dev/null\n@@ -1 +0,0 @@\n-a\n-b"},
      {item("new.txt", FileChangeAction::write, {}, "x\ny"), "--- /dev/null\n+++ b/new.txt\n@@ -0,0 +1 @@\n+x\n+y"},
      // A modified file reads as all its new lines added.
      {item("m.txt", FileChangeAction::write, "old", "new"), "--- a/m.txt\n+++ b/m.txt\n@@ -0,0 +1 @@\n+new"},
      {item("empty.txt", FileChangeAction::write), ""},
      {item("gone-empty.txt", FileChangeAction::delete_), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fallbackDiff(c.item), QString::fromUtf8(c.diff)) << c.item.path.toStdString();

  // A large file is made into a diff only as far as it is shown, and still reads as cut.
  QString lines;
  // One million characters, far past the cap, in short lines so that the overshoot of the last
  // line stays small.
  for (int i = 0; i < 200000; ++i) lines += QStringLiteral("line\n");
  const QString large = fallbackDiff(item("large.txt", FileChangeAction::write, {}, lines));
  EXPECT_LT(large.size(), kDiffCharCap + 100);
  const auto shown = capDiffText(large);
  EXPECT_TRUE(shown.truncated);
  // Prefixes all the lines without stopping early, to show that the early stop changes nothing in
  // the part that is displayed.
  QStringList whole;
  for (const QString& line : lines.split(QLatin1Char('\n'))) whole << QStringLiteral("+") + line;
  EXPECT_EQ(shown.text, (QStringLiteral("--- /dev/null\n+++ b/large.txt\n@@ -0,0 +1 @@\n") + whole.join(u'\n')).left(kDiffCharCap));

  // The new content would give a made-up diff, so this fails if the item's own diff does not win.
  FileChangeItem own = item("own.txt", FileChangeAction::write, {}, "ignored");
  own.unifiedDiff = QStringLiteral("@@ own @@");
  EXPECT_EQ(unifiedDiffOf(own), QStringLiteral("@@ own @@"));
}

// "-- removed" has only two dashes before the space, so it misses the "---" header test and counts
// as removed. An empty line matches no prefix and falls to context.
TEST(FileChangeModel, DiffLinesByPrefixInOrder) {
  const struct {
    const char* line;
    DiffLineKind kind;
  } cases[] = {
      {"+++ b/x", DiffLineKind::header}, {"--- a/x", DiffLineKind::header}, {"+added", DiffLineKind::added},
      {"-- removed", DiffLineKind::removed}, {"@@ -1 +1 @@", DiffLineKind::hunk}, {" context", DiffLineKind::context},
      {"", DiffLineKind::context},
  };
  for (const auto& c : cases) EXPECT_EQ(classifyDiffLine(QString::fromLatin1(c.line)), c.kind) << c.line;
}

// Empty and whitespace-only lines give no commit. A line without a space, or with its first space
// at index 0, becomes a hash with an empty message and keeps its leading space.
TEST(FileChangeModel, GitLogCommits) {
  const auto commits = parseGitLog(QStringLiteral("abc123 First change\n\n   \nnospace\n leading space\ndef Second"));
  const QList<GitCommit> expected{{QStringLiteral("abc123"), QStringLiteral("First change")},
                                  {QStringLiteral("nospace"), QString()},
                                  {QStringLiteral(" leading space"), QString()},
                                  {QStringLiteral("def"), QStringLiteral("Second")}};
  EXPECT_EQ(commits, expected);
  EXPECT_TRUE(parseGitLog(QString()).isEmpty());
}

TEST(FileChangeModel, FilterIgnoresCaseAndMovesShowBothPaths) {
  const QList<FileChangeItem> changes{item("src/a.ts", FileChangeAction::write), item("lib/Src.ts", FileChangeAction::write),
                                      item("docs/x.md", FileChangeAction::write)};
  // The needle and the path are both lowered, so "SRC" finds a folder name in the first item and a
  // file name in the second.
  EXPECT_EQ(visibleChangeIndices(changes, QStringLiteral("SRC")), (QList<int>{0, 1}));
  EXPECT_EQ(visibleChangeIndices(changes, QString()), (QList<int>{0, 1, 2}));
  EXPECT_TRUE(visibleChangeIndices(changes, QStringLiteral("zzz")).isEmpty());

  FileChangeItem moved = item("a.txt", FileChangeAction::move);
  moved.destination = QStringLiteral("b/a.txt");
  EXPECT_EQ(changeRowPath(moved), QStringLiteral("a.txt → b/a.txt"));
  // The fallback label is a UTF-8 char pointer, so it has to be decoded before it is compared with
  // a QString.
  EXPECT_EQ(QString::fromUtf8(actionPresentation(FileChangeAction::unspecified).labelFallback), QStringLiteral("未知"));
}

}  // namespace
}  // namespace features::agent::conversation
