#pragma once

// What a user may try on a dialog while its save runs: Escape, a click on the dimmed area, the
// window's close and a reject. None of them may end a dialog that holds.

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTest>

#include <functional>
#include <utility>
#include <vector>

namespace deskui_testing {

// The tries that ended the dialog (it was hidden or deleted); empty when it held through all.
inline QStringList dismissalsThatEnded(QDialog* dialog) {
  const std::vector<std::pair<const char*, std::function<void(QDialog*)>>> tries{
      {"Escape", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
      {"a click outside", [](QDialog* d) { QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(2, 2)); }},
      {"the window's close", [](QDialog* d) { d->close(); }},
      {"reject", [](QDialog* d) { d->reject(); }},
  };
  QStringList ended;
  QPointer<QDialog> held(dialog);
  for (const auto& [name, attempt] : tries) {
    if (!held || !held->isVisible()) break;
    attempt(held);
    QCoreApplication::processEvents();
    if (!held || !held->isVisible()) ended << QString::fromLatin1(name);
  }
  return ended;
}

// Closes what owns a held dialog: its whole window, or only the page or panel it was opened from.
template <typename Window, typename Owner>
void closeOwner(bool windowClosed, Window*& window, const QPointer<Owner>& owner) {
  if (windowClosed) {
    delete std::exchange(window, nullptr);
  } else {
    delete owner.data();
  }
}

}  // namespace deskui_testing
