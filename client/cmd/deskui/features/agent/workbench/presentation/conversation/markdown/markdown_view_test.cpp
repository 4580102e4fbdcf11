#include "features/agent/workbench/presentation/conversation/markdown/markdown_view.h"

#include "core/reader/outside_reader.h"
#include "core/widgets/outside_markdown.h"
#include "core/widgets/outside_markdown_limits.h"
#include "core/widgets/outside_markdown_pieces.h"
#include "core/widgets/outside_markdown_tree.h"
#include "testing/default_theme.h"
#include "testing/large_markdown.h"
#include "testing/loop_stall.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include "testing/named_pipe_probe.h"

#include <gtest/gtest.h>

namespace features::agent::conversation {
namespace {

// Turns the loop until the view's reads (in the reader process) are in.
void waitForRead(MarkdownView& view) {
  ASSERT_TRUE(deskui_testing::longestStallUntil([] {}, [&] { return !view.isReading(); }, 20000, 0).reached);
}

void styleAndShow(MarkdownView& view, const QString& text, int width = 480) {
  view.setStyleSheetOf(buildChatMarkdownStyleSheet(*deskui_testing::defaultTheme(false), false));
  view.setMarkdown(text);
  waitForRead(view);
  view.resize(width, view.heightForWidth(width));
  QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&frame);
  view.render(&painter);
}

struct Inline {
  int images = 0;
  bool boldBeforeImage = false;
};

Inline inlineOf(const QTextDocument& document) {
  Inline out;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    bool bold = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      if (format.isImageFormat()) {
        ++out.images;
        out.boldBeforeImage = out.boldBeforeImage || bold;
      } else if (format.fontWeight() > QFont::Normal) {
        bold = true;
      }
    }
  }
  return out;
}

// Emphasis, then an image at the end of the paragraph: the restyle used to walk the fragments it
// was changing and crash, again on every reopening of the stored answer. The images have a blank
// alt text, so that they stay images (the placeholder) instead of reading as their alt text.
TEST(MarkdownView, EmphasisThenAnImageIsStyledAndKeepsBoth) {
  const struct {
    const char* text;
    int images;
    bool bold;
  } cases[] = {
      {"**Chart:** ![ ](chart.png)", 1, true},
      {"*Figure* text ![ ](a.png) and ![ ](b.png)", 2, false},
      {"***both*** ![ ](i.png)", 1, true},
      {"**[link](https://x.y) ![ ](i.png)**", 1, true},
      {"`code` ![ ](i.png) **after**", 1, false},
      {"| **h** | ![ ](i.png) |\n|---|---|\n| **x** ![ ](j.png) | y |", 2, true},
  };
  for (const auto& c : cases) {
    MarkdownView view;
    styleAndShow(view, QString::fromUtf8(c.text));
    ASSERT_EQ(view.segmentCount(), 1) << c.text;
    const Inline found = inlineOf(*view.segmentDocument(0));
    EXPECT_EQ(found.images, c.images) << c.text;
    if (c.bold) EXPECT_TRUE(found.boldBeforeImage) << c.text;
  }
}

// Nothing an answer's image names is opened while the bubble lays out and paints, in any form (a
// named pipe would hang it, a picture beside it would show): each image reads as its alt text.
TEST(MarkdownView, NamedImagesAreNeverOpened) {
  deskui_testing::NamedPipeProbe probe;
  ASSERT_TRUE(probe.valid());
  MarkdownView view;
  styleAndShow(view, probe.markdown());
  const QImage shot = view.grab().toImage();
  EXPECT_EQ(probe.opens(), 0);
  EXPECT_FALSE(deskui_testing::NamedPipeProbe::showsRed(shot));
  const QString shown = view.shownText();
  for (int i = 0; i < probe.imageNames().size(); ++i) EXPECT_TRUE(shown.contains(QStringLiteral("shot %1").arg(i))) << i;
}

// An answer's raw HTML is text: no big font, no image read from a path it names, no table of its own.
TEST(MarkdownView, RawHtmlInAnAnswerShowsAsText) {
  const char* answers[] = {
      "<font size=7>huge</font>",
      "<img src=/etc/hostname>",
      "<table><tr><td>cell</td></tr></table>",
  };
  for (const char* answer : answers) {
    MarkdownView view;
    styleAndShow(view, QString::fromUtf8(answer));
    EXPECT_TRUE(view.shownText().contains(QString::fromUtf8(answer))) << view.shownText().toStdString();
    const QTextDocument* document = view.segmentDocument(0);
    EXPECT_EQ(inlineOf(*document).images, 0) << answer;
    EXPECT_TRUE(document->rootFrame()->childFrames().isEmpty()) << answer;
  }
}

QString tableRows(int from, int to) {
  QString rows;
  for (int i = from; i < to; ++i) rows += QStringLiteral("| row %1 | **%2** | note `n%1` |\n").arg(i).arg(i * 7);
  return rows;
}

QList<qreal> firstColumnEdges(const QTextDocument& document) {
  QList<qreal> edges;
  for (QTextFrame* frame : document.rootFrame()->childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
      for (int c = 0; c < table->columns(); ++c) {
        edges.append(document.documentLayout()->blockBoundingRect(table->cellAt(0, c).firstCursorPosition().block()).x());
      }
      edges.append(document.documentLayout()->frameBoundingRect(table).right());
      break;
    }
  }
  return edges;
}

// A table that grows while it streams re-reads only its last rows; its pieces share one grid.
TEST(MarkdownView, AGrowingTableReadsOnlyItsLastRowsAndKeepsItsColumns) {
  const QString header = QStringLiteral("| name | value | note |\n|---|---:|---|\n");
  MarkdownView view;
  styleAndShow(view, header + tableRows(0, 1));
  int rows = 1;
  int worst = 0;
  while (rows < 300) {
    rows += 7;
    const int before = view.segmentsParsed();
    styleAndShow(view, header + tableRows(0, rows));
    worst = std::max(worst, view.segmentsParsed() - before);
  }
  // At most the growing piece and the one it just filled.
  EXPECT_LE(worst, 2);
  EXPECT_EQ(view.segmentCount(), (rows + kMarkdownPieceLines - 1) / kMarkdownPieceLines);
  int shownRows = 0;
  for (int i = 0; i < view.segmentCount(); ++i) {
    for (QTextFrame* frame : view.segmentDocument(i)->rootFrame()->childFrames()) {
      if (auto* table = qobject_cast<QTextTable*>(frame)) shownRows += table->rows();
    }
  }
  EXPECT_EQ(shownRows, rows + 1);  // the header once
  const QList<qreal> grid = firstColumnEdges(*view.segmentDocument(0));
  ASSERT_EQ(grid.size(), 4);
  for (int i = 1; i < view.segmentCount(); ++i) {
    const QList<qreal> edges = firstColumnEdges(*view.segmentDocument(i));
    ASSERT_EQ(edges.size(), grid.size()) << i;
    for (int c = 0; c < grid.size(); ++c) EXPECT_NEAR(edges[c], grid[c], 1.0) << "piece " << i << " edge " << c;
  }
  // Every row is there once, in order.
  const QString shown = view.shownText();
  EXPECT_EQ(shown.count(QStringLiteral("row ")), rows);
  EXPECT_LT(shown.indexOf(QStringLiteral("row 63\n")), shown.indexOf(QStringLiteral("row 64\n")));
}

TEST(MarkdownView, ALongCodeBlockIsReadInPiecesThatShowItWhole) {
  QString code = QStringLiteral("Intro line\n```cpp\n");
  for (int i = 0; i < 200; ++i) code += QStringLiteral("int v%1 = %1;\n").arg(i);
  MarkdownView streaming;
  styleAndShow(streaming, code);  // still open
  const int before = streaming.segmentsParsed();
  styleAndShow(streaming, code + QStringLiteral("int last = 0;\n"));
  EXPECT_LE(streaming.segmentsParsed() - before, 1);
  code += QStringLiteral("```\nAfter the code.");
  styleAndShow(streaming, code);
  QTextDocument whole;
  whole.setMarkdown(code, QTextDocument::MarkdownDialectGitHub);
  EXPECT_EQ(streaming.shownText().split('\n', Qt::SkipEmptyParts), whole.toPlainText().split('\n', Qt::SkipEmptyParts));
  EXPECT_GT(streaming.segmentCount(), 3);
}


// An answer past the limits of outside Markdown (each of these held the window for one to three
// seconds) is read off the Qt thread and shows as plain text under a line that says why, whole,
// without the window standing still for more than a moment; laid out a little per turn.
TEST(MarkdownView, LargeAndDeepAnswersShowPlainWithoutHoldingTheWindow) {
  for (const auto& input : deskui_testing::largeMarkdownTexts()) {
    const QString text = input.make();
    QWidget host;
    host.resize(900, 700);
    auto* view = new MarkdownView(&host);
    view->setStyleSheetOf(buildChatMarkdownStyleSheet(*deskui_testing::defaultTheme(false), false));
    view->resize(880, 600);
    host.show();
    const auto stall = deskui_testing::longestStallUntil([&] { view->setMarkdown(text); },
                                                         [&] { return !view->isReading(); });
    ASSERT_TRUE(stall.reached) << input.name;
    EXPECT_LT(stall.longestMs, deskui_testing::kWindowHeldMs) << input.name;
    EXPECT_TRUE(view->refusal().has_value()) << input.name;
    const QString shown = view->shownText();
    EXPECT_TRUE(shown.startsWith(core::widgets::outsideMarkdownRefusalLine(view, *view->refusal()))) << input.name;
    EXPECT_TRUE(shown.endsWith(deskui_testing::kLargeMarkdownEnd)) << input.name;
    EXPECT_TRUE(shown.contains(text.left(40))) << input.name << ": the text as it reads";
    EXPECT_GT(view->heightForWidth(880), 1000) << input.name;
  }
}

// Every read goes to the reader, a streaming tail's too: the view shows what it showed until the
// read of its change is in, and a short answer is on show within a few turns.
TEST(MarkdownView, EveryReadGoesToTheReaderAndTheLastReadStaysOnShowMeanwhile) {
  MarkdownView view;
  view.setStyleSheetOf(buildChatMarkdownStyleSheet(*deskui_testing::defaultTheme(false), false));
  const QString plain = QStringLiteral("word ").repeated(200);
  view.setMarkdown(plain);
  EXPECT_TRUE(view.isReading()) << "not read on the Qt thread";
  waitForRead(view);
  EXPECT_EQ(view.shownText(), plain.trimmed());
  const QString marked = plain + QStringLiteral("*em* word ").repeated(160);
  view.setMarkdown(marked);
  EXPECT_TRUE(view.isReading()) << "a tail too";
  ASSERT_NE(view.segmentDocument(0), nullptr);
  EXPECT_EQ(view.shownText(), plain.trimmed()) << "the last read stays on show";
  waitForRead(view);
  EXPECT_EQ(view.shownText(), QString(marked).remove(QLatin1Char('*')).trimmed());
  EXPECT_FALSE(view.refusal().has_value());
}

// A few kilobytes that cmark-gfm pads into hundreds of thousands of table cells (under a line that
// keeps the chat's own table split from seeing the table) are refused by the reader for the cells
// it built: the answer shows plain, whole, and the window is not held. A reader that cannot be had
// shows the answer plain under the line that it could not be read.
TEST(MarkdownView, AnAnswerTheReaderRefusesOrCannotReadShowsPlain) {
  const QString padded = deskui_testing::withEnd(deskui_testing::markdownPaddedTable(495, 985, QStringLiteral("\v")));
  ASSERT_FALSE(core::widgets::outsideMarkdownRefusal(padded).has_value()) << "within the early limits";
  QWidget host;
  host.resize(900, 700);
  auto* view = new MarkdownView(&host);
  view->setStyleSheetOf(buildChatMarkdownStyleSheet(*deskui_testing::defaultTheme(false), false));
  view->resize(880, 600);
  host.show();
  const auto stall = deskui_testing::longestStallUntil([&] { view->setMarkdown(padded); }, [&] { return !view->isReading(); });
  ASSERT_TRUE(stall.reached);
  EXPECT_LT(stall.longestMs, deskui_testing::kWindowHeldMs);
  ASSERT_EQ(view->refusal(), core::widgets::OutsideMarkdownRefusal::tooLarge);
  EXPECT_TRUE(view->shownText().endsWith(deskui_testing::kLargeMarkdownEnd));

  core::reader::ReaderSettings missing = core::reader::ReaderPool::defaults();
  missing.program = QStringLiteral("/nonexistent/corvane_reader");
  const core::reader::ScopedReaderSettings use(missing);
  MarkdownView unread;
  styleAndShow(unread, QStringLiteral("**an answer**"));
  ASSERT_EQ(unread.refusal(), core::widgets::OutsideMarkdownRefusal::unreadable);
  EXPECT_EQ(unread.shownText(), core::widgets::outsideMarkdownRefusalLine(&unread, *unread.refusal()) +
                                    QStringLiteral("\n**an answer**"));
}

// A text that grows while its read runs keeps the segments that read is for: each is read once,
// as Markdown and shown plain alike, and the read's documents all show (a streaming answer past
// the limits read everything again on each publication, and dropped hundreds of documents at once).
TEST(MarkdownView, SegmentsARunningReadCoversAreNotReadAgainAsTheTextGrows) {
  QString paragraphs;
  for (int i = 0; i < 400; ++i) paragraphs += QStringLiteral("Paragraph %1 with *some* words.\n\n").arg(i);
  for (const auto& [text, tail] : {std::pair{paragraphs, QStringLiteral("More *words* %1.\n\n")},
                                   std::pair{QStringLiteral("|\n").repeated(30000), QStringLiteral("|%1\n")}}) {
    MarkdownView view;
    view.setStyleSheetOf(buildChatMarkdownStyleSheet(*deskui_testing::defaultTheme(false), false));
    QString shown = text;
    view.setMarkdown(shown);
    ASSERT_TRUE(view.isReading()) << "read off the Qt thread";
    for (int i = 0; i < 5; ++i) {
      shown += tail.arg(i);
      view.setMarkdown(shown);
    }
    ASSERT_TRUE(deskui_testing::longestStallUntil([] {}, [&] { return !view.isReading(); }).reached);
    EXPECT_LE(view.segmentsParsed(), view.segmentCount() + 10) << view.segmentCount() << " segments";
    EXPECT_TRUE(view.shownText().endsWith(QString(tail.arg(4)).remove(QLatin1Char('*')).trimmed()));
  }
}

// A segment that the blank lines before a next one close reads as it did: its document, or the
// read still running for it, stays (a long paragraph was read twice as the answer went on).
TEST(MarkdownView, ASegmentClosedByBlankLinesIsNotReadAgain) {
  const QString paragraph = QStringLiteral("word *em* ").repeated(600);
  for (const QString& before : {paragraph, paragraph + QStringLiteral("\n"), paragraph + QStringLiteral(" \r\n")}) {
    for (const bool waits : {false, true}) {
      MarkdownView view;
      view.setStyleSheetOf(buildChatMarkdownStyleSheet(*deskui_testing::defaultTheme(false), false));
      view.setMarkdown(before);
      ASSERT_TRUE(view.isReading()) << "read off the Qt thread";
      if (waits) ASSERT_TRUE(deskui_testing::longestStallUntil([] {}, [&] { return !view.isReading(); }).reached);
      view.setMarkdown(before + QStringLiteral("\n\n \nNext *line*"));
      ASSERT_TRUE(deskui_testing::longestStallUntil([] {}, [&] { return !view.isReading(); }).reached);
      EXPECT_EQ(view.segmentsParsed(), 2) << "the paragraph once, then the next line";
      EXPECT_TRUE(view.shownText().endsWith(QStringLiteral("word em\nNext line")));
    }
  }
}

// A run of thousands of characters without a space wraps anywhere (Qt looks for a word boundary to
// the paragraph's end before it breaks a line), prose at its words.
TEST(MarkdownView, AWordlessRunWrapsAnywhere) {
  for (const auto& [text, wrap] : {std::pair{QStringLiteral("<a").repeated(3000), QTextOption::WrapAnywhere},
                                   std::pair{QStringLiteral("some *words* ").repeated(300), QTextOption::WrapAtWordBoundaryOrAnywhere}}) {
    MarkdownView view;
    view.setStyleSheetOf(buildChatMarkdownStyleSheet(*deskui_testing::defaultTheme(false), false));
    view.setMarkdown(text);
    ASSERT_TRUE(deskui_testing::longestStallUntil([] {}, [&] { return !view.isReading(); }).reached);
    ASSERT_NE(view.segmentDocument(0), nullptr);
    EXPECT_EQ(view.segmentDocument(0)->defaultTextOption().wrapMode(), wrap) << text.left(12).toStdString();
  }
}

// A paragraph read into more than the chat lays out at once shows plain, in pieces, and so does the
// text as it grows; another text is read as Markdown again.
TEST(MarkdownView, AParagraphTooLongToLayOutAtOnceShowsPlainAsItGrows) {
  MarkdownView view;
  view.setStyleSheetOf(buildChatMarkdownStyleSheet(*deskui_testing::defaultTheme(false), false));
  const QString paragraph = QStringLiteral("*em* word ").repeated(8000);  // 64,000 characters read, one paragraph
  view.setMarkdown(paragraph);
  ASSERT_TRUE(deskui_testing::longestStallUntil([] {}, [&] { return !view.isReading(); }).reached);
  ASSERT_EQ(view.refusal(), core::widgets::OutsideMarkdownRefusal::tooLarge);
  EXPECT_TRUE(view.shownText().startsWith(core::widgets::outsideMarkdownRefusalLine(&view, *view.refusal())));
  EXPECT_TRUE(view.shownText().contains(QStringLiteral("*em* word *em*"))) << "plain: the marks as they read";
  view.setMarkdown(paragraph + QStringLiteral("more *text*"));
  ASSERT_TRUE(deskui_testing::longestStallUntil([] {}, [&] { return !view.isReading(); }).reached);
  EXPECT_EQ(view.refusal(), core::widgets::OutsideMarkdownRefusal::tooLarge);
  EXPECT_TRUE(view.shownText().endsWith(QStringLiteral("more *text*")));
  view.setMarkdown(QStringLiteral("**short**"));
  ASSERT_TRUE(deskui_testing::longestStallUntil([] {}, [&] { return !view.isReading(); }).reached);
  EXPECT_FALSE(view.refusal().has_value());
  EXPECT_EQ(view.shownText(), QStringLiteral("short"));
}

// Shown plain, a line of megabytes goes into documents of a block's worth each (a document is laid
// out whole), cut at spaces where there are some, its text all there.
TEST(MarkdownView, APlainLineIsShownInPiecesOfABlocksWorth) {
  MarkdownView view;
  view.setStyleSheetOf(buildChatMarkdownStyleSheet(*deskui_testing::defaultTheme(false), false));
  const QString line = deskui_testing::markdownSingleLine(600'000) + QStringLiteral(" spaced words").repeated(30'000);
  view.setMarkdown(line);
  ASSERT_TRUE(deskui_testing::longestStallUntil([] {}, [&] { return !view.isReading(); }).reached);
  ASSERT_EQ(view.refusal(), core::widgets::OutsideMarkdownRefusal::tooLarge);
  QString shown;
  for (int i = 1; i < view.segmentCount(); ++i) {
    ASSERT_NE(view.segmentDocument(i), nullptr);
    const QString piece = view.segmentDocument(i)->toPlainText();
    EXPECT_LE(piece.size(), core::widgets::kBlockCharsAtOnce) << i;
    shown += piece;
  }
  EXPECT_GT(view.segmentCount(), 200);
  EXPECT_EQ(shown, line);
}

// A text that replaces another (a bubble given another message) shows nothing of the last one
// while its segments are read; one that grows keeps showing what it showed.
TEST(MarkdownView, AReplacedTextShowsNothingOfTheLastOneWhileItIsRead) {
  MarkdownView view;
  view.setStyleSheetOf(buildChatMarkdownStyleSheet(*deskui_testing::defaultTheme(false), false));
  view.setMarkdown(QStringLiteral("First answer"));
  waitForRead(view);
  ASSERT_EQ(view.shownText(), QStringLiteral("First answer"));
  const QString list = deskui_testing::markdownList(1000);
  view.setMarkdown(list);
  EXPECT_TRUE(view.isReading());
  EXPECT_FALSE(view.shownText().contains(QStringLiteral("First"))) << view.shownText().toStdString();
  ASSERT_TRUE(deskui_testing::longestStallUntil([] {}, [&] { return !view.isReading(); }).reached);
  EXPECT_TRUE(view.shownText().contains(QStringLiteral("item 999 keeps its place")));

  view.setMarkdown(list + QStringLiteral("- item 1000 keeps *its* place\n"));
  EXPECT_TRUE(view.shownText().contains(QStringLiteral("item 999 keeps its place"))) << "the growing list stays on show";
  ASSERT_TRUE(deskui_testing::longestStallUntil([] {}, [&] { return !view.isReading(); }).reached);
  EXPECT_TRUE(view.shownText().contains(QStringLiteral("item 1000 keeps its place")));
}

// Shapes the chat once laid out whole in one document (a 1.2-kB answer whose table cmark-gfm pads to
// 100 columns and 398 rows held the window for 1.2 s, a row of 9,900 cells, a numbered list of 37 kB):
// each segment's read goes into documents of a bounded cost, laid out one at a time, the first
// segment's as any other's; no table in them is wider than a group of columns, and a numbered list
// counts on across its documents and segments.
TEST(MarkdownView, EveryDocumentOfAnAnswerHoldsABoundedCost) {
  const struct {
    const char* name;
    QString text;
    QString last;  // the last line shown, before the end mark
  } cases[] = {
      {"a table padded to 100 columns", deskui_testing::markdownPaddedTable(100, 398, QStringLiteral("\v")), QString()},
      {"a row of 9,900 cells", deskui_testing::markdownPaddedTable(9900, 0, QString()), QString()},
      {"a loose numbered list", deskui_testing::markdownNumberedList(4600, QStringLiteral("a\n")), QStringLiteral("4600. a")},
      {"a tight numbered list", deskui_testing::markdownNumberedList(3000, QStringLiteral("step")), QStringLiteral("3000. step")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString text = deskui_testing::withEnd(c.text);
    QWidget host;
    host.resize(900, 700);
    auto* view = new MarkdownView(&host);
    view->setStyleSheetOf(buildChatMarkdownStyleSheet(*deskui_testing::defaultTheme(false), false));
    view->resize(880, 600);
    host.show();
    const auto stall = deskui_testing::longestStallUntil([&] { view->setMarkdown(text); }, [&] { return !view->isReading(); });
    ASSERT_TRUE(stall.reached);
    EXPECT_LT(stall.longestMs, deskui_testing::kWindowHeldMs);
    ASSERT_FALSE(view->refusal().has_value());
    int documents = 0;
    for (int i = 0; i < view->segmentCount(); ++i) {
      for (int p = 0; p < view->segmentPages(i); ++p, ++documents) {
        const QTextDocument& page = *view->segmentPage(i, p);
        qsizetype cost = 0;
        const auto pieces = core::widgets::outsideMarkdownPiecesOf(page);
        for (const auto& piece : pieces) cost += piece.cost;
        if (pieces.size() > 1) EXPECT_LE(cost, core::widgets::kBlockCharsAtOnce) << "segment " << i << " page " << p;
        for (QTextFrame* frame : page.rootFrame()->childFrames()) {
          if (auto* table = qobject_cast<QTextTable*>(frame)) EXPECT_LE(table->columns(), core::widgets::kOutsideTableColumnsAtOnce);
        }
      }
    }
    EXPECT_GT(documents, 5);
    const QString shown = view->shownText();
    EXPECT_TRUE(shown.endsWith(deskui_testing::kLargeMarkdownEnd));
    if (!c.last.isEmpty()) {
      EXPECT_TRUE(shown.contains(QStringLiteral("1. a\n2. a\n3. a")) || shown.contains(QStringLiteral("1. step\n2. step\n3. step")));
      EXPECT_TRUE(shown.contains(c.last + QLatin1Char('\n'))) << "counted on to its last item";
    }
  }
}

// A table wider than a group of columns, in the pieces of rows the chat reads it in: each group
// shows its header once, in the first piece, every row in order after it.
TEST(MarkdownView, AWideTableShowsItsHeaderOncePerGroup) {
  QStringList header;
  QStringList rule;
  for (int c = 0; c < 50; ++c) {
    header.append(QStringLiteral("h%1").arg(c));
    rule.append(QStringLiteral("-"));
  }
  QString text = QStringLiteral("| ") + header.join(QStringLiteral(" | ")) + QStringLiteral(" |\n|") + rule.join(QLatin1Char('|')) +
                 QStringLiteral("|\n");
  for (int r = 0; r < 40; ++r) {
    QStringList cells;
    for (int c = 0; c < 50; ++c) cells.append(QStringLiteral("r%1c%2").arg(r).arg(c));
    text += QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
  }
  MarkdownView view;
  styleAndShow(view, text, 900);
  ASSERT_FALSE(view.refusal().has_value());
  ASSERT_GT(view.segmentCount(), 1) << "read in pieces of rows";
  const QString shown = view.shownText();
  for (const char* cell : {"h0", "h39", "h40", "h49"}) {
    EXPECT_EQ(shown.count(QRegularExpression(QStringLiteral("(^|\\n)%1(\\n|$)").arg(QLatin1String(cell)))), 1) << cell;
  }
  EXPECT_LT(shown.indexOf(QStringLiteral("r0c0")), shown.indexOf(QStringLiteral("r39c0")));
  EXPECT_LT(shown.indexOf(QStringLiteral("r0c45")), shown.indexOf(QStringLiteral("r39c45")));
}

}  // namespace
}  // namespace features::agent::conversation
