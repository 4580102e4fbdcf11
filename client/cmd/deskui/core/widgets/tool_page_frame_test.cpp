#include "core/widgets/tool_page_frame.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace core::widgets {
namespace {

TEST(ToolPageFrame, TheAppBarNamesItsPartsAndTheBottomBarStandsBelowTheBody) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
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
  EXPECT_EQ(QAccessible::queryAccessibleInterface(appBar->titleLabel())->role(), QAccessible::Heading);
  EXPECT_EQ(appBar->backButton()->accessibleName(), QStringLiteral("Back & close"));
  EXPECT_EQ(appBar->backButton()->toolTip(), QStringLiteral("Back &amp; close"));
  EXPECT_FALSE(appBar->backButton()->icon().isNull());
  // Back, title, then the actions.
  EXPECT_LT(appBar->backButton()->x(), appBar->titleLabel()->x());
  EXPECT_LT(appBar->titleLabel()->x(), action->x());
  EXPECT_EQ(action->geometry().right(), appBar->width() - 1 - 20);
  // The body takes the height left between the app bar and the bottom bar.
  EXPECT_GT(content->y(), appBar->geometry().bottom());
  EXPECT_GT(bar->y(), content->geometry().bottom());
  EXPECT_EQ(bar->geometry().bottom(), page->height() - 1);
  EXPECT_EQ(frame->bottomBar(), bar);
  EXPECT_EQ(bar->parentWidget(), page);
  EXPECT_EQ(appBar->parentWidget(), page);

  QSignalSpy back(appBar, &ToolPageAppBar::backRequested);
  appBar->backButton()->click();
  EXPECT_EQ(back.count(), 1);
}

}  // namespace
}  // namespace core::widgets
