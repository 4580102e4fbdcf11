#include "testing/accessibility_walk.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>
#include <QWidgetAction>

namespace deskui_testing {

namespace {

const QRegularExpression& textKeyPattern() {
  // Dotted words, each beginning with a letter ("status_bar.retry"; not "v1.0.0").
  static const QRegularExpression pattern(QStringLiteral("^[a-z][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)+$"));
  return pattern;
}

bool hasChinese(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("[\\x{3400}-\\x{9fff}]"));
  return pattern.match(text).hasMatch();
}

// Roles that say nothing about what a control is.
bool isBlankRole(QAccessible::Role role) {
  switch (role) {
    case QAccessible::NoRole:
    case QAccessible::Client:
    case QAccessible::Pane:
    case QAccessible::Grouping:
    case QAccessible::Border:
    case QAccessible::Whitespace:
      return true;
    default:
      return false;
  }
}

// Something a user operates: by keyboard focus, or by pointer on a standard control.
bool isControl(QWidget* w) {
  if (qobject_cast<QScrollBar*>(w) != nullptr) {
    return false;  // the scroll areas' own chrome
  }
  if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
      qobject_cast<QAbstractSlider*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QTabBar*>(w) ||
      qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractItemView*>(w)) {
    return true;
  }
  if (qobject_cast<QAbstractScrollArea*>(w) != nullptr || w->isWindow()) {
    return false;  // a scroll area or window takes focus only to hand it on
  }
  return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

QString describe(const QWidget* w) {
  QStringList parts;
  for (const QWidget* at = w; at != nullptr; at = at->parentWidget()) {
    const QString name = at->objectName();
    parts.prepend(name.isEmpty() ? QString::fromLatin1(at->metaObject()->className()) : name);
    if (at->isWindow()) {
      break;
    }
  }
  const QString cls = QString::fromLatin1(w->metaObject()->className());
  return parts.join(QLatin1Char('/')) + (w->objectName().isEmpty() ? QString() : QStringLiteral(" (") + cls + ')');
}

class Walker {
 public:
  explicit Walker(const AccessibilityRules& rules) : rules_(rules) {}

  void walk(QWidget* w) {
    if (!w->isVisible()) {
      return;
    }
    check(w);
    if (auto* menu = qobject_cast<QMenu*>(w)) {
      checkMenu(menu);
    }
    for (QObject* child : w->children()) {
      if (auto* widget = qobject_cast<QWidget*>(child); widget != nullptr && !widget->isWindow()) {
        walk(widget);
      }
    }
  }

  QStringList problems;

 private:
  void add(const QWidget* w, const QString& problem) { problems << describe(w) + QStringLiteral(": ") + problem; }

  // A human text: not a key of either kind, and in English when the table is.
  void checkHuman(const QWidget* w, const QString& what, const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
      return;
    }
    if (t == w->objectName() || looksLikeAutomationKey(t)) {
      add(w, what + QStringLiteral(" is an automation key: \"") + t + '"');
    } else if (looksLikeTextKey(t) || rules_.textKeys.contains(t)) {
      add(w, what + QStringLiteral(" is a raw text key: \"") + t + '"');
    } else if (rules_.english && hasChinese(t)) {
      add(w, what + QStringLiteral(" is not in the table's language: \"") + t + '"');
    } else if (rules_.staleTexts.contains(t)) {
      add(w, what + QStringLiteral(" stayed in the previous language: \"") + t + '"');
    }
  }

  void check(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    const QString name = iface != nullptr ? iface->text(QAccessible::Name) : w->accessibleName();
    const QAccessible::Role role = iface != nullptr ? iface->role() : QAccessible::NoRole;
    checkHuman(w, QStringLiteral("accessible name"), name);
    checkHuman(w, QStringLiteral("tooltip"), w->toolTip());
    // A shown text that is also the name was judged as the name.
    if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && label->textFormat() != Qt::RichText &&
                                                label->text() != name) {
      checkHuman(w, QStringLiteral("text"), label->text());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w); button != nullptr && button->text() != name) {
      checkHuman(w, QStringLiteral("text"), button->text());
    }
    if (auto* field = qobject_cast<QLineEdit*>(w)) {
      checkHuman(w, QStringLiteral("placeholder"), field->placeholderText());
    }
    if (w->isWindow() && (qobject_cast<QDialog*>(w) != nullptr || w->windowType() == Qt::Dialog)) {
      if (name.trimmed().isEmpty() && w->windowTitle().trimmed().isEmpty()) {
        add(w, QStringLiteral("dialog has no name"));
      }
      checkHuman(w, QStringLiteral("dialog title"), w->windowTitle());
    }
    if (isControl(w)) {
      if (name.trimmed().isEmpty()) {
        add(w, QStringLiteral("control has no accessible name"));
      }
      if (isBlankRole(role)) {
        add(w, QStringLiteral("control has no role (") + QString::number(role) + ')');
      }
    } else if (!name.trimmed().isEmpty() && isBlankRole(role) && !w->isWindow()) {
      add(w, QStringLiteral("named \"") + name.trimmed() + QStringLiteral("\" but has no role"));
    }
    if (auto* tabs = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < tabs->count(); ++i) {
        const QString label = tabs->tabText(i).trimmed().isEmpty() ? tabs->tabToolTip(i) : tabs->tabText(i);
        if (label.trimmed().isEmpty()) {
          add(w, QStringLiteral("tab %1 has no label").arg(i));
        }
        checkHuman(w, QStringLiteral("tab label"), label);
      }
    }
  }

  void checkMenu(QMenu* menu) {
    for (QAction* action : menu->actions()) {
      if (action->isSeparator() || !action->isVisible()) {
        continue;
      }
      if (auto* widgetAction = qobject_cast<QWidgetAction*>(action); widgetAction != nullptr) {
        continue;  // its widget is walked as a child of the menu
      }
      const QString text = QString(action->text()).remove(QLatin1Char('&'));
      if (text.trimmed().isEmpty()) {
        add(menu, QStringLiteral("menu item has no text"));
      }
      checkHuman(menu, QStringLiteral("menu item"), text);
    }
  }

  const AccessibilityRules& rules_;
};

}  // namespace

bool looksLikeAutomationKey(const QString& text) {
  // Lower-case words joined by "_", at least two of them with letters: "top_bar_search", not "x86_64".
  static const QRegularExpression word(QStringLiteral("^[a-z0-9]+$"));
  static const QRegularExpression letter(QStringLiteral("[a-z]"));
  const QStringList words = text.trimmed().split(QLatin1Char('_'));
  int lettered = 0;
  for (const QString& w : words) {
    if (!word.match(w).hasMatch()) {
      return false;
    }
    lettered += letter.match(w).hasMatch() ? 1 : 0;
  }
  return lettered >= 2;
}

bool looksLikeTextKey(const QString& text) { return textKeyPattern().match(text.trimmed()).hasMatch(); }

QStringList accessibilityProblems(QWidget* root, const AccessibilityRules& rules) {
  Walker walker(rules);
  if (root != nullptr) {
    walker.walk(root);
    // Dialogs and menus are windows of their own, parented to root's window or below it.
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window != root && window->isVisible() && window->parentWidget() != nullptr &&
          window->parentWidget()->window() == root->window()) {
        walker.walk(window);
      }
    }
  }
  return walker.problems;
}

QStringList accessibilityProblemsOfShownWindows(const AccessibilityRules& rules) {
  Walker walker(rules);
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible()) {
      walker.walk(window);
    }
  }
  return walker.problems;
}

}  // namespace deskui_testing
