/*
 * Builds one window with six texts, three cut short in different ways and three that must pass,
 * and checks the findings of cutCardTexts. The heights come from heightForWidth, so the cases do
 * not depend on the font's size.
 */
#include "testing/card_text_checks.h"

#include "core/widgets/elided_text.h"

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QWidget>

namespace deskui_testing {
namespace {

using core::widgets::ElidedText;

ElidedText* textIn(QWidget* parent, const QString& text, QRect geometry, int lines = 2) {
  auto* t = new ElidedText(text, parent);
  t->setMaxLines(lines);
  t->setGeometry(geometry);
  return t;
}

// Elided texts, texts shorter than their lines and texts their card cuts off are found; a text
// scrolled out of view, a hidden one and one that fits are not.
TEST(CardTextChecks, FindsTextsCutShortButNotThoseScrolledAway) {
  QWidget root;
  root.resize(400, 300);
  const QString longText = QStringLiteral("A description far longer than the narrow card it stands in can hold");
  auto* fits = textIn(&root, QStringLiteral("Fits"), {0, 0, 200, 40});
  fits->resize(200, fits->heightForWidth(200));
  auto* elided = textIn(&root, longText, {0, 50, 60, 40}, 1);
  elided->resize(60, elided->heightForWidth(60));
  auto* squeezed = textIn(&root, QStringLiteral("Two lines of text\nin a box of one"), {0, 100, 300, 0});
  // Half the height its two lines need: the width is ample, so it is the missing height that makes
  // this text count as elided.
  squeezed->resize(300, squeezed->heightForWidth(300) / 2);
  auto* card = new QWidget(&root);
  card->setGeometry(0, 150, 200, 20);
  // The card is 20 high and the text starts at 10, so only 10 rows of it can show.
  auto* cutOff = textIn(card, QStringLiteral("Below its card's edge"), {0, 10, 200, 0});
  cutOff->resize(200, cutOff->heightForWidth(200));
  auto* hidden = textIn(&root, longText, {210, 0, 40, 20}, 1);
  hidden->hide();
  auto* scroll = new QScrollArea(&root);
  scroll->setGeometry(0, 200, 300, 100);
  auto* content = new QWidget;
  content->resize(280, 1000);
  // Inside its content (1000 high) but far below the 100 high scroll area, so no ancestor up to
  // the content cuts it.
  auto* far = textIn(content, QStringLiteral("Far down the list"), {0, 900, 200, 0});
  far->resize(200, far->heightForWidth(200));
  scroll->setWidget(content);
  root.show();

  const QStringList found = cutCardTexts(&root);
  // ASSERT, not EXPECT: the lines below index the list. They also rely on the findings coming in
  // the order the texts were created.
  ASSERT_EQ(found.size(), 3) << found.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(found[0].startsWith(longText + QStringLiteral(": elided")));
  EXPECT_TRUE(found[1].startsWith(QStringLiteral("Two lines of text\nin a box of one: elided")));
  EXPECT_TRUE(found[2].startsWith(QStringLiteral("Below its card's edge:")));
  EXPECT_TRUE(found[2].contains(QStringLiteral("cut off")));
}

}  // namespace
}  // namespace deskui_testing
