#pragma once

// Finds controls by objectName in tests, the name that views give every control a test
// or an automation tool needs to reach.

#include <QApplication>
#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

#include <type_traits>

namespace deskui_testing {

// Every descendant of root with the name and type, in findChildren order.
template <typename T = QWidget>
QList<T*> findControls(const QObject* root, const QString& objectName) {
  if (root == nullptr) {
    return {};
  }
  return root->findChildren<T*>(objectName, Qt::FindChildrenRecursively);
}

// The descendant of root with the name and type; a shown widget wins over hidden ones
// (covered pages and closed tabs keep their controls). Null when there is none.
template <typename T = QWidget>
T* findControl(const QObject* root, const QString& objectName) {
  const QList<T*> found = findControls<T>(root, objectName);
  if constexpr (std::is_base_of_v<QWidget, T>) {
    for (T* control : found) {
      if (control->isVisible()) {
        return control;
      }
    }
  }
  return found.value(0);
}

// The same search over every top-level window (the main window, dialogs, popups),
// shown windows first, each window itself included.
template <typename T = QWidget>
T* findControl(const QString& objectName) {
  T* fallback = nullptr;
  for (const bool shownOnly : {true, false}) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (shownOnly != window->isVisible()) {
        continue;
      }
      if (auto* self = qobject_cast<T*>(window); self != nullptr && window->objectName() == objectName) {
        return self;
      }
      if (T* control = findControl<T>(window, objectName); control != nullptr) {
        if constexpr (std::is_base_of_v<QWidget, T>) {
          if (control->isVisible()) {
            return control;
          }
        } else {
          return control;
        }
        if (fallback == nullptr) {
          fallback = control;
        }
      }
    }
  }
  return fallback;
}

}  // namespace deskui_testing
