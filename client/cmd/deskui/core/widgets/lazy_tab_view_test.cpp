/*
 * Checks when tab content is built and destroyed, by counting builder calls and watching the old
 * content through a QPointer. It also covers a switch started by the content itself, and the
 * lookup helper that these tests use to find widgets by object name.
 */
#include "core/widgets/lazy_tab_view.h"

#include "testing/find_control.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>

#include <gtest/gtest.h>

namespace core::widgets {
namespace {

// No event loop runs here, so content passed to deleteLater() stays alive until this sends the
// pending deletes.
void flushDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(LazyTabView, BuildsTheShownTabAndDestroysTheLeftOne) {
  LazyTabView view;
  int builtA = 0;
  int builtB = 0;
  view.addTab(QStringLiteral("A"), [&] {
    ++builtA;
    auto* label = new QLabel(QStringLiteral("a"));
    label->setObjectName(QStringLiteral("tab_a"));
    return label;
  });
  view.addTab(QStringLiteral("B"), [&] {
    ++builtB;
    auto* label = new QLabel(QStringLiteral("b"));
    label->setObjectName(QStringLiteral("tab_b"));
    return label;
  });
  view.show();
  EXPECT_EQ(view.currentIndex(), 0);
  EXPECT_EQ(builtA, 1);
  EXPECT_EQ(builtB, 0);
  QPointer<QWidget> a = view.currentContent();
  EXPECT_EQ(deskui_testing::findControl<QLabel>(&view, QStringLiteral("tab_a")), a.data());

  // Created after the first tab was built, so it counts only the switch that follows.
  QSignalSpy changes(&view, &LazyTabView::currentChanged);
  view.tabBar()->setCurrentIndex(1);  // as a click does
  flushDeletes();
  EXPECT_TRUE(a.isNull());
  EXPECT_EQ(builtB, 1);
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(deskui_testing::findControl(&view, QStringLiteral("tab_a")), nullptr);
  EXPECT_NE(deskui_testing::findControl(&view, QStringLiteral("tab_b")), nullptr);

  view.setCurrentIndex(1);  // already current: nothing is rebuilt
  view.setCurrentIndex(7);  // out of range: ignored
  EXPECT_EQ(builtB, 1);
  view.setCurrentIndex(0);
  // A was destroyed when B was shown, so coming back runs its builder a second time.
  EXPECT_EQ(builtA, 2);
  EXPECT_EQ(view.tabBar()->currentIndex(), 0);
}

TEST(LazyTabView, ContentMaySwitchTabsFromItsOwnHandler) {
  LazyTabView view;
  view.addTab(QStringLiteral("A"), [&view] {
    auto* button = new QPushButton(QStringLiteral("next"));
    button->setObjectName(QStringLiteral("next"));
    // The switch happens inside the button's own clicked signal. The button is the content being
    // left, so it has to outlive click(); its deletion waits for flushDeletes().
    QObject::connect(button, &QPushButton::clicked, &view, [&view] { view.setCurrentIndex(1); });
    return button;
  });
  view.addTab(QStringLiteral("B"), [] { return new QLabel(QStringLiteral("b")); });
  view.show();
  auto* next = deskui_testing::findControl<QPushButton>(&view, QStringLiteral("next"));
  ASSERT_NE(next, nullptr);
  next->click();
  flushDeletes();
  EXPECT_EQ(view.currentIndex(), 1);
  EXPECT_EQ(deskui_testing::findControl(&view, QStringLiteral("next")), nullptr);
}

TEST(FindControl, PrefersTheVisibleControlAndSearchesWindows) {
  QWidget window;
  window.setObjectName(QStringLiteral("window"));
  // The hidden label is created first, so a lookup that simply took the first match would return
  // the wrong one.
  auto* hidden = new QLabel(&window);
  hidden->setObjectName(QStringLiteral("title"));
  hidden->hide();
  auto* shown = new QLabel(&window);
  shown->setObjectName(QStringLiteral("title"));
  window.show();
  EXPECT_EQ(deskui_testing::findControl<QLabel>(&window, QStringLiteral("title")), shown);
  // The plural lookup counts the hidden label too; only the single one has to choose.
  EXPECT_EQ(deskui_testing::findControls<QLabel>(&window, QStringLiteral("title")).size(), 2);
  // The name matches but the type does not, so nothing is found.
  EXPECT_EQ(deskui_testing::findControl<QPushButton>(&window, QStringLiteral("title")), nullptr);
  // Without a root widget the search covers the application's windows, and the window itself can
  // be the match, as the next check shows.
  EXPECT_EQ(deskui_testing::findControl<QLabel>(QStringLiteral("title")), shown);
  EXPECT_EQ(deskui_testing::findControl(QStringLiteral("window")), &window);
}

}  // namespace
}  // namespace core::widgets
