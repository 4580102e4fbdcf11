#include "core/widgets/outside_markdown_pieces.h"

#include "core/widgets/outside_markdown.h"
#include "core/widgets/outside_markdown_tree.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDataStream>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

namespace core::widgets {
namespace {

// The first block where two appearances differ, for the failure's message.
std::string firstDifference(const QStringList& a, const QStringList& b) {
  for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
    const QString x = a.value(i);
    const QString y = b.value(i);
    if (x != y) return QStringLiteral("block %1: %2 / %3").arg(i).arg(x, y).toStdString();
  }
  return {};
}

QByteArray formatBytes(QTextFormat format) {
  format.clearProperty(QTextFormat::ObjectIndex);
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out << format;
  return bytes;
}

// What a document shows, block by block: text, block and character formats (a numbered item's
// number among them), each list's format, each table's format, size and the cell of each of its
// blocks. Which list object holds an item is left out: lists that follow each other draw as one.
QStringList appearanceOf(const QTextDocument& document) {
  QStringList blocks;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << block.text() << formatBytes(block.blockFormat()) << formatBytes(block.charFormat());
    for (auto it = block.begin(); !it.atEnd(); ++it) s << it.fragment().length() << formatBytes(it.fragment().charFormat());
    if (const QTextList* list = block.textList()) s << formatBytes(list->format());
    if (QTextTable* table = QTextCursor(block).currentTable()) {
      const QTextTableCell cell = table->cellAt(block.position());
      s << formatBytes(table->format()) << table->rows() << table->columns() << cell.row() << cell.column();
    }
    blocks.append(block.text() + QStringLiteral(" ") + QString::fromLatin1(out.toBase64()));
  }
  blocks.append(QString::number(document.rootFrame()->childFrames().size()));
  return blocks;
}

OutsideMarkdownRead readForPieces(const QString& markdown) {
  OutsideMarkdownOptions options;
  options.tooLargeLine = QStringLiteral("too large");
  return readOutsideMarkdown(markdown, options);
}

// Puts markdown into shown a piece at a time (most characters a step), as a browser does over turns.
int assembleInto(QTextDocument& shown, std::vector<ShownPiece>& pieces, const QString& markdown, qsizetype most = 1) {
  OutsideMarkdownRead read = readForPieces(markdown);
  EXPECT_FALSE(read.refusal) << markdown.left(40).toStdString();
  OutsideMarkdownAssembly assembly;
  assembly.start(shown, pieces, std::move(read.document), std::move(read.pieces));
  int steps = 0;
  while (assembly.step(most) > 0) ++steps;
  return steps;
}

QString tableText(int rows, int from = 0) {
  QString text = QStringLiteral("| n | text |\n|---|:-:|\n");
  for (int i = from; i < from + rows; ++i) text += QStringLiteral("| %1 | **row** %1 |\n").arg(i);
  return text;
}

QString bulletText(int items) { return QStringLiteral("- item *%1*\n").repeated(items).arg(QStringLiteral("x")); }

QString numberedText(int items) {
  QString text;
  for (int i = 1; i <= items; ++i) text += QStringLiteral("%1. step %1\n").arg(i);
  return text;
}

const QString kMixed = QStringLiteral(
    "# Title\n\nA *paragraph* with `code`, a [link](https://e.com) and ![](p.png).\n\n> quoted\n> > deeper\n\n"
    "- [ ] task\n- [x] done\n  1. nested\n  2. numbers\n\n```cpp\nint x;\n\nint y;\n```\n\n---\n\nAfter the rule.\n");

// A read put into an empty document a piece at a time shows just what the read document shows:
// headings, marks, links, images, quotes, lists of bullets and of numbers cut between pieces, code,
// rules, tables first, last and one after another (a long one cut), a long paragraph in blocks, and
// nothing at all.
TEST(OutsideMarkdownPieces, AReadPutInAPieceAtATimeShowsWhatItsDocumentShows) {
  const QString cases[] = {
      kMixed,
      tableText(3) + QStringLiteral("\nafter"),
      QStringLiteral("before\n\n") + tableText(130),
      tableText(2) + QStringLiteral("\n") + tableText(2, 10),
      bulletText(150) + QStringLiteral("\nend"),
      numberedText(120) + QStringLiteral("\n\nend"),
      QStringLiteral("- a\n\n  1. x\n  2. y\n- b\n"),
      QStringLiteral("word ").repeated(3000),
      QStringLiteral("one line"),
      QString(),
  };
  for (const QString& markdown : cases) {
    InertTextDocument shown;
    std::vector<ShownPiece> pieces;
    const int steps = assembleInto(shown, pieces, markdown);
    const OutsideMarkdownRead expected = readForPieces(markdown);
    EXPECT_EQ(firstDifference(appearanceOf(shown), appearanceOf(*expected.document)), std::string()) << markdown.left(60).toStdString();
    EXPECT_EQ(shown.toPlainText(), expected.document->toPlainText());
    EXPECT_EQ(pieces.size(), expected.pieces.size());
    EXPECT_EQ(steps + 1, static_cast<int>(expected.pieces.size())) << "the first piece goes in at the start";
  }
}

// A numbered list is cut between any two items (a 37-kB list put in whole held the window for
// 0.8 s), and each piece counts on from the one before: every item carries its own number.
TEST(OutsideMarkdownPieces, ANumberedListIsCutBetweenItemsAndCountsOn) {
  const OutsideMarkdownRead read = readForPieces(QStringLiteral("intro\n\n") + numberedText(300) + QStringLiteral("\noutro\n"));
  ASSERT_EQ(read.pieces.size(), 302u);
  for (int item = 1; item <= 300; ++item) {
    const OutsideMarkdownPiece& piece = read.pieces[static_cast<size_t>(item)];
    EXPECT_LT(piece.cost, 100) << item;
    EXPECT_EQ(outsideListNumber(read.document->findBlock(piece.to - 1)), QStringLiteral("%1.").arg(item));
  }
}

// A new read of a changed text takes the shown document to what a read of it alone shows, and
// changes only the pieces that differ: those before and after keep their blocks (their layout, and
// the scroll position and selection in them).
TEST(OutsideMarkdownPieces, ANewReadChangesOnlyThePiecesThatDiffer) {
  const QString paragraphs = QStringLiteral("Para %1 of *the* text.\n\n");
  QString base;
  for (int i = 0; i < 40; ++i) base += paragraphs.arg(i);
  QString middle = base;
  middle.replace(QStringLiteral("Para 20 of"), QStringLiteral("Paragraph twenty, changed, of"));
  const struct {
    const char* name;
    QString before;
    QString after;
    int keptFirst;  // paragraphs before the change that must keep their blocks
    int keptLast;   // and after it
  } cases[] = {
      {"a change in the middle", base, middle, 20, 19},
      {"more at the end", base, base + QStringLiteral("| a |\n|---|\n| b |\n\nmore"), 40, 0},
      {"the last grows", base + QStringLiteral("Growing"), base + QStringLiteral("Growing further, **bold**"), 40, 0},
      {"the first changes", base, QStringLiteral("# New title\n\n") + base.mid(base.indexOf(QStringLiteral("Para 1 "))), 0, 39},
      {"something before", base, QStringLiteral("> Quoted first\n\n") + base, 0, 39},
      {"the end cut off", base, base.left(base.indexOf(QStringLiteral("Para 30 "))), 30, 0},
      {"a table first grows", tableText(3) + QStringLiteral("\n") + base, tableText(4) + QStringLiteral("\n") + base, 0, 40},
      {"a table between grows", base + tableText(3) + QStringLiteral("\nend"), base + tableText(4) + QStringLiteral("\nend"), 40, 1},
      {"bullets grow", base + bulletText(100), base + bulletText(101), 40, 0},
      {"a numbered list grows", base + numberedText(5), base + numberedText(6), 40, 0},
      {"a table grows", base + tableText(5), base + tableText(6), 40, 0},
      {"another text", base, kMixed, 0, 0},
      {"to nothing", base, QString(), 0, 0},
      {"from nothing", QString(), base, 0, 0},
  };
  for (const auto& c : cases) {
    InertTextDocument shown;
    std::vector<ShownPiece> pieces;
    assembleInto(shown, pieces, c.before, 4000);
    const int blocksBefore = shown.blockCount();
    int changedFrom = shown.characterCount();
    int changedTo = 0;  // in the document before the change
    QObject::connect(&shown, &QTextDocument::contentsChange, &shown, [&](int from, int removed, int) {
      changedFrom = std::min(changedFrom, from);
      changedTo = std::max(changedTo, from + removed);
    });
    const int endBefore = shown.characterCount();
    assembleInto(shown, pieces, c.after, 4000);
    const OutsideMarkdownRead expected = readForPieces(c.after);
    EXPECT_EQ(firstDifference(appearanceOf(shown), appearanceOf(*expected.document)), std::string()) << c.name;
    ASSERT_EQ(pieces.size(), expected.pieces.size()) << c.name;
    for (size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_EQ(pieces[i].signature, expected.pieces[i].signature) << c.name << " piece " << i;
      EXPECT_EQ(pieces[i].length, expected.pieces[i].length()) << c.name << " piece " << i;
    }
    if (c.keptFirst > 0) {
      const QTextBlock kept = readForPieces(c.before).document->findBlockByNumber(c.keptFirst - 1);
      EXPECT_GE(changedFrom, kept.position() + kept.length() - 1) << c.name << ": the blocks before stay";
    }
    if (c.keptLast > 0) {
      const QTextBlock kept = readForPieces(c.before).document->findBlockByNumber(blocksBefore - c.keptLast);
      EXPECT_LE(changedTo, kept.position()) << c.name << ": the blocks after stay";
      EXPECT_LE(changedTo, endBefore);
    }
  }
}

// Equal pieces sign alike, and a piece that shows otherwise signs otherwise: another word, mark,
// heading level, number, alignment or cell.
TEST(OutsideMarkdownPieces, ASignatureStandsForWhatAPieceShows) {
  const auto signature = [](const QString& markdown) {
    const OutsideMarkdownRead read = readForPieces(QStringLiteral("intro\n\n") + markdown);
    EXPECT_EQ(read.pieces.size(), 2u) << markdown.toStdString();
    return read.pieces.back().signature;
  };
  const QString base = QStringLiteral("Some *text*");
  EXPECT_EQ(signature(base), signature(base));
  const QString others[] = {
      QStringLiteral("Some *test*"),  QStringLiteral("Some **text**"), QStringLiteral("# Some *text*"),
      QStringLiteral("## Some *text*"), QStringLiteral("> Some *text*"), QStringLiteral("Some `text`"),
  };
  for (const QString& other : others) EXPECT_NE(signature(other), signature(base)) << other.toStdString();
  EXPECT_NE(signature(QStringLiteral("| a |\n|---|\n| b |")), signature(QStringLiteral("| a |\n|:-:|\n| b |")));
  EXPECT_NE(signature(QStringLiteral("| a |\n|---|\n| b |")), signature(QStringLiteral("| a |\n|---|\n| c |")));
  EXPECT_NE(signature(QStringLiteral("| a | b |\n|---|---|\n| c | d |")), signature(QStringLiteral("| a |\n|---|\n| b |\n| c |")));
}

}  // namespace
}  // namespace core::widgets
