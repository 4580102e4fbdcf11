/*
 * Checks the three items installAppMenuBar returns for a menu bar: their order, texts, menu roles
 * and missing shortcuts, and that triggering them reaches the matching callbacks.
 */
#include "core/keyboard/app_menu_bar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenuBar>

namespace core::keyboard {
namespace {

TEST(AppMenuBar, AboutPreferencesAndQuit) {
  QMenuBar bar;
  QStringList visited;
  int quits = 0;
  int abouts = 0;
  const auto items = installAppMenuBar(
      &bar, {.text = [](const QString& key, const QHash<QString, QString>& args) {
               // Appends the "app" argument to the key, so the expected texts show both which key
               // an item asked for and whether it passed the application name.
               return key + (args.contains("app") ? "(" + args.value("app") + ")" : QString());
             },
             .navigate = [&](const QString& location) { visited << location; },
             .quit = [&] { ++quits; },
             .about = [&] { ++abouts; }});
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->text(), "menu.about(Corvane)");
  EXPECT_EQ(items[0]->menuRole(), QAction::AboutRole);
  EXPECT_EQ(items[1]->text(), "menu.preferences");
  EXPECT_EQ(items[1]->menuRole(), QAction::PreferencesRole);
  EXPECT_EQ(items[2]->text(), "menu.quit(Corvane)");
  EXPECT_EQ(items[2]->menuRole(), QAction::QuitRole);
  for (auto* item : items) {
    EXPECT_TRUE(item->shortcut().isEmpty());
    // One trigger per item, so a callback wired to the wrong item would show up in the counts
    // below.
    item->trigger();
  }
  EXPECT_EQ(abouts, 1);
  EXPECT_EQ(visited, QStringList{"/settings"});
  EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace core::keyboard
