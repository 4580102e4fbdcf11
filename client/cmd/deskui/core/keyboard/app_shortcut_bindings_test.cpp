/*
 * Covers the shortcut table, its delivery through a real window and the handling of a callback
 * that throws. The first test compares rows with locations without any window; the second sends
 * key clicks and reads the visited locations in order.
 */
#include "core/keyboard/app_shortcut_bindings.h"

#include <gtest/gtest.h>

#include <QShortcut>
#include <QTest>
#include <QWidget>

#include <stdexcept>

namespace core::keyboard {
namespace {

TEST(AppShortcutBindings, TableMapsKeysToLocations) {
  const auto& table = AppShortcutBindings::shortcuts();
  ASSERT_EQ(table.size(), 11);
  EXPECT_EQ(table[0].keys, QKeySequence(QStringLiteral("Ctrl+F")));
  EXPECT_EQ(AppShortcutBindings::locationFor(table[0].intent), "/file-index");
  EXPECT_EQ(table[1].keys, QKeySequence(QStringLiteral("Ctrl+,")));
  EXPECT_EQ(AppShortcutBindings::locationFor(table[1].intent), "/settings");
  // The first nine branch roots of the shell (its own test checks that they agree).
  const QStringList branches{"/",     "/file-index", "/image-tools",    "/document-tools", "/video-tools",
                             "/convert", "/llm",     "/knowledge-base", "/task-monitor"};
  for (int i = 0; i < 9; ++i) {
    // Rows 0 and 1 are search and settings, so branch i sits in row 2 + i: row 8 is Ctrl+7 for
    // branch 6, "/llm".
    EXPECT_EQ(table[2 + i].keys, QKeySequence(QStringLiteral("Ctrl+%1").arg(i + 1)));
    EXPECT_EQ(table[2 + i].intent, ShortcutIntent(GoBranchIntent{i}));
    EXPECT_EQ(AppShortcutBindings::locationFor(table[2 + i].intent), branches[i]);
  }
  // One past each end of the nine branches; both must yield no location rather than read outside
  // the list.
  EXPECT_FALSE(AppShortcutBindings::locationFor(GoBranchIntent{9}).has_value());
  EXPECT_FALSE(AppShortcutBindings::locationFor(GoBranchIntent{-1}).has_value());
}

TEST(AppShortcutBindings, KeysOnTheWindowNavigate) {
  QWidget window;
  QStringList visited;
  AppShortcutBindings::install(&window, [&](const QString& location) { visited << location; });
  window.show();
  window.activateWindow();
  // A shortcut with window context fires only while its window is active, so the clicks have to
  // wait for this.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  QTest::keyClick(&window, Qt::Key_7, Qt::ControlModifier);
  QTest::keyClick(&window, Qt::Key_0, Qt::ControlModifier);
  QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
  QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
  QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
  QTest::keyClick(&window, Qt::Key_7);  // without Ctrl: nothing
  // Five clicks with Ctrl leave four entries, because Ctrl+0 is not in the table. "/file-index"
  // comes twice: Ctrl+F and Ctrl+2 lead to the same place.
  EXPECT_EQ(visited, (QStringList{"/llm", "/file-index", "/file-index", "/settings"}));
}

TEST(AppShortcutBindings, FailingNavigationIsIgnored) {
  EXPECT_NO_THROW(AppShortcutBindings::invoke(SearchIntent{}, [](const QString&) { throw std::runtime_error("x"); }));
}

}  // namespace
}  // namespace core::keyboard
