#include "core/widgets/outside_markdown.h"

#include "testing/named_pipe_probe.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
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
    browser.showMarkdown(markdown);
    check("browser", *browser.document(), browser.grab().toImage());
  }
}

// A plain document that the browser's owner sets on it asks the browser, which answers every
// image with the placeholder: the toolkit's own fallback never reads the name.
TEST(OutsideMarkdown, OwnersPlainDocumentOpensNothing) {
  deskui_testing::NamedPipeProbe probe;
  ASSERT_TRUE(probe.valid());
  OutsideMarkdownBrowser browser;
  browser.resize(480, 640);
  auto* plain = new QTextDocument(&browser);
  browser.setDocument(plain);
  // plain-text-ok: a test document that keeps its image names, to reach the browser's answer
  plain->setMarkdown(probe.markdown(), QTextDocument::MarkdownNoHTML);
  EXPECT_EQ(imageNamesOf(*plain).size(), probe.imageNames().size() + 1);
  EXPECT_FALSE(deskui_testing::NamedPipeProbe::showsRed(browser.grab().toImage()));
  EXPECT_EQ(probe.opens(), 0);
  // The next Markdown goes into the browser's own document again.
  browser.showMarkdown(QStringLiteral("<b>again</b> ![x](picture.png)"));
  EXPECT_EQ(browser.toPlainText(), QStringLiteral("<b>again</b> x"));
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
