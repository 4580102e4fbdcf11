#include "core/widgets/outside_text.h"

#include "core/widgets/app_dialog.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>

namespace core::widgets {
namespace {

void runUntilComplete(const OutsideTextView& view, int* turns = nullptr) {
  for (int i = 0; i < 10000 && !view.isComplete(); ++i) {
    QApplication::processEvents();
    if (turns) ++*turns;
  }
}

// Every shape a line can end in, a line far longer than a block with no space in it, characters
// of two code units and a base with its marks across the places a block may end, and the two
// characters the document would take for a frame's bounds.
QString awkwardText() {
  QString text = QStringLiteral("first line\r\nsecond\rthird\nfourth") + QChar::ParagraphSeparator +
                 QStringLiteral("<b>not bold</b> & R&D") + QChar(0xFDD0) + QChar(0xFDD1) + QLatin1Char('\n');
  for (int i = 0; i < 3 * OutsideTextView::kBlockChars; ++i) {
    if (i % 7 == 0) {
      text += QString::fromUtf8("\U0001F600");
    } else if (i % 5 == 0) {
      text += QStringLiteral("e\u0301\u0323");
    } else {
      text += QChar(u'a' + i % 26);
    }
  }
  text += QStringLiteral("\n\nlast, after an empty line\n");
  return text;
}

TEST(OutsideTextView, HoldsAllOfTheTextInPiecesAndCopiesItAsGiven) {
  QString text;
  for (int i = 0; i < 40; ++i) text += awkwardText();
  ASSERT_GT(text.size(), 4 * OutsideTextView::kPieceChars);
  OutsideTextView view;
  view.resize(500, 300);
  view.show();
  view.setText(text);
  EXPECT_FALSE(view.isComplete());
  EXPECT_LT(view.document()->characterCount(), text.size() / 2) << "the first turn takes one piece only";
  int turns = 0;
  runUntilComplete(view, &turns);
  ASSERT_TRUE(view.isComplete());
  EXPECT_GE(turns, 4);
  EXPECT_TRUE(view.property("complete").toBool());

  // No block is longer than one, and none ends inside a character.
  for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
    const QString shown = block.text();
    ASSERT_LE(shown.size(), OutsideTextView::kBlockChars);
    if (!shown.isEmpty()) {
      EXPECT_FALSE(shown.back().isHighSurrogate()) << block.blockNumber();
    }
    if (block.next().isValid() && !block.next().text().isEmpty()) {
      EXPECT_FALSE(block.next().text().front().isMark()) << block.blockNumber();
    }
  }
  // Nothing in it reads as markup, and the frame characters show as one character each.
  EXPECT_TRUE(view.document()->toPlainText().contains(QStringLiteral("<b>not bold</b> & R&D")));
  EXPECT_EQ(view.document()->toPlainText().count(QChar::ReplacementCharacter), 80);

  // What is copied is the text as given: all of it, or any stretch across blocks and pieces.
  const int end = view.document()->characterCount() - 1;
  EXPECT_EQ(view.textBetween(0, end), text);
  view.selectAll();
  view.copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
  QTextCursor cursor(view.document());
  const int from = view.document()->findBlockByNumber(9).position() + 3;
  const int to = view.document()->findBlockByNumber(200).position() + 11;
  cursor.setPosition(from);
  cursor.setPosition(to, QTextCursor::KeepAnchor);
  view.setTextCursor(cursor);
  view.copy();
  const QString copied = QGuiApplication::clipboard()->text();
  EXPECT_EQ(copied, view.selectedText());
  EXPECT_TRUE(text.contains(copied));
  EXPECT_TRUE(copied.contains(QStringLiteral("\r\nsecond\rthird\n")));

  // The same text again keeps the selection; another one starts over.
  view.setText(QString(text));
  EXPECT_EQ(view.selectedText(), copied);
  view.setText(QStringLiteral("short"));
  EXPECT_TRUE(view.isComplete());
  EXPECT_EQ(view.document()->toPlainText(), QStringLiteral("short"));
  view.setText(QString());
  EXPECT_TRUE(view.document()->isEmpty());
}

// A text replaced while it is still being fed is not fed on into the new one.
TEST(OutsideTextView, ANewTextWhileFeedingStartsOver) {
  OutsideTextView view;
  view.setText(QString(8 * OutsideTextView::kPieceChars, QLatin1Char('x')));
  QApplication::processEvents();
  ASSERT_FALSE(view.isComplete());
  view.setText(QStringLiteral("a\nb"));
  runUntilComplete(view);
  EXPECT_EQ(view.document()->toPlainText(), QStringLiteral("a\nb"));
  EXPECT_EQ(view.textBetween(0, 3), QStringLiteral("a\nb"));
}

TEST(OutsideTextView, AsksForTheHeightOfItsLinesUpToItsPreferredCount) {
  OutsideTextView view;
  view.setPreferredLines(10);
  view.setText(QStringLiteral("one\ntwo"));
  const int two = view.sizeHint().height();
  view.setText(QString(100000, QLatin1Char('z')));
  const int many = view.sizeHint().height();
  view.setText(QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nten\neleven"));
  EXPECT_EQ(view.sizeHint().height(), many);
  EXPECT_GT(many - two, 7 * view.fontMetrics().lineSpacing());
}

TEST(TextStart, CutsAtALengthOrALineCountNeverInsideACharacter) {
  const QString emoji = QString::fromUtf8("\U0001F600");
  const struct {
    const char* name;
    QString text;
    int chars;
    int lines;
    QString start;
    bool cut;
  } cases[] = {
      {"short", QStringLiteral("a status"), 20, 3, QStringLiteral("a status"), false},
      {"exactly the length", QStringLiteral("abcde"), 5, 3, QStringLiteral("abcde"), false},
      {"longer", QStringLiteral("abcdefgh"), 5, 3, QStringLiteral("abcde…"), true},
      {"too many lines", QStringLiteral("1\n2\n3\n4"), 100, 3, QStringLiteral("1\n2\n3…"), true},
      {"the lines it may show", QStringLiteral("1\n2\n3"), 100, 3, QStringLiteral("1\n2\n3"), false},
      // Every line separator ends a line, "\r\n" once.
      {"lines ended every way", QStringLiteral("1\r\n2\r3\v4"), 100, 3, QStringLiteral("1\r\n2\r3…"), true},
      {"line separators", QStringLiteral("1\u20282\u20293\f4\u00855"), 100, 4, QStringLiteral("1\u20282\u20293\f4…"), true},
      {"a pair at the cut", QStringLiteral("abcd") + emoji + QStringLiteral("z"), 5, 3, QStringLiteral("abcd…"), true},
      {"marks at the cut", QStringLiteral("abce\u0301\u0323z"), 5, 3, QStringLiteral("abc…"), true},
      {"spaces before the cut", QStringLiteral("ab   cdef"), 5, 3, QStringLiteral("ab…"), true},
      {"empty", QString(), 5, 3, QString(), false},
  };
  for (const auto& c : cases) {
    const TextStart start = textStart(c.text, c.chars, c.lines);
    EXPECT_EQ(start.text, c.start) << c.name;
    EXPECT_EQ(start.cut, c.cut) << c.name;
  }
}

TEST(OutsideTextLabel, ShowsTheStartAndShowAllOpensAllOfIt) {
  QWidget window;
  window.resize(1000, 700);
  auto* label = new OutsideTextLabel(&window);
  label->setTitle(QStringLiteral("Log"));
  window.show();

  label->setText(QStringLiteral("<b>short</b> & R&D"));
  EXPECT_FALSE(label->isCut());
  EXPECT_EQ(label->label()->text(), QStringLiteral("<b>short</b> & R&D"));
  EXPECT_EQ(label->label()->textFormat(), Qt::PlainText);
  EXPECT_TRUE(label->showAllButton()->isHidden());

  QString log;
  for (int i = 0; i < 20000; ++i) log += QStringLiteral("line %1 of the log <i>x</i>\n").arg(i);
  label->setText(log);
  EXPECT_TRUE(label->isCut());
  EXPECT_LE(label->label()->text().size(), kTextStartChars + 1);
  EXPECT_TRUE(label->label()->text().startsWith(QStringLiteral("line 0 of the log <i>x</i>\nline 1")));
  EXPECT_EQ(label->text(), log);
  ASSERT_FALSE(label->showAllButton()->isHidden());

  label->showAllButton()->click();
  QApplication::processEvents();
  auto* dialog = window.findChild<ResponsiveDialog*>();
  ASSERT_NE(dialog, nullptr);
  auto* all = dialog->findChild<OutsideTextView*>(QStringLiteral("app_dialog_full_text"));
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->text(), log);
  runUntilComplete(*all);
  EXPECT_EQ(all->textBetween(0, all->document()->characterCount() - 1), log);
  QGuiApplication::clipboard()->clear();
  dialog->findChild<QPushButton*>(QStringLiteral("app_dialog_copy"))->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), log);
  dialog->findChild<QPushButton*>(QStringLiteral("app_dialog_close"))->click();

  label->setText(QStringLiteral("short again"));
  EXPECT_FALSE(label->isCut());
  EXPECT_TRUE(label->showAllButton()->isHidden());
}

// A label of text broken by other separators than "\n" is as short as one of "\n" (2,000 characters
// broken by U+2028 made a label 9,338 px tall), whichever separator Qt breaks at.
TEST(OutsideTextLabel, EveryLineSeparatorCountsTowardItsLines) {
  QWidget window;
  window.resize(600, 400);
  auto* label = new OutsideTextLabel(&window);
  label->setText(QStringLiteral("ab\n").repeated(1000));
  const int newlines = label->label()->heightForWidth(500);
  for (const QChar separator : {QChar(0x2028), QChar(0x2029), QChar(u'\r'), QChar(u'\v'), QChar(u'\f'), QChar(0x0085)}) {
    label->setText(QString(QStringLiteral("ab")).append(separator).repeated(1000));
    EXPECT_TRUE(label->isCut()) << int(separator.unicode());
    EXPECT_LE(label->label()->heightForWidth(500), newlines) << int(separator.unicode());
    label->label()->setTextInteractionFlags(Qt::TextSelectableByMouse);
    EXPECT_LE(label->label()->heightForWidth(500), newlines) << int(separator.unicode()) << ", selectable";
    label->label()->setTextInteractionFlags(Qt::NoTextInteraction);
  }
}

// A message of a plain dialog too long to lay out at once shows whole in the piecewise view; a
// short one keeps its box.
TEST(OutsideTextLabel, ALongDialogMessageShowsInTheView) {
  QWidget window;
  window.resize(1000, 700);
  window.show();
  const QString detail = QString(300000, QLatin1Char('e'));
  auto* long_ = AppDialog::info(&window, QStringLiteral("Failed"), detail);
  auto* view = long_->findChild<OutsideTextView*>(QStringLiteral("app_dialog_message"));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->text(), detail);
  long_->done(AppDialog::kConfirmed);
  auto* short_ = AppDialog::info(&window, QStringLiteral("Failed"), QStringLiteral("a short reason"));
  EXPECT_EQ(short_->findChild<OutsideTextView*>(), nullptr);
  short_->done(AppDialog::kConfirmed);
}

// The places that show a moment's text (a tooltip, a snack bar, a line or two of ElidedText) show
// the start of a long one and lay out no more of it.
TEST(TextStart, TooltipsBarsAndShortLinesShowTheStartOfALongText) {
  QString log;
  for (int i = 0; i < 50000; ++i) log += QStringLiteral("<b>%1</b> a line of the log\n").arg(i);
  const QString tip = plainToolTip(log);
  EXPECT_LT(tip.size(), 2 * kToolTipChars);
  QTextDocument shown;
  shown.setHtml(tip);
  EXPECT_TRUE(shown.toPlainText().startsWith(QStringLiteral("<b>0</b> a line of the log\n<b>1</b>")));
  EXPECT_TRUE(shown.toPlainText().endsWith(QChar(0x2026)));

  QWidget window;
  auto* bar = AppSnackBar::error(&window, log);
  for (auto* label : bar->findChildren<QLabel*>()) EXPECT_LE(label->text().size(), 401);
  delete bar;

  ElidedText lines(log);
  lines.setMaxLines(2);
  lines.resize(300, 100);
  EXPECT_EQ(lines.lineCountForWidth(300), 2);
  EXPECT_TRUE(lines.isElided());
  ElidedText oneLong(QString(300000, QLatin1Char('w')));
  oneLong.setMaxLines(1);
  oneLong.resize(300, 40);
  EXPECT_EQ(oneLong.lineCountForWidth(300), 1);
  EXPECT_TRUE(oneLong.isElided());
  EXPECT_LE(oneLong.sizeHint().width(), 482);
}

}  // namespace
}  // namespace core::widgets
