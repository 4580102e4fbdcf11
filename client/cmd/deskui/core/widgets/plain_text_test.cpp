#include "core/widgets/plain_text.h"

#include "core/widgets/dialog_parts.h"
#include "core/widgets/settings_page_parts.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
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

// The shared makers are handed answers, ids and names: none of their labels reads markup, only the
// maker named for it does.
TEST(PlainText, TheSharedLabelMakersMakePlainLabels) {
  namespace parts = settings_parts;
  QWidget page;
  QLabel* title = nullptr;
  QHBoxLayout* actions = nullptr;
  (void)parts::header(&page, &title, &actions);
  QLabel* empty = nullptr;
  (void)parts::emptyCard(&page, 8, QStringLiteral("inbox"), 24, 8, QString(), &empty);
  auto* field = new QLineEdit(&page);
  const std::pair<const char*, QLabel*> made[] = {
      {"textLabel", parts::textLabel(&page, core::theme::TextRole::bodySmall, "muted")},
      {"chip", parts::chip(&page)},
      {"header", title},
      {"emptyCard", empty},
      {"dialog title", dialog_parts::title(QString(), true)},
      {"fieldCaption", dialog_parts::fieldCaption(&page, QString(), field)},
  };
  const QString markup = QStringLiteral("<font size=7>t-1</font>");
  for (const auto& [maker, label] : made) {
    label->setText(markup);
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << maker;
    EXPECT_EQ(label->text(), markup) << maker;
  }
  delete made[4].second;
  auto* rich = parts::richTextLabel(&page, core::theme::TextRole::bodySmall);
  EXPECT_EQ(rich->textFormat(), Qt::RichText);
}

// A name with "&" on a button, a menu entry or a tab reads as typed and makes no Alt shortcut.
TEST(PlainText, EscapedNamesKeepTheirAmpersands) {
  const QString name = QStringLiteral("R&D <b>x</b> && Q&&A &");
  const QString escaped = escapeMnemonics(name);
  EXPECT_TRUE(QKeySequence::mnemonic(name).count() > 0) << "the fault: a name of its own makes a shortcut";
  EXPECT_TRUE(QKeySequence::mnemonic(escaped).isEmpty());
  // What a screen reader and a tool bar read of them is the name as typed.
  QPushButton button(escaped);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&button)->text(QAccessible::Name), name);
  QMenu menu;
  EXPECT_EQ(menu.addAction(escaped)->iconText(), name);
  EXPECT_EQ(escapeMnemonics(QString()), QString());
}

}  // namespace
}  // namespace core::widgets
