#pragma once

// Pieces the dialogs that look like the settings pages are built from: their action buttons and
// title, a multi-line field, a thin rule, a scrolling list of rows, and awaiting a dialog's result.

#include "core/widgets/app_dialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace core::widgets::dialog_parts {

// The text at key in the context's language; without a fallback the table's own.
[[nodiscard]] QString text(const QWidget* context, const char* key, const char* fallback = nullptr);

// A button of the dialog's action row, made before the dialog adopts it; variant as the
// settings pages' buttons take it ("text", "filled", ...).
[[nodiscard]] QPushButton* actionButton(const char* variant, const QString& objectName, const QString& label);

// The dialog's large plain-text title; a wrapping one breaks onto more lines rather than widening the dialog.
[[nodiscard]] QLabel* title(const QString& text, bool wrap);

// The caption above a field: it names the field to screen readers and hands its focus on to it.
[[nodiscard]] QLabel* fieldCaption(QWidget* parent, const QString& text, QWidget* field);

// A plain-text field between minLines and maxLines high that hands Tab on to the next control.
[[nodiscard]] QPlainTextEdit* multiLineField(QWidget* parent, const QString& objectName, int minLines, int maxLines);

// A thin rule in the theme's outline colour.
[[nodiscard]] QFrame* outlineRule(QWidget* parent);

// A frameless scroll area over a column of rows spaced by spacing; fill adds the rows to the
// list widget's column, which then ends in a stretch.
[[nodiscard]] QScrollArea* scrolledRows(QWidget* parent, int spacing,
                                        const std::function<void(QWidget* list, QVBoxLayout* rows)>& fill);

// Opens the dialog and waits for it to finish; then takes its result and deletes it. None when
// the dialog went away first.
template <class Dialog>
auto openForResult(QPointer<Dialog> dialog) -> QCoro::Task<decltype(dialog->takeResult())> {
  dialog->open();
  (void)co_await core::widgets::dialogFinished(dialog);
  if (!dialog) co_return std::nullopt;
  auto result = dialog->takeResult();
  dialog->deleteLater();
  co_return result;
}

}  // namespace core::widgets::dialog_parts
