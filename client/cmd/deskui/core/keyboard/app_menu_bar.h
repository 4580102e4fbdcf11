#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class QAction;
class QMenuBar;

namespace core::keyboard {

struct AppMenuActions final {
  // The looked-up text of a key with its arguments (these items have no fallback texts).
  std::function<QString(const QString& key, const QHash<QString, QString>& args)> text;
  QString applicationTitle = QStringLiteral("Corvane");
  std::function<void(const QString& location)> navigate;
  // Ends the process with exit code 0 at once: no geometry is saved, the node agent runs on.
  // None: the event loop exits with 0.
  std::function<void()> quit;
  // Shows the about dialog; none: the toolkit's standard one.
  std::function<void()> about;
};

// About, Preferences and Quit, in this order, under the application menu (Qt's menu roles
// move them where the platform expects them). The items carry no shortcuts of their own.
QList<QAction*> installAppMenuBar(QMenuBar* bar, AppMenuActions actions);

}  // namespace core::keyboard
