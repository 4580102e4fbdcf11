#include "features/tools/document/services/text_diff_service.h"

#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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

  EXPECT_EQ(cmp("a\n", "a").leftBlocks.last(), (B{D::removed, "", 2, 2}));
  const DiffResult gap = cmp("a\nb\nc", "x\ny");
  EXPECT_EQ(gap.leftBlocks, (QList<B>{{D::modified, "a\nb", 1, 2}, {D::removed, "c", 3, 3}}));
  EXPECT_EQ(gap.similarity, 0.0);
  EXPECT_EQ(cmp("", "").similarity, 1.0);
  EXPECT_EQ(cmp("a\r\nb\r\nc", "a\nb\nc").unchangedLines, 1);
}

TEST(TextDiffService, BlockTextFormForLogs) {
  const B block{D::same, QString(60, u'x'), 3, 4};
  EXPECT_EQ(block.toString(), "DiffBlock(type: DiffType.same, lines: 3-4, content: " + QString(50, u'x') + "...)");
}

// Two lines repeated all over both texts: what decides is how much they differ, not how long they are.
TEST(TextDiffService, RefusesTextsThatDifferTooMuchButComparesLongOnesThatDifferLittle) {
  QRandomGenerator rng(5);
  QStringList a;
  QStringList b;
  for (int i = 0; i < 200000; ++i) {
    a.append(rng.bounded(2) == 0 ? QStringLiteral("a") : QStringLiteral("b"));
    b.append(rng.bounded(2) == 0 ? QStringLiteral("a") : QStringLiteral("b"));
  }
  EXPECT_THROW((void)TextDiffService::instance().compareTexts(a.join(u'\n'), b.join(u'\n')), DiffTooLargeError);

  QStringList edited = a;
  edited[100] = QStringLiteral("c");
  edited.insert(150000, QStringLiteral("a"));
  const DiffResult r = TextDiffService::instance().compareTexts(a.join(u'\n'), edited.join(u'\n'));
  EXPECT_EQ(r.unchangedLines, a.size() - 1);
  EXPECT_EQ(r.modifiedLines + r.addedLines, 2);
}

using Pairs = std::vector<std::pair<qint64, qint64>>;

// The table and its back-tracking as plainly as they can be written: the whole (n+1) x (m+1)
// table, then from its corner a match where the lines are equal, else up where the cell on the left
// is smaller than the one above, else (ties too) left. Over lines as numbers with raw indexing, as
// the tests run unoptimised.
Pairs plainLcs(const QStringList& a, const QStringList& b) {
  QHash<QString, int> ids;
  const auto numbers = [&ids](const QStringList& lines) {
    std::vector<int> out;
    for (const QString& line : lines) out.push_back(ids.contains(line) ? ids.value(line) : ids.insert(line, int(ids.size())).value());
    return out;
  };
  const std::vector<int> xs = numbers(a);
  const std::vector<int> ys = numbers(b);
  const int* x = xs.data();
  const int* y = ys.data();
  const qint64 n = qint64(xs.size());
  const qint64 w = qint64(ys.size()) + 1;
  std::vector<int> cells(size_t((n + 1) * w), 0);
  int* L = cells.data();
  for (qint64 i = 1; i <= n; ++i) {
    for (qint64 j = 1; j < w; ++j) {
      const int up = L[(i - 1) * w + j];
      const int left = L[i * w + j - 1];
      L[i * w + j] = x[i - 1] == y[j - 1] ? L[(i - 1) * w + j - 1] + 1 : (up > left ? up : left);
    }
  }
  Pairs out;
  for (qint64 i = n, j = w - 1; i > 0 && j > 0;) {
    if (x[i - 1] == y[j - 1]) {
      out.emplace_back(--i, --j);
    } else if (L[i * w + j - 1] < L[(i - 1) * w + j]) {
      --i;
    } else {
      --j;
    }
  }
  std::reverse(out.begin(), out.end());
  return out;
}

Pairs pairsOf(const QList<LcsMatch>& matches) {
  Pairs out;
  for (const LcsMatch& match : matches) out.emplace_back(match.leftIndex, match.rightIndex);
  return out;
}

// The lines that the same blocks pair, in order.
Pairs pairsOf(const DiffResult& result) {
  Pairs out;
  auto right = result.rightBlocks.begin();
  for (const DiffBlock& left : result.leftBlocks) {
    if (left.type != DiffType::same) continue;
    while (right->type != DiffType::same) ++right;
    out.emplace_back(left.startLine - 1, (right++)->startLine - 1);
  }
  return out;
}

// A side's rows (number, type, text) as its blocks give them, one per line of a block's content,
// against what the side answers line by line.
void expectLinesOfBlocks(const DiffBlocks& blocks, int round) {
  qint64 line = 0;
  for (const DiffBlock& block : blocks) {
    const QStringList lines = block.content.split(u'\n');
    ASSERT_EQ(block.startLine, line + 1) << round;
    ASSERT_EQ(block.endLine - block.startLine + 1, lines.size()) << round;
    for (const QString& text : lines) {
      ASSERT_EQ(blocks.typeOfLine(line), block.type) << round << " line " << line;
      ASSERT_EQ(blocks.line(line), text) << round << " line " << line;
      ++line;
    }
  }
  ASSERT_EQ(blocks.lineCount(), line) << round;
}

// Small random texts of the shapes the walk meets: few distinct lines (many ties, all lines
// equal), lines found on one side only, an edited copy, equal first and last lines (some of them
// long), and some texts wider than a few machine words. Compared as lists and as texts, whose equal
// ends are found from their characters; a text's sides read line by line agree with their blocks.
TEST(TextDiffService, SameMatchesAsThePlainTableOnRandomTexts) {
  QRandomGenerator rng(2024);
  for (int round = 0; round < 4000; ++round) {
    const bool wide = round % 4 == 0;
    const int alphabet = rng.bounded(1, wide ? 40 : 6);
    const bool oneSided = rng.bounded(2) == 0;
    const QString padding(rng.bounded(4) == 0 ? 150 : 0, u'.');
    auto line = [&](const char* side) {
      return (oneSided && rng.bounded(4) == 0 ? side + QString::number(rng.bounded(3)) : QString::number(rng.bounded(alphabet))) +
             padding;
    };
    // Wide texts come in runs of one line half the time: a line frequent in some stretches only.
    const bool runs = wide && rng.bounded(2) == 0;
    auto lines = [&](const char* side, int most) {
      QStringList out;
      for (int i = rng.bounded(most); i >= 0;) {
        const QString next = line(side);
        for (int run = runs ? rng.bounded(1, 100) : 1; run > 0 && i >= 0; --run, --i) out.append(next);
      }
      return out;
    };
    QStringList a = lines("L", wide ? 300 : 30);
    QStringList b;
    if (rng.bounded(2) == 0) {
      b = lines("R", wide ? 300 : 30);
    } else {
      for (const QString& kept : a) {
        switch (rng.bounded(8)) {
          case 0: b.append(line("R")); break;
          case 1: break;
          case 2: b.append(kept); b.append(line("R")); break;
          default: b.append(kept);
        }
      }
    }
    if (rng.bounded(3) == 0) {
      const QStringList start = lines("", 30);
      a = start + a;
      b = start + b;
    }
    if (rng.bounded(3) == 0) {
      const QStringList end = lines("", 30);
      a += end;
      b += end;
    }
    ASSERT_EQ(pairsOf(TextDiffService::instance().longestCommonSubsequence(a, b)), plainLcs(a, b)) << round;

    const QString left = a.join(u'\n');
    const QString right = b.join(u'\n');
    const auto linesOf = [](const QString& text) { return text.isEmpty() ? QStringList() : text.split(u'\n'); };
    const DiffResult result = TextDiffService::instance().compareTexts(left, right);
    ASSERT_EQ(pairsOf(result), plainLcs(linesOf(left), linesOf(right))) << round;
    ASSERT_NO_FATAL_FAILURE(expectLinesOfBlocks(result.leftBlocks, round));
    ASSERT_NO_FATAL_FAILURE(expectLinesOfBlocks(result.rightBlocks, round));
  }
}

// The number of lines diff --minimal keeps in common: the length of a longest common subsequence.
qint64 commonLinesOfDiff(const QString& dir, const QStringList& a, const QStringList& b) {
  QFile fa(dir + "/a.txt");
  QFile fb(dir + "/b.txt");
  fa.open(QIODevice::WriteOnly);
  fb.open(QIODevice::WriteOnly);
  fa.write(a.isEmpty() ? QByteArray() : (a.join(u'\n') + u'\n').toUtf8());
  fb.write(b.isEmpty() ? QByteArray() : (b.join(u'\n') + u'\n').toUtf8());
  fa.close();
  fb.close();
  QProcess p;
  p.start("diff", {"--minimal", "--unchanged-line-format=U\n", "--old-line-format=", "--new-line-format=", fa.fileName(),
                   fb.fileName()});
  p.waitForFinished(60000);
  return p.readAllStandardOutput().count('U');
}

TEST(TextDiffService, CommonLinesMatchDiffMinimalOnRandomTexts) {
  QTemporaryDir dir;
  QRandomGenerator rng(42);
  for (int round = 0; round < 30; ++round) {
    QStringList a;
    QStringList b;
    const int n = rng.bounded(0, 60);
    const int m = rng.bounded(0, 60);
    const int alphabet = rng.bounded(2, 8);
    for (int i = 0; i < n; ++i) a.append(QString(QChar(u'a' + rng.bounded(alphabet))));
    for (int i = 0; i < m; ++i) b.append(QString(QChar(u'a' + rng.bounded(alphabet))));
    const DiffResult r = TextDiffService::instance().compareTexts(a.join(u'\n'), b.join(u'\n'));
    EXPECT_EQ(r.unchangedLines, commonLinesOfDiff(dir.path(), a, b)) << round;
    EXPECT_EQ(r.removedLines + r.modifiedLines + r.unchangedLines, a.size());
    EXPECT_EQ(r.addedLines + r.modifiedLines + r.unchangedLines, b.size());
  }
}

}  // namespace
}  // namespace features::document_tools
