// The option card and the progress box of the PDF tool pages, as they are drawn.

#include "features/tools/document/presentation/widgets/option_card.h"
#include "features/tools/document/presentation/widgets/process_progress_indicator.h"
#include "testing/render_gallery.h"

#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <limits>

namespace features::document_tools {
namespace {

// Runs one box through all states in turn, so it also covers the way from a percentage to a
// running bar and back.
TEST(ProcessProgressIndicator, ShowsTheWholePercentOrNoneWhenIndeterminate) {
  ProcessProgressIndicator box;
  box.resize(420, 80);
  box.show();
  struct Case {
    double progress;
    const char* shown;
    int bar;
  };
  // 0.999 must read 99%, not a rounded 100%, while the finer bar stands at 999 of 1000. Values
  // outside 0 to 1 are held to the nearest end, and NaN counts as 0.
  const Case cases[] = {{0, "0%", 0},         {0.5, "50%", 500},   {0.999, "99%", 999}, {1, "100%", 1000},
                        {1.7, "100%", 1000}, {-0.2, "0%", 0},     {std::numeric_limits<double>::quiet_NaN(), "0%", 0}};
  for (const auto& c : cases) {
    box.setState(c.progress, QStringLiteral("正在处理..."), false);
    EXPECT_TRUE(box.percentLabel()->isVisibleTo(&box)) << c.progress;
    EXPECT_EQ(box.percentLabel()->text(), QString::fromLatin1(c.shown)) << c.progress;
    EXPECT_EQ(box.bar()->value(), c.bar) << c.progress;
  }
  // A maximum of 0, with a minimum of 0, is how QProgressBar shows a busy bar.
  box.setState(0.999, QStringLiteral("正在处理..."), true);
  EXPECT_FALSE(box.percentLabel()->isVisibleTo(&box)) << "a running bar has no percentage";
  EXPECT_EQ(box.bar()->maximum(), 0) << "and no value";
  // The range has to come back, or the bar would keep running.
  box.setState(0.25, QStringLiteral("正在处理..."), false);
  EXPECT_TRUE(box.percentLabel()->isVisibleTo(&box));
  EXPECT_EQ(box.bar()->maximum(), 1000);
}

// Follows one card through its tooltip and title changes; events run after a title or size change
// so that the layout settles before the text is read.
TEST(OptionCard, HelpIconOnlyWithATooltipAndLongTitlesEndInAnEllipsis) {
  auto* child = new QLabel(QStringLiteral("setting"));
  OptionCard card(QStringLiteral("tune"), child);
  card.setTitle(QStringLiteral("页面范围"));
  card.resize(300, 120);
  card.show();
  deskui_testing::runEvents(2);
  EXPECT_FALSE(card.helpIcon()->isVisibleTo(&card));
  card.setTooltip(QStringLiteral("使用逗号分隔多个范围"));
  EXPECT_TRUE(card.helpIcon()->isVisibleTo(&card));
  EXPECT_TRUE(card.helpIcon()->toolTip().contains(QStringLiteral("使用逗号分隔多个范围")));
  // An empty tooltip takes the icon away again.
  card.setTooltip(QString());
  EXPECT_FALSE(card.helpIcon()->isVisibleTo(&card));
  EXPECT_EQ(card.titleLabel()->text(), QStringLiteral("页面范围")) << "a short title is shown whole";

  const QString longTitle = QStringLiteral("Output file names follow the source name and the page range, and a taken name gets a number");
  card.setTitle(longTitle);
  deskui_testing::runEvents(2);
  const QString shown = card.titleLabel()->text();
  // The shortened text is only what is drawn: the accessible name must still hold the whole title.
  EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
  // One line break at most means two lines at most.
  EXPECT_LE(shown.count(QLatin1Char('\n')), 1) << "two lines at most";
  EXPECT_EQ(card.titleLabel()->accessibleName(), longTitle);
  EXPECT_EQ(child->width(), card.contentsRect().width() - 28) << "the setting keeps the card's full width";

  // The card has to keep the full title, since widening it must bring back the text that was cut.
  card.resize(2400, 120);  // room enough: the whole title again
  deskui_testing::runEvents(2);
  EXPECT_EQ(card.titleLabel()->text(), longTitle);
}

}  // namespace
}  // namespace features::document_tools
