/*
 * Checks the frame through real layouts: each test builds a page, and those that compare positions
 * or icons show it and process events first, since geometry and theme colours settle only then.
 * Between them they cover the three-part column, a bar with leading tile and subtitle, the default
 * dividers, and a page that moves into a host with another theme. dividersOf() recognises dividers
 * by the property the frame gives them. Expected positions are worked out from the margins and
 * spacing passed in the options.
 */
#include "core/widgets/tool_page_frame.h"

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/elided_text.h"

#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace core::widgets {
namespace {

TEST(ToolPageFrame, TheAppBarNamesItsPartsAndTheBottomBarStandsBelowTheBody) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  // Without margins the page fills the window, so the sizes compared below follow from 640 by 480.
  column->setContentsMargins(0, 0, 0, 0);
  auto* page = new QWidget(&window);
  column->addWidget(page);
  auto* frame = new ToolPageFrame({.name = QStringLiteral("sample"), .barMargins = {12, 10, 20, 10}}, page);
  auto* action = new QPushButton(QStringLiteral("Help"));
  frame->appBar()->addAction(action);
  frame->appBar()->setTitle(QStringLiteral("Merge <PDF>"), QStringLiteral("Back & close"));
  auto* content = new QLabel(QStringLiteral("content"));
  frame->body()->addWidget(content, 1);
  // Made with the page as parent, the bar keeps it (and the size the page gave it).
  auto* bar = new QPushButton(QStringLiteral("Start"), page);
  // A size set by the page before the bar is handed over, as a page would do it.
  bar->setMinimumWidth(150);
  frame->setBottomBar(bar);
  window.resize(640, 480);
  window.show();
  QApplication::processEvents();

  ToolPageAppBar* appBar = frame->appBar();
  EXPECT_EQ(appBar->objectName(), QStringLiteral("sample_app_bar"));
  EXPECT_EQ(appBar->backButton()->objectName(), QStringLiteral("sample_back"));
  EXPECT_EQ(appBar->titleLabel()->objectName(), QStringLiteral("sample_title"));
  EXPECT_EQ(appBar->layout()->contentsMargins(), QMargins(12, 10, 20, 10));
  // Titles are outside text: shown as written, never as markup.
  EXPECT_EQ(appBar->titleLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(appBar->titleLabel()->text(), QStringLiteral("Merge <PDF>"));
  // The role is read through the accessibility interface, the way a screen reader gets it, not
  // from the label itself.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(appBar->titleLabel())->role(), QAccessible::Heading);
  EXPECT_EQ(appBar->backButton()->accessibleName(), QStringLiteral("Back & close"));
  EXPECT_EQ(appBar->backButton()->toolTip(), QStringLiteral("Back & close"));  // as it reads, no entity
  EXPECT_FALSE(appBar->backButton()->icon().isNull());
  // Back, title, then the actions.
  EXPECT_LT(appBar->backButton()->x(), appBar->titleLabel()->x());
  EXPECT_LT(appBar->titleLabel()->x(), action->x());
  // QRect::right() is the last pixel inside, hence the -1. In a bar 640 wide with a right margin
  // of 20, the action ends at 619.
  EXPECT_EQ(action->geometry().right(), appBar->width() - 1 - 20);
  // The body takes the height left between the app bar and the bottom bar.
  EXPECT_GT(content->y(), appBar->geometry().bottom());
  EXPECT_GT(bar->y(), content->geometry().bottom());
  // The same counting from the bottom: the last pixel row of a page 480 high is 479, so nothing
  // lies below the bar.
  EXPECT_EQ(bar->geometry().bottom(), page->height() - 1);
  EXPECT_EQ(frame->bottomBar(), bar);
  EXPECT_EQ(bar->parentWidget(), page);
  EXPECT_EQ(appBar->parentWidget(), page);

  QSignalSpy back(appBar, &ToolPageAppBar::backRequested);
  appBar->backButton()->click();
  EXPECT_EQ(back.count(), 1);
}

// The search goes through all descendants. QLabel is a QFrame too, so the type alone would count
// labels; the property check leaves only dividers.
int dividersOf(const QWidget* page) {
  int count = 0;
  for (const QFrame* frame : page->findChildren<QFrame*>()) {
    if (frame->property("surface").toString() == QStringLiteral("divider")) ++count;
  }
  return count;
}

TEST(ToolPageFrame, ALeadingWidgetAndASubtitleLineWithoutDividers) {
  QWidget page;
  auto* frame = new ToolPageFrame({.name = QStringLiteral("pic"),
                                   .barMargins = {8, 8, 16, 8},
                                   .barLook = {.spacing = 12, .flatBack = true, .title = ToolPageTitle::lineAndSubtitle},
                                   .dividers = false},
                                  &page);
  ToolPageAppBar* appBar = frame->appBar();
  QColor ink = Qt::red;
  // The ink function reads the local variable by reference, so a later change to it reaches the
  // tile, but only once refresh() asks again. The fill has an alpha of 31 to test that
  // transparency survives.
  auto* tile = new ToolPageIconTile(
      QStringLiteral("pic_title_icon"), QStringLiteral("photo"), [&ink](const QWidget*) { return ink; },
      [](const QWidget*) { return QColor(0, 0, 255, 31); });
  appBar->setLeading(tile);
  appBar->setTitle(QStringLiteral("Resize"));
  appBar->setSubtitle(QStringLiteral("Change the size"));
  appBar->setBackText(QStringLiteral("Back"));
  frame->body()->addWidget(new QLabel(QStringLiteral("content")), 1);
  frame->setBottomBar(new QPushButton(QStringLiteral("Start")));
  page.resize(640, 480);
  page.show();
  QApplication::processEvents();

  EXPECT_EQ(appBar->titleLabel(), nullptr);
  ASSERT_NE(appBar->titleLine(), nullptr);
  ASSERT_NE(appBar->subtitleLine(), nullptr);
  EXPECT_EQ(appBar->titleLine()->objectName(), QStringLiteral("pic_title"));
  EXPECT_EQ(appBar->subtitleLine()->objectName(), QStringLiteral("pic_subtitle"));
  EXPECT_EQ(appBar->titleLine()->text(), QStringLiteral("Resize"));
  EXPECT_EQ(appBar->subtitleLine()->text(), QStringLiteral("Change the size"));
  EXPECT_EQ(appBar->backButton()->accessibleName(), QStringLiteral("Back"));
  EXPECT_TRUE(appBar->backButton()->autoRaise());
  // A flat back button gets auto-raise in place of the "variant" property, so the property must
  // not exist at all.
  EXPECT_FALSE(appBar->backButton()->property("variant").isValid());
  EXPECT_EQ(tile->parentWidget(), appBar);
  // Back, the leading widget, then the title over its subtitle.
  EXPECT_EQ(tile->x(), appBar->backButton()->geometry().right() + 1 + 12);
  EXPECT_EQ(appBar->titleLine()->x(), tile->geometry().right() + 1 + 12);
  EXPECT_EQ(appBar->subtitleLine()->x(), appBar->titleLine()->x());
  EXPECT_GT(appBar->subtitleLine()->y(), appBar->titleLine()->y());
  EXPECT_EQ(dividersOf(&page), 0);

  EXPECT_EQ(tile->size(), QSize(36, 36));
  EXPECT_TRUE(tile->styleSheet().contains(QColor(0, 0, 255, 31).name(QColor::HexArgb)));
  ink = Qt::green;
  // No theme change takes place here, so without this call the tile would keep its red icon.
  tile->refresh();
  EXPECT_EQ(tile->pixmap().toImage(),
            core::theme::MaterialIcons::pixmap(QStringLiteral("photo"), 20, Qt::green, tile->devicePixelRatioF()).toImage());

  // A hidden back button leaves no gap before the leading widget.
  appBar->backButton()->hide();
  QApplication::processEvents();
  // The row skips hidden items together with their spacing, so the tile moves to the left margin,
  // 8.
  EXPECT_EQ(tile->x(), 8);

  // Without a subtitle the title stands level with the middle of the tile.
  appBar->setSubtitle(QString());
  QApplication::processEvents();
  EXPECT_FALSE(appBar->subtitleLine()->isVisible());
  // The tile is the fixed reference: with the subtitle hidden, the title's own middle has to meet
  // the tile's, where before the two lines shared that height.
  EXPECT_EQ(appBar->titleLine()->geometry().center().y(), tile->geometry().center().y());
}

TEST(ToolPageFrame, DividersUnderTheAppBarAndAboveTheBottomBarByDefault) {
  QWidget page;
  auto* frame = new ToolPageFrame({.name = QStringLiteral("doc")}, &page);
  // Only the divider under the app bar exists so far; the second one comes with the bottom bar.
  EXPECT_EQ(dividersOf(&page), 1);
  frame->setBottomBar(new QPushButton(QStringLiteral("Start")));
  EXPECT_EQ(dividersOf(&page), 2);
  EXPECT_EQ(frame->appBar()->titleLine(), nullptr);
  EXPECT_EQ(frame->appBar()->subtitleLine(), nullptr);
  EXPECT_FALSE(frame->appBar()->backButton()->autoRaise());
}

TEST(ToolPageFrame, TheBackIconTakesTheHostsColoursWhenShownAfterAnEarlyPolish) {
  QWidget host;
  core::theme::ThemeScope::set(
      &host, std::make_shared<const core::theme::ThemeData>(
                 core::theme::buildAiCoreDarkTheme(core::theme::kDefaultSeedColor)));
  // The holder has no parent yet, so the page is built and polished outside the host and its
  // theme.
  auto* holder = new QWidget;
  auto* page = new QWidget(holder);
  auto* frame = new ToolPageFrame({.name = QStringLiteral("p")}, page);
  // Polished under the application's theme, then placed in the host with the holder.
  holder->ensurePolished();
  holder->setParent(&host);
  host.show();
  QApplication::processEvents();

  QToolButton* back = frame->appBar()->backButton();
  const QColor onSurface = core::theme::toQColor(core::theme::ThemeContextX::scheme(back).onSurface);
  // A widget without a parent stands outside the host's theme. The two colours must differ, or the
  // image comparison below would also succeed with an icon left in the wrong colour.
  const QWidget outside;
  ASSERT_NE(onSurface, core::theme::toQColor(core::theme::ThemeContextX::scheme(&outside).onSurface));
  // The expected image is drawn from the host's colour at the same size, 22, so the comparison
  // covers the pixels and not just the stored theme.
  EXPECT_EQ(back->icon().pixmap(22, 22).toImage(),
            core::theme::MaterialIcons::pixmap(QStringLiteral("arrow_back"), 22, onSurface).toImage());
}

}  // namespace
}  // namespace core::widgets
