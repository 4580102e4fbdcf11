/*
 * Builds the application menu with its About, Preferences and Quit items and connects each to a
 * callback from the caller. Texts are looked up once, while the menu is built, so a later language
 * change does not reach these items.
 */
#include "core/keyboard/app_menu_bar.h"

#include "core/widgets/plain_text.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>

namespace core::keyboard {

QList<QAction*> installAppMenuBar(QMenuBar* bar, AppMenuActions actions) {
  // Captures actions by reference, which holds only during this call. The click handlers below run
  // later and therefore copy the callbacks they need. Without a lookup the key itself is shown.
  const auto text = [&actions](const QString& key, const QHash<QString, QString>& args = {}) {
    return actions.text ? actions.text(key, args) : key;
  };
  const QHash<QString, QString> appArg{{QStringLiteral("app"), actions.applicationTitle}};
  // Qt reads an ampersand in a menu text as a mnemonic mark, so texts containing the application's
  // name are escaped.
  auto* menu = bar->addMenu(core::widgets::escapeMnemonics(actions.applicationTitle));
  menu->setObjectName(QStringLiteral("app_menu"));

  auto* about = menu->addAction(core::widgets::escapeMnemonics(text(QStringLiteral("menu.about"), appArg)));
  about->setObjectName(QStringLiteral("menu_about"));
  about->setMenuRole(QAction::AboutRole);
  const QString title = actions.applicationTitle;
  QPointer<QMenuBar> owner(bar);
  // With bar as the context object, the connection ends when the bar is destroyed.
  QObject::connect(about, &QAction::triggered, bar, [show = actions.about, title, owner] {
    if (show) {
      show();
    } else {
      // plain-text-ok: the title is the application's name from the text table
      QMessageBox::about(owner ? owner->window() : nullptr, title, title);
    }
  });

  auto* preferences = menu->addAction(text(QStringLiteral("menu.preferences")));
  preferences->setObjectName(QStringLiteral("menu_preferences"));
  preferences->setMenuRole(QAction::PreferencesRole);
  QObject::connect(preferences, &QAction::triggered, bar, [navigate = actions.navigate] {
    // Without a navigate callback the item stays in the menu but does nothing.
    if (navigate) {
      navigate(QStringLiteral("/settings"));
    }
  });

  menu->addSeparator();
  auto* quit = menu->addAction(core::widgets::escapeMnemonics(text(QStringLiteral("menu.quit"), appArg)));
  quit->setObjectName(QStringLiteral("menu_quit"));
  quit->setMenuRole(QAction::QuitRole);
  QObject::connect(quit, &QAction::triggered, bar, [end = actions.quit] {
    if (end) {
      end();
    } else {
      QCoreApplication::exit(0);
    }
  });
  return {about, preferences, quit};
}

}  // namespace core::keyboard
