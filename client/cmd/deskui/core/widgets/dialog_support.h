#pragma once

// What dialogs opened from a view share: waiting for a dialog to finish, giving a dialog the provider
// scope of the view that opened it (a dialog is a window of its own, outside that view's tree),
// and the dialog title row.

#include <QCoroTask>
#include <QString>

class QDialog;
class QWidget;

namespace core::widgets {

// The code a dialog finished with; -1 when it went away without finishing. Resumes inside the
// finished signal, so a dialog deleted on close right after cannot strand the waiter.
QCoro::Task<int> dialogFinished(QDialog* dialog);

// Makes the scope of context the scope of dialog and everything in it; false when context is
// in no scope.
bool shareScope(QWidget* dialog, const QWidget* context);

// An icon (in the error colour when danger) beside a title.
[[nodiscard]] QWidget* dialogTitleRow(const QString& icon, const QString& title, bool danger = false);

}  // namespace core::widgets
