#include "core/widgets/outside_markdown_tree.h"

#include "core/reader/markdown_read.h"
#include "core/widgets/outside_markdown.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

namespace core::widgets {
namespace {

QString listStyleName(QTextListFormat::Style style) {
  switch (style) {
    case QTextListFormat::ListDisc: return QStringLiteral("disc");
    case QTextListFormat::ListCircle: return QStringLiteral("circle");
    case QTextListFormat::ListSquare: return QStringLiteral("square");
    case QTextListFormat::ListDecimal: return QStringLiteral("decimal");
    default: return QStringLiteral("other");
  }
}

QString alignmentName(Qt::Alignment alignment) {
  if (alignment & Qt::AlignRight) return QStringLiteral(",right");
  if (alignment & Qt::AlignHCenter) return QStringLiteral(",center");
  if (alignment & Qt::AlignLeft) return QStringLiteral(",left");
  return {};
}

// The inline text of a block, its marks drawn as Markdown draws them: _italic_, **bold** (where the
// block itself is not bold), ~struck~, `code`, [text](href), and {img} for the placeholder.
QString inlineText(const QTextBlock& block) {
  const bool boldBlock = block.charFormat().fontWeight() >= QFont::Bold;
  QString out;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    const QTextCharFormat f = fragment.charFormat();
    if (f.isImageFormat()) {
      out += QStringLiteral("{img}");
      continue;
    }
    QString text = fragment.text().replace(QChar::LineSeparator, QStringLiteral("\\n"));
    if (f.fontFixedPitch()) text = QLatin1Char('`') + text + QLatin1Char('`');
    if (f.fontStrikeOut()) text = QLatin1Char('~') + text + QLatin1Char('~');
    if (f.fontItalic()) text = QLatin1Char('_') + text + QLatin1Char('_');
    if (f.fontWeight() >= QFont::Bold && !boldBlock) text = QStringLiteral("**") + text + QStringLiteral("**");
    if (f.isAnchor()) text = QLatin1Char('[') + text + QStringLiteral("](") + f.anchorHref() + QLatin1Char(')');
    out += text;
  }
  return out;
}

// Each block of the document as its kind and its text: h1..h6, p, q<level>, li(style,indent,marker)
// with [ ] or [x] for a task, code(language), hr, th/td(row,column,alignment), an indent as +n.
// Empty blocks outside a table (the one Qt keeps around a table) are left out.
QString describe(const QTextDocument& document) {
  QStringList blocks;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const QTextBlockFormat f = block.blockFormat();
    QString kind;
    if (QTextTable* table = QTextCursor(block).currentTable()) {
      const QTextTableCell cell = table->cellAt(block.position());
      kind = QStringLiteral("%1(%2,%3%4)")
                 .arg(block.charFormat().fontWeight() >= QFont::Bold ? QStringLiteral("th") : QStringLiteral("td"))
                 .arg(cell.row())
                 .arg(cell.column())
                 .arg(f.hasProperty(QTextFormat::BlockAlignment) ? alignmentName(f.alignment()) : QString());
    } else if (block.text().isEmpty() && !f.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) &&
               !f.hasProperty(QTextFormat::BlockCodeLanguage) && block.textList() == nullptr) {
      continue;
    } else if (QTextList* list = block.textList()) {
      const QString number = outsideListNumber(block);
      kind = QStringLiteral("li(%1,%2,%3)")
                 .arg(listStyleName(list->format().style()))
                 .arg(list->format().indent())
                 .arg(number.isEmpty() ? list->itemText(block) : number);
      if (f.marker() == QTextBlockFormat::MarkerType::Checked) kind += QStringLiteral("[x]");
      if (f.marker() == QTextBlockFormat::MarkerType::Unchecked) kind += QStringLiteral("[ ]");
    } else if (f.headingLevel() > 0) {
      kind = QStringLiteral("h%1").arg(f.headingLevel());
    } else if (f.hasProperty(QTextFormat::BlockCodeLanguage)) {
      kind = QStringLiteral("code(%1)").arg(f.stringProperty(QTextFormat::BlockCodeLanguage));
    } else if (f.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
      kind = QStringLiteral("hr");
    } else {
      kind = QStringLiteral("p");
    }
    if (const int quote = f.intProperty(QTextFormat::BlockQuoteLevel); quote > 0) kind = QStringLiteral("q%1 ").arg(quote) + kind;
    if (f.indent() > 0) kind += QStringLiteral("+%1").arg(f.indent());
    blocks.append(kind + QLatin1Char(':') + inlineText(block));
  }
  return blocks.join(QStringLiteral(" | "));
}

// The path a text takes: parsed by the reader process, its tree built here.
void build(QTextDocument& document, const QString& markdown, const std::atomic<bool>* abandoned = nullptr) {
  const core::reader::MarkdownTreeRead read =
      core::reader::readMarkdownTree(markdown.toUtf8(), {.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30)});
  ASSERT_FALSE(read.refusal) << read.cause.toStdString();
  buildOutsideMarkdown(document, read.tree, read.bounds, abandoned);
}

QString read(const QString& markdown) {
  QTextDocument document;
  build(document, markdown);
  return describe(document);
}

// What the document holds for each piece of GitHub's Markdown: the block kinds and formats the
// views' styles read, the inline marks, links and autolinks, raw HTML as its text, images as their
// alt text, and the lines that only look like a code fence read as CommonMark reads them.
TEST(OutsideMarkdownTree, TheDocumentHoldsWhatTheTreeSays) {
  const struct {
    const char* markdown;
    const char* document;
  } cases[] = {
      {"# One\n## Two\n###### Six", "h1:One | h2:Two | h6:Six"},
      {"Setext\n===", "h1:Setext"},
      {"Some *em*, **strong**, ~~gone~~, `code` and ***both***",
       "p:Some _em_, **strong**, ~gone~, `code` and **_both_**"},
      {"a\\*b\\* &amp; &copy; &#x41;", "p:a*b* & © A"},
      {"soft\nbreak and hard  \nbreak\\\nagain", "p:soft break and hard\\nbreak\\nagain"},
      {"[site](https://example.com \"t\") and <https://a.b/c>", "p:[site](https://example.com) and [https://a.b/c](https://a.b/c)"},
      {"bare www.example.com, https://a.b/c and a@b.co", "p:bare [www.example.com](http://www.example.com), [https://a.b/c](https://a.b/c) and [a@b.co](mailto:a@b.co)"},
      {"[**bold** link](x)", "p:[**bold**](x)[ link](x)"},
      {"<font size=7>big</font> <img src=/etc/hostname>", "p:<font size=7>big</font> <img src=/etc/hostname>"},
      {"<div>\nline\n</div>", "p:<div> line </div>"},
      {"<!-- hidden -->\nshown", "p:<!-- hidden --> | p:shown"},
      {"![alt *text*](p.png) ![](q.png) ![ ](/dev/stdin)", "p:alt text {img} {img}"},
      {"[![badge](x.png)](https://e.com)", "p:[badge](https://e.com)"},
      {"> one\n>> two\n>\n> - item", "q1 p:one | q2 p:two | q1 li(disc,1,.):item"},
      {"- a\n- b\n  - c\n* d\n+ e", "li(disc,1,.):a | li(disc,1,.):b | li(disc,2,.):c | li(circle,1,.):d | li(square,1,.):e"},
      {"1. one\n2. two\n\n3) three\n4) four", "li(decimal,1,1.):one | li(decimal,1,2.):two | li(decimal,1,3)):three | li(decimal,1,4)):four"},
      {"7. seven\n8. eight", "li(decimal,1,7.):seven | li(decimal,1,8.):eight"},
      {"- [ ] open\n- [x] done", "li(disc,1,.)[ ]:open | li(disc,1,.)[x]:done"},
      {"- a\n\n  more of a\n- b", "li(disc,1,.):a | p+1:more of a | li(disc,1,.):b"},
      {"-\n- b", "li(disc,1,.): | li(disc,1,.):b"},
      {"```cpp\nint x;\n\nint y;\n```\nafter", "code(cpp):int x; | code(cpp): | code(cpp):int y; | p:after"},
      {"~~~\n<b>code</b>\n~~~", "code():<b>code</b>"},
      {"    indented\n    code", "code():indented | code():code"},
      {"---\n***", "hr: | hr:"},
      {"| a | b | c |\n|:--|--:|:-:|\n| 1 *e* | 2 |\n| x | y | z | extra |",
       "th(0,0,left):a | th(0,1,right):b | th(0,2,center):c | td(1,0,left):1 _e_ | td(1,1,right):2 | td(1,2,center): | "
       "td(2,0,left):x | td(2,1,right):y | td(2,2,center):z"},
      {"text\n\n| h |\n|---|\n| `a \\| b` |\n\nafter", "p:text | th(0,0):h | td(1,0):`a | b` | p:after"},
      // Lines that only look like a fence: a backtick in the info string, an indent of four, a fence
      // ended by a carriage return.
      {"```a`\n*a* *a*", "p:```a` _a_ _a_"},
      {"    ```\n*a* *a*", "code():``` | p:_a_ _a_"},
      {"```\r*a* *a*", "code():*a* *a*"},
      {"line\r\nnext\rlast", "p:line next last"},
      {"**unclosed *marks [and brackets", "p:**unclosed *marks [and brackets"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read(QString::fromUtf8(c.markdown)), QString::fromUtf8(c.document)) << c.markdown;
  }
}

// A heading's size and weight, code's fixed font, a link's colour, and the paragraph's margins are
// those of Qt's own reader, so that the views' look stays.
TEST(OutsideMarkdownTree, FormatsAreThoseTheViewsStyle) {
  QTextDocument document;
  build(document, QStringLiteral("# Big\n\ntext `code` [l](https://x.y)\n\n```\nblock\n```"));
  const QTextBlock heading = document.begin();
  EXPECT_EQ(heading.begin().fragment().charFormat().intProperty(QTextFormat::FontSizeAdjustment), 3);
  EXPECT_EQ(heading.begin().fragment().charFormat().fontWeight(), QFont::Bold);
  const QTextBlock paragraph = heading.next();
  EXPECT_GT(paragraph.blockFormat().topMargin(), 0);
  EXPECT_EQ(paragraph.blockFormat().topMargin(), paragraph.blockFormat().bottomMargin());
  bool code = false;
  bool link = false;
  for (auto it = paragraph.begin(); !it.atEnd(); ++it) {
    const QTextCharFormat f = it.fragment().charFormat();
    code = code || (f.fontFixedPitch() && it.fragment().text() == QStringLiteral("code"));
    link = link || (f.isAnchor() && f.foreground().style() != Qt::NoBrush);
  }
  EXPECT_TRUE(code);
  EXPECT_TRUE(link);
  const QTextBlock block = paragraph.next();
  EXPECT_TRUE(block.blockFormat().nonBreakableLines());
  EXPECT_EQ(block.blockFormat().stringProperty(QTextFormat::BlockCodeFence), QStringLiteral("`"));
  EXPECT_EQ(block.charFormat().font().family(), block.begin().fragment().charFormat().font().family());
}

// A long list is built in list objects of a few dozen items each (joining a list lays all its items
// out again: 20,000 items took 12 s), each item a bullet as before, or its own number counted on
// over the objects; Qt, which would count within one object, draws none.
TEST(OutsideMarkdownTree, LongListsKeepTheirBulletsAndNumbers) {
  QTextDocument bullets;
  build(bullets, QStringLiteral("- item\n").repeated(200));
  QSet<QTextList*> lists;
  for (QTextBlock block = bullets.begin(); block.isValid(); block = block.next()) {
    ASSERT_NE(block.textList(), nullptr) << block.blockNumber();
    EXPECT_EQ(block.textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(block.textList()->format().indent(), 1);
    EXPECT_LE(block.textList()->count(), 64);
    lists.insert(block.textList());
  }
  EXPECT_EQ(bullets.blockCount(), 200);
  EXPECT_GT(lists.size(), 1);
  QTextDocument numbers;
  build(numbers, QStringLiteral("1) item\n").repeated(200));
  int item = 0;
  for (QTextBlock block = numbers.begin(); block.isValid(); block = block.next()) {
    ASSERT_NE(block.textList(), nullptr) << block.blockNumber();
    EXPECT_EQ(block.textList()->format().style(), QTextListFormat::ListDecimal);
    EXPECT_LE(block.textList()->count(), 64);
    EXPECT_EQ(block.blockFormat().intProperty(QTextFormat::ListStyle), int(QTextListFormat::ListStyleUndefined));
    EXPECT_EQ(outsideListNumber(block), QStringLiteral("%1)").arg(++item));
  }
  EXPECT_EQ(item, 200);
  // A task's box takes the number's place, as Qt draws it.
  QTextDocument tasks;
  build(tasks, QStringLiteral("1. [x] done\n2. open"));
  EXPECT_EQ(tasks.firstBlock().blockFormat().marker(), QTextBlockFormat::MarkerType::Checked);
  EXPECT_FALSE(tasks.firstBlock().blockFormat().hasProperty(QTextFormat::ListStyle));
  EXPECT_TRUE(outsideListNumber(tasks.firstBlock()).isEmpty());
  EXPECT_EQ(outsideListNumber(tasks.lastBlock()), QStringLiteral("2."));
}

// A read given up stops at its next look at the flag, whatever it reads.
TEST(OutsideMarkdownTree, AnAbandonedReadStops) {
  const std::atomic<bool> abandoned{true};
  QTextDocument document;
  const core::reader::MarkdownTreeRead tree = core::reader::readMarkdownTree(QByteArray("*a* ").repeated(20000), {});
  ASSERT_FALSE(tree.refusal);
  EXPECT_THROW(buildOutsideMarkdown(document, tree.tree, tree.bounds, &abandoned), OutsideMarkdownAbandoned);
}

// The numbers of a list the views draw themselves stand where Qt draws its own, in the same font:
// a list read here and drawn with them paints as Qt's own reader's list paints.
TEST(OutsideMarkdownTree, NumbersAreDrawnWhereQtDrawsThem) {
  const QString markdown = QStringLiteral("1. one\n2. **two**\n3. three\n4. four\n5. five\n6. six\n7. seven\n8. eight\n9. nine\n10. ten\n");
  const auto paint = [](QTextDocument& document, bool ours) {
    document.setDocumentMargin(4);
    document.setTextWidth(300);
    QImage image(320, 260, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    context.clip = QRectF(0, 0, 320, 260);
    document.documentLayout()->draw(&painter, context);
    if (ours) drawOutsideListNumbers(painter, document, context.clip, context.palette);
    return image;
  };
  QTextDocument qt;
  qt.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
  QTextDocument read;
  build(read, markdown);
  const QImage expected = paint(qt, false);
  const QImage shown = paint(read, true);
  EXPECT_TRUE(shown == expected) << "the numbers drawn differ from Qt's";
}

}  // namespace
}  // namespace core::widgets
