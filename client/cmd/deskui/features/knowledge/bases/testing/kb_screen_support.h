#pragma once

// What the knowledge base screen tests share: running the event loop for a while, finding a
// widget in any shown window (dialogs open as their own windows) and closing open dialogs.

#include "core/async/event_loop.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QWidget>

namespace features::knowledge_base::testing {

// Runs queued work, events and deferred deletes (closed dialogs go, as in the application) for ms.
inline void spinFor(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

template <class W>
W* anywhere(const QString& name) {
  for (auto* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    if (top->objectName() == name) {
      if (auto* w = qobject_cast<W*>(top)) return w;
    }
    if (auto* w = top->findChild<W*>(name)) return w;
  }
  return nullptr;
}

inline void closeDialogs() {
  for (auto* top : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<QDialog*>(top); d != nullptr && d->isVisible()) d->done(QDialog::Rejected);
  }
  spinFor(50);
}

}  // namespace features::knowledge_base::testing
