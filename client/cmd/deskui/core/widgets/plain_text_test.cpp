#include "core/widgets/plain_text.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTextDocument>

namespace core::widgets {
namespace {

// What a tooltip shows: Qt reads it as rich text when it looks like markup.
QString shownToolTip(const QString& tip) {
  if (!Qt::mightBeRichText(tip)) {
    return tip;
  }
  QTextDocument doc;
  doc.setHtml(tip);
  return doc.toPlainText();
}

TEST(PlainText, OutsideTextIsShownAsItReads) {
  const QString cases[] = {
      QStringLiteral("<b>bold</b> name.pdf"),
      QStringLiteral("<img src=\"http://example.com/x.png\">"),
      QStringLiteral("a &amp; b &lt; c"),
      QStringLiteral("line one\n  line two"),
      QStringLiteral("<a href=\"file:///etc/passwd\">open</a>"),
      QStringLiteral("plain 报告 v2"),
  };
  for (const QString& text : cases) {
    auto* label = plainLabel(text);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), text);
    delete label;
    EXPECT_EQ(shownToolTip(plainToolTip(text)), text) << text.toStdString();
  }
  EXPECT_TRUE(plainToolTip(QString()).isEmpty());
  // Ordinary text stays what it is: a screen reader reads the tooltip as well.
  EXPECT_EQ(plainToolTip(QStringLiteral("a < b, 5 > 3")), QStringLiteral("a < b, 5 > 3"));

  QLabel rich;
  setPlainText(&rich, QStringLiteral("<i>x</i>"));
  EXPECT_EQ(rich.textFormat(), Qt::PlainText);
  QWidget w;
  setPlainToolTip(&w, QStringLiteral("<i>x</i>"));
  EXPECT_EQ(shownToolTip(w.toolTip()), QStringLiteral("<i>x</i>"));
}

}  // namespace
}  // namespace core::widgets
