#include "core/widgets/outside_markdown.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>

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

// An image that the Markdown names is never read, not even one that exists.
TEST(OutsideMarkdown, NamedFilesAreNotRead) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("shot.png"));
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(path));
  const QUrl url = QUrl::fromLocalFile(path);
  const QString markdown = QStringLiteral("![shot](%1)").arg(url.toString());

  InertTextDocument document;
  setOutsideMarkdown(document, markdown);
  EXPECT_EQ(shownOf(document).images, 1);
  EXPECT_FALSE(document.resource(QTextDocument::ImageResource, url).isValid());

  OutsideMarkdownBrowser browser;
  browser.showMarkdown(markdown);
  EXPECT_EQ(shownOf(*browser.document()).images, 1);
  EXPECT_FALSE(browser.document()->resource(QTextDocument::ImageResource, url).isValid());
  EXPECT_FALSE(browser.loadResource(QTextDocument::ImageResource, url).isValid());
  // A document swapped in by its owner is swapped back out for the next Markdown.
  QTextDocument other;
  browser.setDocument(&other);
  browser.showMarkdown(QStringLiteral("<b>again</b>"));
  EXPECT_TRUE(browser.toPlainText().contains(QStringLiteral("<b>again</b>")));
}

// A link is followed only with an opener, and only to the web.
TEST(OutsideMarkdown, OnlyWebLinksReachTheOpener) {
  OutsideMarkdownBrowser browser;
  browser.showMarkdown(QStringLiteral("[web](https://example.com/a) [local](file:///etc/hosts) [js](javascript:x())"));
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

}  // namespace
}  // namespace core::widgets
