/*
 * Checks the diff service in two ways: fixed cases pin down the blocks, line numbers, counts, log
 * form and size limit, and random texts are compared with what the diff program finds. The random
 * test needs a diff on the PATH that knows the GNU line-format options. It compares the number of
 * common lines, not the blocks, because two texts can have several longest common subsequences.
 */
#include "features/document_tools/services/text_diff_service.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace features::document_tools {
namespace {

using B = DiffBlock;
using D = DiffType;

DiffResult cmp(const char* a, const char* b) { return TextDiffService::instance().compareTexts(QString::fromUtf8(a), QString::fromUtf8(b)); }

TEST(TextDiffService, BlocksCountsAndSimilarity) {
  const DiffResult same = cmp("a\nb", "a\nb");
  EXPECT_EQ(same.leftBlocks, (QList<B>{{D::same, "a", 1, 1}, {D::same, "b", 2, 2}}));
  EXPECT_EQ(same.unchangedLines, 2);
  EXPECT_EQ(same.similarity, 1.0);

  const DiffResult modified = cmp("a\nb\nc", "a\nx\nc");
  EXPECT_EQ(modified.leftBlocks, (QList<B>{{D::same, "a", 1, 1}, {D::modified, "b", 2, 2}, {D::same, "c", 3, 3}}));
  EXPECT_EQ(modified.rightBlocks, (QList<B>{{D::same, "a", 1, 1}, {D::modified, "x", 2, 2}, {D::same, "c", 3, 3}}));
  EXPECT_EQ(modified.modifiedLines, 1);
  EXPECT_DOUBLE_EQ(modified.similarity, 2.0 / 3.0);

  const DiffResult added = cmp("a\nb", "a\nb\nc");
  EXPECT_EQ(added.rightBlocks.last(), (B{D::added, "c", 3, 3}));
  EXPECT_EQ(added.addedLines, 1);

  const DiffResult removed = cmp("a\nb\nc\nd", "a\nd");
  EXPECT_EQ(removed.leftBlocks.at(1), (B{D::removed, "b\nc", 2, 3}));
  EXPECT_DOUBLE_EQ(removed.similarity, 0.5);

  // The tie rule keeps b: a is removed on the left and added on the right.
  const DiffResult swapped = cmp("a\nb", "b\na");
  EXPECT_EQ(swapped.leftBlocks, (QList<B>{{D::removed, "a", 1, 1}, {D::same, "b", 2, 2}}));
  EXPECT_EQ(swapped.rightBlocks, (QList<B>{{D::same, "b", 1, 1}, {D::added, "a", 2, 2}}));

  // The trailing newline makes a second, empty line on the left, which the right side lacks.
  EXPECT_EQ(cmp("a\n", "a").leftBlocks.last(), (B{D::removed, "", 2, 2}));
  // Nothing matches, so the 3 left and 2 right lines form one gap: two lines are paired as
  // modified and c is left over.
  const DiffResult gap = cmp("a\nb\nc", "x\ny");
  EXPECT_EQ(gap.leftBlocks, (QList<B>{{D::modified, "a\nb", 1, 2}, {D::removed, "c", 3, 3}}));
  EXPECT_EQ(gap.similarity, 0.0);
  EXPECT_EQ(cmp("", "").similarity, 1.0);
  // Only \n splits lines, so "a\r" and "b\r" differ from "a" and "b"; the last line has no \r and
  // matches.
  EXPECT_EQ(cmp("a\r\nb\r\nc", "a\nb\nc").unchangedLines, 1);
}

TEST(TextDiffService, BlockTextFormForLogs) {
  const B block{D::same, QString(60, u'x'), 3, 4};
  EXPECT_EQ(block.toString(), "DiffBlock(type: DiffType.same, lines: 3-4, content: " + QString(50, u'x') + "...)");
}

// The first comparison has no line in common, so nothing is trimmed and the table would need 40000
// × 40000 cells. In the second the 40000 shared last lines are trimmed, which leaves x against y,
// a single cell.
TEST(TextDiffService, RefusesATableThatWouldNotFitInsteadOfFailingMidway) {
  QStringList a;
  QStringList b;
  for (int i = 0; i < 40000; ++i) {
    a.append(QStringLiteral("l%1").arg(i));
    b.append(QStringLiteral("r%1").arg(i));
  }
  EXPECT_THROW((void)TextDiffService::instance().compareTexts(a.join(u'\n'), b.join(u'\n')), DiffTooLargeError);
  // A long common end costs no table.
  EXPECT_NO_THROW((void)TextDiffService::instance().compareTexts("x\n" + a.join(u'\n'), "y\n" + a.join(u'\n')));
}

// The number of lines diff --minimal keeps in common: the length of a longest common subsequence.
qint64 commonLinesOfDiff(const QString& dir, const QStringList& a, const QStringList& b) {
  QFile fa(dir + "/a.txt");
  QFile fb(dir + "/b.txt");
  fa.open(QIODevice::WriteOnly);
  fb.open(QIODevice::WriteOnly);
  // Each line ends in a newline, because diff treats a last line without one as different. An
  // empty list gives an empty file rather than one blank line.
  fa.write(a.isEmpty() ? QByteArray() : (a.join(u'\n') + u'\n').toUtf8());
  fb.write(b.isEmpty() ? QByteArray() : (b.join(u'\n') + u'\n').toUtf8());
  fa.close();
  fb.close();
  QProcess p;
  // Prints a U for each common line and nothing for the others. The lines' own text is not
  // printed, so counting U is exact.
  p.start("diff", {"--minimal", "--unchanged-line-format=U\n", "--old-line-format=", "--new-line-format=", fa.fileName(),
                   fb.fileName()});
  p.waitForFinished(60000);
  return p.readAllStandardOutput().count('U');
}

TEST(TextDiffService, CommonLinesMatchDiffMinimalOnRandomTexts) {
  QTemporaryDir dir;
  // The fixed seed repeats the same texts in each run.
  QRandomGenerator rng(42);
  for (int round = 0; round < 30; ++round) {
    QStringList a;
    QStringList b;
    const int n = rng.bounded(0, 60);
    const int m = rng.bounded(0, 60);
    // Only 2 to 7 different lines occur, so texts of up to 59 lines repeat them often and produce
    // many ties.
    const int alphabet = rng.bounded(2, 8);
    for (int i = 0; i < n; ++i) a.append(QString(QChar(u'a' + rng.bounded(alphabet))));
    for (int i = 0; i < m; ++i) b.append(QString(QChar(u'a' + rng.bounded(alphabet))));
    const DiffResult r = TextDiffService::instance().compareTexts(a.join(u'\n'), b.join(u'\n'));
    EXPECT_EQ(r.unchangedLines, commonLinesOfDiff(dir.path(), a, b)) << round;
    // Each line of a text falls under exactly one count, and a modified line counts once on both
    // sides.
    EXPECT_EQ(r.removedLines + r.modifiedLines + r.unchangedLines, a.size());
    EXPECT_EQ(r.addedLines + r.modifiedLines + r.unchangedLines, b.size());
  }
}

}  // namespace
}  // namespace features::document_tools
