#pragma once

// What dialogs opened from a view share: giving a dialog the provider scope of the view that
// opened it (a dialog is a window of its own, outside that view's tree), and the dialog title row.
// Waiting for a dialog to finish is app_dialog.h's dialogFinished.

#include <QString>

class QWidget;

namespace core::widgets {

// Makes the scope of context the scope of dialog and everything in it; false when context is
// in no scope.
bool shareScope(QWidget* dialog, const QWidget* context);

// An icon (in the error colour when danger) beside a title.
[[nodiscard]] QWidget* dialogTitleRow(const QString& icon, const QString& title, bool danger = false);

}  // namespace core::widgets
