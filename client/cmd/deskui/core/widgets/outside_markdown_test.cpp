#include "core/widgets/outside_markdown.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/reader/outside_reader.h"
#include "core/widgets/outside_markdown_tree.h"
#include "testing/large_markdown.h"
#include "testing/loop_stall.h"
#include "testing/named_pipe_probe.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>
#include <QThread>

#include <QThreadPool>

#include <atomic>
#include <future>

namespace core::widgets {
namespace {

struct Shown {
  QString text;
  int images = 0;
  int tables = 0;
  bool bigFont = false;
};

Shown shownOf(const QTextDocument& document) {
  Shown out{document.toPlainText()};
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      if (format.isImageFormat()) ++out.images;
      if (format.hasProperty(QTextFormat::FontSizeAdjustment) && format.intProperty(QTextFormat::FontSizeAdjustment) > 0) {
        out.bigFont = true;
      }
    }
  }
  for (QTextFrame* frame : document.rootFrame()->childFrames()) {
    if (qobject_cast<QTextTable*>(frame) != nullptr) ++out.tables;
  }
  return out;
}

// Turns the loop until the browser shows its newest text.
void waitForRead(OutsideMarkdownBrowser& browser) {
  QElapsedTimer timer;
  timer.start();
  while (browser.isReading() && timer.elapsed() < 20000) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  ASSERT_FALSE(browser.isReading());
}

void showAndWait(OutsideMarkdownBrowser& browser, const QString& markdown) {
  browser.showMarkdown(markdown);
  waitForRead(browser);
}

// Raw HTML in outside Markdown is text; Markdown itself (a pipe table) still renders.
TEST(OutsideMarkdown, RawHtmlReadsAsTextAndMarkdownStillRenders) {
  const struct {
    const char* markdown;
    const char* shown;  // a piece of the text the reader sees
    int images;
    int tables;
  } cases[] = {
      {"<font size=7>huge</font> name", "<font size=7>huge</font>", 0, 0},
      {"see <img src=/etc/hostname> here", "<img src=/etc/hostname>", 0, 0},
      {"<table><tr><td>cell</td></tr></table>", "<table><tr><td>cell</td></tr></table>", 0, 0},
      {"| a | b |\n|---|---|\n| R&D | <b>x</b> |", "<b>x</b>", 0, 1},
  };
  for (const auto& c : cases) {
    InertTextDocument document;
    setOutsideMarkdown(document, QString::fromUtf8(c.markdown));
    const Shown shown = shownOf(document);
    EXPECT_TRUE(shown.text.contains(QString::fromUtf8(c.shown))) << c.markdown << " -> " << shown.text.toStdString();
    EXPECT_EQ(shown.images, c.images) << c.markdown;
    EXPECT_EQ(shown.tables, c.tables) << c.markdown;
    EXPECT_FALSE(shown.bigFont) << c.markdown;
  }
}

QStringList imageNamesOf(const QTextDocument& document) {
  QStringList out;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      if (format.isImageFormat()) out.append(format.toImageFormat().name());
    }
  }
  return out;
}

// Nothing an image names is opened while the text is laid out and painted, in any form and in
// either view: a named pipe would hang the window, a picture beside it would show; each image
// reads as its alt text, one without shows the placeholder.
TEST(OutsideMarkdown, NamedPicturesAreNeverOpened) {
  deskui_testing::NamedPipeProbe probe;
  ASSERT_TRUE(probe.valid());
  const QString markdown = probe.markdown();
  const int forms = static_cast<int>(probe.imageNames().size());

  const auto check = [&](const char* view, const QTextDocument& document, const QImage& shot) {
    EXPECT_EQ(probe.opens(), 0) << view;
    EXPECT_FALSE(deskui_testing::NamedPipeProbe::showsRed(shot)) << view;
    const QString text = document.toPlainText();
    for (int i = 0; i < forms; ++i) EXPECT_TRUE(text.contains(QStringLiteral("shot %1").arg(i))) << view << " " << i;
    // The bare image is the one left, and it names only what the document holds.
    const QStringList names = imageNamesOf(document);
    ASSERT_EQ(names.size(), 1) << view;
    EXPECT_FALSE(names[0].contains(QStringLiteral("picture")) || names[0].contains(QStringLiteral("red"))) << view;
  };

  {
    InertTextDocument document;
    setOutsideMarkdown(document, markdown);
    document.setTextWidth(480);
    QImage shot(480, static_cast<int>(document.size().height()) + 1, QImage::Format_RGB32);
    shot.fill(Qt::white);
    QPainter painter(&shot);
    document.drawContents(&painter);
    painter.end();
    check("document", document, shot);
  }
  {
    OutsideMarkdownBrowser browser;
    browser.resize(480, 640);
    showAndWait(browser, markdown);
    check("browser", *browser.document(), browser.grab().toImage());
  }
}

void paint(QTextDocument& document) {
  document.setTextWidth(480);
  QImage shot(480, 800, QImage::Format_RGB32);
  QPainter painter(&shot);
  document.drawContents(&painter);
}

// The browser shows only documents it owns: one without a parent it takes (its pictures made the
// alt text or the placeholder first, so that neither it nor a copy of it reads a name again), one
// that another object owns it refuses. A copy of an inert document is inert: an image named in it
// later is not read either. Each of these read the probe's pipe, 9 and 44 times.
TEST(OutsideMarkdown, TheBrowserTakesAnUnownedDocumentRefusesAnOwnedOneAndCopiesOpenNothing) {
  deskui_testing::NamedPipeProbe probe;
  ASSERT_TRUE(probe.valid());
  OutsideMarkdownBrowser browser;
  browser.resize(480, 640);
  auto* plain = new QTextDocument;
  // plain-text-ok: a test document that keeps its image names, to reach the browser's answer
  plain->setMarkdown(probe.markdown(), QTextDocument::MarkdownNoHTML);
  ASSERT_EQ(imageNamesOf(*plain).size(), probe.imageNames().size() + 1);
  ASSERT_TRUE(browser.setDocument(plain));
  EXPECT_EQ(plain->parent(), &browser);
  EXPECT_EQ(browser.document(), plain);
  EXPECT_FALSE(deskui_testing::NamedPipeProbe::showsRed(browser.grab().toImage()));
  EXPECT_EQ(probe.opens(), 0);
  EXPECT_TRUE(browser.toPlainText().contains(QStringLiteral("shot 0")));

  std::unique_ptr<QTextDocument> copy(browser.document()->clone(nullptr));
  paint(*copy);
  EXPECT_EQ(probe.opens(), 0) << "a plain copy of what the browser shows";

  InertTextDocument inert;
  setOutsideMarkdown(inert, probe.markdown());
  std::unique_ptr<InertTextDocument> inertCopy(inert.clone());
  QTextCursor(inertCopy.get()).insertImage(probe.path());
  paint(*inertCopy);
  EXPECT_EQ(probe.opens(), 0) << "a copy of an inert document, with a picture named in it later";
  EXPECT_TRUE(inertCopy->toPlainText().contains(QStringLiteral("shot 7")));

  QObject owner;
  auto* owned = new QTextDocument(&owner);
  owned->setPlainText(QStringLiteral("someone else's"));
  EXPECT_FALSE(browser.setDocument(owned));
  EXPECT_EQ(browser.document(), plain);
  EXPECT_EQ(owned->parent(), &owner);

  // The next Markdown goes into a document of its own again.
  showAndWait(browser, QStringLiteral("<b>again</b> ![x](picture.png)"));
  EXPECT_EQ(browser.toPlainText(), QStringLiteral("<b>again</b> x"));
  EXPECT_EQ(probe.opens(), 0);
}

// An image inside a link reads as its alt text (Qt's importer keeps no link around an image, so
// there is none to keep); images side by side each keep their alt text, and a link beside them
// stays a link.
TEST(OutsideMarkdown, EveryImageReadsAsItsAltText) {
  InertTextDocument document;
  setOutsideMarkdown(document,
                     QStringLiteral("[![badge](x.png)](https://example.com/page) ![a](y.png)![a](y.png) [site](https://example.com)"));
  EXPECT_EQ(shownOf(document).images, 0);
  EXPECT_EQ(document.toPlainText(), QStringLiteral("badge aa site"));
  QString linked;
  for (auto it = document.begin().begin(); !it.atEnd(); ++it) {
    const QTextCharFormat format = it.fragment().charFormat();
    if (format.isAnchor() && format.anchorHref() == QStringLiteral("https://example.com")) linked += it.fragment().text();
  }
  EXPECT_EQ(linked, QStringLiteral("site"));
}

// A link is followed only with an opener, and only to the web.
TEST(OutsideMarkdown, OnlyWebLinksReachTheOpener) {
  OutsideMarkdownBrowser browser;
  showAndWait(browser, QStringLiteral("[web](https://example.com/a) [local](file:///etc/hosts) [js](javascript:x())"));
  EXPECT_FALSE(browser.openLinks());
  EXPECT_FALSE(browser.textInteractionFlags() & Qt::LinksAccessibleByMouse);
  QList<QUrl> opened;
  browser.setWebLinkOpener([&opened](const QUrl& url) { opened.append(url); });
  EXPECT_TRUE(browser.textInteractionFlags() & Qt::LinksAccessibleByKeyboard);
  for (const char* url : {"https://example.com/a", "HTTP://example.com/b", "file:///etc/hosts", "javascript:x()"}) {
    emit browser.anchorClicked(QUrl(QString::fromLatin1(url)));
  }
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://example.com/a")));
  EXPECT_EQ(browser.document()->toPlainText(), QStringLiteral("web local js"));
}


// The limits, at their edges: the size, the nesting (quotes and lists opened on one line, counted
// on every line, whatever line before it looks like a fence; a rule of markers is no list), and the
// cells tables may make (each line that could be a delimiter row, times the lines up to the next
// blank one and its header). Rows, items and marks of any number and shape are no limit.
TEST(OutsideMarkdown, TextPastALimitIsRefusedForItsReason) {
  using R = std::optional<OutsideMarkdownRefusal>;
  const QString row = QStringLiteral("| a | b |\n");
  const QString wide = QStringLiteral("|a").repeated(200) + QStringLiteral("|\n") + QStringLiteral("|-").repeated(200) + QStringLiteral("|\n");
  const QString paragraphs = (QString(998, QLatin1Char('a')) + QStringLiteral("\n\n")).repeated(kOutsideMarkdownMaxChars / 1000);
  const struct {
    QString text;
    R refusal;
  } cases[] = {
      {paragraphs, std::nullopt},
      {paragraphs + QLatin1Char('a'), OutsideMarkdownRefusal::tooLarge},
      {(QString(98, QLatin1Char('a')) + QStringLiteral("\n\n")).repeated(kOutsideMarkdownMaxChars / 100), std::nullopt},
      {QStringLiteral("> ").repeated(kOutsideMarkdownMaxDepth) + QStringLiteral("deep\n"), std::nullopt},
      {QStringLiteral("> ").repeated(kOutsideMarkdownMaxDepth + 1) + QStringLiteral("deep\n"), OutsideMarkdownRefusal::tooDeep},
      {QStringLiteral("> - ").repeated(13) + QStringLiteral("deep\n"), OutsideMarkdownRefusal::tooDeep},
      {QStringLiteral("- ").repeated(40) + QStringLiteral("\n"), std::nullopt},
      {QStringLiteral("text\r") + QStringLiteral("> ").repeated(kOutsideMarkdownMaxDepth + 1), OutsideMarkdownRefusal::tooDeep},
      // A line that only looks like a fence hides nothing after it, nor does code.
      {QStringLiteral("```a`\n") + QStringLiteral("- ").repeated(30) + QStringLiteral("x\n"), OutsideMarkdownRefusal::tooDeep},
      {QStringLiteral("```\n") + QStringLiteral("- ").repeated(30) + QStringLiteral("x\n```\n"), OutsideMarkdownRefusal::tooDeep},
      // Cells: a delimiter row of 201 pipes may give 202 a row, from the header to the next blank line.
      {wide + QStringLiteral("|b\n").repeated(kOutsideMarkdownMaxTableCells / 202 - 2), std::nullopt},
      {wide + QStringLiteral("|b\n").repeated(kOutsideMarkdownMaxTableCells / 200), OutsideMarkdownRefusal::tooLarge},
      {(wide + QStringLiteral("|b\n").repeated(kOutsideMarkdownMaxTableCells / 500) + QStringLiteral("\n")).repeated(2), std::nullopt},
      {QStringLiteral("> ") + wide + QStringLiteral("> |b\n").repeated(kOutsideMarkdownMaxTableCells / 200), OutsideMarkdownRefusal::tooLarge},
      // Rows, items and marks of any number, in any shape, up to the length of a run.
      {QStringLiteral("| a | b |\n|---|---|\n") + row.repeated(3900), std::nullopt},
      {QStringLiteral("- item\n").repeated(5700), std::nullopt},
      {QStringLiteral("*em* ").repeated(7900), std::nullopt},
      {QStringLiteral("*_").repeated(9900) + QStringLiteral("x") + QStringLiteral("_*").repeated(9900), std::nullopt},
      {QStringLiteral("a@b.c ").repeated(6600), std::nullopt},
      {(QStringLiteral("www.a_").repeated(6600) + QStringLiteral("\n\n")).repeated(20), OutsideMarkdownRefusal::tooLarge},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outsideMarkdownRefusal(c.text), c.refusal) << c.text.left(24).toStdString() << " (" << c.text.size() << ")";
  }
}

// The length of the runs of lines without a blank line between them, in UTF-8 bytes, squared and
// summed, at most the square of kOutsideMarkdownMaxRunBytes: the reader's inline parse of any shape
// within that takes under a second. The lines of a fenced code block count for nothing while the
// fence is sure to be one; from the first line that could open a fence or an HTML block inside
// another block, or could end a sure fence some other way, code counts too.
TEST(OutsideMarkdown, LongRunsOfLinesAreRefusedAndSureCodeIsNotCounted) {
  constexpr qsizetype B = kOutsideMarkdownMaxRunBytes;
  const auto run = [](qsizetype bytes) { return QString(bytes - 1, QLatin1Char('a')) + QLatin1Char('\n'); };
  const QString code = QStringLiteral("x ![[]() www.a_\n").repeated(6000);  // 96,000 characters
  const QString codeCr = QString(code).replace(QLatin1Char('\n'), QLatin1Char('\r'));
  const QString item = QStringLiteral("- a\n\n  ```\n  x\n  ```\n\n");
  using R = std::optional<OutsideMarkdownRefusal>;
  const R large = OutsideMarkdownRefusal::tooLarge;
  const struct {
    const char* name;
    QString text;
    R refusal;
  } cases[] = {
      {"one run at the bound", run(B), std::nullopt},
      {"one run past it", run(B + 1), large},
      {"four runs of half", (run(B / 2) + QStringLiteral("\n")).repeated(4), std::nullopt},
      {"five runs of half", (run(B / 2) + QStringLiteral("\n")).repeated(5), large},
      {"a line of spaces and tabs ends a run", run(28000) + QStringLiteral(" \t\n") + run(28000), std::nullopt},
      {"a line of a no-break space does not", run(28000) + QStringLiteral("\u00a0\n") + run(28000), large},
      {"three bytes a character", QString((B - 1) / 3, QChar(0x4e2d)) + QLatin1Char('\n'), std::nullopt},
      {"three bytes a character, past it", QString((B - 1) / 3 + 1, QChar(0x4e2d)) + QLatin1Char('\n'), large},
      {"a fence at a line's start", run(B - 10) + QStringLiteral("```\n") + code + QStringLiteral("```\n") + run(10), std::nullopt},
      {"a fence of tildes", QStringLiteral("~~~ any `info`\n") + code + QStringLiteral("~~~\n"), std::nullopt},
      {"a fence never closed", QStringLiteral("````\n") + code, std::nullopt},
      {"a fence whose lines end at returns", QStringLiteral("```\r") + codeCr + QStringLiteral("```\r"), std::nullopt},
      {"a fence after a byte order mark", QChar(0xFEFF) + QStringLiteral("```\n") + code + QStringLiteral("```\n"), std::nullopt},
      {"a run after the fence closes", QStringLiteral("```\n") + code + QStringLiteral("```\n") + run(B + 1), large},
      {"a backtick in the info string", QStringLiteral("```a`\n") + code, large},
      {"an indented fence", QStringLiteral("    ```\n") + code, large},
      {"a fence in a list item before", item + QStringLiteral("```\n") + code + QStringLiteral("```\n"), large},
      {"an HTML line before", QStringLiteral("<div>\n\n```\n") + code + QStringLiteral("```\n"), large},
      {"a quoted fence before", QStringLiteral("> ```\n\n```\n") + code + QStringLiteral("```\n"), large},
      {"a shorter fence inside", QStringLiteral("````\n") + code + QStringLiteral("```\n") + code + QStringLiteral("````\n"), large},
      {"an indented end inside", QStringLiteral("```\n") + code + QStringLiteral("\t```\n") + code, large},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outsideMarkdownRefusal(c.text), c.refusal) << c.name;
  }
}

int tableRowsOf(const QTextDocument& document, QList<int>* each = nullptr) {
  int rows = 0;
  for (QTextFrame* frame : document.rootFrame()->childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
      rows += table->rows();
      if (each) each->append(table->rows());
    }
  }
  return rows;
}

// Past a limit the text is shown as it reads, under the line that says why: Markdown and raw HTML
// both stay characters. Within the limits it is Markdown, and a long table is cut into tables of a
// few dozen rows that follow each other with the same columns, its rows in order and nothing
// between the pieces.
TEST(OutsideMarkdown, AReadIsMarkdownWithinTheLimitsAndPlainTextPastThem) {
  OutsideMarkdownOptions options;
  options.tooLargeLine = QStringLiteral("too large");
  options.tooDeepLine = QStringLiteral("too deep");
  int styled = 0;
  options.style = [&styled](QTextDocument&) { ++styled; };

  const QString deep = QStringLiteral("> ").repeated(30) + QStringLiteral("**deep** <b>x</b>\r\nnext line\n");
  const OutsideMarkdownRead refused = readOutsideMarkdown(deep, options);
  EXPECT_EQ(refused.refusal, OutsideMarkdownRefusal::tooDeep);
  EXPECT_EQ(refused.document->firstBlock().text(), QStringLiteral("too deep"));
  EXPECT_TRUE(refused.document->firstBlock().charFormat().fontItalic() ||
              refused.document->firstBlock().begin().fragment().charFormat().fontItalic());
  EXPECT_EQ(refused.document->toPlainText(), QStringLiteral("too deep\n") + QString(deep).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  EXPECT_EQ(tableRowsOf(*refused.document), 0);
  // Shown plain, a line of megabytes is cut into blocks the layout takes one at a time, nothing lost.
  const QString line = QStringLiteral("{\"k\":1,\"v\":\"x y\"}").repeated(40000);
  const OutsideMarkdownRead cut = readOutsideMarkdown(line, options);
  EXPECT_EQ(cut.refusal, OutsideMarkdownRefusal::tooLarge);
  EXPECT_GT(cut.document->blockCount(), 100);
  for (QTextBlock block = cut.document->begin(); block.isValid(); block = block.next()) {
    EXPECT_LE(block.length(), kBlockCharsAtOnce + 1);
  }
  QString rejoined = cut.document->toPlainText().mid(options.tooLargeLine.size() + 1);
  EXPECT_EQ(rejoined.remove(QLatin1Char('\n')).remove(QLatin1Char(' ')), QString(line).remove(QLatin1Char(' ')));
  const QString wide = QStringLiteral("|a").repeated(1000) + QStringLiteral("|\n") + QStringLiteral("|-").repeated(1000) +
                       QStringLiteral("|\n") + QStringLiteral("| a |\n").repeated(60);
  const OutsideMarkdownRead large = readOutsideMarkdown(wide, options);
  EXPECT_EQ(large.refusal, OutsideMarkdownRefusal::tooLarge);
  EXPECT_TRUE(large.document->toPlainText().startsWith(QStringLiteral("too large\n|a|a|")));

  QString table = QStringLiteral("# Rows\n\n| n | text |\n|---|---|\n");
  for (int i = 0; i < 130; ++i) table += QStringLiteral("| %1 | **row %1** |\n").arg(i);
  table += QStringLiteral("\nAfter.\n");
  const OutsideMarkdownRead read = readOutsideMarkdown(table, options);
  EXPECT_FALSE(read.refusal);
  EXPECT_EQ(read.document->firstBlock().blockFormat().headingLevel(), 1);
  QList<int> pieces;
  EXPECT_EQ(tableRowsOf(*read.document, &pieces), 131);
  ASSERT_GT(pieces.size(), 3);
  for (const int rows : pieces) EXPECT_LE(rows, 40);
  QList<QTextTable*> tables;
  for (QTextFrame* frame : read.document->rootFrame()->childFrames()) tables.append(qobject_cast<QTextTable*>(frame));
  for (qsizetype i = 1; i < tables.size(); ++i) {
    ASSERT_NE(tables[i], nullptr);
    EXPECT_EQ(tables[i]->format().columnWidthConstraints(), tables[0]->format().columnWidthConstraints());
    EXPECT_EQ(tables[i]->firstPosition() - 2, tables[i - 1]->lastPosition()) << "nothing between piece " << i - 1 << " and " << i;
    EXPECT_EQ(tables[i]->cellAt(0, 1).firstCursorPosition().block().text(), QStringLiteral("row %1").arg(i * 40 - 1));
  }
  EXPECT_TRUE(read.document->toPlainText().endsWith(QStringLiteral("After.")));
  // Marked cells are cut by their runs of one format too, which cost as characters do to put in:
  // forty rows of thirty marks a cell are 4,800 runs.
  const OutsideMarkdownRead marked = readOutsideMarkdown(deskui_testing::markdownMarkedTable(120, 4, 30), options);
  QList<int> markedPieces;
  EXPECT_EQ(tableRowsOf(*marked.document, &markedPieces), 121);
  for (QTextFrame* frame : marked.document->rootFrame()->childFrames()) {
    int runs = 0;
    for (QTextBlock block = marked.document->findBlock(frame->firstPosition());
         block.isValid() && block.position() <= frame->lastPosition(); block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) ++runs;
    }
    EXPECT_LE(runs, 1000);
  }
  // So is a paragraph of marks, and its pieces cost what they hold.
  const OutsideMarkdownRead marks = readOutsideMarkdown(QStringLiteral("*a* ").repeated(5000), options);
  EXPECT_GT(marks.document->blockCount(), 10);
  int allRuns = 0;
  for (QTextBlock block = marks.document->begin(); block.isValid(); block = block.next()) {
    int runs = 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) ++runs;
    EXPECT_LE(block.length() + kRunChars * runs, kBlockCharsAtOnce + 1);
    allRuns += runs;
  }
  EXPECT_GT(allRuns, 9000);
  int cost = 0;
  for (const OutsideMarkdownPiece& piece : marks.pieces) cost += piece.cost;
  EXPECT_EQ(cost, marks.document->characterCount() - 1 + kRunChars * allRuns);

  // A paragraph of thousands of lines goes on in blocks Qt lays out one at a time, its words intact.
  QStringList words;
  for (int i = 0; i < 1200; ++i) words.append(QStringLiteral("word%1").arg(i));
  const OutsideMarkdownRead paragraph = readOutsideMarkdown(QStringLiteral("> ") + words.join(QStringLiteral("\n> ")), options);
  EXPECT_GE(paragraph.document->blockCount(), 3);
  EXPECT_EQ(paragraph.document->toPlainText().split(QRegularExpression(QStringLiteral("\\s+"))), words);
  EXPECT_EQ(styled, 7);
}

// What the early limits let through but the reader refuses (a few kilobytes that cmark-gfm pads into
// a table of hundreds of thousands of cells, found by the cells it built) shows plain under the line
// that it is too large; a text whose reader cannot be had shows plain under the line that it could
// not be read. Neither builds anything in this process.
TEST(OutsideMarkdown, WhatTheReaderRefusesOrCannotReadShowsPlain) {
  OutsideMarkdownOptions options;
  options.tooLargeLine = QStringLiteral("too large");
  options.unreadableLine = QStringLiteral("unreadable");
  for (const QString& end : {QStringLiteral("\v"), QStringLiteral("\f")}) {
    const QString padded = deskui_testing::markdownPaddedTable(495, 985, end);
    ASSERT_FALSE(outsideMarkdownRefusal(padded).has_value()) << "within the early limits";
    const OutsideMarkdownRead read = readOutsideMarkdown(padded, options);
    EXPECT_EQ(read.refusal, OutsideMarkdownRefusal::tooLarge);
    EXPECT_EQ(read.document->toPlainText(), QStringLiteral("too large\n") + padded);
    EXPECT_EQ(tableRowsOf(*read.document), 0);
  }
  core::reader::ReaderSettings missing = core::reader::ReaderPool::defaults();
  missing.program = QStringLiteral("/nonexistent/corvane_reader");
  const core::reader::ScopedReaderSettings use(missing);
  const OutsideMarkdownRead read = readOutsideMarkdown(QStringLiteral("**fine**"), options);
  EXPECT_EQ(read.refusal, OutsideMarkdownRefusal::unreadable);
  EXPECT_EQ(read.document->toPlainText(), QStringLiteral("unreadable\n**fine**"));
}

// Read as Markdown, a text with a run of thousands of characters without a space (a table cell,
// which is never cut into blocks) wraps anywhere, as plain text does; prose wraps at its words.
TEST(OutsideMarkdown, AWordlessRunWrapsAnywhereInMarkdownToo) {
  const struct {
    QString text;
    QTextOption::WrapMode wrap;
  } cases[] = {
      {QStringLiteral("a|b\n-|-\n") + QStringLiteral("\\|").repeated(3000), QTextOption::WrapAnywhere},
      {QStringLiteral("| a | b |\n|---|---|\n| words of a cell | and more |\n"), QTextOption::WrapAtWordBoundaryOrAnywhere},
  };
  for (const auto& c : cases) {
    const OutsideMarkdownRead read = readOutsideMarkdown(c.text, OutsideMarkdownOptions{});
    EXPECT_FALSE(read.refusal);
    EXPECT_EQ(read.document->defaultTextOption().wrapMode(), c.wrap) << c.text.left(20).toStdString();
  }
}

// The read happens on a thread of its own, never the shared pool's (with every thread of the pool
// busy it still ends); its document comes back without a parent, owned by the awaiting thread,
// where it is laid out.
TEST(OutsideMarkdown, AReadOnAThreadOfItsOwnHandsItsDocumentToTheAwaitingThread) {
  QThreadPool& pool = *QThreadPool::globalInstance();
  std::promise<void> free;
  const std::shared_future<void> freed = free.get_future().share();
  std::atomic<int> busy = 0;
  for (int i = 0; i < pool.maxThreadCount(); ++i) {
    pool.start([freed, &busy] {
      ++busy;
      freed.wait();
    });
  }
  while (busy.load() < pool.maxThreadCount()) QThread::msleep(1);
  OutsideMarkdownOptions options;
  std::atomic<QThread*> readOn = nullptr;
  options.style = [&readOn](QTextDocument&) { readOn = QThread::currentThread(); };
  const OutsideMarkdownRead read = core::async::blockingWait(readOutsideMarkdownOnWorker(QStringLiteral("# Title"), options));
  free.set_value();
  pool.waitForDone();
  ASSERT_NE(read.document, nullptr);
  EXPECT_NE(readOn.load(), QThread::currentThread());
  EXPECT_EQ(read.document->thread(), QThread::currentThread());
  EXPECT_EQ(read.document->parent(), nullptr);
  EXPECT_EQ(read.document->toPlainText(), QStringLiteral("Title"));
  EXPECT_EQ(read.document->firstBlock().blockFormat().headingLevel(), 1);
}

QCoro::Task<> readInto(std::optional<OutsideMarkdownRead>& out, QString text, OutsideMarkdownOptions options) {
  out = co_await readOutsideMarkdownOnWorker(std::move(text), std::move(options));
}

// A read that outruns its budget (on the clock) is dropped for the text shown plain under the line
// that it is too large, and it holds nothing the next read needs: a read started while it still
// runs ends first.
TEST(OutsideMarkdown, AReadPastItsBudgetShowsPlainAndHoldsNothingTheNextNeeds) {
  core::async::FakeClock fake;
  core::async::ScopedClockOverride use(fake);
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  OutsideMarkdownOptions options;
  options.tooLargeLine = QStringLiteral("too large");
  std::atomic<int> stuck = 0;
  options.style = [released, &stuck](QTextDocument& document) {
    if (document.toPlainText() != QStringLiteral("stuck")) return;
    ++stuck;
    released.wait();
  };
  std::optional<OutsideMarkdownRead> first;
  auto reading = readInto(first, QStringLiteral("**stuck**"), options);
  while (stuck.load() == 0) QThread::msleep(1);

  const OutsideMarkdownRead next = core::async::blockingWait(readOutsideMarkdownOnWorker(QStringLiteral("*next*"), options));
  EXPECT_FALSE(next.refusal);
  EXPECT_EQ(next.document->toPlainText(), QStringLiteral("next"));
  EXPECT_FALSE(first.has_value());

  fake.advance(kOutsideMarkdownReadBudget - core::async::Duration(1));
  EXPECT_FALSE(first.has_value()) << "within its budget";
  fake.advance(core::async::Duration(1));
  QElapsedTimer timer;
  timer.start();
  while (!first && timer.elapsed() < 10000) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->refusal, OutsideMarkdownRefusal::tooLarge);
  EXPECT_EQ(first->document->toPlainText(), QStringLiteral("too large\n**stuck**"));
  release.set_value();
  // The abandoned read ends on its own; its document is never shown.
  timer.restart();
  while (timer.elapsed() < 100) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  EXPECT_EQ(stuck.load(), 1);
}

// The newest text wins: a read of a text that a newer one replaced is never shown, while one that
// a newer text continues (a summary streaming in) is shown meanwhile; texts that arrive while a
// read runs are read once, for the newest of them.
TEST(OutsideMarkdown, TheBrowserShowsTheNewestTextAndReadsAGrowingOneOnlyNowAndThen) {
  std::atomic<int> reads = 0;
  QStringList shown;
  const auto browserThatTells = [&](OutsideMarkdownBrowser& browser) {
    browser.setDocumentStyle([&reads](QTextDocument&) { ++reads; });
    QObject::connect(&browser, &OutsideMarkdownBrowser::markdownShown, &browser,
                     [&] { shown.append(browser.toPlainText()); });
  };
  OutsideMarkdownBrowser replaced;
  browserThatTells(replaced);
  replaced.showMarkdown(QStringLiteral("# First"));
  replaced.showMarkdown(QStringLiteral("# Second"));
  waitForRead(replaced);
  EXPECT_EQ(shown, QStringList{QStringLiteral("Second")});

  OutsideMarkdownBrowser browser;
  browserThatTells(browser);
  shown.clear();
  reads = 0;
  QString text = QStringLiteral("Minutes");
  browser.showMarkdown(text);
  for (int i = 0; i < 200; ++i) {
    text += QStringLiteral(" piece%1").arg(i);
    browser.showMarkdown(text);
  }
  waitForRead(browser);
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_EQ(shown.first(), QStringLiteral("Minutes")) << "the first read is shown while the text grows";
  EXPECT_EQ(shown.last(), text);
  EXPECT_LE(reads.load(), 3);

  // Past the limits it shows plain, and grows in the same document: no read, no layout from the top.
  QString deep = QStringLiteral("> ").repeated(40) + QStringLiteral("deep\n");
  showAndWait(browser, deep);
  ASSERT_EQ(browser.refusal(), OutsideMarkdownRefusal::tooDeep);
  const QTextDocument* plain = browser.document();
  reads = 0;
  for (int i = 0; i < 50; ++i) {
    deep += QStringLiteral("**line %1**\n").arg(i);
    browser.showMarkdown(deep);
  }
  waitForRead(browser);
  EXPECT_EQ(browser.document(), plain);
  EXPECT_EQ(reads.load(), 0);
  EXPECT_TRUE(browser.toPlainText().endsWith(QStringLiteral("**line 49**\n")));
}

// A long text shown plain reaches the browser a piece per turn, of a bounded number of characters
// and lines (each line is a block to lay out), cut into blocks of a block's worth (the browser lays
// out what it is given in steps of up to 200,000 characters): it is on show once, whole, every
// character in order; a text without spaces wraps anywhere, prose at its words.
TEST(OutsideMarkdown, TheBrowserAddsALongPlainTextAPiecePerTurn) {
  const QString prose = QStringLiteral("words of a line\n").repeated(20000);
  const QString wordless = QStringLiteral("*_").repeated(kOutsideMarkdownMaxChars / 2 + 1);
  const QString shortLines = QStringLiteral("|\n").repeated(30000);
  for (const auto& [text, wrap] : {std::pair{prose, QTextOption::WrapAtWordBoundaryOrAnywhere},
                                   std::pair{wordless, QTextOption::WrapAnywhere},
                                   std::pair{shortLines, QTextOption::WrapAtWordBoundaryOrAnywhere}}) {
    OutsideMarkdownBrowser browser;
    int shown = 0;
    QObject::connect(&browser, &OutsideMarkdownBrowser::markdownShown, &browser, [&] { ++shown; });
    // The lines of each piece: the document taken (as the one before it goes), then each addition.
    QList<int> pieces;
    int blocks = 0;
    std::function<void()> follow = [&] {
      const QTextDocument* shown = browser.document();
      blocks = shown->blockCount();
      pieces.append(blocks);
      QObject::connect(shown, &QTextDocument::blockCountChanged, &browser, [&](int count) {
        pieces.append(count - blocks);
        blocks = count;
      });
      QObject::connect(shown, &QObject::destroyed, &browser, [&] { follow(); });
    };
    follow();
    browser.showMarkdown(text);
    waitForRead(browser);
    QObject::disconnect(browser.document(), nullptr, &browser, nullptr);
    EXPECT_GT(pieces.size(), 5);
    EXPECT_LE(*std::max_element(pieces.begin(), pieces.end()), OutsideMarkdownBrowser::kPlainLinesAddedAtOnce + 3);
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(browser.refusal(), OutsideMarkdownRefusal::tooLarge);
    EXPECT_EQ(browser.wordWrapMode(), wrap);
    for (QTextBlock block = browser.document()->begin(); block.isValid(); block = block.next()) {
      ASSERT_LE(block.length(), kBlockCharsAtOnce + 1);
    }
    const QString all = browser.toPlainText();
    const QString body = all.mid(all.indexOf(QLatin1Char('\n')) + 1);
    EXPECT_EQ(QString(body).remove(QLatin1Char('\n')).remove(QLatin1Char(' ')),
              QString(text).remove(QLatin1Char('\n')).remove(QLatin1Char(' ')));
  }
}

QString paragraphsOf(int from, int to) {
  QString text;
  for (int i = from; i < to; ++i) text += QStringLiteral("Paragraph %1 has *some* words that wrap over a line or two.\n\n").arg(i);
  return text;
}

// A read reaches the browser's document a few pieces per turn (Qt lays out what a browser is given
// whole in steps growing to 200,000 characters), and a new read of a text changes only the pieces
// that differ, in the same document: the scroll position and the selection stay, and a view that
// follows the end at the end stays there.
TEST(OutsideMarkdown, TheBrowserPutsAReadInAFewPiecesATurnAndKeepsItsPlace) {
  QWidget window;
  window.resize(520, 320);
  auto* browser = new OutsideMarkdownBrowser(&window);
  browser->resize(500, 300);
  window.show();
  showAndWait(*browser, QStringLiteral("A first *answer*"));
  int shown = 0;
  QObject::connect(browser, &OutsideMarkdownBrowser::markdownShown, browser, [&] { ++shown; });
  qsizetype addedThisTurn = 0;
  QObject::connect(browser->document(), &QTextDocument::contentsChange, browser,
                   [&](int, int, int added) { addedThisTurn += added; });
  const QString text = paragraphsOf(0, 1000);
  browser->showMarkdown(text);
  QList<qsizetype> turns;
  QElapsedTimer timer;
  timer.start();
  while (browser->isReading() && timer.elapsed() < 20000) {
    addedThisTurn = 0;
    QApplication::processEvents(QEventLoop::AllEvents);
    if (addedThisTurn > 0) turns.append(addedThisTurn);
  }
  ASSERT_FALSE(browser->isReading());
  EXPECT_GT(turns.size(), 3) << "in pieces over turns";
  for (const qsizetype added : turns) EXPECT_LE(added, OutsideMarkdownBrowser::kCharsPerTurn + 200);
  EXPECT_EQ(shown, 1) << "shown once, whole";
  EXPECT_FALSE(browser->toPlainText().contains(QStringLiteral("first answer")));
  EXPECT_TRUE(browser->toPlainText().endsWith(QStringLiteral("Paragraph 999 has some words that wrap over a line or two.")));

  // Scrolled to the middle with a word selected there: a read of the text grown keeps both.
  QScrollBar* bar = browser->verticalScrollBar();
  bar->setValue(bar->maximum() / 2);
  const int scrolled = bar->value();
  QTextCursor selection = browser->cursorForPosition(QPoint(20, 20));
  selection.select(QTextCursor::WordUnderCursor);
  const QString word = selection.selectedText();
  ASSERT_FALSE(word.isEmpty());
  browser->setTextCursor(selection);
  const QTextDocument* document = browser->document();
  showAndWait(*browser, text + paragraphsOf(1000, 1020));
  EXPECT_EQ(browser->document(), document);
  EXPECT_EQ(bar->value(), scrolled);
  EXPECT_EQ(browser->textCursor().selectedText(), word);
  EXPECT_EQ(browser->textCursor().selectionStart(), selection.selectionStart());

  // Following the end: at the end it stays at the end as the text grows; further up it stays put.
  browser->setFollowsEnd(true);
  bar->setValue(bar->maximum());
  showAndWait(*browser, text + paragraphsOf(1000, 1080));
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_GT(bar->value(), scrolled);
  bar->setValue(scrolled);
  showAndWait(*browser, text + paragraphsOf(1000, 1100));
  EXPECT_EQ(bar->value(), scrolled);
  EXPECT_EQ(browser->document(), document);
}

// One read runs at a time while the text keeps changing; once it rests for the browser's interval,
// a read still running for an older form is given up, its reader ended at once, and the last form
// is read next: it shows well within the budget of that read, on the clock. A person typing over a
// read that takes seconds piles up no reads.
TEST(OutsideMarkdown, TheLastFormOfAChangingTextShowsWithinTheBudgetAndEndsTheReadItReplaced) {
  core::async::FakeClock fake;
  core::async::ScopedClockOverride use(fake);
  OutsideMarkdownBrowser browser;
  // A shape cmark-gfm takes seconds over, within the early limits.
  browser.showMarkdown(deskui_testing::markdownDelimiterRun(39'900));
  qint64 slow = 0;
  QElapsedTimer timer;
  timer.start();
  while (slow == 0 && timer.elapsed() < 10000) {
    const auto reading = core::reader::ReaderPool::shared().readingPids(core::reader::ReaderKind::markdown);
    if (!reading.empty()) slow = reading.front();
    QThread::msleep(1);
  }
  ASSERT_NE(slow, 0) << "its reader reads it";
  QString text;
  for (int i = 0; i < 30; ++i) {
    fake.advance(core::async::Duration(10));
    text += QStringLiteral("**typed** %1 ").arg(i);
    browser.showMarkdown(text);
    EXPECT_EQ(browser.readsRunning(), 1) << "one at a time while it changes";
  }
  EXPECT_TRUE(QFile::exists(QStringLiteral("/proc/%1").arg(slow))) << "read on while the text changes";
  const auto last = core::async::elapsed();
  fake.advance(OutsideMarkdownBrowser::kReadInterval);
  timer.restart();
  while (browser.isReading() && timer.elapsed() < 10000) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_LE(browser.readsRunning(), 1);
  }
  EXPECT_FALSE(browser.isReading());
  EXPECT_LT(timer.elapsed(), 3000) << "the slow read did not run to its end";
  EXPECT_LT(core::async::elapsed() - last, kOutsideMarkdownReadBudget);
  EXPECT_EQ(browser.toPlainText(), QString(text).remove(QStringLiteral("**")).trimmed());
  EXPECT_FALSE(browser.refusal().has_value());
  EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1").arg(slow))) << "the reader of the replaced read is gone";

  // Typed on at its end, the slow text's read goes on (its text is continued, not replaced) to its
  // budget; then the text shows plain and what is typed after goes in without a read.
  OutsideMarkdownBrowser typing;
  QString typed = deskui_testing::markdownDelimiterRun(39'900);
  typing.showMarkdown(typed);
  qint64 reader = 0;
  timer.restart();
  while (reader == 0 && timer.elapsed() < 10000) {
    const auto reading = core::reader::ReaderPool::shared().readingPids(core::reader::ReaderKind::markdown);
    if (!reading.empty()) reader = reading.front();
    QThread::msleep(1);
  }
  for (int i = 0; i < 5; ++i) {
    fake.advance(OutsideMarkdownBrowser::kReadInterval + core::async::Duration(10));
    typed += QStringLiteral("x");
    typing.showMarkdown(typed);
    EXPECT_EQ(typing.readsRunning(), 1);
  }
  EXPECT_TRUE(QFile::exists(QStringLiteral("/proc/%1").arg(reader))) << "not given up for a text that continues it";
  fake.advance(kOutsideMarkdownReadBudget);
  timer.restart();
  while (typing.isReading() && timer.elapsed() < 10000) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  EXPECT_EQ(typing.refusal(), OutsideMarkdownRefusal::tooLarge);
  EXPECT_TRUE(typing.toPlainText().endsWith(QStringLiteral("xxxxx")));
  EXPECT_EQ(typing.readsRunning(), 0);
  EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1").arg(reader))) << "ended at its budget";
}

// Shapes the layout once took whole (a table padded to 100 columns in a 1.2-kB answer, a row of
// 9,900 cells, a numbered list of 37 kB, a long tight one): each piece a browser puts in at once
// costs a block's worth at most, no table it holds is wider than a group of columns, every cell and
// item is there, and the numbers count on over the pieces. The browser shows each whole without
// holding the window (the figures: bench_outside_markdown).
TEST(OutsideMarkdown, EveryPieceOfAReadHoldsABoundedCost) {
  const struct {
    const char* name;
    QString text;
    int cells;
    int items;
  } cases[] = {
      {"a table padded to 100 columns", deskui_testing::markdownPaddedTable(100, 398, QStringLiteral("\v")), 100 * 399, 0},
      {"a row of 9,900 cells", deskui_testing::markdownPaddedTable(9900, 0, QString()), 9900, 0},
      {"a loose numbered list", deskui_testing::markdownNumberedList(4600, QStringLiteral("a\n")), 0, 4600},
      {"a tight numbered list", deskui_testing::markdownNumberedList(3000, QStringLiteral("step")), 0, 3000},
  };
  OutsideMarkdownOptions options;
  options.tooLargeLine = QStringLiteral("too large");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OutsideMarkdownRead read = readOutsideMarkdown(deskui_testing::withEnd(c.text), options);
    ASSERT_FALSE(read.refusal);
    for (const OutsideMarkdownPiece& piece : read.pieces) EXPECT_LE(piece.cost, kBlockCharsAtOnce);
    int cells = 0;
    for (QTextFrame* frame : read.document->rootFrame()->childFrames()) {
      const auto* table = qobject_cast<QTextTable*>(frame);
      ASSERT_NE(table, nullptr);
      EXPECT_LE(table->columns(), kOutsideTableColumnsAtOnce);
      cells += table->rows() * table->columns();
    }
    EXPECT_EQ(cells, c.cells);
    int items = 0;
    for (QTextBlock block = read.document->begin(); block.isValid(); block = block.next()) {
      if (const QString number = outsideListNumber(block); !number.isEmpty()) EXPECT_EQ(number, QStringLiteral("%1.").arg(++items));
    }
    EXPECT_EQ(items, c.items);

    QWidget window;
    window.resize(920, 720);
    auto* browser = new OutsideMarkdownBrowser(&window);
    browser->resize(900, 700);
    window.show();
    const auto stall = deskui_testing::longestStallUntil([&] { browser->showMarkdown(deskui_testing::withEnd(c.text)); },
                                                         [&] { return !browser->isReading(); });
    ASSERT_TRUE(stall.reached);
    EXPECT_LT(stall.longestMs, deskui_testing::kWindowHeldMs);
    EXPECT_FALSE(browser->refusal().has_value());
    EXPECT_TRUE(browser->toPlainText().endsWith(deskui_testing::kLargeMarkdownEnd));
  }
}

}  // namespace
}  // namespace core::widgets
